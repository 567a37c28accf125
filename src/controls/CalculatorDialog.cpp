/*
 * A pocket calculator in a modal dialog. Buttons and keys both end in handleKey, which passes one
 * character to the matching action. The number being typed lives as text in m_entry, the first
 * operand in m_accumulator and the waiting operator in m_pending; m_fresh tells whether the next
 * digit replaces the entry or extends it. Operators are worked off strictly from left to right,
 * and an error blocks computing and confirming until an entry key or clear resets it.
 */
#include "controls/CalculatorDialog.h"

#include "controls/Prompter.h"
#include "controls/WindowCaption.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {
// A double keeps any decimal number of 15 significant digits, so typed entries and shown results
// survive the conversion both ways.
constexpr int kMaxDigits = 15;

// Counts digits only, so the decimal point does not use up the limit.
int digitCount(const QString& entry)
{
    int n = 0;
    for (const QChar ch : entry)
        n += ch.isDigit() ? 1 : 0;
    return n;
}
} // namespace

CalculatorDialog::CalculatorDialog(QWidget* parent) : QDialog(parent)
{
    setCaption(*this, u"Калькулятор"_s);
    m_display = new QLabel(this);
    m_display->setObjectName(u"Display"_s);
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_display->setMinimumHeight(28);
    QFont font = m_display->font();
    font.setPointSize(font.pointSize() + 4);
    m_display->setFont(font);
    buildButtons();
    display(m_entry);
}

