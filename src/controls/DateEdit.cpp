/*
 * Keeps a stored date and the text of a line edit in step. Typing, leaving the field, the calendar
 * and setDate() all go through assign(), which stores the date and emits dateChanged if it
 * differs; the user's ways in then add userChanged. showValue() works the other way and rewrites
 * the text from the stored date. The year width is shared by all fields, so the live ones are kept
 * in a list and redrawn when it changes.
 */
#include "controls/DateEdit.h"

#include "controls/GlyphIcon.h"
#include "controls/PopupPlacement.h"
#include "controls/Prompter.h"
#include "data/Clock.h"
#include "data/Error.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

int g_yearDigits = 0; // 0 until set: the system's width

// The pointers are not owned: the constructor adds each field and the destructor takes it out, so
// setYearDigits() does not reach a destroyed one.
std::vector<DateEdit*>& liveEdits()
{
    static std::vector<DateEdit*> edits;
    return edits;
}

// A two-digit year falls in the hundred years that begin fifty years before the current one.
int fullYear(int twoDigits)
{
    const int base = today().year() - 50;
    // In 2025 the base is 1975: 80 gives 1980 and stays, while 30 gives 1930, which lies before
    // the base and becomes 2030.
    int year = base / 100 * 100 + twoDigits;
    if (year < base)
        year += 100;
    return year;
}

// An empty year means the current one, two digits go through fullYear() and four are taken as they
// are. A day that does not exist, such as 31.04, gives nullopt.
std::optional<QDate> makeDate(int day, int month, const QString& yearText)
{
    int year = 0;
    if (yearText.isEmpty())
        year = today().year();
    else if (yearText.size() == 2)
        year = fullYear(yearText.toInt());
    else if (yearText.size() == 4)
        year = yearText.toInt();
    else
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// `text` as a date; "d.m" (this year) only when `yearRequired` is clear.
std::optional<QDate> readDate(const QString& text, bool yearRequired)
{
    const QString t = text.trimmed();
    // Blank text is a valid result, the null date, unlike nullopt, which means the text could not
    // be read.
    if (t.isEmpty())
        return QDate();
    static const QRegularExpression digitsOnly(u"^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"_s);
    static const QRegularExpression separated(u"^(\\d{1,2})[./,-](\\d{1,2})(?:[./,-](\\d{2}|\\d{4}))?$"_s);
    // Bare digits pair up from the left, so 010224 is day 1, month 2, year 24. Text with
    // separators falls to the second pattern.
    QRegularExpressionMatch m = digitsOnly.match(t);
    if (!m.hasMatch())
        m = separated.match(t);
    if (!m.hasMatch() || (yearRequired && m.captured(3).isEmpty()))
        return std::nullopt;
    return makeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3));
}

QIcon calendarIcon()
{
    return glyphIcon(u"calendar"_s);
}

} // namespace

DateEdit::DateEdit(QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->installEventFilter(this);
    m_button = new QToolButton(this);
    m_button->setIcon(calendarIcon());
    // A click on the button leaves the focus in the line edit, so the click alone does not end the
    // edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setToolTip(u"Календарик"_s);
    m_button->setStatusTip(u"Нажмите на кнопку с изображением календаря для выбора даты из календарика"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);

    connect(m_edit, &QLineEdit::textEdited, this, &DateEdit::textEdited);
    connect(m_edit, &QLineEdit::editingFinished, this, &DateEdit::finishEditing);
    connect(m_button, &QToolButton::clicked, this, &DateEdit::showCalendar);
    liveEdits().push_back(this);
}

DateEdit::~DateEdit()
{
    auto& edits = liveEdits();
    edits.erase(std::remove(edits.begin(), edits.end(), this), edits.end());
}

void DateEdit::setDate(const QDate& date)
{
    assign(date.isValid() ? date : QDate());
    showValue();
}

QString DateEdit::text() const
{
    return m_edit->text();
}

void DateEdit::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
    m_button->setEnabled(!readOnly);
}

bool DateEdit::isReadOnly() const
{
    return m_edit->isReadOnly();
}

void DateEdit::showCalendar()
{
    if (isReadOnly())
        return;
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
        m_popup->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(u"Calendar"_s);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(m_calendar);
        // A double click can fire both signals; the second call finds the date already assigned,
        // so userChanged is not emitted twice.
        connect(m_calendar, &QCalendarWidget::activated, this, &DateEdit::calendarChosen);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateEdit::calendarChosen);
    }
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : today());
    // Its final size, before it is placed by it.
    m_popup->ensurePolished();
    m_popup->layout()->activate();
    m_popup->adjustSize();
    placePopup(*m_popup, *this);
    m_popup->show();
    m_calendar->setFocus();
}

int DateEdit::yearDigits()
{
    if (g_yearDigits == 0)
        g_yearDigits = systemYearDigits();
    return g_yearDigits;
}

void DateEdit::setYearDigits(int digits)
{
    if (digits != 2 && digits != 4)
        return;
    // Set before the loop, because showValue() formats with the new width.
    g_yearDigits = digits;
    for (DateEdit* edit : liveEdits()) {
        // A field in the middle of an edit keeps what the user is typing.
        const std::optional<QDate> shown = parseDate(edit->text());
        if (shown && *shown == edit->m_date)
            edit->showValue();
    }
}

int DateEdit::systemYearDigits()
{
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    return format.contains(u"yyyy"_s, Qt::CaseInsensitive) ? 4 : 2;
}

std::optional<QDate> DateEdit::parseDate(const QString& text)
{
    return readDate(text, false);
}

QString DateEdit::formatDate(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return date.toString(yearDigits() == 4 ? u"dd.MM.yyyy"_s : u"dd.MM.yy"_s);
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 ||
            (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            showCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateEdit::textEdited(const QString& text)
{
    // Only a whole date with its year (or a cleared field) changes the value; partial text waits.
    const std::optional<QDate> parsed = readDate(text, true);
    // The year is required while typing because "1.1" on the way to "1.12.2024" would otherwise
    // set 1 January. The text is not rewritten here, as that would disturb the typing.
    if (parsed && assign(*parsed))
        emit userChanged(m_date);
}

void DateEdit::finishEditing()
{
    const QString typed = m_edit->text();
    // Unlike during typing, "d.m" is accepted here: "5.3" becomes 5 March of the current year, and
    // showValue() then writes it out in full.
    const std::optional<QDate> parsed = parseDate(typed);
    if (!parsed) {
        showValue(); // back to the last date before the message, so leaving the field again is quiet
        showError(ConvertError::notDate(typed), this);
    } else {
        if (assign(*parsed))
            emit userChanged(m_date);
        showValue();
    }
    emit editingFinished();
}

void DateEdit::calendarChosen(const QDate& date)
{
    m_popup->hide();
    m_edit->setFocus();
    if (assign(date))
        emit userChanged(m_date);
    showValue();
}

void DateEdit::showValue()
{
    const QString text = formatDate(m_date);
    // Setting the text moves the cursor, so equal text is left alone. setText() does not emit
    // textEdited, so this does not loop back into parsing.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

bool DateEdit::assign(const QDate& date)
{
    if (date == m_date)
        return false;
    // Stored before the signal, so that a slot calling date() gets the new value. The text may
    // still be the old one then, since callers run showValue() afterwards.
    m_date = date;
    emit dateChanged(m_date);
    return true;
}

} // namespace kestrel
