// Two copies of the program (two connections) writing the same rows: an edit is stored only over
// the values it was read with, never over the other copy's change.
#include "StorageFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrel::test {
namespace {

class ConflictTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        other = std::make_unique<data::Database>(u"other"_s);
        other->setPath(folder);
        other->open();
    }
    void TearDown() override
    {
        other.reset();
        StorageFixture::TearDown();
    }
    // The other copy sets one field of the enterprise `id`.
    static void otherSets(int id, const QString& field, const QVariant& value)
    {
        data::Table t(u"Enterprise.DB"_s, u"other"_s);
        t.open();
        ASSERT_TRUE(t.findKey(id));
        t.edit();
        t.fieldByName(field).setValue(value);
        t.post();
    }
    static QString stored(int id, const QString& field)
    {
        data::Table t(u"Enterprise.DB"_s, u"other"_s);
        t.open();
        EXPECT_TRUE(t.findKey(id));
        return t.fieldByName(field).asString();
    }
    std::unique_ptr<data::Database> other;
};

TEST_F(ConflictTest, AnEditOverAnotherCopysChangeIsRefusedAndKeptForAnotherTry)
{
    const int id = addEnterprise(u"Альфа"_s);
    data::Table t(u"Enterprise.DB"_s);
    t.open();
    ASSERT_TRUE(t.findKey(id));
    t.edit();
    t.fieldByName(u"INN"_s).setValue(u"7701000001"_s);
    // Another field than this edit's: the order or enterprise on screen still rests on the old row.
    otherSets(id, u"ShortName"_s, u"Альфа-2"_s);
    EXPECT_THROW(t.post(), ConflictError);
    EXPECT_EQ(t.state(), data::DataSetState::Edit);
    EXPECT_EQ(t.fieldByName(u"INN"_s).asString(), u"7701000001"_s);
    EXPECT_EQ(stored(id, u"ShortName"_s), u"Альфа-2"_s);
    EXPECT_EQ(stored(id, u"INN"_s), QString());

    // Read again, the same edit goes in; and an unchanged row takes an edit as before.
    t.cancel();
    t.refresh();
    for (const QString& inn : {u"7701000001"_s, u"7701000002"_s}) {
        t.edit();
        t.fieldByName(u"INN"_s).setValue(inn);
        t.post();
        EXPECT_EQ(stored(id, u"INN"_s), inn);
    }
    EXPECT_EQ(stored(id, u"ShortName"_s), u"Альфа-2"_s);

    // A row the other copy deleted says so.
    t.edit();
    t.fieldByName(u"INN"_s).setValue(u"1"_s);
    {
        data::Table o(u"Enterprise.DB"_s, u"other"_s);
        o.open();
        ASSERT_TRUE(o.findKey(id));
        o.deleteRecord();
    }
    try {
        t.post();
        ADD_FAILURE() << "stored over a deleted row";
    } catch (const ConflictError&) {
        ADD_FAILURE() << "a deleted row is not a change";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"Запись не найдена: она была удалена"_s);
    }
}

TEST_F(ConflictTest, ARefusedEditInAWriteBatchUndoesOnlyItself)
{
    const int a = addEnterprise(u"А"_s);
    const int b = addEnterprise(u"Б"_s);
    // Each window read its row before the other copy changed one of them.
    data::Table ta(u"Enterprise.DB"_s), tb(u"Enterprise.DB"_s);
    for (auto [t, id] : {std::pair{&ta, a}, std::pair{&tb, b}}) {
        t->open();
        ASSERT_TRUE(t->findKey(id));
        t->edit();
        t->fieldByName(u"OKATO"_s).setValue(u"45000000000"_s);
    }
    otherSets(b, u"KPP"_s, u"770101001"_s);
    {
        data::WriteBatch batch;
        ta.post();
        EXPECT_THROW(tb.post(), ConflictError);
        batch.commit();
    }
    EXPECT_EQ(stored(a, u"OKATO"_s), u"45000000000"_s);
    EXPECT_EQ(stored(b, u"OKATO"_s), QString());
    EXPECT_EQ(stored(b, u"KPP"_s), u"770101001"_s);
}

TEST_F(ConflictTest, AfterALostConnectionTheRowStaysForAPostAgain)
{
    if (!onServer())
        GTEST_SKIP() << "a server connection";
    const int id = addEnterprise(u"Альфа"_s);
    data::Table t(u"Enterprise.DB"_s);
    t.open();
    ASSERT_TRUE(t.findKey(id));
    t.edit();
    t.fieldByName(u"INN"_s).setValue(u"7701000001"_s);
    {
        // The server ends this program's connection, as a restart or a broken network would.
        data::Query pid;
        pid.setSql(u"SELECT pg_backend_pid() AS pid"_s);
        pid.open();
        data::Query end(u"other"_s);
        end.setSql(u"SELECT pg_terminate_backend(%1) AS ended"_s.arg(pid.fieldByName(u"pid"_s).asInteger()));
        end.open();
    }
    try {
        t.post();
        ADD_FAILURE() << "stored on a lost connection";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"Нет соединения с сервером базы данных"_s))
            << e.message().toStdString();
    }
    EXPECT_EQ(t.state(), data::DataSetState::Edit);
    EXPECT_EQ(t.fieldByName(u"INN"_s).asString(), u"7701000001"_s);
    t.post();
    EXPECT_EQ(stored(id, u"INN"_s), u"7701000001"_s);
    t.edit();
    t.fieldByName(u"INN"_s).setValue(u"7701000002"_s);
    t.post();
    EXPECT_EQ(stored(id, u"INN"_s), u"7701000002"_s) << "statements prepared before the loss work again";
}

} // namespace
} // namespace kestrel::test
