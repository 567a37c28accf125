#include "controls/DateEdit.h"

#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "WordsFixture.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace kestrel;
using kestrel::test::ScriptedPrompter;

namespace {

class DateEditTest : public ::testing::Test
{
protected:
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
    const struct
    {
        QString text;
        std::optional<QDate> date;
    } cases[] = {
        {QStringLiteral("27.11.2001"), QDate(2001, 11, 27)},
        {QStringLiteral("27.11.01"), QDate(2001, 11, 27)},
        {QStringLiteral("5/3/1999"), QDate(1999, 3, 5)},
        {QStringLiteral("05-03-99"), QDate(1999, 3, 5)},
        {QStringLiteral("27112001"), QDate(2001, 11, 27)},
        {QStringLiteral("271101"), QDate(2001, 11, 27)},
        {QStringLiteral(" 27.11 "), QDate(year, 11, 27)},
        {QString(), QDate()},
        {QStringLiteral("   "), QDate()},
        {QStringLiteral("31.02.2001"), std::nullopt},
        {QStringLiteral("27.11.200"), std::nullopt},
        {QStringLiteral("27.11.1"), std::nullopt},
        {QStringLiteral("27.13.2001"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateEdit::parseDate(c.text), c.date) << c.text.toStdString();
}

TEST_F(DateEditTest, TwoDigitYearsFallInTheCenturyAroundToday)
{
    const int year = Today.year();
    const int yy = (year + 49) % 100; // the last year of the window
    EXPECT_EQ(DateEdit::parseDate(QStringLiteral("01.01.%1").arg(yy, 2, 10, QLatin1Char('0')))->year(),
              year + 49);
    const int old = (year - 50) % 100; // the first one
    EXPECT_EQ(DateEdit::parseDate(QStringLiteral("01.01.%1").arg(old, 2, 10, QLatin1Char('0')))->year(),
              year - 50);
}

TEST_F(DateEditTest, TypingAWholeDateChangesTheValueAndLeavingReformatsIt)
{
    DateEdit edit;
    QSignalSpy user(&edit, &DateEdit::userChanged);
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("5.3.2"));
    EXPECT_TRUE(edit.isEmpty()); // partial text waits
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("0"));
    EXPECT_EQ(edit.date(), QDate(2020, 3, 5));
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("0"));
    EXPECT_EQ(edit.date(), QDate(2020, 3, 5));
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("1"));
    EXPECT_EQ(edit.date(), QDate(2001, 3, 5));
    EXPECT_EQ(user.count(), 2);
    emit edit.lineEdit()->editingFinished();
    EXPECT_EQ(edit.text(), QStringLiteral("05.03.2001"));

    edit.lineEdit()->selectAll();
    QTest::keyClick(edit.lineEdit(), Qt::Key_Delete);
    EXPECT_TRUE(edit.isEmpty());
    EXPECT_EQ(user.count(), 3);
}

TEST_F(DateEditTest, LeavingAnUnreadableDateTellsAndRestoresTheLastDate)
{
    DateEdit edit;
    edit.setDate(QDate(2001, 11, 27));
    edit.lineEdit()->setText(QStringLiteral("32.13.2001"));
    emit edit.lineEdit()->editingFinished();
    EXPECT_EQ(m_prompter.informed, QStringList{QStringLiteral("'32.13.2001' — неверная дата")});
    EXPECT_EQ(edit.text(), QStringLiteral("27.11.2001"));
    EXPECT_EQ(edit.date(), QDate(2001, 11, 27));
}

TEST_F(DateEditTest, YearWidthIsSharedByAllFields)
{
    DateEdit a;
    DateEdit b;
    a.setDate(QDate(2001, 11, 27));
    b.setDate(QDate(1999, 1, 2));
    DateEdit::setYearDigits(2);
    EXPECT_EQ(a.text(), QStringLiteral("27.11.01"));
    EXPECT_EQ(b.text(), QStringLiteral("02.01.99"));
    DateEdit::setYearDigits(4);
    EXPECT_EQ(b.text(), QStringLiteral("02.01.1999"));
    DateEdit::setYearDigits(3); // not a width: ignored
    EXPECT_EQ(DateEdit::yearDigits(), 4);
}

TEST_F(DateEditTest, CalendarChoosesADay)
{
    DateEdit edit;
    QSignalSpy user(&edit, &DateEdit::userChanged);
    EXPECT_EQ(edit.calendarButton()->toolTip(), QStringLiteral("Календарик"));
    edit.calendarButton()->click();
    auto* calendar = edit.findChild<QCalendarWidget*>(QStringLiteral("Calendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), Today);
    emit calendar->clicked(QDate(2001, 11, 27));
    EXPECT_EQ(edit.date(), QDate(2001, 11, 27));
    EXPECT_EQ(edit.text(), QStringLiteral("27.11.2001"));
    EXPECT_EQ(user.count(), 1);
    EXPECT_FALSE(calendar->isVisible());

    edit.setReadOnly(true);
    EXPECT_FALSE(edit.calendarButton()->isEnabled());
}

} // namespace