void CalculatorDialog::buildButtons()
{
    auto* grid = new QGridLayout;
    const QString keys[5][4] = {
        {u"C"_s, u"←"_s, QString(), u"/"_s}, {u"7"_s, u"8"_s, u"9"_s, u"*"_s},
        {u"4"_s, u"5"_s, u"6"_s, u"-"_s},    {u"1"_s, u"2"_s, u"3"_s, u"+"_s},
        {u"0"_s, u"."_s, u"="_s, QString()},
    };
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QString key = keys[row][col];
            if (key.isEmpty())
                continue;
            // Only the caption follows the locale; the key handed on stays a point.
            const QString caption = key == u"."_s ? QString(QLocale().decimalPoint()) : key;
            auto* button = new QPushButton(caption, this);
            // Without focus on the buttons, key presses keep reaching the dialog, and Space cannot
            // click a button by accident.
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this,
                    [this, key] { handleKey(key == u"←"_s ? u"\b"_s : key); });
            grid->addWidget(button, row, col);
        }
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    for (QAbstractButton* b : box->buttons()) {
        b->setFocusPolicy(Qt::NoFocus);
        if (auto* push = qobject_cast<QPushButton*>(b))
            push->setAutoDefault(false);
    }
    connect(box, &QDialogButtonBox::accepted, this, &CalculatorDialog::confirm);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_display);
    layout->addLayout(grid);
    layout->addWidget(box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The value is read back from the entry text, so computing goes on with the rounded number the
// user sees. On an error m_entry still holds an old number, hence the check.
double CalculatorDialog::value() const
{
    return m_error ? 0.0 : m_entry.toDouble();
}

// Clearing first drops a waiting operator and an error; the new value then counts as a finished
// result, which the next digit replaces.
void CalculatorDialog::setValue(double value)
{
    clear();
    showResult(value);
}

QString CalculatorDialog::displayText() const
{
    return m_display->text();
}

std::optional<double> CalculatorDialog::run(QWidget* parent, std::optional<double> initial)
{
    CalculatorDialog dialog(parent);
    if (initial)
        dialog.setValue(*initial);
    if (Prompter::instance().exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.value();
}

void CalculatorDialog::keyPressEvent(QKeyEvent* event)
{
    QString key;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Backspace:
        key = u"\b"_s;
        break;
    case Qt::Key_Delete:
        key = u"C"_s;
        break;
    default:
        key = event->text();
        break;
    }
    // Keys the calculator has no use for go to the dialog's own handling.
    if (!handleKey(key))
        QDialog::keyPressEvent(event);
}

// Takes exactly one character and returns false for anything it does not know, including the empty
// text of keys such as Shift.
bool CalculatorDialog::handleKey(const QString& key)
{
    if (key.size() != 1)
        return false;
    const QChar ch = key.at(0);
    if (ch == QLatin1Char('c') || ch == QLatin1Char('C') || ch == QChar(0x0421) || ch == QChar(0x0441))
        clear(); // Cyrillic С sits on the same key
    else if (ch == QLatin1Char('\b'))
        backspace();
    else if (ch.isDigit() && ch.unicode() < 0x80)
        digit(ch);
    else if (ch == QLatin1Char('.') || ch == QLatin1Char(','))
        point();
    else if (u"+-*/"_s.contains(ch))
        operation(ch);
    else if (ch == QLatin1Char('='))
        equals();
    else
        return false;
    return true;
}

void CalculatorDialog::digit(QChar d)
{
    if (m_error)
        clear();
    // A lone zero is replaced rather than extended, so "0" then "7" gives "7" and not "07".
    if (m_fresh || m_entry == u"0"_s) {
        m_fresh = false;
        display(QString(d));
        return;
    }
    if (digitCount(m_entry) < kMaxDigits)
        display(m_entry + d);
}

void CalculatorDialog::point()
{
    if (m_error)
        clear();
    if (m_fresh) {
        m_fresh = false;
        // A point that starts a new number gets its leading zero. A second point in the same
        // number is ignored.
        display(u"0."_s);
    } else if (!m_entry.contains(QLatin1Char('.'))) {
        display(m_entry + QLatin1Char('.'));
    }
}

void CalculatorDialog::operation(QChar op)
{
    if (m_error)
        return;
    // A complete second operand is computed before the new operator is stored: 2 + 3 * 4 = first
    // gives 5, then 20. If no operand was typed yet, the new operator merely replaces the old one.
    if (!m_pending.isNull() && !m_fresh) {
        equals();
        if (m_error)
            return;
    }
    m_accumulator = value();
    m_pending = op;
    m_fresh = true;
}

void CalculatorDialog::equals()
{
    if (m_error || m_pending.isNull())
        return;
    // After an operator the entry still shows the first operand, so pressing "5", "+", "=" uses 5
    // twice and gives 10.
    const double operand = value();
    const QChar op = m_pending;
    // The operator is used up here, so pressing "=" again does nothing.
    m_pending = QChar();
    m_fresh = true;
    if (op == QLatin1Char('/') && operand == 0.0) {
        m_error = true;
        m_display->setText(u"Деление на ноль"_s);
        return;
    }
    double result = m_accumulator;
    switch (op.unicode()) {
    case '+':
        result += operand;
        break;
    case '-':
        result -= operand;
        break;
    case '*':
        result *= operand;
        break;
    case '/':
        result /= operand;
        break;
    }
    showResult(result);
}

void CalculatorDialog::clear()
{
    m_accumulator = 0;
    m_pending = QChar();
    m_fresh = true;
    m_error = false;
    display(u"0"_s);
}

void CalculatorDialog::backspace()
{
    if (m_error) {
        clear();
        return;
    }
    // A result, or a number just taken as first operand, cannot be shortened, only replaced.
    if (m_fresh)
        return;
    QString entry = m_entry;
    entry.chop(1);
    // Deleting the last digit of "7" leaves "0", so the entry stays a readable number.
    if (entry.isEmpty() || entry == u"-"_s)
        entry = u"0"_s;
    display(entry);
}

// Finishes a waiting operation first, so "5", "+", "3", Enter returns 8. On an error the window
// stays open with the message.
void CalculatorDialog::confirm()
{
    equals();
    if (!m_error)
        accept();
}

void CalculatorDialog::display(const QString& entry)
{
    m_entry = entry;
    QString shown = entry;
    shown.replace(QLatin1Char('.'), QLocale().decimalPoint());
    m_display->setText(shown);
}

// An infinite or undefined result sets the error state and leaves m_entry alone.
void CalculatorDialog::showResult(double value)
{
    if (!std::isfinite(value)) {
        m_error = true;
        m_display->setText(u"Переполнение"_s);
        return;
    }
    // Rounding to 15 digits hides binary noise: 0.1 + 0.2 shows 0.3. The comparison turns a
    // negative zero into a plain one.
    display(QString::number(value == 0.0 ? 0.0 : value, 'g', kMaxDigits));
    m_fresh = true;
}

} // namespace kestrel
