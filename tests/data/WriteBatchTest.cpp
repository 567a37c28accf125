// One user action as one write: the writes of a batch are stored together at its end, each one
// still undone alone when it fails, and the batch holds the write lock against another copy.

#include "StorageFixture.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

class WriteBatchTest : public StorageFixture
{
protected:
    // What another copy of the program reads: only what was committed.
    QStringList storedBanks() const { return readByAnotherCopy(u"SELECT Name FROM Bank ORDER BY ID"_s); }
    // What this connection reads.
    static QStringList ownBanks()
    {
        Query q;
        q.setSql(u"SELECT Name FROM Bank ORDER BY ID"_s);
        q.open();
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.fieldByNumber(0).asString();
        return names;
    }
    static void post(Table& banks, const QString& name)
    {
        banks.append();
        banks.fieldByName(u"Name"_s).setValue(name);
        banks.post();
    }
};

TEST_F(WriteBatchTest, WritesAreStoredTogetherAtTheEndAndReadBackBeforeIt)
{
    exec(u"INSERT INTO Bank (Name) VALUES ('Банк 1'), ('Банк 2'), ('Банк 3')"_s);
    Query list; // opened before the batch and read only in part
    list.setSql(u"SELECT Name FROM Bank ORDER BY ID"_s);
    list.open();
    list.next();
    Table banks(u"Bank"_s);
    banks.open();
    {
        WriteBatch batch;
        exec(u"UPDATE Bank SET Name = 'Первый' WHERE Name = 'Банк 1'"_s); // the first write: a statement
        post(banks, u"Альфа"_s);
        post(banks, u"Бета"_s);
        banks.edit();
        banks.fieldByName(u"BIK"_s).setValue(u"044525225"_s);
        banks.post();
        EXPECT_EQ(storedBanks(), (QStringList{u"Банк 1"_s, u"Банк 2"_s, u"Банк 3"_s}))
            << "nothing is stored before the end";
        // The connection reads its own writes: the prepared statements and the queries alike.
        EXPECT_EQ(ownBanks(), (QStringList{u"Первый"_s, u"Банк 2"_s, u"Банк 3"_s, u"Альфа"_s, u"Бета"_s}));
        EXPECT_TRUE(banks.locate(u"Name"_s, u"Альфа"_s));
        EXPECT_EQ(banks.fieldByName(u"BIK"_s).asString(), QString()) << "the edit went to Бета";
        QStringList rest;
        for (list.next(); !list.eof(); list.next())
            rest << list.fieldByNumber(0).asString();
        EXPECT_EQ(rest, (QStringList{u"Банк 3"_s, u"Альфа"_s, u"Бета"_s})) << "the half-read list reads on";
        batch.commit();
    }
    EXPECT_EQ(storedBanks(), (QStringList{u"Первый"_s, u"Банк 2"_s, u"Банк 3"_s, u"Альфа"_s, u"Бета"_s}));
    banks.locate(u"Name"_s, u"Бета"_s);
    EXPECT_EQ(banks.fieldByName(u"BIK"_s).asString(), u"044525225"_s);
}

TEST_F(WriteBatchTest, AFailingWriteUndoesOnlyItselfAndTheOthersAreStored)
{
    exec(u"INSERT INTO Bank (Name) VALUES ('Старый')"_s);
    Table banks(u"Bank"_s);
    banks.open();
    Query cached; // applying it is two statements, the second failing
    cached.setSql(u"SELECT * FROM Bank"_s);
    cached.setCachedUpdates(true);
    cached.setUpdateSql(u"insert into NoTable values (:Name)"_s,
                        u"update Bank set Name = :Name where ID = :OLD_ID"_s, {});
    cached.open();
    cached.edit();
    cached.fieldByName(u"Name"_s).setValue(u"Изменён"_s);
    cached.post();
    cached.append();
    cached.fieldByName(u"Name"_s).setValue(u"Новый"_s);
    cached.post();
    {
        WriteBatch batch;
        post(banks, u"До"_s);
        EXPECT_THROW(cached.applyUpdates(), DatabaseError);
        EXPECT_TRUE(cached.updatesPending());
        EXPECT_EQ(ownBanks(), (QStringList{u"Старый"_s, u"До"_s})) << "its first statement is undone too";
        post(banks, u"После"_s);
        batch.commit();
    }
    EXPECT_EQ(storedBanks(), (QStringList{u"Старый"_s, u"До"_s, u"После"_s}));
}

TEST_F(WriteBatchTest, ARunStoppedByAFailureKeepsWhatItWroteBefore)
{
    Table banks(u"Bank"_s);
    banks.open();
    try {
        WriteBatch batch;
        post(banks, u"Первый"_s);
        post(banks, u"Второй"_s);
        throw Error(u"стоп"_s);
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"стоп"_s);
    }
    EXPECT_EQ(storedBanks(), (QStringList{u"Первый"_s, u"Второй"_s}));

    // Closing the connection in the middle of a batch stores it as well.
    WriteBatch batch;
    post(banks, u"Третий"_s);
    banks.close();
    db->close();
    EXPECT_EQ(storedBanks(), (QStringList{u"Первый"_s, u"Второй"_s, u"Третий"_s}));
    EXPECT_NO_THROW(batch.commit());
}

TEST_F(WriteBatchTest, NestedBatchesFoldIntoTheOutermost)
{
    Table banks(u"Bank"_s);
    banks.open();
    {
        WriteBatch outer;
        {
            WriteBatch inner;
            post(banks, u"Внутри"_s);
            inner.commit();
        }
        {
            WriteBatch left; // left without commit(): still the outer one's
            post(banks, u"Оставлен"_s);
        }
        EXPECT_EQ(storedBanks(), QStringList()) << "an inner end stores nothing";
        post(banks, u"Снаружи"_s);
        outer.commit();
        EXPECT_EQ(storedBanks(), (QStringList{u"Внутри"_s, u"Оставлен"_s, u"Снаружи"_s}));
    }
    // After the end each post is its own write again.
    post(banks, u"Один"_s);
    EXPECT_EQ(storedBanks().size(), 4);
}

TEST_F(WriteBatchTest, ABatchHoldsTheWriteLockFromItsFirstWriteToItsEnd)
{
    KESTREL_SQLITE_ONLY();
    Database other(u"other"_s);
    other.setPath(folder);
    other.setBusyTimeout(100);
    other.open();
    Table theirs(u"Bank"_s, u"other"_s);
    theirs.open();
    Table banks(u"Bank"_s);
    banks.open();
    {
        WriteBatch batch;
        EXPECT_NO_THROW(post(theirs, u"Чужой 1"_s)) << "no lock before the first write";
        post(banks, u"Свой"_s);
        try {
            post(theirs, u"Чужой 2"_s);
            ADD_FAILURE() << "the other copy wrote while the batch was open";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(u"База данных занята другой копией программы"_s)) << e.what();
        }
        batch.commit();
    }
    EXPECT_NO_THROW(theirs.post()) << "the other copy's kept change is stored after the end";
    EXPECT_EQ(storedBanks(), (QStringList{u"Чужой 1"_s, u"Свой"_s, u"Чужой 2"_s}));
}

} // namespace
