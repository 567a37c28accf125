// The entry point of the print module (print/entry/PrintCommands.h).
#include "controls/Prompter.h"
#include "print/designer/DesignReport.h"
#include "print/entry/PrintCommands.h"
#include "print/preview/Reportf.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

using namespace Qt::StringLiterals;

// The printer of the set-up dialog lives as long as the window it was asked from (the main
// window's for the whole run): made on first use, since a printer asks the system's print service
// for its printers.
class KeptPrinter : public QObject
{
public:
    explicit KeptPrinter(QObject* owner) : QObject(owner) { setObjectName(name()); }
    static QString name() { return u"KestrelPrinterSetUp"_s; }
    QPrinter printer;
};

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
        std::unique_ptr<KeptPrinter> once; // no window to keep it
        QObject* found =
            parent ? parent->findChild<QObject*>(KeptPrinter::name(), Qt::FindDirectChildrenOnly) : nullptr;
        auto* kept = static_cast<KeptPrinter*>(found);
        if (!kept) {
            kept = new KeptPrinter(parent);
            if (!parent)
                once.reset(kept);
        }
        QPrintDialog dialog(&kept->printer, parent);
        kestrel::Prompter::instance().exec(dialog);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT kestrel::print::PrintCommands* kestrel_print_commands()
{
    // Kept until the process ends: the module is never unloaded.
    static ModuleCommands commands;
    return &commands;
}
