// The database is an ordinary SQLite file: the stock sqlite3 tool can check, vacuum and change it, the
// program mends what that tool wrote, and a file of the first version is upgraded in place.

#include "StorageFixture.h"
#include "cli/CliCommands.h"
#include "data/FoldedKeys.h"
#include "data/Statement.h"
#include "data/Upgrade.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

// Checks that a database file can pass between the program and the stock sqlite3 tool, and that a
// file of the first version is upgraded on opening. The tests let the tool check, vacuum and
// change the file while the program has it closed, then reopen it and search for names without
// regard to case. The old file is built with the SQLite C API, with its writer still connected, so
// that the backup has to include rows from the write-ahead log. Searches depend on folded keys
// kept beside the names, and the last test checks that these follow each way of writing while
// staying hidden from the fields.
const QString StockSqlite = u"/usr/bin/sqlite3"_s;

// Runs the stock sqlite3 on the file; returns its standard output, fails the test on an error.
QString stockSqlite(const QString& file, const QString& sql)
{
    // The arguments reach the tool without a shell, so the SQL needs no escaping. With -bail it
    // stops at the first failing statement, and both the exit code and an empty error stream are
    // required.
    QProcess p;
    p.start(StockSqlite, {u"-bail"_s, file, sql});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Only the two integrity checks print, so a good run gives exactly "ok" twice. The INSERT and the
// UPDATE name no folded key column, and the ALTER adds a column that the program's schema does not
// have.
const QString ToolWork = uR"(PRAGMA integrity_check;
VACUUM;
INSERT INTO Enterprise (ShortName, IsSrc, IsDst) VALUES ('Ёлочка', 1, 1);
UPDATE Enterprise SET ShortName = 'Альфа-Новая' WHERE ShortName = 'Бета';
ALTER TABLE Enterprise ADD COLUMN Note TEXT;
PRAGMA integrity_check;)"_s;

// Opens a table of its own on the default connection, so each call searches the rows as they are
// stored at that moment.
bool locateName(const QString& prefix, QString* found = nullptr)
{
    Table t(u"Enterprise.DB"_s);
    t.open();
    // Start on a row that does not answer by itself, so that the storage has to search.
    while (!t.eof() && foldCase(t.fieldByName(u"ShortName"_s).asString()).startsWith(foldCase(prefix)))
        t.next();
    const bool ok = t.locate(u"ShortName"_s, prefix, LocateOptions{true, true, true});
    // On a miss *found keeps its old content, so callers look at the returned flag first.
    if (ok && found)
        *found = t.fieldByName(u"ShortName"_s).asString();
    return ok;
}

