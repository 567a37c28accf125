// The upgrade of a file made before amounts were exact, as it meets the disk: one copy per upgrade
// however often it is stopped, a compact file afterwards, and on media that cannot be written the
// old file read as it is.
#include "data/Upgrade.h"

#include "StorageFixture.h"
#include "TestSupport.h"
#include "cli/CliCommands.h"
#include "data/Currency.h"
#include "data/PgSql.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

constexpr int Orders = 3000;

qint64 number(const QString& file, const QString& sql)
{
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    Database::registerCollation(raw);
    qint64 n = -1;
    {
        Statement st(raw, sql);
        if (st.step())
            n = st.columnInt(0);
    }
    sqlite3_close(raw);
    return n;
}

class UpgradeTest : public StorageFixture
{
protected:
    // PLAT as the version before exact amounts made it: "Total" declared MONEY and holding REAL
    // roubles; the file has had the one step before.
    void makeOldFile()
    {
        exec(u"DROP TABLE PLAT"_s);
        for (QString statement : createStatements(*findTable(u"PLAT"_s))) {
            statement.replace(u"\"Total\" "_s + QLatin1String(MoneyDeclaredType), u"\"Total\" MONEY"_s);
            exec(statement);
        }
        exec(u"INSERT INTO PLAT (No, Date, Total, Rem) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
             "SELECT i + 1 FROM n WHERE i < %1) SELECT i, '2024-03-05', i + 0.25, "
             "printf('Оплата по счету %d от поставщика за товары и услуги по договору', i) FROM n"_s.arg(
                 Orders));
        exec(u"UPDATE PLAT SET Total = 1234 WHERE No = 1"_s); // whole: the old affinity kept an INTEGER
        exec(u"PRAGMA user_version = 1"_s);
        db->close();
    }
    QString file() const { return Database::fileIn(folder); }
    // The copies beside the file (not the companions that reading one makes).
    QStringList copies() const
    {
        static const QRegularExpression copy(u"^kestrel\\.sqlite\\.bak-(upgrade|\\d{8}-\\d{6}(-\\d+)?)$"_s);
        return QDir(folder).entryList(QDir::Files).filter(copy);
    }
    Currency totalOf(int no)
    {
        Table plat(u"PLAT.DB"_s);
        plat.open();
        EXPECT_TRUE(plat.locate(u"No"_s, no));
        return plat.fieldByName(u"Total"_s).asCurrency();
    }
};

int check(const QString& folder, QString& out, QString& err)
{
    QTextStream o(&out), e(&err);
    const int rc = cli::run({u"check"_s, folder}, o, e);
    o.flush();
    e.flush();
    return rc;
}

} // namespace

TEST_F(UpgradeTest, TheUpgradedFileIsCompactAndKeepsOneDatedCopy)
{
    KESTREL_SQLITE_ONLY();
    makeOldFile();
    const qint64 before = QFileInfo(file()).size();
    db->open();
    const QString backup = db->upgradeBackup();
    EXPECT_EQ(copies(), QStringList{QFileInfo(backup).fileName()});
    EXPECT_TRUE(backup.contains(QRegularExpression(u"\\.bak-\\d{8}-\\d{6}$"_s))) << backup.toStdString();
    EXPECT_EQ(totalOf(2), Currency::parse(u"2.25"));
    EXPECT_EQ(totalOf(1), Currency::parse(u"1234"));
    db->close();
    // The rebuilt table's old pages are not kept as free space, nor its log.
    EXPECT_EQ(number(file(), u"PRAGMA freelist_count"_s), 0);
    EXPECT_LT(QFileInfo(file()).size(), before * 11 / 10) << "before " << before;
    EXPECT_LE(QFileInfo(file() + u"-wal"_s).size(), 0);
    // The copy is the file as it was.
    EXPECT_EQ(number(backup, u"SELECT count(*) FROM PLAT WHERE typeof(Total) = 'real'"_s), Orders - 1);
    EXPECT_EQ(number(backup, u"PRAGMA user_version"_s), 1);
}

// What a kill leaves at each point of an upgrade, and what the next open makes of it.
TEST_F(UpgradeTest, AStoppedUpgradeLeavesNoMoreThanOneCopy)
{
    KESTREL_SQLITE_ONLY();
    makeOldFile();
    const QString pending = pendingBackupFileName(file());
    // Killed while copying, three times over: a part of a copy, and a journal of it.
    test::writeFile(pending, QByteArray(5000, 'x'));
    test::writeFile(pending + u"-journal"_s, QByteArray(100, 'j'));
    db->open();
    EXPECT_EQ(copies(), QStringList{QFileInfo(db->upgradeBackup()).fileName()}) << "the part is made again";
    EXPECT_EQ(number(db->upgradeBackup(), u"SELECT count(*) FROM PLAT"_s), Orders);
    EXPECT_FALSE(QFileInfo::exists(pending + u"-journal"_s));
    db->close();

    // Killed after the steps committed, before the copy was named: the next open finishes.
    ASSERT_TRUE(QFile::rename(folder + u"/"_s + copies().at(0), pending));
    db->open();
    EXPECT_EQ(copies(), QStringList{QFileInfo(db->upgradeBackup()).fileName()});
    EXPECT_NE(db->upgradeBackup(), pending);
    db->close();
    db->open();
    EXPECT_TRUE(db->upgradeBackup().isEmpty()) << "an upgraded file is not copied again";
    EXPECT_EQ(copies().size(), 1);
}

