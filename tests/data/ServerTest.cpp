// A database on a server: how it is named, how the program's SQL is read there, and what only a
// server has (roles with data rights only, a connection that is lost, the key numbering).

#include "StorageFixture.h"
#include "cli/CliCommands.h"
#include "data/PgSql.h"
#include "data/Statement.h"

#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

TEST(ConnectionNameTest, ServersAreToldFromFoldersAndPasswordsAreRefused)
{
    const struct
    {
        QString name;
        bool server;
    } names[] = {
        {u"postgresql://db.office/kestrel?sslmode=require"_s, true},
        {u"postgres://db.office/kestrel"_s, true},
        {u"service=kestrel"_s, true},
        {u"host=/run/postgresql dbname=kestrel"_s, true},
        {u"dbname=kestrel"_s, true},
        {u"/home/buh/Kestrel/DB"_s, false},
        {u"DB"_s, false},
        {u"/srv/share/service=old"_s, false},
        {u"postgresql"_s, false},
    };
    for (const auto& n : names)
        EXPECT_EQ(isConnectionString(n.name), n.server) << n.name.toStdString();

    const QString options = connectionOptions(u"postgresql://db.office:5433/kestrel?sslmode=verify-full"_s);
    for (const QString& part : {u"host='db.office'"_s, u"port='5433'"_s, u"dbname='kestrel'"_s,
                                u"sslmode='verify-full'"_s, u"application_name='kestrel'"_s})
        EXPECT_TRUE(options.contains(part)) << options.toStdString();
    EXPECT_EQ(connectionTitle(u"postgresql://db.office:5433/kestrel"_s), u"kestrel на db.office:5433"_s);
    EXPECT_EQ(connectionTitle(u"service=kestrel"_s), u"служба kestrel"_s);

    for (const QString& secret : {u"postgresql://buh:secret@db.office/kestrel"_s,
                                  u"host=db.office dbname=kestrel password=secret"_s}) {
        try {
            connectionOptions(secret);
            ADD_FAILURE() << secret.toStdString();
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(u"~/.pgpass"_s)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(u"secret"_s));
        }
    }
    EXPECT_THROW(connectionOptions(u"postgresql://db.office/kestrel?nosuchoption=1"_s), DatabaseError);
}

