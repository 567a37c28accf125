// The rows of a data set by position: for every kind of data set and order, each run of rows, each
// row's position and the count agree with stepping the cursor through the rows, however the runs are
// asked for (from either end, near rows read before, across empty keys), and they follow posts and
// deletes.

#include "data/RowSource.h"

#include "StorageFixture.h"
#include "data/Query.h"
#include "data/Table.h"

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

class RowSourceTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        // Dates and payers repeat and are missing in places, so that ties and empty keys are met
        // inside runs.
        exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
             "INSERT INTO Plat (No, Total, Src, Date, SrcShortName) SELECT i, (i * 37) % 50, "
             "CASE WHEN i % 7 = 0 THEN NULL ELSE i % 5 END, "
             "CASE WHEN i % 11 = 0 THEN NULL ELSE "_s +
             test::sqlDateAfter(u"2024-01-01"_s, u"i % 13"_s) +
             u" END, "
             "CASE WHEN i % 9 = 0 THEN NULL ELSE 'П' || (i % 4) END FROM n"_s);
        for (int i = 0; i < 40; ++i)
            addEnterprise(i % 6 == 0 ? u"альфа"_s : u"Бета %1"_s.arg(i % 9), i % 3 != 0);
    }

    // The rows as the cursor steps through them.
    static std::vector<std::pair<qint64, qint64>> stepped(DataSet& ds)
    {
        std::vector<std::pair<qint64, qint64>> out;
        for (ds.first(); !ds.eof(); ds.next())
            out.emplace_back(ds.bookmark().row.rowid, ds.bookmark().row.pos);
        ds.first();
        return out;
    }

    static void agrees(DataSet& ds)
    {
        const auto expected = stepped(ds);
        const qint64 n = qint64(expected.size());
        RowSource& source = ds.rowSource();
        ASSERT_EQ(source.count(), n);
        ASSERT_GT(n, 8);
        // Runs asked for in an order that reads from both ends, next to runs read before, inside
        // them and far from them.
        const std::pair<qint64, int> runs[] = {
            {0, 5},     {n - 3, 3},     {n / 2, 7},  {n / 2 + 7, 4}, {n / 2 - 3, 3}, {1, n - 2}, {n - 1, 1},
            {n / 3, 1}, {n / 3 - 2, 5}, {n - 6, 10}, {n / 4, 2},     {0, 1},         {n / 2, 1}, {3, 4}};
        for (const auto& [first, size] : runs) {
            SCOPED_TRACE("run at " + std::to_string(first) + " of " + std::to_string(size));
            const std::vector<Row> rows = source.rows(first, size);
            ASSERT_EQ(qint64(rows.size()), std::min<qint64>(size, n - first));
            for (size_t i = 0; i < rows.size(); ++i) {
                const auto& [rowid, pos] = expected[size_t(first) + i];
                EXPECT_EQ(rows[i].rowid, rowid) << "at " << first + qint64(i);
                EXPECT_EQ(rows[i].pos, pos);
                EXPECT_EQ(ds.rowValue(rows[i], ds.fieldByName(u"ID"_s).index()).toLongLong(),
                          ds.rowValue(rows[i], 0).toLongLong());
            }
        }
        for (qint64 i = n; i-- > 0;) {
            Row key;
            key.rowid = expected[size_t(i)].first;
            key.pos = expected[size_t(i)].second;
            EXPECT_EQ(source.positionOf(key), std::optional<qint64>(i)) << "row " << key.rowid;
        }
        // Rows around a row, near either end too: `before` of them first when there are so many.
        for (const qint64 i : {qint64(0), qint64(1), n / 2, n - 2, n - 1}) {
            Row key;
            key.rowid = expected[size_t(i)].first;
            key.pos = expected[size_t(i)].second;
            int at = -1;
            const std::vector<Row> near = source.around(key, 2, 6, at);
            const qint64 first = std::clamp<qint64>(i - 2, 0, n - 6);
            ASSERT_EQ(near.size(), 6u) << "around " << i;
            EXPECT_EQ(at, int(i - first));
            for (size_t k = 0; k < near.size(); ++k)
                EXPECT_EQ(near[k].rowid, expected[size_t(first) + k].first) << "around " << i;
        }
        Row absent;
        absent.rowid = 999999;
        EXPECT_EQ(source.positionOf(absent), std::nullopt);
        int at = 0;
        EXPECT_TRUE(source.around(absent, 1, 3, at).empty());
        EXPECT_EQ(at, -1);
        EXPECT_TRUE(source.rows(n, 3).empty());
    }
};

