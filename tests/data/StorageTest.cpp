// Cursor states, editing, navigation, links and filters of tables.

#include "StorageFixture.h"
#include "data/RowSource.h"

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

// Writes each notification down as a short string, so a test can compare the whole sequence of
// events in one assertion, order and repeats included. A record change that names no field is
// written as "field:-".
class Recorder : public DataLink
{
public:
    QStringList events;
    void activeChanged() override { events << u"active"_s; }
    void recordChanged(Field* f) override { events << u"field:"_s + (f ? f->fieldName() : u"-"_s); }
    void dataSetChanged() override { events << u"changed"_s; }
    void dataSetScrolled(int d) override { events << u"scrolled:"_s + QString::number(d); }
    void editingChanged() override { events << u"editing"_s; }
    void focusControl(Field* f) override { events << u"focus:"_s + f->fieldName(); }
};

class TableTest : public StorageFixture
{
protected:
    // Stores orders with the given numbers; returns their IDs.
    QList<int> storeOrders(std::initializer_list<int> numbers)
    {
        Table t(u"PLAT"_s);
        t.open();
        QList<int> ids;
        for (int n : numbers) {
            t.append();
            t.fieldByName(u"No"_s).setValue(n);
            t.post();
            ids << t.fieldByName(u"ID"_s).asInteger();
        }
        return ids;
    }
};

// Each hook adds its name to one list, so the test checks the order of the hooks as well as the
// states. The stored order 41 takes ID 1, which is why the appended row is expected to get ID 2.
TEST_F(TableTest, StatesModifiedAndHooks)
{
    storeOrders({41});
    Table plat(u"Plat.DB"_s);
    QStringList hooks;
    // The hook runs inside append(), so the date it assigns already counts as a change when
    // append() returns. That is why modified() is false within the hook and true right after the
    // append.
    plat.afterInsert = [&](DataSet& d) {
        hooks << u"afterInsert"_s;
        EXPECT_FALSE(d.modified()); // the engine clears the flag before the hook
        d.fieldByName(u"Date"_s).setValue(QDate(2024, 3, 1));
    };
    plat.afterPost = [&](DataSet&) { hooks << u"afterPost"_s; };
    plat.afterCancel = [&](DataSet&) { hooks << u"afterCancel"_s; };
    plat.open();
    EXPECT_EQ(plat.state(), DataSetState::Browse);

    plat.append();
    EXPECT_EQ(plat.state(), DataSetState::Insert);
    EXPECT_TRUE(plat.modified()); // assigned by the hook
    EXPECT_TRUE(plat.fieldByName(u"ID"_s).isNull());
    plat.post();
    EXPECT_EQ(plat.state(), DataSetState::Browse);
    EXPECT_FALSE(plat.modified());
    // Field names are found whatever their letter case: "id" and "DATE" reach the same fields as
    // "ID" and "Date".
    EXPECT_EQ(plat.fieldByName(u"id"_s).asInteger(), 2) << "autoincrement assigned on post";
    EXPECT_EQ(plat.fieldByName(u"DATE"_s).asDate(), QDate(2024, 3, 1));

    // Edit state without a change: moving away drops it; with a change: moving away stores it.
    plat.edit();
    EXPECT_TRUE(plat.inEditState());
    EXPECT_FALSE(plat.modified());
    // The cursor stands on the new row 2 with nothing changed, so this move cancels the edit and
    // adds "afterCancel". The next edit is on row 1 and sets No, so next() posts it and adds the
    // second "afterPost".
    plat.first();
    EXPECT_EQ(plat.state(), DataSetState::Browse);
    plat.edit();
    plat.fieldByName(u"No"_s).setValue(7);
    plat.next();
    EXPECT_EQ(hooks, (QStringList{u"afterInsert"_s, u"afterPost"_s, u"afterCancel"_s, u"afterPost"_s}));
    // A separate cursor opens on row 1 and reads what was stored, so the 7 can't come from values
    // still held by the first cursor.
    Table check(u"plat"_s);
    check.open();
    EXPECT_EQ(check.fieldByName(u"No"_s).asInteger(), 7);

    // Appending while an unmodified row is edited drops that edit; a modified one is stored first.
    plat.edit();
    plat.append();
    EXPECT_EQ(hooks.last(), u"afterInsert"_s);
    // The last two hooks are afterCancel and then afterInsert: the untouched edit is closed before
    // the new row begins.
    EXPECT_EQ(hooks.at(hooks.size() - 2), u"afterCancel"_s);
}