TEST(ServerSqlTest, TheProgramsSqlIsReadAsSQLiteWouldReadIt)
{
    const struct
    {
        QString sql;
        QString server;
    } cases[] = {
        // Names in any letter case; a column beside a table of the same name; strings untouched.
        {u"select name from bank where bik = ? and name <> 'a ? b'"_s,
         u"select \"Name\" from \"BANK\" where \"BIK\" = $1 and \"Name\" <> 'a ? b' ORDER BY rowid"_s},
        {u"SELECT e.Bank FROM Enterprise e JOIN BANK b ON b.ID = e.Bank"_s,
         u"SELECT e.\"Bank\" FROM \"Enterprise\" e JOIN \"BANK\" b ON b.\"ID\" = e.\"Bank\""_s},
        {u"INSERT INTO BANK (Name) VALUES (?)"_s,
         u"INSERT INTO \"BANK\" (\"Name\") VALUES ($1) RETURNING rowid"_s},
        // One table read without an order of its own comes in ID order, as SQLite reads it.
        {u"SELECT Id FROM TTemplates"_s, u"SELECT \"Id\" FROM \"TTemplates\" ORDER BY rowid"_s},
        {u"SELECT * FROM Plat WHERE Src=7"_s, u"SELECT * FROM \"PLAT\" WHERE \"Src\"=7 ORDER BY rowid"_s},
        {u"SELECT count(*) FROM PLAT WHERE Src = ?"_s, u"SELECT count(*) FROM \"PLAT\" WHERE \"Src\" = $1"_s},
        {u"SELECT DISTINCT Src FROM PLAT"_s, u"SELECT DISTINCT \"Src\" FROM \"PLAT\""_s},
        {u"SELECT p.No FROM PLAT p, BANK b"_s, u"SELECT p.\"No\" FROM \"PLAT\" p, \"BANK\" b"_s},
        {u"SELECT * FROM (SELECT * FROM PLAT) x"_s, u"SELECT * FROM (SELECT * FROM \"PLAT\") x"_s},
        // Empty values sort first, as in SQLite; rowid and keys are never empty.
        {u"SELECT * FROM PLAT ORDER BY Date DESC, rowid DESC LIMIT ?"_s,
         u"SELECT * FROM \"PLAT\" ORDER BY \"Date\" DESC NULLS LAST , rowid DESC LIMIT $1"_s},
        {u"SELECT * FROM TTemplates ORDER BY \"Order\", Id"_s,
         u"SELECT * FROM \"TTemplates\" ORDER BY \"Order\" NULLS FIRST , \"Id\""_s},
        // LIKE without regard to letter case; an alias keeps its case; SQLite's ifnull.
        {u"SELECT ifnull(Name, '') AS Shown FROM BANK WHERE Name LIKE ?"_s,
         u"SELECT COALESCE(\"Name\", '') AS \"Shown\" FROM \"BANK\" WHERE \"Name\" ILIKE $1 ORDER BY rowid"_s},
        {u"SELECT 1;  "_s, u"SELECT 1"_s},
        {u"SELECT rowid FROM PLAT LIMIT -1 OFFSET 5"_s, u"SELECT rowid FROM \"PLAT\" LIMIT ALL OFFSET 5"_s},
        {u"SELECT '2024-01-01'::date AS Date"_s, u"SELECT '2024-01-01'::date AS \"Date\""_s},
        // SQLite's IS between two values: equal, empty ones too.
        {u"SELECT 1 FROM BANK WHERE BIK IS ? AND Name IS NOT ? AND KorAcc IS NOT NULL AND ID IS NULL"_s,
         u"SELECT 1 FROM \"BANK\" WHERE \"BIK\" IS NOT DISTINCT FROM $1 AND \"Name\" IS DISTINCT FROM $2 AND "
         "\"KorAcc\" IS NOT NULL AND \"ID\" IS NULL ORDER BY rowid"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(toPgSql(c.sql).text), c.server) << c.sql.toStdString();
    EXPECT_EQ(toPgSql(u"UPDATE BANK SET Name = ? WHERE rowid = ?"_s).parameters, 2);
    EXPECT_THROW(toPgSql(u"DELETE FROM BANK; DROP TABLE PLAT"_s), DatabaseError);
}

// The part that needs the test server.
class ServerTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        if (!test::onServer())
            GTEST_SKIP() << "needs the test server";
        StorageFixture::SetUp();
        schema = QRegularExpression(u"search_path=(\\w+)"_s).match(folder).captured(1);
        ASSERT_FALSE(schema.isEmpty());
    }
    // A role of its own with `rights` on the tables (and what numbering the keys needs).
    QString roleWith(const QString& name, const QString& rights, bool sequences)
    {
        const QString role = u"%1_%2"_s.arg(name, schema);
        test::serverExec(u"DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA %2 TO %1; "
                         "GRANT %3 ON ALL TABLES IN SCHEMA %2 TO %1"_s.arg(role, schema, rights));
        if (sequences)
            test::serverExec(
                u"GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %2 TO %1"_s.arg(role, schema));
        return folder + u" user="_s + role;
    }
    QString schema;
};

TEST_F(ServerTest, ARoleWithDataRightsOnlyDoesAllTheWorkAndAReaderOnlyReads)
{
    addEnterprise(u"Первое"_s);
    db.reset();
    {
        Database app;
        app.setPath(roleWith(u"clerk"_s, u"SELECT, INSERT, UPDATE, DELETE"_s, true));
        app.open();
        EXPECT_FALSE(app.readOnly());
        const int id = addEnterprise(u"Ёлка"_s);
        EXPECT_GT(id, 1);
        Table t(u"Enterprise"_s);
        t.open();
        EXPECT_TRUE(t.locate(u"ShortName"_s, u"ёЛКА"_s, LocateOptions{true, false, true, false}));
        EXPECT_EQ(t.fieldByName(u"ID"_s).asInteger(), id);
        // Restructuring is the owner's: the program's role cannot.
        Query ddl;
        ddl.setSql(u"DROP TABLE TTemplates"_s);
        EXPECT_THROW(ddl.execSql(), DatabaseError);
    }
    Database reader;
    reader.setPath(roleWith(u"reader"_s, u"SELECT"_s, false));
    reader.open();
    EXPECT_TRUE(reader.readOnly());
    Table t(u"Enterprise"_s);
    t.open();
    EXPECT_EQ(t.recordCount(), 2);
    try {
        t.append();
        t.fieldByName(u"ShortName"_s).setValue(u"Третье"_s);
        t.post();
        ADD_FAILURE() << "a reader wrote";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"только для чтения"_s)) << e.message().toStdString();
    }
}

