// The shipped classifiers: what init puts in, and a second seeding that leaves the user's rows alone.
#include "exchange/Classifiers.h"

#include "QtPrint.h"
#include "TestSupport.h"
#include "cli/CliCommands.h"
#include "data/Database.h"
#include "data/Statement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::exchange;

namespace {

// Runs a query and returns its first column as text in the order of the rows. Counts come back as
// strings too, which is why the tests compare them with "0" and "1".
QStringList column(data::Database& db, const QString& sql)
{
    data::Statement st(data::rawHandle(db.sql()), sql);
    QStringList out;
    while (st.step())
        out << st.column(0, data::FieldType::String).toString();
    st.reset();
    return out;
}

// The path has to be set before open(). The caller owns the database, and letting go of the
// pointer closes it, which the test does before it runs another command on the folder.
std::unique_ptr<data::Database> openFolder(const QString& folder)
{
    auto db = std::make_unique<data::Database>();
    db->setPath(folder);
    db->open();
    return db;
}

} // namespace

TEST(ClassifiersTest, TheShippedListIsReadWhole)
{
    const QList<ClassifierValue> rows = shippedClassifiers();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().list, u"field101_status"_s);
    EXPECT_EQ(rows.first().code, u"01"_s);
    EXPECT_TRUE(rows.first().name.startsWith(u"Налогоплательщик (плательщик сборов, страховых взносов"_s))
        << "a quoted name with commas stays one field";
    // Codes are unique only within a list, so both are compared. A code that is not found gives a
    // default-constructed value, not a failure.
    const auto find = [&](const QString& list, const QString& code) {
        for (const auto& r : rows)
            if (r.list == list && r.code == code)
                return r;
        return ClassifierValue{};
    };
    EXPECT_EQ(find(u"field101_status"_s, u"09"_s).validTo, QDate(2017, 4, 24));
    EXPECT_EQ(find(u"field101_status"_s, u"34"_s).validFrom, QDate(2026, 4, 1));
    EXPECT_FALSE(find(u"field101_status"_s, u"09"_s).inForceOn(QDate(2025, 1, 1)));
    EXPECT_FALSE(find(u"field101_status"_s, u"14"_s).inForceOn(QDate(2025, 1, 1))) << "marked withdrawn";
    // Both ends of the period are inclusive. Code 20 holds on 31 March 2026 and no longer on 1
    // April, the first day on which code 34 holds.
    EXPECT_TRUE(find(u"field101_status"_s, u"20"_s).inForceOn(QDate(2026, 3, 31)));
    EXPECT_FALSE(find(u"field101_status"_s, u"20"_s).inForceOn(QDate(2026, 4, 1)));
    EXPECT_FALSE(find(u"field101_status"_s, u"34"_s).inForceOn(QDate(2026, 3, 31)));
}

TEST(ClassifiersTest, InitFillsTheTablesAndSeedingAgainKeepsTheUsersRows)
{
    // Set before init, because what is seeded depends on the day. On 1 May 2026 code 34 is already
    // in force and code 20 no longer is, so the checks below do not change with the calendar.
    test::ScopedToday day(QDate(2026, 5, 1));
    QTemporaryDir dir;
    const QString folder = test::databasePath(dir.path() + u"/db"_s);
    QString o, e;
    QTextStream out(&o), err(&e);
    ASSERT_EQ(cli::run({u"init"_s, folder}, out, err), 0) << e.toStdString();
    {
        // The block closes the database before the second command opens the same folder.
        auto db = openFolder(folder);
        // Sorting by rowid gives the order of insertion, so first() is the first value init put
        // in.
        const QStringList statuses = column(*db, u"SELECT FCode FROM TAuthorStatus ORDER BY rowid"_s);
        EXPECT_EQ(statuses.first(), u"01"_s);
        EXPECT_TRUE(statuses.contains(u"13"_s));
        EXPECT_TRUE(statuses.contains(u"34"_s)) << "in force from 2026-04-01";
        EXPECT_FALSE(statuses.contains(u"09"_s)) << "withdrawn in 2017";
        EXPECT_FALSE(statuses.contains(u"20"_s)) << "not accepted after 2026-03-31";
        for (const QString& d : column(*db, u"SELECT FDesc FROM TAuthorStatus"_s))
            EXPECT_LE(d.size(), 50) << "descriptions fit the field: " << d.toStdString();
        EXPECT_EQ(
            column(*db, u"SELECT FCode FROM TPayBase WHERE FCode IN ('ТП', 'ЗД', '0') ORDER BY rowid"_s),
            QStringList({u"ТП"_s, u"ЗД"_s, u"0"_s}));
        EXPECT_EQ(column(*db, u"SELECT FCode FROM TPayType"_s), QStringList())
            << "field 110 is no longer filled";
        // coalesce turns a NULL name into an empty string, so the empty kind matches whether it is
        // stored as NULL or as empty text.
        EXPECT_EQ(column(*db, u"SELECT coalesce(PK_Name, '') FROM PlatKind ORDER BY rowid"_s),
                  QStringList({QString(), u"Срочно"_s, u"Электронно"_s, u"Почтой"_s, u"Телеграфом"_s}))
            << "the empty kind first: it is a new order's default";
        EXPECT_EQ(column(*db, u"SELECT Code FROM PlatNazn ORDER BY rowid"_s),
                  QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));

        // The user's own rows: a changed description and a code of his own.
        data::execSql(data::rawHandle(db->sql()),
                      u"UPDATE TAuthorStatus SET FDesc = 'Моя организация' WHERE FCode = '01'"_s);
        // Removing one shipped code leaves the second seeding exactly one value to put back, the 1
        // in the message expected below.
        data::execSql(data::rawHandle(db->sql()), u"DELETE FROM TPayBase WHERE FCode = 'ЗД'"_s);
        data::execSql(data::rawHandle(db->sql()),
                      u"INSERT INTO TPayBase (FCode, FDesc) VALUES ('XX', 'Свое')"_s);
    }
    // `out` keeps appending to the same string. Without clearing it, startsWith would look at what
    // init printed.
    o.clear();
    ASSERT_EQ(cli::run({u"seed-classifiers"_s, folder}, out, err), 0) << e.toStdString();
    EXPECT_TRUE(o.startsWith(u"классификаторы: добавлено значений 1, "_s)) << o.toStdString();
    auto db = openFolder(folder);
    EXPECT_EQ(column(*db, u"SELECT FDesc FROM TAuthorStatus WHERE FCode = '01'"_s),
              QStringList(u"Моя организация"_s));
    EXPECT_EQ(column(*db, u"SELECT FDesc FROM TPayBase WHERE FCode = 'XX'"_s), QStringList(u"Свое"_s));
    // Exactly one row: the deleted code is back and was not added twice. The edited description of
    // 01 survived, so a code already present is left as it is.
    EXPECT_EQ(column(*db, u"SELECT count(*) FROM TPayBase WHERE FCode = 'ЗД'"_s), QStringList(u"1"_s));

    db.reset();
    const QString empty = dir.path() + u"/empty"_s;
    // With --empty the tables are created but not filled; the count below could not even run if
    // the table were missing.
    ASSERT_EQ(cli::run({u"init"_s, empty, u"--empty"_s}, out, err), 0);
    auto bare = openFolder(empty);
    EXPECT_EQ(column(*bare, u"SELECT count(*) FROM TAuthorStatus"_s), QStringList(u"0"_s));
}
