// Cursor states, editing, navigation, links and filters of tables.

#include "StorageFixture.h"

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

class Recorder : public DataLink
{
public:
    QStringList events;
    void activeChanged() override { events << u"active"_qs; }
    void recordChanged(Field* f) override { events << u"field:"_qs + (f ? f->fieldName() : u"-"_qs); }
    void dataSetChanged() override { events << u"changed"_qs; }
    void dataSetScrolled(int d) override { events << u"scrolled:"_qs + QString::number(d); }
    void editingChanged() override { events << u"editing"_qs; }
    void focusControl(Field* f) override { events << u"focus:"_qs + f->fieldName(); }
};

class TableTest : public StorageFixture
{
protected:
    // Stores orders with the given numbers; returns their IDs.
    QList<int> storeOrders(std::initializer_list<int> numbers)
    {
        Table t(u"PLAT"_qs);
        t.open();
        QList<int> ids;
        for (int n : numbers) {
            t.append();
            t.fieldByName(u"No"_qs).setValue(n);
            t.post();
            ids << t.fieldByName(u"ID"_qs).asInteger();
        }
        return ids;
    }
};

TEST_F(TableTest, StatesModifiedAndHooks)
{
    storeOrders({41});
    Table plat(u"Plat.DB"_qs);
    QStringList hooks;
    plat.afterInsert = [&](DataSet& d) {
        hooks << u"afterInsert"_qs;
        EXPECT_FALSE(d.modified()); // the engine clears the flag before the hook
        d.fieldByName(u"Date"_qs).setValue(QDate(2024, 3, 1));
    };
    plat.afterPost = [&](DataSet&) { hooks << u"afterPost"_qs; };
    plat.afterCancel = [&](DataSet&) { hooks << u"afterCancel"_qs; };
    plat.open();
    EXPECT_EQ(plat.state(), DataSetState::Browse);

    plat.append();
    EXPECT_EQ(plat.state(), DataSetState::Insert);
    EXPECT_TRUE(plat.modified()); // assigned by the hook
    EXPECT_TRUE(plat.fieldByName(u"ID"_qs).isNull());
    plat.post();
    EXPECT_EQ(plat.state(), DataSetState::Browse);
    EXPECT_FALSE(plat.modified());
    EXPECT_EQ(plat.fieldByName(u"id"_qs).asInteger(), 2) << "autoincrement assigned on post";
    EXPECT_EQ(plat.fieldByName(u"DATE"_qs).asDate(), QDate(2024, 3, 1));

    // Edit state without a change: moving away drops it; with a change: moving away stores it.
    plat.edit();
    EXPECT_TRUE(plat.inEditState());
    EXPECT_FALSE(plat.modified());
    plat.first();
    EXPECT_EQ(plat.state(), DataSetState::Browse);
    plat.edit();
    plat.fieldByName(u"No"_qs).setValue(7);
    plat.next();
    EXPECT_EQ(hooks, (QStringList{u"afterInsert"_qs, u"afterPost"_qs, u"afterCancel"_qs, u"afterPost"_qs}));
    Table check(u"plat"_qs);
    check.open();
    EXPECT_EQ(check.fieldByName(u"No"_qs).asInteger(), 7);

    // Appending while an unmodified row is edited drops that edit; a modified one is stored first.
    plat.edit();
    plat.append();
    EXPECT_EQ(hooks.last(), u"afterInsert"_qs);
    EXPECT_EQ(hooks.at(hooks.size() - 2), u"afterCancel"_qs);
}

TEST_F(TableTest, WritingRules)
{
    Table plat(u"PLAT"_qs);
    plat.open();
    EXPECT_TRUE(plat.fieldByName(u"No"_qs).isNull()) << "a field of an empty cursor reads as null";
    EXPECT_THROW(plat.fieldByName(u"No"_qs).setValue(1), DatabaseError) << "browse state";
    EXPECT_EQ(plat.findField(u"NoSuchField"_qs), nullptr);
    EXPECT_THROW(plat.fieldByName(u"NoSuchField"_qs), DatabaseError);
    EXPECT_EQ(plat.fieldByNumber(0).fieldName(), u"ID"_qs);

    plat.append();
    plat.fieldByName(u"SrcAcc"_qs).setValue(u"123456789012345678901234567890"_qs);
    EXPECT_EQ(plat.fieldByName(u"SrcAcc"_qs).asString(), u"1234567890123456789012"_qs) << "cut to 22";
    EXPECT_THROW(plat.fieldByName(u"ID"_qs).setValue(5), DatabaseError) << "the engine assigns IDs";
    EXPECT_THROW(plat.fieldByName(u"No"_qs).setValue(u"abc"_qs), ConvertError);
    plat.fieldByName(u"No"_qs).setValue(u"12"_qs);
    plat.fieldByName(u"Total"_qs).setValue(1234.5);
    EXPECT_EQ(plat.fieldByName(u"No"_qs).value(), QVariant(12));
    EXPECT_EQ(plat.fieldByName(u"Total"_qs).displayText(), QLocale().toString(1234.5, 'f', 2));
    plat.post();
    plat.refresh();
    EXPECT_EQ(plat.fieldByName(u"SrcAcc"_qs).asString().size(), 22);
    EXPECT_EQ(plat.fieldByName(u"Total"_qs).asFloat(), 1234.5);

    // Null plus anything is null.
    EXPECT_FALSE(variantAdd(plat.fieldByName(u"NDS"_qs).value(), 1).isValid());
    EXPECT_EQ(variantAdd(plat.fieldByName(u"No"_qs).value(), 1).toInt(), 13);
}