TEST_F(RowSourceTest, TablesInEveryOrderAndRange)
{
    for (const QString& order : {QString(), u"Date"_s, u"Src"_s}) {
        SCOPED_TRACE((u"Plat by "_s + order).toStdString());
        Table t(u"Plat"_s);
        t.setIndexFieldNames(order);
        t.open();
        agrees(t);
    }
    // A folded key order, a flag that narrows the rows, and a filter of the program's own.
    for (const bool flag : {false, true})
        for (const bool filter : {false, true}) {
            SCOPED_TRACE(std::string("Enterprise by name") + (flag ? ", payers only" : "") +
                         (filter ? ", filtered" : ""));
            Table t(u"Enterprise"_s);
            t.setIndexFieldNames(u"ShortName"_s);
            if (flag)
                t.setFilterField(u"IsSrc"_s);
            if (filter)
                t.setFilter([](DataSet& ds) { return ds.fieldByName(u"ID"_s).asInteger() % 4 != 1; });
            t.open();
            agrees(t);
        }
}

TEST_F(RowSourceTest, QueriesSortedOrHeldWhole)
{
    for (const char* order : {"\"Total\"", "\"SrcShortName\" DESC", "\"Date\"", "ID DESC"}) {
        SCOPED_TRACE(order);
        Query q;
        q.setSql(u"SELECT * FROM Plat WHERE No > 3 ORDER BY %ORDER"_s);
        q.setMacro(u"ORDER"_s, QString::fromLatin1(order));
        q.setLive(true);
        q.open();
        ASSERT_TRUE(q.keyed());
        agrees(q);
        // At the end first: the rows between are read from either side when asked for.
        Query fromEnd;
        fromEnd.setSql(q.sql());
        fromEnd.setMacro(u"ORDER"_s, QString::fromLatin1(order));
        fromEnd.setLive(true);
        fromEnd.open();
        fromEnd.last();
        RowSource& source = fromEnd.rowSource();
        ASSERT_EQ(source.count(), q.rowSource().count());
        const qint64 n = source.count();
        for (const qint64 first : {n / 2, n - 20, qint64(10), n / 2 - 5, qint64(0)}) {
            const std::vector<Row> got = source.rows(first, 12);
            const std::vector<Row> want = q.rowSource().rows(first, 12);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i].rowid, want[i].rowid) << "at " << first + qint64(i);
        }
        agrees(fromEnd);
    }
    Query whole; // not held by row id: every row read
    whole.setSql(u"SELECT ID, No, Total FROM Plat WHERE Src IS NOT NULL ORDER BY Total, ID"_s);
    whole.open();
    ASSERT_FALSE(whole.keyed());
    agrees(whole);
}

// Posts and deletes through the cursor, and a refresh after a write by someone else, are seen.
TEST_F(RowSourceTest, FollowsTheRowsChanges)
{
    Table t(u"Plat"_s);
    t.setIndexFieldNames(u"Date"_s);
    t.open();
    RowSource& source = t.rowSource();
    const qint64 before = source.count();
    source.rows(before - 5, 5);
    t.append();
    t.fieldByName(u"Date"_s).setValue(QDate(2023, 1, 1));
    t.post();
    EXPECT_EQ(source.count(), before + 1);
    const std::optional<qint64> at = source.positionOf(t.bookmark().row);
    ASSERT_TRUE(at);
    // The new date is the earliest, after the empty ones.
    EXPECT_EQ(source.rows(*at, 1).front().rowid, t.bookmark().row.rowid);
    EXPECT_TRUE(isNullValue(source.rows(*at - 1, 1).front().values.value(t.fieldByName(u"Date"_s).index())));
    agrees(t);

    t.last();
    t.deleteRecord();
    EXPECT_EQ(source.count(), before);
    exec(u"DELETE FROM Plat WHERE No <= 10"_s);
    t.refresh();
    EXPECT_EQ(source.count(), before - 10);
    agrees(t);

    Query q;
    q.setSql(u"SELECT * FROM Plat ORDER BY %ORDER"_s);
    q.setMacro(u"ORDER"_s, u"\"Total\" DESC"_s);
    q.setLive(true);
    q.open();
    RowSource& sorted = q.rowSource();
    const qint64 rows = sorted.count();
    q.moveBy(20);
    const qint64 gone = q.bookmark().row.rowid;
    q.deleteRecord();
    EXPECT_EQ(sorted.count(), rows - 1);
    for (const Row& r : sorted.rows(0, int(rows)))
        EXPECT_NE(r.rowid, gone);
    agrees(q);
}

