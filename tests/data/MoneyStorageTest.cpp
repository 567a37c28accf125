// Money in the database: stored as an INTEGER count of ten-thousandths, read back exactly, and the
// REAL amounts of a database of the previous version upgraded in place.
#include "StorageFixture.h"
#include "data/MoneyUpgrade.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "tools/Generator.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;

namespace {

// Checks that amounts stay exact on their way through the storage layer, where a money column
// holds a whole number of ten-thousandths, so 1234.56 is stored as 12345600. Amounts are written
// through Table and read back through Table, Query and raw SQL, so an error in storing shows apart
// from one in reading. Other cases cover searches, typed text, a value of a foreign storage class
// and generated data. The upgrade tests build on the same fixture: they recreate PLAT in its old
// REAL form, run upgradeMoneyColumns() and compare the rows, the dependent objects and the ID
// sequence.
class MoneyStorageTest : public kestrel::test::StorageFixture
{
protected:
    // One value of a raw SQL query (the first column of the first row).
};

TEST_F(MoneyStorageTest, TheWholeRangeGoesThroughTheDatabaseExactly)
{
    KESTREL_SQLITE_ONLY();
    // Both ends of the range, two large sums with kopecks, the smallest step and zero. Doubles
    // near 98765432109876.54 lie 1/64 apart, so a detour through floating point would turn .54
    // into .546875 and fail the comparison.
    const QList<Currency> amounts{Currency::max(),
                                  Currency::min(),
                                  Currency::parse(u"98765432109876.54"),
                                  Currency::parse(u"99999999999999.99"),
                                  Currency::fromRaw(1),
                                  Currency()};
    {
        // The writing table lives in a block of its own, so the checks below read stored rows and
        // not its buffer.
        Table plat(u"PLAT.DB"_s);
        plat.open();
        for (const Currency c : amounts) {
            plat.append();
            plat.fieldByName(u"Total"_s).setCurrency(c);
            plat.post();
        }
    }
    // Raw SQL goes past the field conversions and shows what is really in the column. IDs rise
    // with each append, so ORDER BY ID gives the rows in the order of the list.
    QSqlQuery raw(db->sql());
    ASSERT_TRUE(raw.exec(u"SELECT typeof(Total), Total FROM PLAT ORDER BY ID"_s));
    for (const Currency c : amounts) {
        ASSERT_TRUE(raw.next());
        EXPECT_EQ(raw.value(0).toString(), u"integer"_s);
        EXPECT_EQ(raw.value(1).toLongLong(), c.raw());
    }

    Table plat(u"PLAT.DB"_s);
    plat.open();
    Query q;
    q.setSql(u"SELECT Total FROM Plat ORDER BY ID"_s);
    q.open();
    // The table and the query step together with the list; a next() left out on either side would
    // compare an amount with its neighbour.
    for (const Currency c : amounts) {
        SCOPED_TRACE(c.toString(4).toStdString());
        EXPECT_EQ(plat.fieldByName(u"Total"_s).asCurrency(), c);
        EXPECT_EQ(q.fieldByName(u"Total"_s).asCurrency(), c);
        EXPECT_EQ(Currency::parse(plat.fieldByName(u"Total"_s).asString()), c) << "its text reads back";
        plat.next();
        q.next();
    }
}

// A search compares the stored ten-thousandths: 0.1 + 0.2 is found as 0,30, never near it.
TEST_F(MoneyStorageTest, SearchesCompareAmountsExactly)
{
    {
        Table plat(u"PLAT.DB"_s);
        plat.open();
        int no = 0;
        // As doubles 0.1 + 0.2 gives 0.30000000000000004, which is not equal to 0.3. As counts it
        // is 1000 + 2000 = 3000, with 2900 and 3001 as neighbours that must not match.
        for (const Currency c : {Currency::parse(u"0.29"), Currency::parse(u"0.1") + Currency::parse(u"0.2"),
                                 Currency::parse(u"0.3001")}) {
            plat.append();
            plat.fieldByName(u"No"_s).setValue(++no);
            plat.fieldByName(u"Total"_s).setCurrency(c);
            plat.post();
        }
    }
    const Currency wanted = Currency::parse(u"0.30");
    Table plat(u"PLAT.DB"_s);
    plat.open();
    // The same amount is looked for in three ways: by moving the cursor, by a lookup that returns
    // another field, and as an SQL parameter. Each has to pass the count 3000 on unrounded to
    // reach row 2.
    ASSERT_TRUE(plat.locate(u"Total"_s, wanted.toVariant()));
    EXPECT_EQ(plat.fieldByName(u"No"_s).asInteger(), 2);
    EXPECT_EQ(plat.lookup(u"Total"_s, wanted.toVariant(), u"No"_s).toInt(), 2);
    Query q;
    q.setSql(u"SELECT No FROM Plat WHERE Total = :Amount"_s);
    q.setParam(u"Amount"_s, wanted.toVariant());
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(u"No"_s).asInteger(), 2);
}

