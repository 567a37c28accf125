/*
 * Checks date formatting by patterns in which "mmmm" takes the month's name from an installed
 * list. The list comes through a callback that the fixture installs over its own copy, so a test
 * can edit, shorten or remove it. The locale is fixed because it supplies the separators and the
 * other month names.
 */
#include "words/DateUtilities.h"

#include "TestSupport.h"
#include "WordsFixture.h"

#include <QLocale>
#include <optional>

using namespace Qt::StringLiterals;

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
        // The callback returns the list as it is at the time of the call, so a test only has to
        // change m_list.
        setMonthes([this] { return m_list; });
        m_locale.emplace(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override
    {
        // The callback holds this fixture's address, so it must go before the fixture does.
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
    // Case matters for the list's name alone: "mmmm" gives "ноября", "MMMM" the locale's "ноябрь",
    // while "DD.MM.YYYY" works like its lower-case form. Quoted text is copied without its quotes.
    const struct
    {
        QString pattern;
        QDate date;
        QString expected;
    } cases[] = {
        {u"dd mmmm yyyy"_s, {2001, 11, 27}, u"27 ноября 2001"_s},
        {u"dd.mm.yyyy"_s, {2001, 11, 27}, u"27.11.2001"_s},
        {u"dd.mm.yy"_s, {2001, 11, 27}, u"27.11.01"_s},
        {u"d.m.yy"_s, {2001, 3, 5}, u"5.3.01"_s},
        {u"dd.mm.yyyy"_s, {2001, 3, 5}, u"05.03.2001"_s},
        {u"DD.MM.YYYY"_s, {2001, 3, 5}, u"05.03.2001"_s},
        {u"d mmmm yyyy г."_s, {2024, 5, 1}, u"1 мая 2024 г."_s},
        {u"\"mm\" 'dd' mm"_s, {2001, 11, 27}, u"mm dd 11"_s},
        {u"hh:mm dd"_s, {2001, 11, 27}, u"00:00 27"_s}, // m after h is the minute
        {u"dd/mm/yyyy"_s, {2001, 11, 27}, u"27.11.2001"_s},
        // Only the first "mmmm" takes the list's name; a second one is the locale's own name.
        {u"mmmm mmmm"_s, {2001, 11, 27}, u"ноября ноябрь"_s},
        {u"MMMM yyyy"_s, {2001, 11, 27}, u"ноябрь 2001"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(fmtDateTime(c.pattern, c.date), c.expected);
    }
}

TEST_F(DateUtilitiesTest, EmptyDateGivesEmptyTextWhateverThePattern)
{
    EXPECT_EQ(fmtDateTime(u"dd mmmm yyyy"_s, QDate()), QString());
    // 30.12.1899 counts as an empty date, just as an invalid QDate does.
    EXPECT_EQ(fmtDateTime(u"dd.mm.yyyy"_s, QDate(1899, 12, 30)), QString());
    setMonthes(nullptr);
    // The empty date is settled before the list is needed, so a missing list is no error here.
    EXPECT_EQ(fmtDateTime(u"dd mmmm yyyy"_s, QDate()), QString());
}

TEST_F(DateUtilitiesTest, FailsWithoutAListOrWithoutTheMonthsLine)
{
    setMonthes(nullptr);
    try {
        // Having no list at all is an error even for a pattern without a month name, unlike a list
        // that is too short.
        fmtDateTime(u"dd.mm.yyyy"_s, m_date);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Monthes not initialized"_s);
    }

    setMonthes([this] { return m_list; });
    // Keeps January to October; November, at index 10, is gone.
    m_list = m_list.mid(0, 10);
    EXPECT_THROW(fmtDateTime(u"dd mmmm yyyy"_s, m_date), Error);
    // A pattern without the code does not need the line.
    EXPECT_EQ(fmtDateTime(u"dd.mm.yyyy"_s, m_date), u"27.11.2001"_s);
}

TEST_F(DateUtilitiesTest, EditsOfTheInstalledListActAtOnce)
{
    m_list[10] = u"листопада"_s;
    EXPECT_EQ(fmtDateTime(u"dd mmmm yyyy"_s, m_date), u"27 листопада 2001"_s);
    EXPECT_EQ(Monthes().value(10), u"листопада"_s);
}

TEST_F(DateUtilitiesTest, LatinMonthNamesComeOutAsWritten)
{
    m_list[10] = u"of November"_s;
    // The name must be protected inside the pattern: the "m" in "November" would otherwise be read
    // as a month code.
    EXPECT_EQ(fmtDateTime(u"dd mmmm yyyy"_s, m_date), u"27 of November 2001"_s);
}

} // namespace
