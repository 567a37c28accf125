// Queries: parameters, macros, join naming, live edits and cached updates.

#include "StorageFixture.h"

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

// Checks how Query builds its SQL and how edits travel from it to the tables. Macros are pasted
// into the text, while parameters are passed as values. A live query writes each post at once, and
// one with cached updates holds its changes until applyUpdates() or cancelUpdates(). The tests
// confirm results through a second, independent Query or Table, so that they see what is stored
// and not what the edited query remembers.
class QueryTest : public StorageFixture
{
protected:
    int addBank(const QString& name, const QString& bik)
    {
        Table t(u"BANK.DB"_s);
        t.open();
        t.append();
        t.fieldByName(u"Name"_s).setValue(name);
        t.fieldByName(u"BIK"_s).setValue(bik);
        t.post();
        // The database assigns the ID when the row is stored, so it can be read only after post().
        return t.fieldByName(u"ID"_s).asInteger();
    }
    // A new query on each call sees stored rows only; changes cached in another query do not show
    // up here.
    QStringList bankNames()
    {
        Query q;
        q.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_s);
        q.setMacro(u"ORDER"_s, u"Name"_s);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.fieldByName(u"Name"_s).asString();
        return out;
    }
};

TEST_F(QueryTest, ParametersMacrosAndJoinNames)
{
    const int bank = addBank(u"Северный банк"_s, u"044525225"_s);
    const int client = addEnterprise(u"Альфа"_s, true, true, bank);
    Table ent(u"Enterprise"_s);
    ent.open();
    ent.edit();
    ent.fieldByName(u"Name"_s).setValue(u"ООО «Альфа»"_s);
    ent.post();

    Query q;
    // Both tables have ID and Name. The first keeps its plain names and the second gets the suffix
    // _1, while BIK occurs once and needs none.
    q.setSql(QStringList{u"SELECT *"_s, u"FROM Enterprise, BANK"_s,
                         u"WHERE ( Enterprise.Bank=BANK.ID ) AND (Enterprise.ID=:Client)"_s});
    q.setParam(u"Client"_s, client);
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.fieldByName(u"Name"_s).asString(), u"ООО «Альфа»"_s);
    EXPECT_EQ(q.fieldByName(u"Name_1"_s).asString(), u"Северный банк"_s);
    EXPECT_EQ(q.fieldByName(u"ID_1"_s).asInteger(), bank);
    EXPECT_EQ(q.fieldByName(u"BIK"_s).asString(), u"044525225"_s);
    EXPECT_TRUE(q.fieldByName(u"IsSrc"_s).asBoolean()) << "types come from the schema";
    EXPECT_THROW(q.edit(), DatabaseError) << "a join is not live";

    Query m;
    m.setSql(u"SELECT * FROM Plat WHERE ID in (%LIST) ORDER BY %ORDER"_s);
    // A macro without a value still gives valid SQL: 0 stands in for the list and the quoted ID
    // for the sort column.
    EXPECT_EQ(m.expandedSql(), u"SELECT * FROM Plat WHERE ID in (0) ORDER BY \"ID\""_s) << "macro defaults";
    m.setMacro(u"LIST"_s, u"1,2"_s);
    // The name is given in small letters and still fills %ORDER, so macro names disregard case.
    m.setMacro(u"order"_s, u"No DESC"_s);
    EXPECT_EQ(m.expandedSql(), u"SELECT * FROM Plat WHERE ID in (1,2) ORDER BY \"No\" DESC"_s)
        << "the sort column is quoted";

    // A parameter's value is data, never SQL.
    Query p;
    p.setSql(u"SELECT * FROM Enterprise WHERE ShortName = :Name"_s);
    // Pasted into the text, this would read ShortName = 'x' OR '1'='1' and return the enterprise
    // added above. As a parameter it is only an odd name that no row has.
    p.setParam(u"Name"_s, u"x' OR '1'='1"_s);
    p.open();
    EXPECT_TRUE(p.isEmpty());
    Query colon;
    colon.setSql(u"SELECT ':Client' AS t"_s);
    colon.open();
    EXPECT_EQ(colon.fieldByName(u"t"_s).asString(), u":Client"_s) << "a colon inside a string is text";
}

TEST_F(QueryTest, BadSqlCarriesTheEnginesMessage)
{
    Query q;
    q.setSql(u"SELEC * FROM Plat"_s);
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"syntax error"_s)) << e.message().toStdString();
    }
    // A failed open leaves the query closed, and the same object can be given new SQL and tried
    // again.
    EXPECT_FALSE(q.active());
    q.setSql(u"SELECT * FROM NoTable"_s);
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError& e) {
        // A server folds an unquoted name to small letters.
        EXPECT_TRUE(e.message().contains(u"NoTable"_s, Qt::CaseInsensitive)) << e.message().toStdString();
    }
}

