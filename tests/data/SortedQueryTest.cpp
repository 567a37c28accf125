// A live query of whole rows sorted by the "ORDER" macro holds row ids and reads values by id: its
// rows and their order are those of the storage's own ORDER BY with ties by row id, whichever way
// the order is made, and its edits, moves and searches behave as those of any query.

#include "StorageFixture.h"
#include "data/RowSource.h"
#include "data/Table.h"

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

class SortedQueryTest : public StorageFixture
{
protected:
    // The storage's own order of the IDs.
    QList<qint64> storageOrder(const QString& order, const QString& where = {})
    {
        Query q;
        q.setSql(u"SELECT ID FROM Plat "_s + where + u" ORDER BY "_s + order + u", rowid"_s);
        q.setParam(u"Low"_s, 3);
        q.open();
        QList<qint64> out;
        for (; !q.eof(); q.next())
            out << q.fieldByNumber(0).asInteger();
        return out;
    }
    static QList<qint64> ids(DataSet& q)
    {
        QList<qint64> out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(u"ID"_s).asInteger();
        return out;
    }
    static void openSorted(Query& q, const QString& order, const QString& where = {})
    {
        q.setSql(u"SELECT * FROM Plat "_s + where + u" ORDER BY %ORDER"_s);
        q.setMacro(u"ORDER"_s, order);
        q.setParam(u"Low"_s, 3);
        q.setLive(true);
        q.open();
    }
};

TEST_F(SortedQueryTest, RowsComeInTheStoragesOrderWithTiesByRowId)
{
    KESTREL_SQLITE_ONLY();
    // Every storage class in one money column (a real, a text and a blob are values that do not fit
    // it but may be stored by other tools); texts with nulls, empty ones, prefixes and Cyrillic;
    // reals; integers; repeated values everywhere.
    exec(u"INSERT INTO Plat (No, Total, SrcShortName, NDS, Src, DstINN, Date) VALUES "
         "(5, 10000, 'Б', 1.5, 2, '7701', '2024-03-01'),"
         "(3, NULL, '', NULL, NULL, NULL, NULL),"
         "(9, 2.5, 'A', -0.25, 1, X'00', '2024-01-01'),"
         "(1, 10000, 'Ab', 1.5, 2, '7701', '2024-03-01'),"
         "(7, 'abc', NULL, 3, 3, '', '2023-12-31'),"
         "(2, -5000, 'a', 0, NULL, '7702', '2024-03-01'),"
         "(8, X'0102', 'A', 1.5, 1, '10', NULL),"
         "(4, 3, 'Ёж', 2.75, 2, '7701', '2024-02-29'),"
         "(6, 2, '', -0.25, 3, NULL, '2024-01-01'),"
         "(10, 922337203685477, 'жук', 1e300, 2, '9', '2025-01-01'),"
         "(11, 10000, 'Б', NULL, 1, X'00', '2024-03-01')"_s);
    const QString columns[] = {u"Total"_s, u"SrcShortName"_s, u"NDS"_s,  u"No"_s,
                               u"Src"_s,   u"DstINN"_s,       u"Date"_s, u"ID"_s};
    for (const QString& where : {QString(), u"WHERE No >= :Low"_s})
        for (const QString& c : columns)
            for (const char* direction : {"", " DESC"}) {
                const QString order = u"\""_s + c + u"\""_s + QString::fromLatin1(direction);
                SCOPED_TRACE((order + u" "_s + where).toStdString());
                Query q;
                openSorted(q, order, where);
                EXPECT_TRUE(q.keyed());
                EXPECT_EQ(ids(q), storageOrder(order, where));
                EXPECT_EQ(q.recordCount(), storageOrder(order, where).size());
            }
}

