/*
 * Drives the date field as a user would, by typing, leaving it and picking a day, and checks its
 * value, text and change signal. Parsing is tested on its own first, through the static function.
 * The fixture fixes today and puts the year width back, since both are shared by the whole
 * program.
 */
#include "controls/DateEdit.h"

#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "WordsFixture.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::ScriptedPrompter;

namespace {

class DateEditTest : public ::testing::Test
{
protected:
    // The year width is static, so it is set before and after a test; otherwise a test that fails
    // while it is 2 would change the texts the next one expects.
    void SetUp() override { DateEdit::setYearDigits(4); }
    void TearDown() override { DateEdit::setYearDigits(4); }

    ScriptedPrompter m_prompter;
    // The two-digit-year window and the calendar follow the program's today, not the clock.
    inline static const QDate Today{2025, 3, 14};
    kestrel::test::ScopedToday m_today{Today};
};

TEST_F(DateEditTest, ReadsTypedDates)
{
    const int year = Today.year();
    // An invalid QDate means an empty field, nullopt a text that is no date. A missing year is
    // today's; a year of one or three digits is refused.
    const struct
    {
        QString text;
        std::optional<QDate> date;
    } cases[] = {
        {u"27.11.2001"_s, QDate(2001, 11, 27)},
        {u"27.11.01"_s, QDate(2001, 11, 27)},
        {u"5/3/1999"_s, QDate(1999, 3, 5)},
        {u"05-03-99"_s, QDate(1999, 3, 5)},
        {u"27112001"_s, QDate(2001, 11, 27)},
        {u"271101"_s, QDate(2001, 11, 27)},
        {u" 27.11 "_s, QDate(year, 11, 27)},
        {QString(), QDate()},
        {u"   "_s, QDate()},
        {u"31.02.2001"_s, std::nullopt},
        {u"27.11.200"_s, std::nullopt},
        {u"27.11.1"_s, std::nullopt},
        {u"27.13.2001"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateEdit::parseDate(c.text), c.date) << c.text.toStdString();
}

TEST_F(DateEditTest, TwoDigitYearsFallInTheCenturyAroundToday)
{
    const int year = Today.year();
    // With today in 2025 the window is 1975 to 2074: "74" reads as 2074 and "75" as 1975, so the
    // two checks meet at the edge.
    const int yy = (year + 49) % 100; // the last year of the window
    EXPECT_EQ(DateEdit::parseDate(u"01.01.%1"_s.arg(yy, 2, 10, QLatin1Char('0')))->year(), year + 49);
    const int old = (year - 50) % 100; // the first one
    EXPECT_EQ(DateEdit::parseDate(u"01.01.%1"_s.arg(old, 2, 10, QLatin1Char('0')))->year(), year - 50);
}

TEST_F(DateEditTest, TypingAWholeDateChangesTheValueAndLeavingReformatsIt)
{
    DateEdit edit;
    QSignalSpy user(&edit, &DateEdit::userChanged);
    QTest::keyClicks(edit.lineEdit(), u"5.3.2"_s);
    // "5.3.2" has a year of one digit, which is not a date yet.
    EXPECT_TRUE(edit.isEmpty()); // partial text waits
    QTest::keyClicks(edit.lineEdit(), u"0"_s);
    EXPECT_EQ(edit.date(), QDate(2020, 3, 5));
    QTest::keyClicks(edit.lineEdit(), u"0"_s);
    // "5.3.200" is unreadable, so the value read from "5.3.20" stays.
    EXPECT_EQ(edit.date(), QDate(2020, 3, 5));
    QTest::keyClicks(edit.lineEdit(), u"1"_s);
    EXPECT_EQ(edit.date(), QDate(2001, 3, 5));
    // One signal for 2020 and one for 2001; the unreadable step between them sent none.
    EXPECT_EQ(user.count(), 2);
    // Stands for leaving the field; the text is put into its full form only now, not while typing.
    emit edit.lineEdit()->editingFinished();
    EXPECT_EQ(edit.text(), u"05.03.2001"_s);

    edit.lineEdit()->selectAll();
    QTest::keyClick(edit.lineEdit(), Qt::Key_Delete);
    EXPECT_TRUE(edit.isEmpty());
    // Emptying the field is a change by the user too.
    EXPECT_EQ(user.count(), 3);
}

TEST_F(DateEditTest, LeavingAnUnreadableDateTellsAndRestoresTheLastDate)
{
    DateEdit edit;
    edit.setDate(QDate(2001, 11, 27));
    edit.lineEdit()->setText(u"32.13.2001"_s);
    emit edit.lineEdit()->editingFinished();
    EXPECT_EQ(m_prompter.informed, QStringList{u"'32.13.2001' — неверная дата"_s});
    EXPECT_EQ(edit.text(), u"27.11.2001"_s);
    EXPECT_EQ(edit.date(), QDate(2001, 11, 27));
}

TEST_F(DateEditTest, YearWidthIsSharedByAllFields)
{
    DateEdit a;
    DateEdit b;
    a.setDate(QDate(2001, 11, 27));
    b.setDate(QDate(1999, 1, 2));
    DateEdit::setYearDigits(2);
    // Fields that already show a date redraw it at once, without a new setDate().
    EXPECT_EQ(a.text(), u"27.11.01"_s);
    EXPECT_EQ(b.text(), u"02.01.99"_s);
    DateEdit::setYearDigits(4);
    EXPECT_EQ(b.text(), u"02.01.1999"_s);
    DateEdit::setYearDigits(3); // not a width: ignored
    EXPECT_EQ(DateEdit::yearDigits(), 4);
}

TEST_F(DateEditTest, CalendarChoosesADay)
{
    DateEdit edit;
    QSignalSpy user(&edit, &DateEdit::userChanged);
    EXPECT_EQ(edit.calendarButton()->toolTip(), u"Календарик"_s);
    edit.calendarButton()->click();
    auto* calendar = edit.findChild<QCalendarWidget*>(u"Calendar"_s);
    ASSERT_NE(calendar, nullptr);
    // An empty field opens the calendar at the fixed today.
    EXPECT_EQ(calendar->selectedDate(), Today);
    emit calendar->clicked(QDate(2001, 11, 27));
    EXPECT_EQ(edit.date(), QDate(2001, 11, 27));
    EXPECT_EQ(edit.text(), u"27.11.2001"_s);
    // Filling in the text after the choice must not signal a second time.
    EXPECT_EQ(user.count(), 1);
    EXPECT_FALSE(calendar->isVisible());

    edit.setReadOnly(true);
    EXPECT_FALSE(edit.calendarButton()->isEnabled());
}

} // namespace