TEST_F(ServerTest, AFieldWithoutAFoldedKeyIsSearchedWithoutRegardToCaseToo)
{
    for (const QString& code : {u"k-ель"_s, u"K-Ёлка"_s, u"k-ёж"_s})
        test::addRow(u"Enterprise"_s, {{u"ShortName"_s, code}, {u"Code"_s, code}});
    Table t(u"Enterprise"_s);
    t.open();
    ASSERT_TRUE(t.locate(u"Code"_s, u"K-ЁЛ"_s, LocateOptions{true, true, true, false}));
    EXPECT_EQ(t.fieldByName(u"Code"_s).asString(), u"K-Ёлка"_s);
    EXPECT_FALSE(t.locate(u"Code"_s, u"к-ел"_s, LocateOptions{true, true, true, false})) << "Cyrillic к";
    EXPECT_FALSE(t.locate(u"Code"_s, u"K-ЕЛК"_s, LocateOptions{true, true, true, false})) << "е is not ё";
}

TEST_F(ServerTest, KeysAreNeverReusedAndFollowAKeyGivenExplicitly)
{
    const int first = addEnterprise(u"А"_s);
    exec(u"INSERT INTO Enterprise (ID, ShortName) VALUES (%1, 'Б')"_s.arg(first + 100));
    const int next = addEnterprise(u"В"_s);
    EXPECT_EQ(next, first + 101);
    exec(u"DELETE FROM Enterprise WHERE ID = %1"_s.arg(next));
    EXPECT_EQ(addEnterprise(u"Г"_s), next + 1);
}

TEST_F(ServerTest, ALostConnectionSaysSoPlainlyAndTheNextTryConnectsAgain)
{
    addEnterprise(u"А"_s);
    EXPECT_EQ(db->security(), u"без шифрования (локальный сокет)"_s);
    Statement pid(rawHandle(db->sql()), u"SELECT pg_backend_pid()"_s);
    ASSERT_TRUE(pid.step());
    test::serverExec(u"SELECT pg_terminate_backend(%1)"_s.arg(pid.columnInt(0)));
    try {
        Table t(u"Enterprise"_s);
        t.open();
        ADD_FAILURE() << "read over a lost connection";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"Нет соединения с сервером базы данных"_s))
            << e.message().toStdString();
    }
    // The server is still there: the next try connects again, and a write goes through.
    Table t(u"Enterprise"_s);
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    addEnterprise(u"Б"_s);
    t.close();
    t.open();
    EXPECT_EQ(t.recordCount(), 2);
}

TEST_F(ServerTest, InitMakesTheTablesOnlyInAnEmptyDatabase)
{
    QString o, e;
    QTextStream out(&o), err(&e);
    const QString fresh = test::freshServerTarget();
    test::serverExec(
        u"CREATE TABLE %1.\"BANK\" (t text)"_s.arg(fresh.section(u"search_path="_s, 1).chopped(1)));
    EXPECT_NE(cli::run({u"init"_s, fresh}, out, err), 0);
    EXPECT_TRUE(e.contains(u"только в пустой базе данных"_s)) << e.toStdString();
    e.clear();
    EXPECT_NE(cli::run({u"init"_s, folder}, out, err), 0) << "the program's own database exists";
    EXPECT_TRUE(e.contains(u"уже существует"_s)) << e.toStdString();
    e.clear();
    db.reset();
    EXPECT_EQ(cli::run({u"check"_s, folder}, out, err), 0) << e.toStdString();
    EXPECT_EQ(cli::run({u"check-orders"_s, folder}, out, err), 0) << e.toStdString();
}

} // namespace