TEST_F(SortedQueryTest, MovesSearchesAndEditsWhileSorted)
{
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
         "INSERT INTO Plat (No, Total, SrcShortName) SELECT i, (i * 7919) % 1000, 'П' || (i % 37) FROM n"_s);
    const QList<qint64> order = storageOrder(u"\"Total\""_s);
    Query q;
    openSorted(q, u"\"Total\""_s);
    ASSERT_TRUE(q.keyed());
    EXPECT_EQ(ids(q), order);
    EXPECT_LE(q.heldValues(), size_t(1024)) << "reading every row keeps a bounded window of values";

    // A long move passes the rows by position and lands where stepping would.
    q.first();
    EXPECT_EQ(q.moveBy(1500), 1500);
    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), order[1500]);
    EXPECT_EQ(q.moveBy(-1400), -1400);
    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), order[100]);
    const Bookmark mark = q.bookmark();
    EXPECT_TRUE(q.locate(u"No"_s, 1234));
    EXPECT_EQ(q.fieldByName(u"No"_s).asInteger(), 1234);
    q.gotoBookmark(mark);
    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), order[100]);

    // An edited row stays in its place until the list is read again, with its stored values.
    q.edit();
    q.fieldByName(u"Total"_s).setValue(99999);
    q.post();
    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), order[100]);
    q.next();
    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), order[101]);
    q.prior();
    EXPECT_EQ(q.fieldByName(u"Total"_s).asString(), u"99999.00"_s);
    Table plat(u"PLAT.DB"_s);
    plat.open();
    EXPECT_EQ(plat.lookup(u"ID"_s, order[100], u"Total"_s).toString(), u"99999.00"_s);

    // A deleted row goes, and the moves and counts pass over it.
    q.next();
    q.deleteRecord();
    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), order[102]);
    EXPECT_EQ(q.recordCount(), 2999);
    q.first();
    EXPECT_EQ(q.moveBy(101), 101);
    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), order[102]);

    // An appended row comes last.
    q.append();
    q.fieldByName(u"No"_s).setValue(5000);
    q.post();
    q.last();
    EXPECT_EQ(q.fieldByName(u"No"_s).asInteger(), 5000);
    const qint64 added = q.fieldByName(u"ID"_s).asInteger();

    // One read of a column gives the rows' values in the list's order.
    QList<qint64> shown = ids(q);
    QList<qint64> read;
    for (const ColumnValue& v : q.rowSource().values(q.fieldByName(u"No"_s), 0, q.rowSource().count()))
        read << v.rowid;
    EXPECT_EQ(read, shown);
    EXPECT_EQ(shown.size(), 3000);
    EXPECT_EQ(shown.back(), added);

    // Read again, the edited row takes its sorted place.
    q.close();
    q.open();
    EXPECT_EQ(ids(q), storageOrder(u"\"Total\""_s));
}

// A locate reads the searched column once, not every row by its id, and finds what stepping through
// the list would: the first match in the list's order, or the next one after the current row.
TEST_F(SortedQueryTest, LocateFindsTheFirstMatchInTheListsOrderWithoutReadingEveryRow)
{
    exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO Plat (No, Total, SrcShortName) SELECT i % 500, (i * 7919) % 1000, 'П' || (i % 37) FROM n"_s);
    Query q;
    openSorted(q, u"\"Total\" DESC"_s);
    ASSERT_TRUE(q.keyed());
    // What stepping finds: the positions of the rows whose name is «п5», any letter case.
    QList<int> matches;
    int pos = 0;
    for (q.first(); !q.eof(); q.next(), ++pos)
        if (q.fieldByName(u"SrcShortName"_s).asString() == u"П5"_s)
            matches << pos;
    ASSERT_GT(matches.size(), 2);
    q.close();
    q.open();
    const size_t held = q.heldValues();
    LocateOptions options;
    options.caseInsensitive = true;
    ASSERT_TRUE(q.locate(u"SrcShortName"_s, u"п5"_s, options));
    EXPECT_EQ(q.bookmark().row.pos, matches[0]);
    EXPECT_LE(q.heldValues(), held + 1) << "the rows on the way were not read";
    q.next();
    options.fromCurrent = true;
    ASSERT_TRUE(q.locate(u"SrcShortName"_s, u"п5"_s, options));
    EXPECT_EQ(q.bookmark().row.pos, matches[1]);
    EXPECT_FALSE(q.locate(u"SrcShortName"_s, u"п50"_s, {}));
    EXPECT_EQ(q.bookmark().row.pos, matches[1]) << "nothing found: the row stays";

    // A deleted row is passed over; a number is matched by value.
    options.fromCurrent = false;
    q.first();
    ASSERT_TRUE(q.locate(u"SrcShortName"_s, u"П5"_s, {}));
    ASSERT_EQ(q.bookmark().row.pos, matches[0]);
    q.deleteRecord();
    EXPECT_TRUE(q.locate(u"SrcShortName"_s, u"п5"_s, options));
    EXPECT_EQ(q.bookmark().row.pos, matches[1]);
    EXPECT_TRUE(q.locate(u"No"_s, 499));
    EXPECT_EQ(q.fieldByName(u"No"_s).asInteger(), 499);
}