TEST_F(TableTest, WritingRules)
{
    Table plat(u"PLAT"_s);
    plat.open();
    // The table holds no rows yet, so reading gives null where writing in browse state throws.
    EXPECT_TRUE(plat.fieldByName(u"No"_s).isNull()) << "a field of an empty cursor reads as null";
    EXPECT_THROW(plat.fieldByName(u"No"_s).setValue(1), DatabaseError) << "browse state";
    EXPECT_EQ(plat.findField(u"NoSuchField"_s), nullptr);
    EXPECT_THROW(plat.fieldByName(u"NoSuchField"_s), DatabaseError);
    EXPECT_EQ(plat.fieldByNumber(0).fieldName(), u"ID"_s);

    plat.append();
    plat.fieldByName(u"SrcAcc"_s).setValue(u"123456789012345678901234567890"_s);
    // The 30 characters are cut when the value is assigned, before any post. The check after
    // refresh() then shows that the stored text has the same 22 characters.
    EXPECT_EQ(plat.fieldByName(u"SrcAcc"_s).asString(), u"1234567890123456789012"_s) << "cut to 22";
    EXPECT_THROW(plat.fieldByName(u"ID"_s).setValue(5), DatabaseError) << "the engine assigns IDs";
    EXPECT_THROW(plat.fieldByName(u"No"_s).setValue(u"abc"_s), ConvertError);
    plat.fieldByName(u"No"_s).setValue(u"12"_s);
    plat.fieldByName(u"Total"_s).setValue(1234.5);
    // The text "12" was converted on assignment: the field hands back the number 12, which
    // variantAdd below turns into 13.
    EXPECT_EQ(plat.fieldByName(u"No"_s).value(), QVariant(12));
    // The expected text is built with the default locale, so the test does not depend on the
    // decimal separator of the machine it runs on.
    EXPECT_EQ(plat.fieldByName(u"Total"_s).displayText(), QLocale().toString(1234.5, 'f', 2));
    plat.post();
    plat.refresh();
    EXPECT_EQ(plat.fieldByName(u"SrcAcc"_s).asString().size(), 22);
    EXPECT_EQ(plat.fieldByName(u"Total"_s).asFloat(), 1234.5);

    // Null plus anything is null.
    EXPECT_FALSE(variantAdd(plat.fieldByName(u"NDS"_s).value(), 1).isValid());
    EXPECT_EQ(variantAdd(plat.fieldByName(u"No"_s).value(), 1).toInt(), 13);
}

TEST_F(TableTest, NavigationFlags)
{
    const QList<int> ids = storeOrders({1, 2, 3});
    Table plat(u"PLAT"_s);
    plat.open();
    // Right after opening, the cursor is on the first row with bof() already true. A prior() from
    // there changes neither the row nor the flag, and the first next() clears it.
    EXPECT_TRUE(plat.bof());
    EXPECT_FALSE(plat.eof());
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[0]);
    plat.prior();
    EXPECT_TRUE(plat.bof());
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[0]);
    plat.next();
    EXPECT_FALSE(plat.bof());
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[1]);
    plat.last();
    // last() sets eof() at once although the cursor still stands on a readable row, so a forward
    // loop has to begin with first().
    EXPECT_TRUE(plat.eof());
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[2]);
    plat.next();
    EXPECT_TRUE(plat.eof());
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[2]) << "Next at the last row does not move";
    // moveBy returns the rows really passed: from the third row only two lie before it, so a
    // request for -5 gives -2.
    EXPECT_EQ(plat.moveBy(-5), -2);
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[0]);
    EXPECT_EQ(plat.recordCount(), 3);

    const Bookmark b = plat.bookmark();
    plat.last();
    plat.gotoBookmark(b);
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[0]);
    EXPECT_TRUE(plat.findKey(ids[1]));
    EXPECT_EQ(plat.fieldByName(u"No"_s).asInteger(), 2);
    EXPECT_FALSE(plat.findKey(999));
    EXPECT_EQ(plat.fieldByName(u"No"_s).asInteger(), 2) << "a failed find does not move";

    // Six rows are asked for from the second row on, but two remain, so the result is shorter than
    // the request. The size is asserted first because rows[1], the third order, is read next.
    const auto rows = plat.rowSource().rows(*plat.rowSource().positionOf(plat.bookmark().row), 6);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(DataSet::rowValue(rows[1], plat.fieldByName(u"No"_s).index()).toInt(), 3);
}

