// Queries: parameters, macros, join naming, live edits and cached updates.

#include "StorageFixture.h"

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

class QueryTest : public StorageFixture
{
protected:
    int addBank(const QString& name, const QString& bik)
    {
        Table t(u"BANK.DB"_qs);
        t.open();
        t.append();
        t.fieldByName(u"Name"_qs).setValue(name);
        t.fieldByName(u"BIK"_qs).setValue(bik);
        t.post();
        return t.fieldByName(u"ID"_qs).asInteger();
    }
    QStringList bankNames()
    {
        Query q;
        q.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_qs);
        q.setMacro(u"ORDER"_qs, u"Name"_qs);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.fieldByName(u"Name"_qs).asString();
        return out;
    }
};

TEST_F(QueryTest, ParametersMacrosAndJoinNames)
{
    const int bank = addBank(u"Северный банк"_qs, u"044525225"_qs);
    const int client = addEnterprise(u"Альфа"_qs, true, true, bank);
    Table ent(u"Enterprise"_qs);
    ent.open();
    ent.edit();
    ent.fieldByName(u"Name"_qs).setValue(u"ООО «Альфа»"_qs);
    ent.post();

    Query q;
    q.setSql(QStringList{u"SELECT *"_qs, u"FROM Enterprise, BANK"_qs,
                         u"WHERE ( Enterprise.Bank=BANK.ID ) AND (Enterprise.ID=:Client)"_qs});
    q.setParam(u"Client"_qs, client);
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.fieldByName(u"Name"_qs).asString(), u"ООО «Альфа»"_qs);
    EXPECT_EQ(q.fieldByName(u"Name_1"_qs).asString(), u"Северный банк"_qs);
    EXPECT_EQ(q.fieldByName(u"ID_1"_qs).asInteger(), bank);
    EXPECT_EQ(q.fieldByName(u"BIK"_qs).asString(), u"044525225"_qs);
    EXPECT_TRUE(q.fieldByName(u"IsSrc"_qs).asBoolean()) << "types come from the schema";
    EXPECT_THROW(q.edit(), DatabaseError) << "a join is not live";

    Query m;
    m.setSql(u"SELECT * FROM Plat WHERE ID in (%LIST) ORDER BY %ORDER"_qs);
    EXPECT_EQ(m.expandedSql(), u"SELECT * FROM Plat WHERE ID in (0) ORDER BY \"ID\""_qs) << "macro defaults";
    m.setMacro(u"LIST"_qs, u"1,2"_qs);
    m.setMacro(u"order"_qs, u"No DESC"_qs);
    EXPECT_EQ(m.expandedSql(), u"SELECT * FROM Plat WHERE ID in (1,2) ORDER BY \"No\" DESC"_qs)
        << "the sort column is quoted";

    // A parameter's value is data, never SQL.
    Query p;
    p.setSql(u"SELECT * FROM Enterprise WHERE ShortName = :Name"_qs);
    p.setParam(u"Name"_qs, u"x' OR '1'='1"_qs);
    p.open();
    EXPECT_TRUE(p.isEmpty());
    Query colon;
    colon.setSql(u"SELECT ':Client' AS t"_qs);
    colon.open();
    EXPECT_EQ(colon.fieldByName(u"t"_qs).asString(), u":Client"_qs) << "a colon inside a string is text";
}

TEST_F(QueryTest, BadSqlCarriesTheEnginesMessage)
{
    Query q;
    q.setSql(u"SELEC * FROM Plat"_qs);
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"syntax error"_qs)) << e.message().toStdString();
    }
    EXPECT_FALSE(q.active());
    q.setSql(u"SELECT * FROM NoTable"_qs);
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"NoTable"_qs)) << e.message().toStdString();
    }
}

TEST_F(QueryTest, LiveQueryEditsReachTheTable)
{
    addBank(u"Б"_qs, u"1"_qs);
    addBank(u"А"_qs, u"2"_qs);
    Query q;
    q.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_qs);
    q.setMacro(u"ORDER"_qs, u"Name"_qs);
    q.setLive(true);
    q.open();
    EXPECT_EQ(q.fieldByName(u"Name"_qs).asString(), u"А"_qs);
    EXPECT_EQ(q.updateTable(), u"BANK"_qs);
    q.edit();
    q.fieldByName(u"KorAcc"_qs).setValue(u"30101810400000000225"_qs);
    q.post();
    q.append();
    q.fieldByName(u"Name"_qs).setValue(u"В"_qs);
    q.post();
    EXPECT_GT(q.fieldByName(u"ID"_qs).asInteger(), 0) << "the stored row is re-read";
    q.first();
    q.next();
    q.deleteRecord();
    EXPECT_EQ(bankNames(), (QStringList{u"А"_qs, u"В"_qs}));
    Table t(u"Bank"_qs);
    t.open();
    EXPECT_EQ(t.lookup(u"Name"_qs, u"А"_qs, u"KorAcc"_qs).toString(), u"30101810400000000225"_qs);
}

