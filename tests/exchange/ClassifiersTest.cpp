// The shipped classifiers: what init puts in, and a second seeding that leaves the user's rows alone.
#include "exchange/Classifiers.h"

#include "QtPrint.h"
#include "TestSupport.h"
#include "cli/CliCommands.h"
#include "data/Database.h"
#include "data/Statement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::exchange;

namespace {

QStringList column(data::Database& db, const QString& sql)
{
    data::Statement st(data::rawHandle(db.sql()), sql);
    QStringList out;
    while (st.step())
        out << st.column(0, data::FieldType::String).toString();
    st.reset();
    return out;
}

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
    EXPECT_EQ(rows.first().list, u"field101_status"_qs);
    EXPECT_EQ(rows.first().code, u"01"_qs);
    EXPECT_TRUE(rows.first().name.startsWith(u"Налогоплательщик (плательщик сборов, страховых взносов"_qs))
        << "a quoted name with commas stays one field";
    const auto find = [&](const QString& list, const QString& code) {
        for (const auto& r : rows)
            if (r.list == list && r.code == code)
                return r;
        return ClassifierValue{};
    };
    EXPECT_EQ(find(u"field101_status"_qs, u"09"_qs).validTo, QDate(2017, 4, 24));
    EXPECT_EQ(find(u"field101_status"_qs, u"34"_qs).validFrom, QDate(2026, 4, 1));
    EXPECT_FALSE(find(u"field101_status"_qs, u"09"_qs).inForceOn(QDate(2025, 1, 1)));
    EXPECT_FALSE(find(u"field101_status"_qs, u"14"_qs).inForceOn(QDate(2025, 1, 1))) << "marked withdrawn";
    EXPECT_TRUE(find(u"field101_status"_qs, u"20"_qs).inForceOn(QDate(2026, 3, 31)));
    EXPECT_FALSE(find(u"field101_status"_qs, u"20"_qs).inForceOn(QDate(2026, 4, 1)));
    EXPECT_FALSE(find(u"field101_status"_qs, u"34"_qs).inForceOn(QDate(2026, 3, 31)));
}

TEST(ClassifiersTest, InitFillsTheTablesAndSeedingAgainKeepsTheUsersRows)
{
    test::ScopedToday day(QDate(2026, 5, 1));
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/db"_qs;
    QString o, e;
    QTextStream out(&o), err(&e);
    ASSERT_EQ(cli::run({u"init"_qs, folder}, out, err), 0) << e.toStdString();
    {
        auto db = openFolder(folder);
        const QStringList statuses = column(*db, u"SELECT FCode FROM TAuthorStatus ORDER BY rowid"_qs);
        EXPECT_EQ(statuses.first(), u"01"_qs);
        EXPECT_TRUE(statuses.contains(u"13"_qs));
        EXPECT_TRUE(statuses.contains(u"34"_qs)) << "in force from 2026-04-01";
        EXPECT_FALSE(statuses.contains(u"09"_qs)) << "withdrawn in 2017";
        EXPECT_FALSE(statuses.contains(u"20"_qs)) << "not accepted after 2026-03-31";
        for (const QString& d : column(*db, u"SELECT FDesc FROM TAuthorStatus"_qs))
            EXPECT_LE(d.size(), 50) << "descriptions fit the field: " << d.toStdString();
        EXPECT_EQ(
            column(*db, u"SELECT FCode FROM TPayBase WHERE FCode IN ('ТП', 'ЗД', '0') ORDER BY rowid"_qs),
            QStringList({u"ТП"_qs, u"ЗД"_qs, u"0"_qs}));
        EXPECT_EQ(column(*db, u"SELECT FCode FROM TPayType"_qs), QStringList())
            << "field 110 is no longer filled";
        EXPECT_EQ(column(*db, u"SELECT coalesce(PK_Name, '') FROM PlatKind ORDER BY rowid"_qs),
                  QStringList({QString(), u"Срочно"_qs, u"Электронно"_qs, u"Почтой"_qs, u"Телеграфом"_qs}))
            << "the empty kind first: it is a new order's default";
        EXPECT_EQ(column(*db, u"SELECT Code FROM PlatNazn ORDER BY rowid"_qs),
                  QStringList({u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}));

        // The user's own rows: a changed description and a code of his own.
        data::execSql(data::rawHandle(db->sql()),
                      u"UPDATE TAuthorStatus SET FDesc = 'Моя организация' WHERE FCode = '01'"_qs);
        data::execSql(data::rawHandle(db->sql()), u"DELETE FROM TPayBase WHERE FCode = 'ЗД'"_qs);
        data::execSql(data::rawHandle(db->sql()),
                      u"INSERT INTO TPayBase (FCode, FDesc) VALUES ('XX', 'Свое')"_qs);
    }
    o.clear();
    ASSERT_EQ(cli::run({u"seed-classifiers"_qs, folder}, out, err), 0) << e.toStdString();
    EXPECT_TRUE(o.startsWith(u"classifiers: 1 values added, "_qs)) << o.toStdString();
    auto db = openFolder(folder);
    EXPECT_EQ(column(*db, u"SELECT FDesc FROM TAuthorStatus WHERE FCode = '01'"_qs),
              QStringList(u"Моя организация"_qs));
    EXPECT_EQ(column(*db, u"SELECT FDesc FROM TPayBase WHERE FCode = 'XX'"_qs), QStringList(u"Свое"_qs));
    EXPECT_EQ(column(*db, u"SELECT count(*) FROM TPayBase WHERE FCode = 'ЗД'"_qs), QStringList(u"1"_qs));

    db.reset();
    const QString empty = dir.path() + u"/empty"_qs;
    ASSERT_EQ(cli::run({u"init"_qs, empty, u"--empty"_qs}, out, err), 0);
    auto bare = openFolder(empty);
    EXPECT_EQ(column(*bare, u"SELECT count(*) FROM TAuthorStatus"_qs), QStringList(u"0"_qs));
}