TEST_F(MoneyStorageTest, TextTypedIntoAMoneyFieldIsReadAsDecimalText)
{
    Table plat(u"PLAT.DB"_s);
    plat.open();
    plat.append();
    Field& total = plat.fieldByName(u"Total"_s);
    total.setAsString(u"98765432109876,54"_s);
    EXPECT_EQ(total.asCurrency().raw(), 987654321098765400);
    // A grouping space, a comma with three digits after it (which reads as 1.234 or as 1234) and a
    // fifth decimal are refused instead of being rounded or guessed at.
    EXPECT_THROW(total.setAsString(u"1 234,56"_s), ConvertError);
    EXPECT_THROW(total.setAsString(u"1,234"_s), ConvertError);
    EXPECT_THROW(total.setAsString(u"0,12345"_s), ConvertError);
    // One ten-thousandth too much: the count would be 9223372036854775808, and a signed 64-bit
    // integer ends at ...807. The text itself is well formed, hence the other exception type.
    EXPECT_THROW(total.setAsString(u"922337203685477,5808"_s), InvalidOperationError);
    EXPECT_EQ(total.asCurrency().raw(), 987654321098765400) << "a refused text changes nothing";
    // An integer counts whole units here, not ten-thousandths: 1500 becomes the raw count
    // 15000000.
    total.setValue(1500); // whole units
    EXPECT_EQ(total.asCurrency(), Currency::fromUnits(1500));
    total.setAsString(u"1234.5678"_s);
    // The text keeps up to four decimals but shows at least two: 1234.5678 stays as it is, while
    // 1234.5 becomes 1234 and "50" after the locale's decimal point.
    EXPECT_EQ(total.asString(), u"1234"_s + QLocale().decimalPoint() + u"5678"_s);
    total.setAsString(u"1234.5"_s);
    EXPECT_EQ(total.asString(), u"1234"_s + QLocale().decimalPoint() + u"50"_s);
    EXPECT_EQ(total.displayText(), QLocale().toString(1234.5, 'f', 2));
}