// The schema the first version of the program wrote, word for word.
const char* const FirstVersionSchema[] = {
    R"(CREATE TABLE "PLAT" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "No" INTEGER, "Date" DATE, "Total" MONEY, "OpKind" VARCHAR(4), "PlatDate" DATE, "PlatOrder" VARCHAR(4), "Rem" MEMO, "Src" INTEGER, "SrcCode" VARCHAR(15), "SrcShortName" VARCHAR(40), "SrcName" VARCHAR(250), "SrcINN" VARCHAR(40), "SrcBank" VARCHAR(100), "SrcBIK" VARCHAR(22), "SrcAcc" VARCHAR(22), "SrcKorAcc" VARCHAR(22), "DstCode" VARCHAR(22), "Dst" INTEGER, "DstShortName" VARCHAR(100), "DstName" VARCHAR(250), "DstINN" VARCHAR(40), "DstBank" VARCHAR(100), "DstBik" VARCHAR(22), "DstAcc" VARCHAR(22), "DstKorAcc" VARCHAR(22), "PlatKind" INTEGER, "PlatNazn" VARCHAR(10), "NDS" FLOAT, "NDSSTR" VARCHAR(250), "SrcKPP" VARCHAR(9), "DstKPP" VARCHAR(9), "PayerStatus" VARCHAR(2), "OKATO" VARCHAR(11), "PayBase" VARCHAR(2), "TaxPeriod" VARCHAR(10), "DocNo" VARCHAR(12), "DocDate" DATE, "PayType" VARCHAR(2), "KBK" VARCHAR(10)))",
    R"(CREATE TABLE "Enterprise" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Bank" INTEGER, "ShortName" VARCHAR(40), "INN" VARCHAR(40), "Name" VARCHAR(250), "IsDst" BOOLEAN, "IsSrc" BOOLEAN, "Code" VARCHAR(15), "PlatAIm" MEMO, "KPP" VARCHAR(9), "OKATO" VARCHAR(11)))",
    R"(CREATE TABLE "Account" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Enterprise" INTEGER, "No" VARCHAR(30)))",
    R"(CREATE TABLE "BANK" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Name" VARCHAR(100), "BIK" VARCHAR(30), "KorAcc" VARCHAR(30)))",
    R"(CREATE TABLE "PlatKind" ("PK_ID" INTEGER PRIMARY KEY AUTOINCREMENT, "PK_Name" VARCHAR(40)))",
    R"(CREATE TABLE "PlatNazn" ("Code" VARCHAR(10), "Description" VARCHAR(100)))",
    R"(CREATE TABLE "NaznPlat" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Descr" VARCHAR(250)))",
    R"(CREATE TABLE "TAuthorStatus" ("FCode" VARCHAR(2), "FDesc" VARCHAR(50)))",
    R"(CREATE TABLE "TPayBase" ("FCode" VARCHAR(2), "FDesc" VARCHAR(50)))",
    R"(CREATE TABLE "TPayType" ("FCode" VARCHAR(2), "FDesc" VARCHAR(50)))",
    R"(CREATE TABLE "TTemplates" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Name" VARCHAR(40), "Order" INTEGER))",
    R"(CREATE INDEX "PLAT_Src" ON "PLAT" ("Src"))",
    R"(CREATE INDEX "PLAT_Date" ON "PLAT" ("Date"))",
    R"(CREATE INDEX "Enterprise_Name" ON "Enterprise" ("Name" COLLATE KFOLD))",
    R"(CREATE INDEX "Enterprise_ShortName" ON "Enterprise" ("ShortName" COLLATE KFOLD))",
    R"(CREATE INDEX "indEnterprise" ON "Account" ("Enterprise"))",
    R"(CREATE INDEX "BANK_Name" ON "BANK" ("Name" COLLATE KFOLD))",
    R"(CREATE INDEX "PlatNazn_Code" ON "PlatNazn" ("Code" COLLATE KFOLD))",
    R"(CREATE INDEX "TAuthorStatus_FCode" ON "TAuthorStatus" ("FCode" COLLATE KFOLD))",
    R"(CREATE INDEX "TPayBase_FCode" ON "TPayBase" ("FCode" COLLATE KFOLD))",
    R"(CREATE INDEX "TPayType_FCode" ON "TPayType" ("FCode" COLLATE KFOLD))",
    "PRAGMA journal_mode=WAL",
    "INSERT INTO Enterprise (ShortName, Name, IsSrc, IsDst) VALUES ('Восток', 'ООО «Восток»', 1, 1), "
    "('АЛЬФА', 'АО «Альфа»', 1, 1), ('бета', NULL, 1, 0)",
    "INSERT INTO BANK (Name, BIK) VALUES ('ПАО Сбербанк', '044525225')",
    "INSERT INTO PLAT (No, Date, Total, SrcShortName) VALUES (7, '2024-03-01', 1234.5, 'Восток')",
};

// A database of the first version in `folder`. The connection stays open with the last rows still
// in the write-ahead log, as a running program of that version would leave them; close it with
// sqlite3_close.
sqlite3* firstVersionDatabase(const QString& folder)
{
    // SQLite creates a database file but not the folder around it.
    QDir().mkpath(folder);
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(Database::fileIn(folder)).constData(), &raw), SQLITE_OK);
    // Must come before the statements: several indexes are declared COLLATE KFOLD, and SQLite
    // rejects an index whose collation the connection does not know.
    Database::registerCollation(raw);
    for (const char* sql : FirstVersionSchema)
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    return raw;
}

class PlainFileTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so the base fixture is not prepared, and
        // googletest then leaves out the test body.
        if (!QFileInfo::exists(StockSqlite))
            GTEST_SKIP() << "no stock sqlite3";
        StorageFixture::SetUp();
    }
    // Holds the old database apart from the fixture's own folder; the directory is deleted
    // together with the fixture.
    QTemporaryDir m_old;
};