// A long run of one column reads the column once; it gives what whole rows give.
TEST_F(RowSourceTest, LongRunsOfOneColumn)
{
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
         "INSERT INTO Plat (No, Total, Date) SELECT 1000 + i, (i * 7919) % 1000, "
         "CASE WHEN i % 3 = 0 THEN NULL ELSE "_s +
         test::sqlDateAfter(u"2024-01-01"_s, u"i % 50"_s) + u" END FROM n"_s);
    Query q;
    q.setSql(u"SELECT * FROM Plat ORDER BY %ORDER"_s);
    q.setMacro(u"ORDER"_s, u"\"Total\""_s);
    q.setLive(true);
    q.open();
    Table t(u"Plat"_s);
    t.setIndexFieldNames(u"Date"_s);
    t.open();
    for (DataSet* ds : {static_cast<DataSet*>(&q), static_cast<DataSet*>(&t)}) {
        RowSource& source = ds->rowSource();
        const Field& no = ds->fieldByName(u"No"_s);
        const std::vector<ColumnValue> column = source.values(no, 3, source.count());
        ASSERT_EQ(qint64(column.size()), source.count() - 3);
        ASSERT_GT(column.size(), size_t(RowSource::MaxRun));
        for (qint64 at = 0; at < qint64(column.size()); at += RowSource::MaxRun - 1) {
            const std::vector<Row> rows = source.rows(3 + at, 50);
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(column[size_t(at) + i].rowid, rows[i].rowid);
                EXPECT_EQ(column[size_t(at) + i].value, rows[i].values.value(no.index()));
            }
        }
    }
}

// Every value of a list in row id order, read with its ids in one scan: fresh, with its first rows
// read, after «Last» counted it, and with a condition; the positions are those of stepping and the
// cursor stands on any of them by its bookmark.
TEST_F(RowSourceTest, AllValuesOfAListInRowIdOrder)
{
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
         "INSERT INTO Plat (No, Total) SELECT 1000 + i, (i * 7919) % 1000 FROM n"_s);
    exec(u"DELETE FROM Plat WHERE No % 17 = 0"_s); // gaps in the row ids
    enum Before { Nothing, FirstRows, Last };
    for (const QString& where : {QString(), u"WHERE Total >= 300"_s}) {
        for (const Before before : {Nothing, FirstRows, Last}) {
            SCOPED_TRACE(where.toStdString() + " before " + std::to_string(int(before)));
            Query q;
            q.setSql(u"SELECT * FROM Plat "_s + where + u" ORDER BY %ORDER"_s);
            q.setLive(true);
            q.open();
            ASSERT_TRUE(q.keyed());
            if (before == FirstRows)
                q.moveBy(30);
            else if (before == Last)
                q.last();
            const Field& no = q.fieldByName(u"No"_s);
            const std::vector<ColumnValue> all = q.rowSource().allValues(no);
            const auto expected = stepped(q);
            ASSERT_EQ(all.size(), expected.size());
            ASSERT_GT(all.size(), size_t(1500));
            for (size_t i = 0; i < all.size(); ++i) {
                ASSERT_EQ(std::make_pair(all[i].rowid, all[i].pos), expected[i]) << i;
                // The fixture's rows have their row id as number, these 880 more.
                ASSERT_EQ(all[i].value.toInt(), all[i].rowid + (all[i].rowid > 120 ? 880 : 0)) << i;
            }
            for (const size_t i : {size_t(0), all.size() / 2, all.size() - 1}) {
                Bookmark b = q.bookmark();
                b.row.rowid = all[i].rowid;
                b.row.pos = all[i].pos;
                q.gotoBookmark(b);
                EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), all[i].rowid);
            }
        }
    }
}

} // namespace
