#include "controls/CalculatorDialog.h"

#include "ScriptedPrompter.h"
#include "controls/Prompter.h"

#include <QInputDialog>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

// Presses the keys of `keys` on `w`: '\r' is Enter, '\b' Backspace, '\x1b' Esc, anything else the
// key with that text.
void press(QWidget* w, const char* keys)
{
    for (const char* k = keys; *k; ++k) {
        switch (*k) {
        case '\r':
            QTest::keyClick(w, Qt::Key_Return);
            break;
        case '\b':
            QTest::keyClick(w, Qt::Key_Backspace);
            break;
        case '\x1b':
            QTest::keyClick(w, Qt::Key_Escape);
            break;
        default:
            QTest::keyClick(w, *k);
            break;
        }
    }
}

TEST(CalculatorDialog, KeyboardUse)
{
    const struct
    {
        const char* keys;
        double value;
        QDialog::DialogCode result; // Rejected: still open or cancelled
        bool open;
    } cases[] = {
        {"12+3=", 15, QDialog::Rejected, true},     {"7*6\r", 42, QDialog::Accepted, false},
        {"2+3*4=", 20, QDialog::Rejected, true}, // evaluated left to right, as a pocket calculator
        {"5-8\r", -3, QDialog::Accepted, false},    {"1234,5\r", 1234.5, QDialog::Accepted, false},
        {".25*4\r", 1, QDialog::Accepted, false},   {"10/4=", 2.5, QDialog::Rejected, true},
        {"9+-2=", 7, QDialog::Rejected, true}, // a second operation replaces the first
        {"123\b\b4=", 14, QDialog::Rejected, true}, {"55C8\r", 8, QDialog::Accepted, false},
        {"55+5c2\r", 2, QDialog::Accepted, false},  {"1.2.3\r", 1.23, QDialog::Accepted, false},
        {"9/0\r", 0, QDialog::Rejected, true}, // division by zero: nothing to confirm
        {"9/0\rC4\r", 4, QDialog::Accepted, false}, {"42\x1b", 42, QDialog::Rejected, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        CalculatorDialog dialog;
        dialog.show();
        press(&dialog, c.keys);
        EXPECT_DOUBLE_EQ(dialog.value(), c.value);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.isVisible(), c.open);
    }
}

TEST(CalculatorDialog, DivisionByZeroIsShownAndClearedByNextEntry)
{
    CalculatorDialog dialog;
    press(&dialog, "9/0=");
    EXPECT_NE(dialog.displayText(), u"0"_s);
    EXPECT_FALSE(dialog.displayText().contains(QLatin1Char('9')));
    press(&dialog, "3+1=");
    EXPECT_EQ(dialog.displayText(), u"4"_s);
}

TEST(CalculatorDialog, RunStartsFromValueAndReturnsConfirmedOne)
{
    test::ScriptedPrompter prompter;
    const char* keys = "";
    prompter.onExec = [&](QDialog& dialog) {
        press(&dialog, keys);
        return dialog.result();
    };
    keys = "\r";
    EXPECT_EQ(CalculatorDialog::run(nullptr, 1234.5), std::optional<double>(1234.5));
    keys = "*2\r";
    EXPECT_EQ(CalculatorDialog::run(nullptr, 1234.5), std::optional<double>(2469));
    keys = "7\r"; // a digit after the preset value starts a new number
    EXPECT_EQ(CalculatorDialog::run(nullptr, 1234.5), std::optional<double>(7));
    keys = "\r";
    EXPECT_EQ(CalculatorDialog::run(nullptr), std::optional<double>(0));
    keys = "5\x1b";
    EXPECT_EQ(CalculatorDialog::run(nullptr, 10), std::nullopt);
}

} // namespace

// The input box of a new purpose code is as wide as its title needs, not as its short prompt.
TEST(InputBox, IsWideEnoughForItsTitle)
{
    const auto dialog = kestrel::WidgetPrompter::makeInputDialog(nullptr, u"Добавление назначения платежа"_s,
                                                                 u"Введите опивсание:"_s, {});
    EXPECT_EQ(dialog->windowTitle(), u"Добавление назначения платежа"_s);
    EXPECT_EQ(dialog->labelText(), u"Введите опивсание:"_s);
    dialog->show();
    QFont bold = dialog->font();
    bold.setBold(true);
    EXPECT_GT(dialog->width(), QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 100);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
}