TEST_F(TableTest, NavigationFlags)
{
    const QList<int> ids = storeOrders({1, 2, 3});
    Table plat(u"PLAT"_qs);
    plat.open();
    EXPECT_TRUE(plat.bof());
    EXPECT_FALSE(plat.eof());
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[0]);
    plat.prior();
    EXPECT_TRUE(plat.bof());
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[0]);
    plat.next();
    EXPECT_FALSE(plat.bof());
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[1]);
    plat.last();
    EXPECT_TRUE(plat.eof());
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[2]);
    plat.next();
    EXPECT_TRUE(plat.eof());
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[2]) << "Next at the last row does not move";
    EXPECT_EQ(plat.moveBy(-5), -2);
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[0]);
    EXPECT_EQ(plat.recordCount(), 3);

    const Bookmark b = plat.bookmark();
    plat.last();
    plat.gotoBookmark(b);
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[0]);
    EXPECT_TRUE(plat.findKey(ids[1]));
    EXPECT_EQ(plat.fieldByName(u"No"_qs).asInteger(), 2);
    EXPECT_FALSE(plat.findKey(999));
    EXPECT_EQ(plat.fieldByName(u"No"_qs).asInteger(), 2) << "a failed find does not move";

    const auto rows = plat.rowsFrom(5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(DataSet::rowValue(rows[1], plat.fieldByName(u"No"_qs).index()).toInt(), 3);
}

TEST_F(TableTest, CancelAndDelete)
{
    const QList<int> ids = storeOrders({1, 2, 3});
    Table plat(u"PLAT"_qs);
    plat.open();
    plat.first();
    plat.append();
    plat.cancel();
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[2])
        << "cancelled append goes to the last stored row";

    plat.first();
    plat.append();
    plat.deleteRecord(); // on an unsaved row: acts as Cancel
    EXPECT_EQ(plat.state(), DataSetState::Browse);
    EXPECT_EQ(plat.recordCount(), 3);
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[2]);

    plat.first();
    plat.next();
    plat.deleteRecord();
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[2]) << "delete moves to the next row";
    plat.prior();
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[0]) << "the deleted row is gone from the cursor";
    storeOrders({2});
    plat.refresh();
    plat.first();
    plat.deleteRecord();
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[2]);
    plat.last();
    plat.deleteRecord();
    EXPECT_EQ(plat.fieldByName(u"ID"_qs).asInteger(), ids[2]) << "at the end, to the previous one";
    plat.deleteRecord();
    EXPECT_TRUE(plat.isEmpty());
    EXPECT_THROW(plat.deleteRecord(), DatabaseError);

    // Edit of a stored row, then Cancel: the old values come back.
    storeOrders({5});
    plat.refresh();
    plat.edit();
    plat.fieldByName(u"No"_qs).setValue(6);
    plat.cancel();
    EXPECT_EQ(plat.fieldByName(u"No"_qs).asInteger(), 5);
}

