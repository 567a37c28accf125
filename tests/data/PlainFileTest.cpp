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

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

const QString StockSqlite = u"/usr/bin/sqlite3"_qs;

// Runs the stock sqlite3 on the file; returns its standard output, fails the test on an error.
QString stockSqlite(const QString& file, const QString& sql)
{
    QProcess p;
    p.start(StockSqlite, {u"-bail"_qs, file, sql});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QString ToolWork = uR"(PRAGMA integrity_check;
VACUUM;
INSERT INTO Enterprise (ShortName, IsSrc, IsDst) VALUES ('Ёлочка', 1, 1);
UPDATE Enterprise SET ShortName = 'Альфа-Новая' WHERE ShortName = 'Бета';
ALTER TABLE Enterprise ADD COLUMN Note TEXT;
PRAGMA integrity_check;)"_qs;

bool locateName(const QString& prefix, QString* found = nullptr)
{
    Table t(u"Enterprise.DB"_qs);
    t.open();
    // Start on a row that does not answer by itself, so that the storage has to search.
    while (!t.eof() && foldCase(t.fieldByName(u"ShortName"_qs).asString()).startsWith(foldCase(prefix)))
        t.next();
    const bool ok = t.locate(u"ShortName"_qs, prefix, LocateOptions{true, true, true});
    if (ok && found)
        *found = t.fieldByName(u"ShortName"_qs).asString();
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
    QDir().mkpath(folder);
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(Database::fileIn(folder)).constData(), &raw), SQLITE_OK);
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
        if (!QFileInfo::exists(StockSqlite))
            GTEST_SKIP() << "no stock sqlite3";
        StorageFixture::SetUp();
    }
    QTemporaryDir m_old;
};

TEST_F(PlainFileTest, StockToolWorksOnTheProgramsFileAndTheProgramMendsItsRows)
{
    addEnterprise(u"Бета"_qs);
    addEnterprise(u"восток"_qs);
    exec(u"INSERT INTO Bank (Name) VALUES ('Сбербанк')"_qs);
    {
        Table t(u"Enterprise.DB"_qs);
        t.open();
        EXPECT_EQ(t.findField(u"ShortName_fold"_qs), nullptr) << "the key is no field";
        t.last();
        t.edit();
        t.fieldByName(u"ShortName"_qs).setValue(u"Восток-2"_qs);
        t.post();
    }
    db->close();

    EXPECT_EQ(stockSqlite(Database::fileIn(folder), ToolWork), u"ok\nok\n"_qs);

    db->open();
    QString found;
    EXPECT_TRUE(locateName(u"ёло"_qs, &found));
    EXPECT_EQ(found, u"Ёлочка"_qs);
    EXPECT_TRUE(locateName(u"АЛЬФА-н"_qs, &found));
    EXPECT_EQ(found, u"Альфа-Новая"_qs);
    EXPECT_FALSE(locateName(u"бет"_qs)) << "the old name is gone from the index";
    EXPECT_TRUE(locateName(u"ВОСТОК-"_qs));
    Table bank(u"BANK.DB"_qs);
    bank.open();
    EXPECT_TRUE(bank.locate(u"Name"_qs, u"СБЕРБАНК"_qs, LocateOptions{true, false, true}));
    db->close();

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    EXPECT_EQ(cli::run({u"check"_qs, folder}, out, err), 0) << errText.toStdString();
    EXPECT_TRUE(stockSqlite(Database::fileIn(folder), u"PRAGMA integrity_check"_qs).startsWith(u"ok"_qs));
}