TEST_F(PlainFileTest, StockToolWorksOnTheProgramsFileAndTheProgramMendsItsRows)
{
    KESTREL_SQLITE_ONLY();
    addEnterprise(u"Бета"_s);
    addEnterprise(u"восток"_s);
    exec(u"INSERT INTO Bank (Name) VALUES ('Сбербанк')"_s);
    {
        // The program changes a name itself before the tool does, so the file already holds a key
        // that was rewritten by an ordinary edit.
        Table t(u"Enterprise.DB"_s);
        t.open();
        EXPECT_EQ(t.findField(u"ShortName_fold"_s), nullptr) << "the key is no field";
        t.last();
        t.edit();
        t.fieldByName(u"ShortName"_s).setValue(u"Восток-2"_s);
        t.post();
    }
    // Closed first, so that the tool gets a file which this connection no longer holds.
    db->close();

    EXPECT_EQ(stockSqlite(Database::fileIn(folder), ToolWork), u"ok\nok\n"_s);

    db->open();
    QString found;
    // From here on the tool's rows must be found by prefix in another case, though the tool
    // supplied no folded keys for them.
    EXPECT_TRUE(locateName(u"ёло"_s, &found));
    EXPECT_EQ(found, u"Ёлочка"_s);
    EXPECT_TRUE(locateName(u"АЛЬФА-н"_s, &found));
    EXPECT_EQ(found, u"Альфа-Новая"_s);
    // "Бета" was renamed by the tool, and no other name begins with these letters; a key left from
    // the old name would still give a match.
    EXPECT_FALSE(locateName(u"бет"_s)) << "the old name is gone from the index";
    EXPECT_TRUE(locateName(u"ВОСТОК-"_s));
    Table bank(u"BANK.DB"_s);
    bank.open();
    // The whole name in capitals, with the second option off that the prefix searches switch on.
    EXPECT_TRUE(bank.locate(u"Name"_s, u"СБЕРБАНК"_s, LocateOptions{true, false, true}));
    db->close();

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // The program's own check must also accept the file, including the extra Note column.
    EXPECT_EQ(cli::run({u"check"_s, folder}, out, err), 0) << errText.toStdString();
    EXPECT_TRUE(stockSqlite(Database::fileIn(folder), u"PRAGMA integrity_check"_s).startsWith(u"ok"_s));
}

TEST_F(PlainFileTest, FirstVersionFileIsUpgradedInPlaceAfterACopy)
{
    KESTREL_SQLITE_ONLY();
    db->close();
    const QString old = m_old.path() + u"/DB"_s;
    // The writer stays connected while the program opens and upgrades the file. Closing it first
    // would make SQLite move the log into the main file, and the test would no longer show that
    // the backup takes in rows from the log.
    sqlite3* writer = firstVersionDatabase(old);

    Database upgraded(u"upgraded"_s);
    upgraded.setPath(old);
    upgraded.open();
    sqlite3_close(writer);
    EXPECT_EQ(storedSchemaVersion(upgraded.sql()), schemaVersion());
    EXPECT_TRUE(missingSchemaItems(upgraded.sql()).isEmpty())
        << missingSchemaItems(upgraded.sql()).join(u"\n"_s).toStdString();
    const QString backup = upgraded.upgradeBackup();
    // The backup lies beside the database, its name ending in eight and six digits.
    EXPECT_TRUE(QRegularExpression(u"/kestrel\\.sqlite\\.bak-\\d{8}-\\d{6}$"_s).match(backup).hasMatch())
        << backup.toStdString();
    {
        Table t(u"Enterprise.DB"_s, u"upgraded"_s);
        // Sorting has to disregard case: by plain character codes "Восток" would come before
        // "бета", because capital Cyrillic letters have the lower codes.
        t.setIndexFieldNames(u"ShortName"_s);
        t.open();
        QStringList names;
        for (; !t.eof(); t.next())
            names << t.fieldByName(u"ShortName"_s).asString();
        EXPECT_EQ(names, (QStringList{u"АЛЬФА"_s, u"бета"_s, u"Восток"_s}));
        // The loop above ran to the end, so the cursor goes back to "АЛЬФА" and the search has to
        // move it to another row.
        t.first();
        EXPECT_TRUE(t.locate(u"ShortName"_s, u"вос"_s, LocateOptions{true, true, true}));
        EXPECT_EQ(t.fieldByName(u"ShortName"_s).asString(), u"Восток"_s);
    }
    upgraded.close();

    // The copy holds the rows that were still in the log, in the first version's form.
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(backup).constData(), &copy, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // The copy still has the old indexes, whose collation each new connection must be given.
    Database::registerCollation(copy);
    {
        // The statement has a block of its own because sqlite3_close() answers SQLITE_BUSY while a
        // prepared statement of the connection is left.
        Statement st(copy,
                     u"SELECT (SELECT count(*) FROM Enterprise), (SELECT count(*) FROM PLAT), "
                     "(SELECT count(*) FROM pragma_table_info('Enterprise') WHERE name LIKE '%fold')"_s);
        ASSERT_TRUE(st.step());
        // Three enterprises and one order were written before the upgrade; zero columns ending in
        // "fold" shows that the copy was made before the keys were added.
        EXPECT_EQ(st.columnInt(0), 3);
        EXPECT_EQ(st.columnInt(1), 1);
        EXPECT_EQ(st.columnInt(2), 0);
    }
    sqlite3_close(copy);

    // In the old form these statements would fail in the stock tool, which does not know KFOLD.
    // The UPDATE finds no row here, since the name in this file is "бета" in small letters; the
    // new row is what the search below looks for.
    EXPECT_EQ(stockSqlite(Database::fileIn(old), ToolWork), u"ok\nok\n"_s);
    upgraded.open();
    EXPECT_TRUE(upgraded.upgradeBackup().isEmpty()) << "an upgraded file is not copied again";
    Table t(u"Enterprise.DB"_s, u"upgraded"_s);
    t.open();
    EXPECT_TRUE(t.locate(u"ShortName"_s, u"ЁЛОЧ"_s, LocateOptions{true, true, true}));
}

