/*
 * Translates a script's MsgBox and InputBox calls into Prompter questions over the active window.
 * For a message box, one number is split into button set, icon and default button, and the button
 * pressed is turned back into the script's result code.
 */
#include "editor/ScriptDialogs.h"

#include "controls/Prompter.h"

#include <QApplication>

namespace kestrel {

namespace {

// VBScript's MsgBox buttons argument: the button set in the low bits, the icon in 16..64, the
// default button in 256..768.
QMessageBox::StandardButtons buttonSet(int buttons)
{
    // Only the low three bits count; 0 and the unlisted values 6 and 7 give a lone OK.
    switch (buttons & 7) {
    case 1:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case 2:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
        return QMessageBox::Yes | QMessageBox::No;
    case 5:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

Prompter::Icon iconOf(int buttons)
{
    switch (buttons & 0x70) {
    case 16:
        return Prompter::Critical;
    case 32:
        return Prompter::Question;
    case 48:
        return Prompter::Warning;
    default:
        return Prompter::Information;
    }
}

// The button the box offers first, second or third, for the default-button bits.
QMessageBox::StandardButton defaultOf(QMessageBox::StandardButtons set, int buttons)
{
    // Traced for 292 (4 + 32 + 256): the set is Yes and No, the icon Question, and wanted is 1.
    // Yes is counted as 0 and passed over, No matches 1 and is returned.
    const int wanted = (buttons >> 8) & 3;
    int n = 0;
    // The list follows the order in which MsgBox shows each set. n grows only for buttons in the
    // set, because the flag is tested first; a position past the last button gives NoButton.
    for (const QMessageBox::StandardButton b :
         {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Abort, QMessageBox::Retry,
          QMessageBox::Ignore, QMessageBox::Cancel})
        if (set.testFlag(b) && n++ == wanted)
            return b;
    return QMessageBox::NoButton;
}

// The VBScript result code of a pressed button (vbOK 1 … vbNo 7).
int resultOf(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok:
        return 1;
    case QMessageBox::Cancel:
        return 2;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return 6;
    case QMessageBox::No:
        return 7;
    default:
        return 2;
    }
}

} // namespace

int ScriptDialogs::messageBox(const QString& prompt, int buttons, const QString& title)
{
    const QMessageBox::StandardButtons set = buttonSet(buttons);
    return resultOf(Prompter::instance().ask(QApplication::activeWindow(), prompt, set, iconOf(buttons),
                                             title, defaultOf(set, buttons)));
}

std::optional<QString> ScriptDialogs::inputBox(const QString& prompt, const QString& title,
                                               const QString& defaultText)
{
    return Prompter::instance().inputText(QApplication::activeWindow(), title, prompt, defaultText);
}

} // namespace kestrel
