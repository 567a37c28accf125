// The schema: init creates it whole; check lists what is missing.

#include "StorageFixture.h"
#include "cli/CliCommands.h"

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

class SchemaTest : public StorageFixture
{
};

TEST_F(SchemaTest, CheckFindsDroppedItems)
{
    EXPECT_TRUE(missingSchemaItems(db->sql()).isEmpty());
    exec(u"ALTER TABLE Plat DROP COLUMN KBK"_qs);
    exec(u"DROP INDEX indEnterprise"_qs);
    exec(u"DROP TABLE TPayType"_qs);
    const QStringList missing = missingSchemaItems(db->sql());
    EXPECT_EQ(missing,
              (QStringList{u"field PLAT.DB.KBK"_qs, u"index indEnterprise of Account.DB on Enterprise"_qs,
                           u"table TPayType.DB (TPayType)"_qs}));

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    db->close();
    EXPECT_EQ(cli::run({u"check"_qs, folder}, out, err), 1);
    err.flush();
    EXPECT_TRUE(errText.contains(u"field PLAT.DB.KBK"_qs)) << errText.toStdString();
}

TEST_F(SchemaTest, TablesByAnySpellingAndTheQuotedOrderColumn)
{
    for (const QString& name :
         {u"PLAT.DB"_qs, u"Plat.DB"_qs, u"plat"_qs, u"TTemplates.db"_qs, u"tauthorstatus.DB"_qs}) {
        Table t(name);
        EXPECT_NO_THROW(t.open()) << name.toStdString();
    }
    Table tpl(u"TTemplates.db"_qs);
    tpl.open();
    tpl.append();
    tpl.fieldByName(u"Name"_qs).setValue(u"Аренда"_qs);
    tpl.fieldByName(u"Order"_qs).setValue(5);
    tpl.post();
    Query q;
    q.setSql(u"SELECT \"Order\" FROM TTemplates"_qs);
    q.open();
    EXPECT_EQ(q.fieldByName(u"Order"_qs).asInteger(), 5);
}

TEST(CliTest, InitRefusesAndGenerateIsDeterministic)
{
    QTemporaryDir dir;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const QString a = dir.path() + u"/a"_qs, b = dir.path() + u"/b"_qs;
    const QStringList opts{u"--orders"_qs, u"300"_qs, u"--enterprises"_qs, u"40"_qs,
                           u"--banks"_qs,  u"5"_qs,   u"--seed"_qs,        u"7"_qs};
    ASSERT_EQ(cli::run(QStringList{u"generate"_qs, a} + opts, out, err), 0);
    ASSERT_EQ(cli::run(QStringList{u"generate"_qs, b} + opts, out, err), 0);
    EXPECT_EQ(cli::run({u"init"_qs, a}, out, err), 1) << "refuses an existing database";
    EXPECT_EQ(cli::run({u"check"_qs, a}, out, err), 0);
    EXPECT_EQ(cli::run({u"generate"_qs, a, u"--orders"_qs, u"x"_qs}, out, err), 2);

    auto dump = [](const QString& folder, const QString& name) {
        Database d(name);
        d.setPath(folder);
        d.open();
        Query q(name);
        q.setSql(u"SELECT SrcShortName, DstAcc, Total, Date FROM Plat ORDER BY ID"_qs);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.fieldByName(u"SrcShortName"_qs).asString() + q.fieldByName(u"DstAcc"_qs).asString() +
                        q.fieldByName(u"Total"_qs).asString() + q.fieldByName(u"Date"_qs).asString();
        return rows;
    };
    const QStringList ra = dump(a, u"ga"_qs);
    EXPECT_EQ(ra.size(), 300);
    EXPECT_EQ(ra, dump(b, u"gb"_qs));
    Database d(u"gc"_qs);
    d.setPath(a);
    d.open();
    Query acc(u"gc"_qs);
    acc.setSql(u"SELECT No FROM Account"_qs);
    acc.open();
    EXPECT_EQ(acc.fieldByName(u"No"_qs).asString().size(), 20);
    Query bank(u"gc"_qs);
    bank.setSql(u"SELECT BIK FROM Bank"_qs);
    bank.open();
    EXPECT_EQ(bank.fieldByName(u"BIK"_qs).asString().size(), 9);
}

} // namespace