TEST_F(TableTest, CancelAndDelete)
{
    const QList<int> ids = storeOrders({1, 2, 3});
    Table plat(u"PLAT"_s);
    plat.open();
    plat.first();
    plat.append();
    plat.cancel();
    // The append started from the first row, yet cancelling does not return there.
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[2])
        << "cancelled append goes to the last stored row";

    plat.first();
    plat.append();
    plat.deleteRecord(); // on an unsaved row: acts as Cancel
    EXPECT_EQ(plat.state(), DataSetState::Browse);
    EXPECT_EQ(plat.recordCount(), 3);
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[2]);

    plat.first();
    plat.next();
    // This removes ids[1] and leaves ids[0] and ids[2], so the prior() below goes straight from
    // the third order to the first.
    plat.deleteRecord();
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[2]) << "delete moves to the next row";
    plat.prior();
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[0]) << "the deleted row is gone from the cursor";
    // The new row is written through another cursor, so plat is refreshed to take it in. The list
    // is then ids[0], ids[2] and the new row; deleting the first and then the last leaves ids[2]
    // alone, and deleting that empties the cursor.
    storeOrders({2});
    plat.refresh();
    plat.first();
    plat.deleteRecord();
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[2]);
    plat.last();
    plat.deleteRecord();
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), ids[2]) << "at the end, to the previous one";
    plat.deleteRecord();
    EXPECT_TRUE(plat.isEmpty());
    EXPECT_THROW(plat.deleteRecord(), DatabaseError);

    // Edit of a stored row, then Cancel: the old values come back.
    storeOrders({5});
    plat.refresh();
    plat.edit();
    plat.fieldByName(u"No"_s).setValue(6);
    plat.cancel();
    EXPECT_EQ(plat.fieldByName(u"No"_s).asInteger(), 5);
}

TEST_F(TableTest, MasterDetailAndFilters)
{
    const int a = addEnterprise(u"Альфа"_s, true, false);
    const int b = addEnterprise(u"Бета"_s, false, true);
    Table ent(u"Enterprise.DB"_s), acc(u"ACCOUNT.db"_s);
    // The index picks the detail's field that is matched with the master's ID: a row appended to
    // acc gets the current enterprise in its Enterprise field without the test assigning it.
    acc.setIndexName(u"indEnterprise"_s);
    acc.setMasterSource(&ent, u"ID"_s);
    ent.open();
    acc.open();
    EXPECT_TRUE(acc.isEmpty());
    acc.append();
    EXPECT_EQ(acc.fieldByName(u"Enterprise"_s).asInteger(), a) << "detail row gets the master's value";
    acc.fieldByName(u"No"_s).setValue(u"40702810000000000001"_s);
    acc.post();
    // Only the master is moved here. The detail list changes by itself, to empty for the second
    // enterprise and back to one account when the master returns to the first.
    ent.next();
    EXPECT_EQ(ent.fieldByName(u"ID"_s).asInteger(), b);
    EXPECT_TRUE(acc.isEmpty()) << "detail follows the master's row";
    ent.first();
    EXPECT_EQ(acc.recordCount(), 1);
    EXPECT_EQ(acc.fieldByName(u"No"_s).asString(), u"40702810000000000001"_s);

    Table src(u"Enterprise"_s);
    // A filter field keeps the rows where that boolean is true. The first enterprise was added
    // with IsSrc set and the second without it, so one row is left.
    src.setFilterField(u"IsSrc"_s);
    src.open();
    EXPECT_EQ(src.recordCount(), 1);
    EXPECT_EQ(src.fieldByName(u"ShortName"_s).asString(), u"Альфа"_s);

    Table all(u"Enterprise"_s);
    // The filter reads the row being tested through the data set it is given. The first enterprise
    // fails the test, so opening lands on the second, and next() finds no further match and
    // reaches the end.
    all.setFilter([](DataSet& d) { return d.fieldByName(u"ShortName"_s).asString().startsWith(u"Б"_s); });
    all.open();
    EXPECT_EQ(all.recordCount(), 1);
    EXPECT_EQ(all.fieldByName(u"ID"_s).asInteger(), b);
    all.next();
    EXPECT_TRUE(all.eof());
}