TEST_F(TableTest, MasterDetailAndFilters)
{
    const int a = addEnterprise(u"Альфа"_qs, true, false);
    const int b = addEnterprise(u"Бета"_qs, false, true);
    Table ent(u"Enterprise.DB"_qs), acc(u"ACCOUNT.db"_qs);
    acc.setIndexName(u"indEnterprise"_qs);
    acc.setMasterSource(&ent, u"ID"_qs);
    ent.open();
    acc.open();
    EXPECT_TRUE(acc.isEmpty());
    acc.append();
    EXPECT_EQ(acc.fieldByName(u"Enterprise"_qs).asInteger(), a) << "detail row gets the master's value";
    acc.fieldByName(u"No"_qs).setValue(u"40702810000000000001"_qs);
    acc.post();
    ent.next();
    EXPECT_EQ(ent.fieldByName(u"ID"_qs).asInteger(), b);
    EXPECT_TRUE(acc.isEmpty()) << "detail follows the master's row";
    ent.first();
    EXPECT_EQ(acc.recordCount(), 1);
    EXPECT_EQ(acc.fieldByName(u"No"_qs).asString(), u"40702810000000000001"_qs);

    Table src(u"Enterprise"_qs);
    src.setFilterField(u"IsSrc"_qs);
    src.open();
    EXPECT_EQ(src.recordCount(), 1);
    EXPECT_EQ(src.fieldByName(u"ShortName"_qs).asString(), u"Альфа"_qs);

    Table all(u"Enterprise"_qs);
    all.setFilter([](DataSet& d) { return d.fieldByName(u"ShortName"_qs).asString().startsWith(u"Б"_qs); });
    all.open();
    EXPECT_EQ(all.recordCount(), 1);
    EXPECT_EQ(all.fieldByName(u"ID"_qs).asInteger(), b);
    all.next();
    EXPECT_TRUE(all.eof());
}

TEST_F(TableTest, OrderingByIndex)
{
    addEnterprise(u"восток"_qs);
    addEnterprise(u"Альфа"_qs);
    addEnterprise(u"Восход"_qs);
    addEnterprise(QString());
    Table t(u"Enterprise"_qs);
    t.setIndexFieldNames(u"ShortName"_qs);
    t.open();
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.fieldByName(u"ShortName"_qs).asString();
    EXPECT_EQ(seen, (QStringList{QString(), u"Альфа"_qs, u"восток"_qs, u"Восход"_qs}));
    QStringList back;
    for (t.last(); !t.bof(); t.prior())
        back << t.fieldByName(u"ShortName"_qs).asString();
    EXPECT_EQ(back, (QStringList{u"Восход"_qs, u"восток"_qs, u"Альфа"_qs, QString()}));
    EXPECT_THROW(t.setIndexName(u"noSuchIndex"_qs), DatabaseError);
}

TEST_F(TableTest, LinksCalculatedAndLookupFields)
{
    const int a = addEnterprise(u"Альфа"_qs);
    Table kinds(u"PlatKind"_qs);
    kinds.open();
    kinds.append();
    kinds.fieldByName(u"PK_Name"_qs).setValue(u"Почтой"_qs);
    kinds.post();

    Table plat(u"PLAT"_qs);
    plat.addCalculatedField(u"Twice"_qs, FieldType::Integer);
    plat.addLookupField(u"KindName"_qs, FieldType::String,
                        LookupDef{u"PlatKind"_qs, &kinds, u"PK_ID"_qs, u"PK_Name"_qs}, 40);
    plat.onCalcFields = [](DataSet& d) {
        d.fieldByName(u"Twice"_qs)
            .setValue(variantAdd(d.fieldByName(u"No"_qs).value(), d.fieldByName(u"No"_qs).value()));
    };
    plat.open();
    Recorder rec;
    plat.attach(&rec);
    plat.append();
    plat.fieldByName(u"No"_qs).setValue(21);
    plat.fieldByName(u"PlatKind"_qs).setValue(kinds.fieldByName(u"PK_ID"_qs).value());
    plat.fieldByName(u"Src"_qs).setValue(a);
    EXPECT_EQ(plat.fieldByName(u"Twice"_qs).asInteger(), 42);
    EXPECT_EQ(plat.fieldByName(u"KindName"_qs).asString(), u"Почтой"_qs);
    EXPECT_EQ(plat.fieldByName(u"KindName"_qs).kind(), FieldKind::Lookup);
    plat.fieldByName(u"Rem"_qs).focusControl();
    plat.post();
    EXPECT_EQ(rec.events, (QStringList{u"editing"_qs, u"changed"_qs, u"field:No"_qs, u"field:PlatKind"_qs,
                                       u"field:Src"_qs, u"focus:Rem"_qs, u"editing"_qs, u"changed"_qs}));

    rec.events.clear();
    plat.disableControls();
    plat.first();
    plat.last();
    EXPECT_TRUE(rec.events.isEmpty()) << "frozen controls hear nothing";
    plat.enableControls();
    EXPECT_EQ(rec.events, QStringList{u"changed"_qs});
    EXPECT_EQ(plat.lookup(u"No"_qs, 21, u"Src"_qs).toInt(), a);
    plat.close();
    EXPECT_EQ(rec.events.last(), u"active"_qs);
}