// An exact locate of a number, an amount or a date asks the storage which rows hold the value and
// finds the first of them in the list's order: the same row as stepping, rows outside the list's
// condition never.
TEST_F(SortedQueryTest, ExactLocateOfANumberAmountOrDateLandsWhereSteppingWould)
{
    QStringList rows;
    for (int i = 1; i <= 600; ++i)
        rows << u"(%1, %2, '%3')"_s.arg(i % 40)
                    .arg(((i * 7919) % 50) * 10000)
                    .arg(QDate(2024, 1, 1).addDays(i % 30).toString(Qt::ISODate));
    exec(u"INSERT INTO Plat (No, Total, Date) VALUES "_s + rows.join(u", "_s));
    Query q;
    openSorted(q, u"\"Total\" DESC"_s, u"WHERE No >= :Low"_s);
    ASSERT_TRUE(q.keyed());
    const struct
    {
        const char16_t* field;
        const char16_t* text;
    } cases[] = {{u"No", u"7"},           {u"No", u"2"},    {u"No", u"39"},      {u"No", u"400"},
                 {u"Total", u"30"},       {u"Total", u"0"}, {u"Total", u"12,5"}, {u"Date", u"15.01.2024"},
                 {u"Date", u"01.02.2025"}};
    for (const auto& c : cases) {
        const QString field = QString::fromUtf16(c.field), text = QString::fromUtf16(c.text);
        QList<int> expected; // the positions stepping finds
        int pos = 0;
        for (q.first(); !q.eof(); q.next(), ++pos)
            if (q.fieldByName(field).asString() ==
                q.fieldByName(field).textOf(q.fieldByName(field).coerce(text)))
                expected << pos;
        for (const bool fromCurrent : {false, true}) {
            // From the second row: without fromCurrent the current row counts first, then the first
            // match; with it, the first match at or after the current row.
            int wanted = -1;
            for (int p : expected)
                if (p >= 1 || !fromCurrent) {
                    wanted = p;
                    break;
                }
            if (!fromCurrent && expected.contains(1))
                wanted = 1;
            q.first();
            q.next();
            LocateOptions o;
            o.fromCurrent = fromCurrent;
            const std::string what =
                field.toStdString() + " " + text.toStdString() + (fromCurrent ? " on" : "");
            EXPECT_EQ(q.locate(field, text, o), wanted >= 0) << what;
            EXPECT_EQ(q.bookmark().row.pos, wanted >= 0 ? wanted : 1) << what;
        }
    }
}

// A long list not read through: an exact locate of a number reads the ids from the ends of the order
// only as far as it must, and lands where the storage's first match in the list's order stands,
// from the start or from a row in the middle; the cursor moves on from there.
TEST_F(SortedQueryTest, ExactLocateInALongListFindsTheFirstMatchFromEitherEnd)
{
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
         "INSERT INTO Plat (No, Date) SELECT CASE i WHEN 39990 THEN 90001 WHEN 20000 THEN 90002 "
         "WHEN 7 THEN 90003 ELSE i % 13000 END, "_s +
         test::sqlDateAfter(u"2024-01-01"_s, u"i * 37 % 300"_s) + u" FROM n"_s);
    QHash<qint64, int> numberOf;
    {
        Query all;
        all.setSql(u"SELECT ID, No FROM Plat"_s);
        all.open();
        for (; !all.eof(); all.next())
            numberOf.insert(all.fieldByNumber(0).asInteger(), all.fieldByNumber(1).asInteger());
    }
    const QString where = u"WHERE No >= :Low"_s;
    for (const QString& order : {u"\"ID\""_s, u"\"Date\""_s, u"\"Date\" DESC"_s}) {
        const QList<qint64> list = storageOrder(order, where);
        // Near the end, in the middle, near the start, three times over, outside the condition, none.
        for (const int number : {90001, 90002, 90003, 4321, 12999, 2, 123456}) {
            for (const qint64 start : {qint64(-1), qint64(list.size() / 2)}) {
                qint64 wanted = -1;
                for (qint64 p = std::max<qint64>(start, 0); p < list.size() && wanted < 0; ++p)
                    if (numberOf.value(list[p]) == number) // the current row counts first
                        wanted = p;
                Query q;
                openSorted(q, order, where);
                ASSERT_TRUE(q.keyed());
                LocateOptions o;
                if (start >= 0) {
                    ASSERT_TRUE(q.locate(u"ID"_s, list[start]));
                    ASSERT_EQ(q.bookmark().row.pos, start);
                    o.fromCurrent = true;
                }
                const std::string what =
                    order.toStdString() + " " + std::to_string(number) + " from " + std::to_string(start);
                EXPECT_EQ(q.locate(u"No"_s, number, o), wanted >= 0) << what;
                const qint64 at = wanted >= 0 ? wanted : std::max<qint64>(start, 0);
                EXPECT_EQ(q.bookmark().row.pos, at) << what;
                EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), list[at]) << what;
                if (at + 1 < list.size()) {
                    q.next();
                    EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), list[at + 1]) << what;
                }
            }
        }
    }
}

