// The entry point of the print module (print/entry/PrintCommands.h).
#include "controls/Prompter.h"
#include "print/designer/DesignReport.h"
#include "print/entry/PrintCommands.h"
#include "print/preview/Reportf.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

class ModuleCommands : public kestrel::print::PrintCommands
{
public:
    void preview(const QString& ids, QWidget* parent) override { kestrel::print::PreviewReport(ids, parent); }
    void print(const QString& ids, QWidget* parent) override { kestrel::print::PrintReport(ids, parent); }
    void design(const QString& ids, QWidget* parent) override
    {
        kestrel::designer::DesignReport(ids, parent);
    }
    void printerSetup(QWidget* parent) override
    {
        // Made on first use: a printer asks the system's print service for its printers.
        if (!m_printer)
            m_printer = std::make_unique<QPrinter>();
        QPrintDialog dialog(m_printer.get(), parent);
        kestrel::Prompter::instance().exec(dialog);
    }

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace

extern "C" Q_DECL_EXPORT kestrel::print::PrintCommands* kestrel_print_commands()
{
    // Kept until the process ends: the module is never unloaded.
    static ModuleCommands commands;
    return &commands;
}
