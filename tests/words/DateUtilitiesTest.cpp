#include "words/DateUtilities.h"

#include "TestSupport.h"
#include "WordsFixture.h"

#include <QLocale>
#include <optional>

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

const QStringList kMonthes = builtInMonthes();

class DateUtilitiesTest : public WordsFixture
{
protected:
    void SetUp() override
    {
        WordsFixture::SetUp();
        m_list = kMonthes;
        setMonthes([this] { return m_list; });
        m_locale.emplace(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override
    {
        setMonthes(nullptr);
        m_locale.reset();
        WordsFixture::TearDown();
    }

    QStringList m_list;
    const QDate m_date{2001, 11, 27};
    std::optional<test::ScopedLocale> m_locale;
};

TEST_F(DateUtilitiesTest, FormatsByThePattern)
{
    const struct
    {
        QString pattern;
        QDate date;
        QString expected;
    } cases[] = {
        {QStringLiteral("dd mmmm yyyy"), {2001, 11, 27}, QStringLiteral("27 ноября 2001")},
        {QStringLiteral("dd.mm.yyyy"), {2001, 11, 27}, QStringLiteral("27.11.2001")},
        {QStringLiteral("dd.mm.yy"), {2001, 11, 27}, QStringLiteral("27.11.01")},
        {QStringLiteral("d.m.yy"), {2001, 3, 5}, QStringLiteral("5.3.01")},
        {QStringLiteral("dd.mm.yyyy"), {2001, 3, 5}, QStringLiteral("05.03.2001")},
        {QStringLiteral("DD.MM.YYYY"), {2001, 3, 5}, QStringLiteral("05.03.2001")},
        {QStringLiteral("d mmmm yyyy г."), {2024, 5, 1}, QStringLiteral("1 мая 2024 г.")},
        {QStringLiteral("\"mm\" 'dd' mm"), {2001, 11, 27}, QStringLiteral("mm dd 11")},
        {QStringLiteral("hh:mm dd"), {2001, 11, 27}, QStringLiteral("00:00 27")}, // m after h is the minute
        {QStringLiteral("dd/mm/yyyy"), {2001, 11, 27}, QStringLiteral("27.11.2001")},
        // Only the first "mmmm" takes the list's name; a second one is the locale's own name.
        {QStringLiteral("mmmm mmmm"), {2001, 11, 27}, QStringLiteral("ноября ноябрь")},
        {QStringLiteral("MMMM yyyy"), {2001, 11, 27}, QStringLiteral("ноябрь 2001")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(fmtDateTime(c.pattern, c.date), c.expected);
    }
}

TEST_F(DateUtilitiesTest, EmptyDateGivesEmptyTextWhateverThePattern)
{
    EXPECT_EQ(fmtDateTime(QStringLiteral("dd mmmm yyyy"), QDate()), QString());
    EXPECT_EQ(fmtDateTime(QStringLiteral("dd.mm.yyyy"), QDate(1899, 12, 30)), QString());
    setMonthes(nullptr);
    EXPECT_EQ(fmtDateTime(QStringLiteral("dd mmmm yyyy"), QDate()), QString());
}

TEST_F(DateUtilitiesTest, FailsWithoutAListOrWithoutTheMonthsLine)
{
    setMonthes(nullptr);
    try {
        fmtDateTime(QStringLiteral("dd.mm.yyyy"), m_date);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Monthes not initialized"));
    }

    setMonthes([this] { return m_list; });
    m_list = m_list.mid(0, 10);
    EXPECT_THROW(fmtDateTime(QStringLiteral("dd mmmm yyyy"), m_date), Error);
    // A pattern without the code does not need the line.
    EXPECT_EQ(fmtDateTime(QStringLiteral("dd.mm.yyyy"), m_date), QStringLiteral("27.11.2001"));
}

TEST_F(DateUtilitiesTest, EditsOfTheInstalledListActAtOnce)
{
    m_list[10] = QStringLiteral("листопада");
    EXPECT_EQ(fmtDateTime(QStringLiteral("dd mmmm yyyy"), m_date), QStringLiteral("27 листопада 2001"));
    EXPECT_EQ(Monthes().value(10), QStringLiteral("листопада"));
}

TEST_F(DateUtilitiesTest, LatinMonthNamesComeOutAsWritten)
{
    m_list[10] = QStringLiteral("of November");
    EXPECT_EQ(fmtDateTime(QStringLiteral("dd mmmm yyyy"), m_date), QStringLiteral("27 of November 2001"));
}

} // namespace