TEST_F(PlainFileTest, FirstVersionFileIsUpgradedInPlaceAfterACopy)
{
    db->close();
    const QString old = m_old.path() + u"/DB"_qs;
    sqlite3* writer = firstVersionDatabase(old);

    Database upgraded(u"upgraded"_qs);
    upgraded.setPath(old);
    upgraded.open();
    sqlite3_close(writer);
    EXPECT_EQ(storedSchemaVersion(upgraded.sql()), schemaVersion());
    EXPECT_TRUE(missingSchemaItems(upgraded.sql()).isEmpty())
        << missingSchemaItems(upgraded.sql()).join(u"\n"_qs).toStdString();
    const QString backup = upgraded.upgradeBackup();
    EXPECT_TRUE(QRegularExpression(u"/kestrel\\.sqlite\\.bak-\\d{8}-\\d{6}$"_qs).match(backup).hasMatch())
        << backup.toStdString();
    {
        Table t(u"Enterprise.DB"_qs, u"upgraded"_qs);
        t.setIndexFieldNames(u"ShortName"_qs);
        t.open();
        QStringList names;
        for (; !t.eof(); t.next())
            names << t.fieldByName(u"ShortName"_qs).asString();
        EXPECT_EQ(names, (QStringList{u"АЛЬФА"_qs, u"бета"_qs, u"Восток"_qs}));
        t.first();
        EXPECT_TRUE(t.locate(u"ShortName"_qs, u"вос"_qs, LocateOptions{true, true, true}));
        EXPECT_EQ(t.fieldByName(u"ShortName"_qs).asString(), u"Восток"_qs);
    }
    upgraded.close();

    // The copy holds the rows that were still in the log, in the first version's form.
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(backup).constData(), &copy, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    Database::registerCollation(copy);
    {
        Statement st(copy,
                     u"SELECT (SELECT count(*) FROM Enterprise), (SELECT count(*) FROM PLAT), "
                     "(SELECT count(*) FROM pragma_table_info('Enterprise') WHERE name LIKE '%fold')"_qs);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.columnInt(0), 3);
        EXPECT_EQ(st.columnInt(1), 1);
        EXPECT_EQ(st.columnInt(2), 0);
    }
    sqlite3_close(copy);

    EXPECT_EQ(stockSqlite(Database::fileIn(old), ToolWork), u"ok\nok\n"_qs);
    upgraded.open();
    EXPECT_TRUE(upgraded.upgradeBackup().isEmpty()) << "an upgraded file is not copied again";
    Table t(u"Enterprise.DB"_qs, u"upgraded"_qs);
    t.open();
    EXPECT_TRUE(t.locate(u"ShortName"_qs, u"ЁЛОЧ"_qs, LocateOptions{true, true, true}));
}

TEST_F(PlainFileTest, FirstVersionFileThatMayNotBeWrittenIsReadAsItIs)
{
    db->close();
    const QString old = m_old.path() + u"/DB"_qs;
    sqlite3_close(firstVersionDatabase(old));

    Database reader(u"reader"_qs);
    reader.setPath(old);
    reader.setReadOnlyRequested(true);
    reader.open();
    EXPECT_TRUE(reader.readOnly());
    EXPECT_EQ(storedSchemaVersion(reader.sql()), 0);
    Table t(u"Enterprise.DB"_qs, u"reader"_qs);
    t.setIndexFieldNames(u"ShortName"_qs);
    t.open();
    QStringList names;
    for (; !t.eof(); t.next())
        names << t.fieldByName(u"ShortName"_qs).asString();
    EXPECT_EQ(names, (QStringList{u"АЛЬФА"_qs, u"бета"_qs, u"Восток"_qs}));
    EXPECT_TRUE(t.locate(u"ShortName"_qs, u"БЕТ"_qs, LocateOptions{true, true, true}));
    EXPECT_EQ(QDir(old).entryList({u"*.bak-*"_qs}), QStringList());
}

TEST_F(StorageFixture, KeysFollowEveryWriterAndStayOutOfTheFields)
{
    addEnterprise(u"Гамма"_qs);
    exec(u"INSERT INTO Enterprise (ShortName, IsSrc) VALUES ('Дельта', 1)"_qs);
    Query q;
    q.setSql(u"SELECT * FROM Enterprise"_qs);
    q.setLive(true);
    q.open();
    EXPECT_EQ(q.findField(u"ShortName_fold"_qs), nullptr);
    EXPECT_EQ(q.fieldCount(), findTable(u"Enterprise"_qs)->fields.size());
    q.edit();
    q.fieldByName(u"ShortName"_qs).setValue(u"Гамма-Плюс"_qs);
    q.post();
    EXPECT_TRUE(locateName(u"дельт"_qs));
    EXPECT_TRUE(locateName(u"ГАММА-П"_qs));

    // The bank window's way: cached changes written by statements of its own.
    exec(u"INSERT INTO Bank (Name) VALUES ('Сбербанк')"_qs);
    Query banks;
    banks.setSql(u"SELECT * FROM Bank"_qs);
    banks.setCachedUpdates(true);
    banks.setUpdateSql(u"insert into Bank (Name, BIK) values (:Name, :BIK)"_qs,
                       u"update Bank set Name = :Name where ID = :OLD_ID"_qs,
                       u"delete from Bank where ID = :OLD_ID"_qs);
    banks.open();
    banks.append();
    banks.fieldByName(u"Name"_qs).setValue(u"Альфа-Банк"_qs);
    banks.post();
    banks.applyUpdates();
    Table b(u"BANK.DB"_qs);
    b.open();
    ASSERT_EQ(b.fieldByName(u"Name"_qs).asString(), u"Сбербанк"_qs);
    EXPECT_TRUE(b.locate(u"Name"_qs, u"альфа-б"_qs, LocateOptions{true, true, true}));
    EXPECT_EQ(staleFoldedKeys(db->sql()), QStringList());
}

} // namespace