// A key read that is not finished lets go of its snapshot before a write and reads on after it:
// every row once, the one written meanwhile too.
TEST_F(SortedQueryTest, AWriteDuringAnUnfinishedReadLosesAndRepeatsNothing)
{
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
         "INSERT INTO Plat (No) SELECT i FROM n"_s);
    Query q;
    openSorted(q, u"\"ID\""_s);
    ASSERT_TRUE(q.keyed());
    for (int i = 0; i < 10; ++i)
        q.next();
    Table plat(u"PLAT.DB"_s);
    plat.open();
    plat.append();
    plat.fieldByName(u"No"_s).setValue(2001);
    plat.post();
    QList<qint64> seen;
    for (; !q.eof(); q.next())
        seen << q.fieldByName(u"No"_s).asInteger();
    EXPECT_EQ(seen.size(), 2001 - 10);
    EXPECT_EQ(seen.front(), 11);
    EXPECT_EQ(seen.back(), 2001);
}

} // namespace

namespace {

// A list in an index's order reached at its end (the navigator's «Last») is counted and read from
// the end; the rows between are read when wanted, from either side, and rows removed meanwhile are
// passed over as elsewhere.
TEST_F(SortedQueryTest, TheEndOfAnIndexOrderIsReadFromTheEnd)
{
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
         "INSERT INTO Plat (No, Date) SELECT i, CASE WHEN i % 17 = 0 THEN NULL "
         "ELSE "_s +
         test::sqlDateAfter(u"2024-01-01"_s, u"i % 40"_s) + u" END FROM n"_s);
    for (const char* order : {"ID", "ID DESC", "\"Date\"", "\"Date\" DESC"})
        for (const bool removeBetween : {false, true}) {
            SCOPED_TRACE(std::string(order) + (removeBetween ? ", rows removed meanwhile" : ""));
            Query q;
            openSorted(q, QString::fromLatin1(order), u"WHERE No >= :Low"_s);
            ASSERT_TRUE(q.keyed());
            q.last();
            if (removeBetween)
                exec(u"DELETE FROM Plat WHERE No BETWEEN 1000 AND 1100 OR No % 97 = 0"_s);
            const QList<qint64> expected = storageOrder(QString::fromLatin1(order), u"WHERE No >= :Low"_s);
            if (!removeBetween) {
                EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), expected.back());
            }
            QList<qint64> backwards;
            for (q.last(); !q.bof(); q.prior())
                backwards.prepend(q.fieldByName(u"ID"_s).asInteger());
            EXPECT_EQ(backwards, expected);
            q.last();
            EXPECT_EQ(q.moveBy(-1500), -1500);
            EXPECT_EQ(q.fieldByName(u"ID"_s).asInteger(), expected[expected.size() - 1501]);
            EXPECT_EQ(ids(q), expected);
            EXPECT_EQ(q.recordCount(), expected.size());
        }
}

} // namespace

namespace {

// A list sorted here shows its first screen before the rest is sorted: the rows on either side of
// that seam, ties and every kind of value included, come as the storage orders them, also when a
// row of the first screen was removed before the rest was wanted.
TEST_F(SortedQueryTest, TheFirstScreenIsPickedBeforeTheRestIsSorted)
{
    KESTREL_SQLITE_ONLY(); // texts and bytes in a money column
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
         "INSERT INTO Plat (No, Total, SrcShortName, NDS, DstINN) SELECT i, "
         "CASE i % 9 WHEN 0 THEN NULL WHEN 1 THEN 'x' || (i % 7) WHEN 2 THEN X'01' ELSE (i * 37) % 60 END, "
         "CASE WHEN i % 5 = 0 THEN NULL ELSE 'П' || (i % 23) END, (i % 11) / 4.0, i % 13 FROM n"_s);
    for (const char* column : {"Total", "SrcShortName", "NDS", "DstINN"})
        for (const char* direction : {"", " DESC"})
            for (const bool removeFirst : {false, true}) {
                const QString order =
                    u"\""_s + QString::fromLatin1(column) + u"\""_s + QString::fromLatin1(direction);
                SCOPED_TRACE(order.toStdString() + (removeFirst ? ", a first row removed" : ""));
                Query q;
                openSorted(q, order);
                ASSERT_TRUE(q.keyed());
                if (removeFirst) {
                    q.moveBy(5);
                    q.deleteRecord();
                }
                EXPECT_EQ(ids(q), storageOrder(order));
                EXPECT_EQ(q.recordCount(), storageOrder(order).size());
            }
}

} // namespace