// On media that cannot be written the old file is what there is: its amounts are read in their
// old form, nothing is stored, and the check says that only a writable copy can be upgraded.
TEST_F(UpgradeTest, AnOldFileOnReadOnlyMediaIsReadAsItIs)
{
    KESTREL_SQLITE_ONLY();
    makeOldFile();
    const QByteArray bytes = test::readFile(file());
    {
        const test::Unwritable lockFile(file());
        const test::Unwritable lockFolder(folder);
        ASSERT_TRUE(lockFile.ok() && lockFolder.ok());
        db->open();
        EXPECT_TRUE(db->readOnly());
        EXPECT_EQ(totalOf(2), Currency::parse(u"2.25"));
        EXPECT_EQ(totalOf(1), Currency::parse(u"1234"));
        {
            const test::ScopedLocale russian(QLocale(QLocale::Russian, QLocale::Russia));
            Table plat(u"PLAT.DB"_s);
            plat.open();
            EXPECT_EQ(plat.fieldByName(u"Total"_s).asString(), u"1234,00"_s) << "not an error marker";
        }
        {
            Query q;
            q.setSql(u"SELECT No, Total FROM PLAT WHERE No = 3"_s);
            q.open();
            EXPECT_EQ(q.fieldByName(u"Total"_s).asCurrency(), Currency::parse(u"3.25"));
        }
        db->close();
        QString out, err;
        EXPECT_EQ(check(folder, out, err), 0) << err.toStdString();
        EXPECT_TRUE(out.contains(u"needs an upgrade that only a writable copy can get"_s))
            << out.toStdString();
        EXPECT_FALSE(out.contains(u"the program upgrades the file when it opens it"_s)) << out.toStdString();
    }
    EXPECT_EQ(test::readFile(file()), bytes) << "nothing stored";
    EXPECT_EQ(copies(), QStringList());

    QString out, err;
    EXPECT_EQ(check(folder, out, err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(u"the program upgrades the file when it opens it for writing"_s))
        << out.toStdString();
}

// A file of the version before the orders' numbers were indexed gets the index, keeps its rows and
// its copy; finding an order by its number then reads the index rather than the table.
TEST_F(UpgradeTest, TheOrdersNumberIndexIsAddedToAFileWithoutIt)
{
    KESTREL_SQLITE_ONLY();
    exec(u"DROP INDEX PLAT_No"_s);
    exec(u"INSERT INTO PLAT (ID, No, Total) VALUES (5, 17, 10000), (6, 18, 20000)"_s);
    exec(u"PRAGMA user_version = 5"_s);
    EXPECT_TRUE(needsOrderNumberIndex(db->sql()));
    EXPECT_EQ(missingSchemaItems(db->sql()), QStringList{u"index PLAT_No of PLAT.DB on No"_s});
    db->close();

    db->open();
    EXPECT_FALSE(db->upgradeBackup().isEmpty()) << "a copy is made before the change";
    EXPECT_EQ(number(db->upgradeBackup(), u"SELECT count(*) FROM sqlite_master WHERE name = 'PLAT_No'"_s), 0);
    EXPECT_FALSE(needsOrderNumberIndex(db->sql()));
    EXPECT_EQ(missingSchemaItems(db->sql()), QStringList());
    EXPECT_EQ(storedSchemaVersion(db->sql()), schemaVersion());
    QSqlQuery plan(db->sql());
    ASSERT_TRUE(plan.exec(u"EXPLAIN QUERY PLAN SELECT rowid FROM PLAT WHERE No = 18"_s));
    ASSERT_TRUE(plan.next());
    EXPECT_TRUE(plan.value(3).toString().contains(u"PLAT_No"_s)) << plan.value(3).toString().toStdString();
    Table plat(u"PLAT.DB"_s);
    plat.open();
    ASSERT_TRUE(plat.locate(u"No"_s, 18));
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), 6);
}

// A server's database of the first server version gets the index when it is next opened.
TEST_F(UpgradeTest, TheOrdersNumberIndexIsAddedOnAServer)
{
    if (!test::onServer())
        GTEST_SKIP() << "a server's database";
    const auto indexes = [this] {
        return scalar(
                   u"SELECT count(*) FROM pg_indexes WHERE indexname = 'PLAT_No' AND schemaname = current_schema()"_s)
            .toInt();
    };
    ASSERT_EQ(indexes(), 1) << "init makes it";
    exec(u"DROP INDEX \"PLAT_No\""_s);
    // In the server's words: the program reads "IS" as SQLite's comparison.
    rawHandle(db->sql()).pg()->exec("COMMENT ON TABLE \"PLAT\" IS 'kestrel schema 5'");
    db->close();
    db->open();
    EXPECT_EQ(indexes(), 1);
    EXPECT_EQ(scalar(u"SELECT obj_description('\"PLAT\"'::regclass)"_s).toString(),
              u"kestrel schema %1"_s.arg(schemaVersion()));
}
