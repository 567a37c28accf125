#include "print/designer/DesignReport.h"

#include "controls/Prompter.h"
#include "data/Dirs.h"
#include "print/TReportForm.h"
#include "print/designer/DesignerWindow.h"
#include "print/preview/Reportf.h"
#include "print/preview/TPreviewForm.h"

namespace kestrel::designer {

using namespace Qt::StringLiterals;

QStringList printFieldNames(const print::TReportForm& form)
{
    QStringList names;
    for (const auto& f : form.Qry.fields())
        names << f->fieldName();
    return names;
}

void DesignReport(const QString& ids, QWidget* parent, const std::function<void(DesignerWindow&)>& beforeShow)
{
    // 1. and 2. The print object over the listed orders, as for the preview.
    // Read where the print commands read it (the user's copy first); written where the user may
    // write (the user's folder when the program folder is not writable).
    const QString file = ProgramFile(print::TReportForm::templateName());
    print::TReportForm form(file); // the settings in force
    form.setList(ids);
    form.open();

    // 3. The designer, until it is closed.
    DesignerWindow window(form.Report, WritableProgramFile(print::TReportForm::templateName()),
                          form.Plats().name(), printFieldNames(form), parent);
    window.preview = [&form, &window](const report::ReportTemplate& t) {
        // The preview lays out the template as it stands, over the same orders.
        form.Report = t;
        print::TPreviewForm preview(form.layout(), u"Платежка"_s, &window);
        preview.printerOffset = print::printerOffsetFromSettings;
        preview.savePrinterOffset = print::savePrinterOffsetToSettings;
        Prompter::instance().exec(preview);
    };
    // 4. The question, every time; on Yes the form is written back.
    window.confirmClose = [&form, &window] {
        if (Prompter::instance().ask(&window, u"Сохранить изменения?"_s,
                                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return true;
        form.Report = window.document().tmpl();
        try {
            form.Save(WritableProgramFile(print::TReportForm::templateName()));
        } catch (const std::exception& e) {
            Prompter::instance().inform(&window, QString::fromUtf8(e.what()), Prompter::Critical);
            return false;
        }
        return true;
    };
    if (beforeShow)
        beforeShow(window);
    Prompter::instance().exec(window);
    // 5. The print object is freed on the way out, also after a failure.
}

} // namespace kestrel::designer
