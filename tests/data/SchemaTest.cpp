// The schema: init creates it whole; check lists what is missing.

#include "StorageFixture.h"
#include "cli/CliCommands.h"

using namespace Qt::StringLiterals;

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
    exec(u"ALTER TABLE Plat DROP COLUMN KBK"_s);
    exec(u"DROP INDEX indEnterprise"_s);
    exec(u"DROP TABLE TPayType"_s);
    const QStringList missing = missingSchemaItems(db->sql());
    EXPECT_EQ(missing,
              (QStringList{u"field PLAT.DB.KBK"_s, u"index indEnterprise of Account.DB on Enterprise"_s,
                           u"table TPayType.DB (TPayType)"_s}));

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    db->close();
    EXPECT_EQ(cli::run({u"check"_s, folder}, out, err), 1);
    err.flush();
    EXPECT_TRUE(errText.contains(u"field PLAT.DB.KBK"_s)) << errText.toStdString();
}

TEST_F(SchemaTest, TablesByAnySpellingAndTheQuotedOrderColumn)
{
    for (const QString& name :
         {u"PLAT.DB"_s, u"Plat.DB"_s, u"plat"_s, u"TTemplates.db"_s, u"tauthorstatus.DB"_s}) {
        Table t(name);
        EXPECT_NO_THROW(t.open()) << name.toStdString();
    }
    Table tpl(u"TTemplates.db"_s);
    tpl.open();
    tpl.append();
    tpl.fieldByName(u"Name"_s).setValue(u"Аренда"_s);
    tpl.fieldByName(u"Order"_s).setValue(5);
    tpl.post();
    Query q;
    q.setSql(u"SELECT \"Order\" FROM TTemplates"_s);
    q.open();
    EXPECT_EQ(q.fieldByName(u"Order"_s).asInteger(), 5);
}

TEST(CliTest, InitRefusesAndGenerateIsDeterministic)
{
    QTemporaryDir dir;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const QString a = dir.path() + u"/a"_s, b = dir.path() + u"/b"_s;
    const QStringList opts{u"--orders"_s, u"300"_s, u"--enterprises"_s, u"40"_s,
                           u"--banks"_s,  u"5"_s,   u"--seed"_s,        u"7"_s};
    ASSERT_EQ(cli::run(QStringList{u"generate"_s, a} + opts, out, err), 0);
    ASSERT_EQ(cli::run(QStringList{u"generate"_s, b} + opts, out, err), 0);
    EXPECT_EQ(cli::run({u"init"_s, a}, out, err), 1) << "refuses an existing database";
    EXPECT_EQ(cli::run({u"check"_s, a}, out, err), 0);
    EXPECT_EQ(cli::run({u"generate"_s, a, u"--orders"_s, u"x"_s}, out, err), 2);

    auto dump = [](const QString& folder, const QString& name) {
        Database d(name);
        d.setPath(folder);
        d.open();
        Query q(name);
        q.setSql(u"SELECT SrcShortName, DstAcc, Total, Date FROM Plat ORDER BY ID"_s);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.fieldByName(u"SrcShortName"_s).asString() + q.fieldByName(u"DstAcc"_s).asString() +
                        q.fieldByName(u"Total"_s).asString() + q.fieldByName(u"Date"_s).asString();
        return rows;
    };
    const QStringList ra = dump(a, u"ga"_s);
    EXPECT_EQ(ra.size(), 300);
    EXPECT_EQ(ra, dump(b, u"gb"_s));
    Database d(u"gc"_s);
    d.setPath(a);
    d.open();
    Query acc(u"gc"_s);
    acc.setSql(u"SELECT No FROM Account"_s);
    acc.open();
    EXPECT_EQ(acc.fieldByName(u"No"_s).asString().size(), 20);
    Query bank(u"gc"_s);
    bank.setSql(u"SELECT BIK FROM Bank"_s);
    bank.open();
    EXPECT_EQ(bank.fieldByName(u"BIK"_s).asString().size(), 9);
}

} // namespace