TEST_F(TableTest, FailuresNameWhatIsMissing)
{
    Table missing(u"NoSuchTable.DB"_qs);
    try {
        missing.open();
        FAIL() << "opened a missing table";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"NoSuchTable.DB"_qs)) << e.message().toStdString();
    }
    Database other(u"other"_qs);
    other.setPath(folder + u"/nowhere"_qs);
    try {
        other.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"nowhere"_qs));
    }
    QTemporaryDir empty;
    Database none(u"none"_qs);
    none.setPath(empty.path());
    EXPECT_THROW(none.open(), DatabaseError);
    EXPECT_FALSE(QFile::exists(Database::fileIn(empty.path()))) << "opening never creates a database";
    EXPECT_THROW(Database::create(folder), DatabaseError) << "create refuses an existing database";
}

TEST_F(TableTest, DurableAcrossConnections)
{
    storeOrders({1});
    // A second connection to the same file sees the row as soon as Post returned.
    Database second(u"second"_qs);
    second.setPath(folder);
    second.open();
    Table t(u"PLAT"_qs, u"second"_qs);
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    t.edit();
    t.fieldByName(u"No"_qs).setValue(2);
    t.post();
    Table mine(u"PLAT"_qs);
    mine.open();
    EXPECT_EQ(mine.fieldByName(u"No"_qs).asInteger(), 2);
}

TEST_F(TableTest, LongMovesLandWhereSteppingWould)
{
    // Names with repeats and empty ones, so the order has ties and a null block at its start.
    for (int i = 0; i < 120; ++i)
        addEnterprise(i % 7 == 0 ? QString() : u"Фирма %1"_qs.arg(i % 23, 2, 10, QLatin1Char('0')));
    for (const QString& order : {QString(), u"ShortName"_qs}) {
        SCOPED_TRACE(order.toStdString());
        Table stepped(u"Enterprise"_qs), skipped(u"Enterprise"_qs);
        for (Table* t : {&stepped, &skipped}) {
            t->setIndexFieldNames(order);
            t->open();
        }
        QList<qint64> walk; // row ids in order
        for (stepped.first(); !stepped.eof(); stepped.next())
            walk << stepped.fieldByName(u"ID"_qs).asInteger();
        ASSERT_EQ(walk.size(), 120);
        struct Move
        {
            int from, by;
        };
        for (const Move m : {Move{0, 50}, Move{10, 109}, Move{10, 200}, Move{119, -60}, Move{40, -40},
                             Move{40, -90}, Move{3, 17}}) {
            skipped.first();
            skipped.moveBy(m.from);
            const int moved = skipped.moveBy(m.by);
            const int landed = std::clamp(m.from + m.by, 0, 119);
            EXPECT_EQ(moved, landed - m.from) << m.from << " by " << m.by;
            EXPECT_EQ(skipped.fieldByName(u"ID"_qs).asInteger(), walk[landed]) << m.from << " by " << m.by;
            EXPECT_EQ(skipped.eof(), m.from + m.by > 119);
            EXPECT_EQ(skipped.bof(), m.from + m.by < 0);
            skipped.next();
            if (landed < 119) {
                EXPECT_EQ(skipped.fieldByName(u"ID"_qs).asInteger(), walk[landed + 1])
                    << "reading on after a skip";
            }
        }
    }
}

TEST_F(TableTest, ABusyDatabaseFailsWithAPlainMessageAndKeepsTheRow)
{
    storeOrders({1});
    Database other(u"other"_qs);
    other.setPath(folder);
    other.open();
    Query lock(u"other"_qs);
    lock.setSql(u"BEGIN IMMEDIATE"_qs); // another copy of the program in the middle of a write
    lock.execSql();

    Database mine(u"mine"_qs);
    mine.setPath(folder);
    mine.setBusyTimeout(100);
    mine.open();
    Table t(u"PLAT"_qs, u"mine"_qs);
    t.open();
    t.edit();
    t.fieldByName(u"No"_qs).setValue(2);
    try {
        t.post();
        FAIL() << "posted into a locked database";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"База данных занята другой копией программы"_qs)) << e.what();
    }
    EXPECT_EQ(t.state(), DataSetState::Edit) << "the row stays in edit state, nothing is lost";
    lock.setSql(u"COMMIT"_qs);
    lock.execSql();
    t.post();
    EXPECT_EQ(t.fieldByName(u"No"_qs).asInteger(), 2);
}

} // namespace
