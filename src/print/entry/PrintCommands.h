#pragma once
// The print commands as the windows reach them. Printing brings Qt's print support, the report
// engine and the form designer, which most start-ups never use: they live in a module in the
// program's folder (modules/libkestrel_print.so), loaded on the first print command. The module
// has no state of its own: it runs on the program's settings, database and question seam, whose
// code the program exports to it (kestrel_module_host in CMake).

#include <QString>
#include <functional>

class QWidget;

namespace kestrel::print {

class PrintCommands
{
public:
    virtual ~PrintCommands() = default;
    // The orders of `ids` ("12,15,17") in the preview window; returns when it is closed.
    virtual void preview(const QString& ids, QWidget* parent) = 0;
    // The same window: the user prints from it.
    virtual void print(const QString& ids, QWidget* parent) = 0;
    // The form designer over the orders of `ids`.
    virtual void design(const QString& ids, QWidget* parent) = 0;
    // The system's printer set-up dialog over the printer kept for the run.
    virtual void printerSetup(QWidget* parent) = 0;
};

// The commands of the module, loaded once from the program's own folder; Error when the module is
// missing or broken.
PrintCommands& printCommands();

// The name of the module's entry point: `PrintCommands* kestrel_print_commands()`, the commands
// for the whole run.
inline constexpr const char* PrintEntryPoint = "kestrel_print_commands";

// The amount check in front of a print command of the editor: an order without amount is refused
// with "Сумма не задана !" (an amount of 0 passes); otherwise `idList` (which stores the order when it
// is being edited) is handed to `command`, and an amount too large for the print fields is reported
// as "Сумма слишком велика". Other errors go on to the caller. Returns whether the command ran.
bool checkedPrintCommand(bool amountIsBlank, const std::function<QString()>& idList,
                         const std::function<void(const QString&)>& command, QWidget* parent = nullptr);

} // namespace kestrel::print