TEST_F(QueryTest, LiveQueryEditsReachTheTable)
{
    // Added in reverse alphabetical order, so the first row shows whether the sort macro took
    // effect.
    addBank(u"Б"_s, u"1"_s);
    addBank(u"А"_s, u"2"_s);
    Query q;
    q.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_s);
    q.setMacro(u"ORDER"_s, u"Name"_s);
    q.setLive(true);
    q.open();
    EXPECT_EQ(q.fieldByName(u"Name"_s).asString(), u"А"_s);
    // The SQL says Bank; the query reports the table as the schema spells it.
    EXPECT_EQ(q.updateTable(), u"BANK"_s);
    q.edit();
    q.fieldByName(u"KorAcc"_s).setValue(u"30101810400000000225"_s);
    q.post();
    q.append();
    q.fieldByName(u"Name"_s).setValue(u"В"_s);
    q.post();
    EXPECT_GT(q.fieldByName(u"ID"_s).asInteger(), 0) << "the stored row is re-read";
    // In name order the row after "А" is "Б", so that is the one deleted.
    q.first();
    q.next();
    q.deleteRecord();
    EXPECT_EQ(bankNames(), (QStringList{u"А"_s, u"В"_s}));
    Table t(u"Bank"_s);
    t.open();
    EXPECT_EQ(t.lookup(u"Name"_s, u"А"_s, u"KorAcc"_s).toString(), u"30101810400000000225"_s);
}

TEST_F(QueryTest, CachedUpdatesAppliedOrDropped)
{
    addBank(u"Первый"_s, u"1"_s);
    addBank(u"Второй"_s, u"2"_s);
    // Shared by the three blocks so that each starts with the same query. :OLD_ID is the key the
    // row had when it was read, which finds it even if the fields were edited.
    auto open = [](Query& q) {
        q.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_s);
        q.setMacro(u"ORDER"_s, u"Name"_s);
        q.setCachedUpdates(true);
        q.setUpdateSql(u"insert into Bank (Name, BIK, KorAcc) values (:Name, :BIK, :KorAcc)"_s,
                       u"update Bank set Name = :Name, BIK = :BIK, KorAcc = :KorAcc where ID = :OLD_ID"_s,
                       u"delete from Bank where ID = :OLD_ID"_s);
        q.open();
    };
    {
        Query q;
        open(q);
        q.edit(); // "Второй" sorts first
        q.fieldByName(u"Name"_s).setValue(u"Второй банк"_s);
        q.post();
        q.next();
        q.deleteRecord();
        q.append();
        q.fieldByName(u"Name"_s).setValue(u"Третий"_s);
        q.post();
        EXPECT_TRUE(q.updatesPending());
        EXPECT_EQ(bankNames(), (QStringList{u"Второй"_s, u"Первый"_s})) << "nothing written before apply";
        q.cancelUpdates();
        // Cancelling drops the edit, the deletion and the insertion together: two rows again,
        // under their old names.
        EXPECT_FALSE(q.updatesPending());
        EXPECT_EQ(q.recordCount(), 2);
        q.first();
        EXPECT_EQ(q.fieldByName(u"Name"_s).asString(), u"Второй"_s);
    }
    EXPECT_EQ(bankNames(), (QStringList{u"Второй"_s, u"Первый"_s}));
    {
        Query q;
        open(q);
        q.edit();
        q.fieldByName(u"Name"_s).setValue(u"Второй банк"_s);
        q.post();
        q.next();
        q.deleteRecord();
        q.append();
        q.fieldByName(u"Name"_s).setValue(u"Третий"_s);
        q.post();
        q.applyUpdates();
        EXPECT_FALSE(q.updatesPending());
    }
    // One update, one deletion and one insertion have now reached the table.
    EXPECT_EQ(bankNames(), (QStringList{u"Второй банк"_s, u"Третий"_s}));
    {
        // A failing statement writes nothing and keeps the cache.
        Query q;
        open(q);
        // The update is valid and only the insert fails, so the test shows whether a good
        // statement is undone along with a bad one.
        q.setUpdateSql(u"insert into NoTable values (:Name)"_s,
                       u"update Bank set Name = :Name where ID = :OLD_ID"_s, {});
        q.edit();
        q.fieldByName(u"Name"_s).setValue(u"Изменён"_s);
        q.post();
        q.append();
        q.fieldByName(u"Name"_s).setValue(u"Новый"_s);
        q.post();
        EXPECT_THROW(q.applyUpdates(), DatabaseError);
        // The changes are still pending, so the user's input is not lost with the failed attempt.
        EXPECT_TRUE(q.updatesPending());
    }
    EXPECT_EQ(bankNames(), (QStringList{u"Второй банк"_s, u"Третий"_s}));
}

TEST_F(QueryTest, ReadsRowsAsTheCursorMoves)
{
    // A recursive query makes 5000 rows in one statement. The table starts empty, so ID and No are
    // equal in each row.
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "INSERT INTO Plat (No) SELECT i FROM n"_s);
    Query q;
    q.setSql(u"SELECT * FROM Plat WHERE Src IS NULL"_s);
    q.open();
    EXPECT_EQ(q.fieldByName(u"No"_s).asInteger(), 1);
    // Jumping to the end needs the rows in between, and prior() then shows that they can be
    // reached backwards.
    q.last();
    EXPECT_EQ(q.fieldByName(u"No"_s).asInteger(), 5000);
    q.prior();
    EXPECT_EQ(q.fieldByName(u"No"_s).asInteger(), 4999);
    EXPECT_EQ(q.recordCount(), 5000);
    // The cursor stands on row 4999, so the search must also cover rows that lie before it.
    EXPECT_TRUE(q.locate(u"No"_s, 77));
    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), 77);
}

} // namespace