TEST_F(MoneyStorageTest, AForeignValueInAMoneyColumnIsAnErrorNotAnotherAmount)
{
    KESTREL_SQLITE_ONLY();
    exec(u"INSERT INTO PLAT (No, Total) VALUES (1, 12.5)"_s); // a REAL, as another tool may write
    Query q;
    q.setSql(u"SELECT Total FROM Plat"_s);
    q.open();
    Table plat(u"PLAT.DB"_s);
    plat.open();
    // The query selects only Total, so its message can name just the table and the field. The
    // table's row also has its ID, and the message adds it.
    const struct
    {
        DataSet* dataSet;
        QString message;
    } cases[] = {
        {&q,
         u"Таблица PLAT, поле Total: значение 12.5 не является целым числом десятитысячных долей рубля"_s},
        {&plat,
         u"Таблица PLAT, запись ID=1, поле Total: значение 12.5 не является целым числом десятитысячных "
         "долей рубля"_s},
    };
    for (const auto& c : cases) {
        const Field& total = c.dataSet->fieldByName(u"Total"_s);
        // isBad() reports the foreign value without throwing; only reading it as an amount throws.
        EXPECT_TRUE(total.isBad());
        try {
            // asCurrency() is evaluated before googletest records the failure, so when it throws,
            // as expected, control goes to the handler and no failure is noted.
            ADD_FAILURE() << "read as " << total.asCurrency().toString(4, QLocale::c(), false).toStdString();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(MoneyStorageTest, TheGeneratorWritesExactAmounts)
{
    KESTREL_SQLITE_ONLY();
    const QString other = folder + u"-generated"_s;
    // The first option is the number of orders, which the row count of 50 below confirms.
    generateDatabase(other, GeneratorOptions{50, 5, 2, 3});
    Database d(u"generated"_s);
    d.setPath(other);
    d.open();
    QSqlQuery q(d.sql());
    // A comparison yields 1 or 0 in SQLite, so each sum counts the rows that satisfy it. One
    // kopeck is 100 ten-thousandths, so Total % 100 = 0 means no fraction of a kopeck.
    ASSERT_TRUE(q.exec(u"SELECT count(*), sum(typeof(Total) = 'integer'), sum(Total % 100 = 0) FROM PLAT"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 50);
    EXPECT_EQ(q.value(1).toInt(), 50);
    EXPECT_EQ(q.value(2).toInt(), 50) << "whole kopecks";
}

// The PLAT table as the previous version made it: "Total" declared MONEY, holding REAL units.
class MoneyUpgradeTest : public MoneyStorageTest
{
protected:
    // Takes today's CREATE statements and changes only the declared type of Total, so the other
    // columns and the indexes match the current schema and the upgrade has nothing else to mend.
    void makeOldPlat()
    {
        const TableDef* plat = findTable(u"PLAT"_s);
        sql(u"DROP TABLE PLAT"_s);
        for (QString statement : createStatements(*plat)) {
            statement.replace(u"\"Total\" "_s + QLatin1String(MoneyDeclaredType), u"\"Total\" MONEY"_s);
            sql(statement);
        }
        // replace() does nothing when its pattern is not found, so this proves that the old
        // declaration is really in place. A failed ASSERT leaves only this helper; the calling
        // test goes on, marked as failed.
        ASSERT_EQ(scalar(u"SELECT count(*) FROM pragma_table_info('PLAT') WHERE type = 'MONEY'"_s).toInt(),
                  1);
        // The amounts are SQL text pasted into the INSERT, which is how NULL and a quoted 'abc'
        // get in. ID 4 is left out, so the IDs have a gap that the upgrade must keep.
        const struct
        {
            int id;
            const char* total;
        } rows[] = {{1, "0.1"},   {2, "1234.56"}, {3, "1234"}, {5, "NULL"},   {6, "98765432109876.54"},
                    {7, "'abc'"}, {8, "1e16"},    {9, "-5.5"}, {10, "0.005"}, {11, "1000000000000000"},
                    {12, "1"}};
        for (const auto& r : rows)
            sql(u"INSERT INTO PLAT (ID, No, SrcShortName, Date, Total) VALUES (%1, %1, 'Восток', '2024-03-05', %2)"_s
                    .arg(r.id)
                    .arg(QLatin1String(r.total)));
        sql(u"DELETE FROM PLAT WHERE ID = 12"_s); // the sequence stays ahead of the last row
        // A trigger and a view hang on the table, so that the test notices if converting PLAT
        // loses either of them.
        sql(u"CREATE TRIGGER PLAT_touch AFTER UPDATE OF No ON PLAT BEGIN SELECT 1; END"_s);
        sql(u"CREATE VIEW PlatTotals AS SELECT ID, Total FROM PLAT"_s);
    }
};

TEST_F(MoneyUpgradeTest, TurnsOldRealAmountsIntoExactTenThousandths)
{
    KESTREL_SQLITE_ONLY();
    EXPECT_FALSE(needsMoneyUpgrade(db->sql())) << "a new database is exact already";
    makeOldPlat();
    ASSERT_TRUE(needsMoneyUpgrade(db->sql()));
    EXPECT_FALSE(missingSchemaItems(db->sql()).isEmpty()) << "check tells the old declaration";

    upgradeMoneyColumns(db->sql());

    EXPECT_FALSE(needsMoneyUpgrade(db->sql()));
    EXPECT_EQ(missingSchemaItems(db->sql()), QStringList()) << "check agrees with the schema";
    EXPECT_EQ(scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    QSqlQuery q(db->sql());
    ASSERT_TRUE(q.exec(u"SELECT ID, typeof(Total), Total, No, SrcShortName, Date FROM PLAT ORDER BY ID"_s));
    // An amount is multiplied by 10000 and rounded: 0.005 gives 50 and -5.5 gives -55000. Amounts
    // out of range become blobs, because a plain integer would pass for a count: 1000000000000000
    // would read as 100000000000 units.
    const struct
    {
        int id;
        const char* type;
        QVariant total;
    } expected[] = {{1, "integer", 1000LL},
                    {2, "integer", 12345600LL},
                    {3, "integer", 12340000LL}, // a whole amount the old affinity kept as INTEGER
                    {5, "null", QVariant()},
                    {6, "integer", 987654321098765469LL},         // what the old double held: …876.546875
                    {7, "text", u"abc"_s},                        // no amount: kept, and reported when read
                    {8, "blob", QByteArray("10000000000000000")}, // beyond the range: its text
                    {9, "integer", -55000LL},
                    {10, "integer", 50LL},
                    {11, "blob", QByteArray("1000000000000000")}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), e.id);
        EXPECT_EQ(q.value(1).toString(), QLatin1String(e.type));
        // For the NULL row the storage class checked above is the whole answer, so there is no
        // value to compare.
        if (e.total.isValid()) {
            EXPECT_EQ(q.value(2), e.total);
        }
        EXPECT_EQ(q.value(3).toInt(), e.id);
        EXPECT_EQ(q.value(4).toString(), u"Восток"_s);
        EXPECT_EQ(q.value(5).toString(), u"2024-03-05"_s);
    }
    EXPECT_FALSE(q.next());

    // The highest row left is 11, but ID 12 was used once. Were the sequence taken from the rows,
    // the next order would get 12 again.
    EXPECT_EQ(scalar(u"SELECT seq FROM sqlite_sequence WHERE name = 'PLAT'"_s).toInt(), 12);
    EXPECT_EQ(
        scalar(u"SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE tbl_name = 'PLAT' "
               "AND type IN ('index', 'trigger') ORDER BY name)"_s)
            .toString(),
        u"PLAT_Date,PLAT_No,PLAT_Src,PLAT_touch"_s);
    EXPECT_EQ(scalar(u"SELECT Total FROM PlatTotals WHERE ID = 2"_s).toLongLong(), 12345600);
    // No helper object with "money" in its name may stay behind in the schema.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM sqlite_master WHERE name LIKE '%money%'"_s).toInt(), 0);

    exec(u"DELETE FROM PLAT WHERE ID IN (7, 8, 11)"_s); // the foreign values, which cannot be read
    Table plat(u"PLAT.DB"_s);
    plat.open();
    // With 7, 8 and 11 deleted the last row is ID 10, which holds 0.005.
    plat.last();
    EXPECT_EQ(plat.fieldByName(u"Total"_s).asCurrency(), Currency::parse(u"0.005"));
    plat.append();
    plat.fieldByName(u"Total"_s).setCurrency(Currency::parse(u"7"));
    plat.post();
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), 13) << "the autoincrement sequence went on";
}

TEST_F(MoneyUpgradeTest, RunsInsideTheCallersTransaction)
{
    KESTREL_SQLITE_ONLY();
    makeOldPlat();
    // SQLite refuses a BEGIN inside a transaction, so the upgrade has to work within the one
    // already open and must not commit it.
    sql(u"BEGIN"_s);
    upgradeMoneyColumns(db->sql());
    EXPECT_FALSE(needsMoneyUpgrade(db->sql()));
    sql(u"ROLLBACK"_s);
    EXPECT_TRUE(needsMoneyUpgrade(db->sql())) << "the caller's rollback undoes it";
    // The value is in units again, not the count 12345600.
    EXPECT_EQ(scalar(u"SELECT Total FROM PLAT WHERE ID = 2"_s).toDouble(), 1234.56);
}

} // namespace
