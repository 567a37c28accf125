// One user action as one write: the writes of a batch are stored together at its end, each one
// still undone alone when it fails, and the batch holds the write lock against another copy.

#include "StorageFixture.h"

#include <sqlite3.h>

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

class WriteBatchTest : public StorageFixture
{
protected:
    // What another copy of the program reads from the file: only what was committed.
    QStringList storedBanks() const
    {
        sqlite3* h = nullptr;
        sqlite3_open_v2(Database::fileIn(folder).toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT Name FROM Bank ORDER BY ID", -1, &st, nullptr);
        QStringList names;
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(h);
        return names;
    }
    // What this connection reads.
    static QStringList ownBanks()
    {
        Query q;
        q.setSql(u"SELECT Name FROM Bank ORDER BY ID"_qs);
        q.open();
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.fieldByNumber(0).asString();
        return names;
    }
    static void post(Table& banks, const QString& name)
    {
        banks.append();
        banks.fieldByName(u"Name"_qs).setValue(name);
        banks.post();
    }
};

TEST_F(WriteBatchTest, WritesAreStoredTogetherAtTheEndAndReadBackBeforeIt)
{
    exec(u"INSERT INTO Bank (Name) VALUES ('Банк 1'), ('Банк 2'), ('Банк 3')"_qs);
    Query list; // opened before the batch and read only in part
    list.setSql(u"SELECT Name FROM Bank ORDER BY ID"_qs);
    list.open();
    list.next();
    Table banks(u"Bank"_qs);
    banks.open();
    {
        WriteBatch batch;
        exec(u"UPDATE Bank SET Name = 'Первый' WHERE Name = 'Банк 1'"_qs); // the first write: a statement
        post(banks, u"Альфа"_qs);
        post(banks, u"Бета"_qs);
        banks.edit();
        banks.fieldByName(u"BIK"_qs).setValue(u"044525225"_qs);
        banks.post();
        EXPECT_EQ(storedBanks(), (QStringList{u"Банк 1"_qs, u"Банк 2"_qs, u"Банк 3"_qs}))
            << "nothing is stored before the end";
        // The connection reads its own writes: the prepared statements and the queries alike.
        EXPECT_EQ(ownBanks(),
                  (QStringList{u"Первый"_qs, u"Банк 2"_qs, u"Банк 3"_qs, u"Альфа"_qs, u"Бета"_qs}));
        EXPECT_TRUE(banks.locate(u"Name"_qs, u"Альфа"_qs));
        EXPECT_EQ(banks.fieldByName(u"BIK"_qs).asString(), QString()) << "the edit went to Бета";
        QStringList rest;
        for (list.next(); !list.eof(); list.next())
            rest << list.fieldByNumber(0).asString();
        EXPECT_EQ(rest, (QStringList{u"Банк 3"_qs, u"Альфа"_qs, u"Бета"_qs}))
            << "the half-read list reads on";
        batch.commit();
    }
    EXPECT_EQ(storedBanks(),
              (QStringList{u"Первый"_qs, u"Банк 2"_qs, u"Банк 3"_qs, u"Альфа"_qs, u"Бета"_qs}));
    banks.locate(u"Name"_qs, u"Бета"_qs);
    EXPECT_EQ(banks.fieldByName(u"BIK"_qs).asString(), u"044525225"_qs);
}

TEST_F(WriteBatchTest, AFailingWriteUndoesOnlyItselfAndTheOthersAreStored)
{
    exec(u"INSERT INTO Bank (Name) VALUES ('Старый')"_qs);
    Table banks(u"Bank"_qs);
    banks.open();
    Query cached; // applying it is two statements, the second failing
    cached.setSql(u"SELECT * FROM Bank"_qs);
    cached.setCachedUpdates(true);
    cached.setUpdateSql(u"insert into NoTable values (:Name)"_qs,
                        u"update Bank set Name = :Name where ID = :OLD_ID"_qs, {});
    cached.open();
    cached.edit();
    cached.fieldByName(u"Name"_qs).setValue(u"Изменён"_qs);
    cached.post();
    cached.append();
    cached.fieldByName(u"Name"_qs).setValue(u"Новый"_qs);
    cached.post();
    {
        WriteBatch batch;
        post(banks, u"До"_qs);
        EXPECT_THROW(cached.applyUpdates(), DatabaseError);
        EXPECT_TRUE(cached.updatesPending());
        EXPECT_EQ(ownBanks(), (QStringList{u"Старый"_qs, u"До"_qs})) << "its first statement is undone too";
        post(banks, u"После"_qs);
        batch.commit();
    }
    EXPECT_EQ(storedBanks(), (QStringList{u"Старый"_qs, u"До"_qs, u"После"_qs}));
}

TEST_F(WriteBatchTest, ARunStoppedByAFailureKeepsWhatItWroteBefore)
{
    Table banks(u"Bank"_qs);
    banks.open();
    try {
        WriteBatch batch;
        post(banks, u"Первый"_qs);
        post(banks, u"Второй"_qs);
        throw Error(u"стоп"_qs);
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"стоп"_qs);
    }
    EXPECT_EQ(storedBanks(), (QStringList{u"Первый"_qs, u"Второй"_qs}));

    // Closing the connection in the middle of a batch stores it as well.
    WriteBatch batch;
    post(banks, u"Третий"_qs);
    banks.close();
    db->close();
    EXPECT_EQ(storedBanks(), (QStringList{u"Первый"_qs, u"Второй"_qs, u"Третий"_qs}));
    EXPECT_NO_THROW(batch.commit());
}

TEST_F(WriteBatchTest, NestedBatchesFoldIntoTheOutermost)
{
    Table banks(u"Bank"_qs);
    banks.open();
    {
        WriteBatch outer;
        {
            WriteBatch inner;
            post(banks, u"Внутри"_qs);
            inner.commit();
        }
        {
            WriteBatch left; // left without commit(): still the outer one's
            post(banks, u"Оставлен"_qs);
        }
        EXPECT_EQ(storedBanks(), QStringList()) << "an inner end stores nothing";
        post(banks, u"Снаружи"_qs);
        outer.commit();
        EXPECT_EQ(storedBanks(), (QStringList{u"Внутри"_qs, u"Оставлен"_qs, u"Снаружи"_qs}));
    }
    // After the end each post is its own write again.
    post(banks, u"Один"_qs);
    EXPECT_EQ(storedBanks().size(), 4);
}

TEST_F(WriteBatchTest, ABatchHoldsTheWriteLockFromItsFirstWriteToItsEnd)
{
    Database other(u"other"_qs);
    other.setPath(folder);
    other.setBusyTimeout(100);
    other.open();
    Table theirs(u"Bank"_qs, u"other"_qs);
    theirs.open();
    Table banks(u"Bank"_qs);
    banks.open();
    {
        WriteBatch batch;
        EXPECT_NO_THROW(post(theirs, u"Чужой 1"_qs)) << "no lock before the first write";
        post(banks, u"Свой"_qs);
        try {
            post(theirs, u"Чужой 2"_qs);
            ADD_FAILURE() << "the other copy wrote while the batch was open";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(u"База данных занята другой копией программы"_qs)) << e.what();
        }
        batch.commit();
    }
    EXPECT_NO_THROW(theirs.post()) << "the other copy's kept change is stored after the end";
    EXPECT_EQ(storedBanks(), (QStringList{u"Чужой 1"_qs, u"Свой"_qs, u"Чужой 2"_qs}));
}

} // namespace