TEST_F(PlainFileTest, FirstVersionFileThatMayNotBeWrittenIsReadAsItIs)
{
    KESTREL_SQLITE_ONLY();
    db->close();
    const QString old = m_old.path() + u"/DB"_s;
    // Closing the only connection moves the log into the main file, so the reader finds a complete
    // database there.
    sqlite3_close(firstVersionDatabase(old));

    Database reader(u"reader"_s);
    reader.setPath(old);
    // Has to be set before open(), which would otherwise upgrade the file.
    reader.setReadOnlyRequested(true);
    reader.open();
    EXPECT_TRUE(reader.readOnly());
    // Version 0 shows that the file was left as it was. Sorting and searching below must therefore
    // give the same results without the stored keys.
    EXPECT_EQ(storedSchemaVersion(reader.sql()), 0);
    Table t(u"Enterprise.DB"_s, u"reader"_s);
    t.setIndexFieldNames(u"ShortName"_s);
    t.open();
    QStringList names;
    for (; !t.eof(); t.next())
        names << t.fieldByName(u"ShortName"_s).asString();
    EXPECT_EQ(names, (QStringList{u"АЛЬФА"_s, u"бета"_s, u"Восток"_s}));
    EXPECT_TRUE(t.locate(u"ShortName"_s, u"БЕТ"_s, LocateOptions{true, true, true}));
    // Nothing was upgraded, so no backup may appear either.
    EXPECT_EQ(QDir(old).entryList({u"*.bak-*"_s}), QStringList());
}

// Uses StorageFixture directly, so it also runs where the stock tool is not installed.
TEST_F(StorageFixture, KeysFollowEveryWriterAndStayOutOfTheFields)
{
    addEnterprise(u"Гамма"_s);
    exec(u"INSERT INTO Enterprise (ShortName, IsSrc) VALUES ('Дельта', 1)"_s);
    Query q;
    q.setSql(u"SELECT * FROM Enterprise"_s);
    q.setLive(true);
    q.open();
    EXPECT_EQ(q.findField(u"ShortName_fold"_s), nullptr);
    // The field list must equal the schema's, so SELECT * may not let any helper column through.
    EXPECT_EQ(q.fieldCount(), findTable(u"Enterprise"_s)->fields.size());
    q.edit();
    q.fieldByName(u"ShortName"_s).setValue(u"Гамма-Плюс"_s);
    q.post();
    EXPECT_TRUE(locateName(u"дельт"_s));
    EXPECT_TRUE(locateName(u"ГАММА-П"_s));

    // The bank window's way: cached changes written by statements of its own.
    exec(u"INSERT INTO Bank (Name) VALUES ('Сбербанк')"_s);
    Query banks;
    banks.setSql(u"SELECT * FROM Bank"_s);
    banks.setCachedUpdates(true);
    // These statements name no key column, yet the key of the inserted name has to be right
    // afterwards.
    banks.setUpdateSql(u"insert into Bank (Name, BIK) values (:Name, :BIK)"_s,
                       u"update Bank set Name = :Name where ID = :OLD_ID"_s,
                       u"delete from Bank where ID = :OLD_ID"_s);
    banks.open();
    banks.append();
    banks.fieldByName(u"Name"_s).setValue(u"Альфа-Банк"_s);
    banks.post();
    banks.applyUpdates();
    Table b(u"BANK.DB"_s);
    b.open();
    // The cursor starts on another bank, so the search below cannot succeed just by staying where
    // it is.
    ASSERT_EQ(b.fieldByName(u"Name"_s).asString(), u"Сбербанк"_s);
    EXPECT_TRUE(b.locate(u"Name"_s, u"альфа-б"_s, LocateOptions{true, true, true}));
    // An empty list means that no stored key disagrees with its name after the three ways of
    // writing used here.
    EXPECT_EQ(staleFoldedKeys(db->sql()), QStringList());
}

} // namespace