TEST_F(TableTest, OrderingByIndex)
{
    addEnterprise(u"восток"_s);
    addEnterprise(u"Альфа"_s);
    addEnterprise(u"Восход"_s);
    addEnterprise(QString());
    Table t(u"Enterprise"_s);
    t.setIndexFieldNames(u"ShortName"_s);
    t.open();
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.fieldByName(u"ShortName"_s).asString();
    // The order ignores letter case: "восток" comes before "Восход" because "т" precedes "х",
    // whereas by character code the capital "В" would put "Восход" first. The empty name leads the
    // list.
    EXPECT_EQ(seen, (QStringList{QString(), u"Альфа"_s, u"восток"_s, u"Восход"_s}));
    // Walking from the end must give the exact reverse, with the same rows and the empty name
    // last.
    QStringList back;
    for (t.last(); !t.bof(); t.prior())
        back << t.fieldByName(u"ShortName"_s).asString();
    EXPECT_EQ(back, (QStringList{u"Восход"_s, u"восток"_s, u"Альфа"_s, QString()}));
    // An unknown index is refused when it is set, not at some later read.
    EXPECT_THROW(t.setIndexName(u"noSuchIndex"_s), DatabaseError);
}

TEST_F(TableTest, LinksCalculatedAndLookupFields)
{
    const int a = addEnterprise(u"Альфа"_s);
    Table kinds(u"PlatKind"_s);
    kinds.open();
    kinds.append();
    kinds.fieldByName(u"PK_Name"_s).setValue(u"Почтой"_s);
    kinds.post();

    Table plat(u"PLAT"_s);
    plat.addCalculatedField(u"Twice"_s, FieldType::Integer);
    // The lookup takes the row's PlatKind, finds it among the PK_ID values of kinds and shows the
    // PK_Name found there. It reads through the kinds cursor, which is opened before plat.
    plat.addLookupField(u"KindName"_s, FieldType::String,
                        LookupDef{u"PlatKind"_s, &kinds, u"PK_ID"_s, u"PK_Name"_s}, 40);
    plat.onCalcFields = [](DataSet& d) {
        d.fieldByName(u"Twice"_s)
            .setValue(variantAdd(d.fieldByName(u"No"_s).value(), d.fieldByName(u"No"_s).value()));
    };
    plat.open();
    Recorder rec;
    // The link is attached after open(), so no "active" event precedes the append in the list.
    plat.attach(&rec);
    plat.append();
    plat.fieldByName(u"No"_s).setValue(21);
    plat.fieldByName(u"PlatKind"_s).setValue(kinds.fieldByName(u"PK_ID"_s).value());
    plat.fieldByName(u"Src"_s).setValue(a);
    // The calculated field follows the unposted row: No is 21, so Twice is 42 before the post.
    EXPECT_EQ(plat.fieldByName(u"Twice"_s).asInteger(), 42);
    EXPECT_EQ(plat.fieldByName(u"KindName"_s).asString(), u"Почтой"_s);
    EXPECT_EQ(plat.fieldByName(u"KindName"_s).kind(), FieldKind::Lookup);
    plat.fieldByName(u"Rem"_s).focusControl();
    plat.post();
    // Append and post each give "editing" and then "changed", and each assignment between them
    // gives one event with its field's name. The recalculated Twice adds no event of its own.
    EXPECT_EQ(rec.events, (QStringList{u"editing"_s, u"changed"_s, u"field:No"_s, u"field:PlatKind"_s,
                                       u"field:Src"_s, u"focus:Rem"_s, u"editing"_s, u"changed"_s}));

    rec.events.clear();
    plat.disableControls();
    plat.first();
    plat.last();
    EXPECT_TRUE(rec.events.isEmpty()) << "frozen controls hear nothing";
    plat.enableControls();
    // The two moves made while controls were disabled are reported as a single "changed" once they
    // are enabled again.
    EXPECT_EQ(rec.events, QStringList{u"changed"_s});
    EXPECT_EQ(plat.lookup(u"No"_s, 21, u"Src"_s).toInt(), a);
    plat.close();
    EXPECT_EQ(rec.events.last(), u"active"_s);
}

TEST_F(TableTest, FailuresNameWhatIsMissing)
{
    Table missing(u"NoSuchTable.DB"_s);
    // The exception is caught by hand because its message is checked too: it must name the table
    // that could not be opened. The next case does the same for the folder.
    try {
        missing.open();
        FAIL() << "opened a missing table";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"NoSuchTable.DB"_s)) << e.message().toStdString();
    }
    Database other(u"other"_s);
    other.setPath(folder + u"/nowhere"_s);
    try {
        other.open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"nowhere"_s));
    }
    // This folder exists but holds no database, unlike the path above, which does not exist at
    // all. Opening must fail here too, and must leave the folder without a database file.
    QTemporaryDir empty;
    Database none(u"none"_s);
    none.setPath(empty.path());
    EXPECT_THROW(none.open(), DatabaseError);
    EXPECT_FALSE(QFile::exists(Database::fileIn(empty.path()))) << "opening never creates a database";
    EXPECT_THROW(Database::create(folder), DatabaseError) << "create refuses an existing database";
}