TEST_F(QueryTest, CachedUpdatesAppliedOrDropped)
{
    addBank(u"Первый"_qs, u"1"_qs);
    addBank(u"Второй"_qs, u"2"_qs);
    auto open = [](Query& q) {
        q.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_qs);
        q.setMacro(u"ORDER"_qs, u"Name"_qs);
        q.setCachedUpdates(true);
        q.setUpdateSql(u"insert into Bank (Name, BIK, KorAcc) values (:Name, :BIK, :KorAcc)"_qs,
                       u"update Bank set Name = :Name, BIK = :BIK, KorAcc = :KorAcc where ID = :OLD_ID"_qs,
                       u"delete from Bank where ID = :OLD_ID"_qs);
        q.open();
    };
    {
        Query q;
        open(q);
        q.edit(); // "Второй" sorts first
        q.fieldByName(u"Name"_qs).setValue(u"Второй банк"_qs);
        q.post();
        q.next();
        q.deleteRecord();
        q.append();
        q.fieldByName(u"Name"_qs).setValue(u"Третий"_qs);
        q.post();
        EXPECT_TRUE(q.updatesPending());
        EXPECT_EQ(bankNames(), (QStringList{u"Второй"_qs, u"Первый"_qs})) << "nothing written before apply";
        q.cancelUpdates();
        EXPECT_FALSE(q.updatesPending());
        EXPECT_EQ(q.recordCount(), 2);
        q.first();
        EXPECT_EQ(q.fieldByName(u"Name"_qs).asString(), u"Второй"_qs);
    }
    EXPECT_EQ(bankNames(), (QStringList{u"Второй"_qs, u"Первый"_qs}));
    {
        Query q;
        open(q);
        q.edit();
        q.fieldByName(u"Name"_qs).setValue(u"Второй банк"_qs);
        q.post();
        q.next();
        q.deleteRecord();
        q.append();
        q.fieldByName(u"Name"_qs).setValue(u"Третий"_qs);
        q.post();
        q.applyUpdates();
        EXPECT_FALSE(q.updatesPending());
    }
    EXPECT_EQ(bankNames(), (QStringList{u"Второй банк"_qs, u"Третий"_qs}));
    {
        // A failing statement writes nothing and keeps the cache.
        Query q;
        open(q);
        q.setUpdateSql(u"insert into NoTable values (:Name)"_qs,
                       u"update Bank set Name = :Name where ID = :OLD_ID"_qs, {});
        q.edit();
        q.fieldByName(u"Name"_qs).setValue(u"Изменён"_qs);
        q.post();
        q.append();
        q.fieldByName(u"Name"_qs).setValue(u"Новый"_qs);
        q.post();
        EXPECT_THROW(q.applyUpdates(), DatabaseError);
        EXPECT_TRUE(q.updatesPending());
    }
    EXPECT_EQ(bankNames(), (QStringList{u"Второй банк"_qs, u"Третий"_qs}));
}

TEST_F(QueryTest, ReadsRowsAsTheCursorMoves)
{
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "INSERT INTO Plat (No) SELECT i FROM n"_qs);
    Query q;
    q.setSql(u"SELECT * FROM Plat WHERE Src IS NULL"_qs);
    q.open();
    EXPECT_EQ(q.fieldByName(u"No"_qs).asInteger(), 1);
    q.last();
    EXPECT_EQ(q.fieldByName(u"No"_qs).asInteger(), 5000);
    q.prior();
    EXPECT_EQ(q.fieldByName(u"No"_qs).asInteger(), 4999);
    EXPECT_EQ(q.recordCount(), 5000);
    EXPECT_TRUE(q.locate(u"No"_qs, 77));
    EXPECT_EQ(q.fieldByName(u"ID"_qs).asInteger(), 77);
}

} // namespace