TEST_F(TableTest, DurableAcrossConnections)
{
    storeOrders({1});
    // A second connection to the same file sees the row as soon as Post returned.
    Database second(u"second"_s);
    second.setPath(folder);
    second.open();
    // The second argument names the connection the table works through; a table without it uses
    // the fixture's own.
    Table t(u"PLAT"_s, u"second"_s);
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    // Now the other way round: the change is posted through the second connection and read back
    // through the first.
    t.edit();
    t.fieldByName(u"No"_s).setValue(2);
    t.post();
    Table mine(u"PLAT"_s);
    mine.open();
    EXPECT_EQ(mine.fieldByName(u"No"_s).asInteger(), 2);
}

TEST_F(TableTest, LongMovesLandWhereSteppingWould)
{
    // Names with repeats and empty ones, so the order has ties and a null block at its start.
    for (int i = 0; i < 120; ++i)
        addEnterprise(i % 7 == 0 ? QString() : u"Фирма %1"_s.arg(i % 23, 2, 10, QLatin1Char('0')));
    for (const QString& order : {QString(), u"ShortName"_s}) {
        SCOPED_TRACE(order.toStdString());
        Table stepped(u"Enterprise"_s), skipped(u"Enterprise"_s);
        for (Table* t : {&stepped, &skipped}) {
            t->setIndexFieldNames(order);
            t->open();
        }
        // Single steps give the reference order. Its size is asserted because the landing
        // positions below index into it.
        QList<qint64> walk; // row ids in order
        for (stepped.first(); !stepped.eof(); stepped.next())
            walk << stepped.fieldByName(u"ID"_s).asInteger();
        ASSERT_EQ(walk.size(), 120);
        struct Move
        {
            int from, by;
        };
        // The moves include both exact hits on an end and overruns. From 10 by 109 lands on row
        // 119 with eof() false; from 10 by 200 lands on the same row and also returns 109, but
        // with eof() true. From 40 by -40 and by -90 do the same at the start with bof().
        for (const Move m : {Move{0, 50}, Move{10, 109}, Move{10, 200}, Move{119, -60}, Move{40, -40},
                             Move{40, -90}, Move{3, 17}}) {
            skipped.first();
            skipped.moveBy(m.from);
            const int moved = skipped.moveBy(m.by);
            const int landed = std::clamp(m.from + m.by, 0, 119);
            EXPECT_EQ(moved, landed - m.from) << m.from << " by " << m.by;
            EXPECT_EQ(skipped.fieldByName(u"ID"_s).asInteger(), walk[landed]) << m.from << " by " << m.by;
            EXPECT_EQ(skipped.eof(), m.from + m.by > 119);
            EXPECT_EQ(skipped.bof(), m.from + m.by < 0);
            // The row after the landing place must follow on without a gap or a repeat. From row
            // 119 there is no next row to compare.
            skipped.next();
            if (landed < 119) {
                EXPECT_EQ(skipped.fieldByName(u"ID"_s).asInteger(), walk[landed + 1])
                    << "reading on after a skip";
            }
        }
    }
}

TEST_F(TableTest, ABusyDatabaseFailsWithAPlainMessageAndKeepsTheRow)
{
    KESTREL_SQLITE_ONLY();
    storeOrders({1});
    Database other(u"other"_s);
    other.setPath(folder);
    other.open();
    Query lock(u"other"_s);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Other
    // connections can still read, so the table below opens and enters edit state, and the conflict
    // appears at the post.
    lock.setSql(u"BEGIN IMMEDIATE"_s); // another copy of the program in the middle of a write
    lock.execSql();

    Database mine(u"mine"_s);
    mine.setPath(folder);
    // A short wait, set before opening, keeps the test quick: the post gives up soon instead of
    // waiting long for a lock that this same thread holds.
    mine.setBusyTimeout(100);
    mine.open();
    Table t(u"PLAT"_s, u"mine"_s);
    t.open();
    t.edit();
    t.fieldByName(u"No"_s).setValue(2);
    try {
        t.post();
        FAIL() << "posted into a locked database";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"База данных занята другой копией программы"_s)) << e.what();
    }
    EXPECT_EQ(t.state(), DataSetState::Edit) << "the row stays in edit state, nothing is lost";
    lock.setSql(u"COMMIT"_s);
    lock.execSql();
    // The same edit is posted again after the lock is released, with no new edit() and no new
    // assignment, so the 2 read below is the value kept through the failure.
    t.post();
    EXPECT_EQ(t.fieldByName(u"No"_s).asInteger(), 2);
}

} // namespace
