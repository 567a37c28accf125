#include "print/preview/Reportf.h"

#include "controls/Prompter.h"
#include "data/Dirs.h"
#include "data/Error.h"
#include "data/IniFile.h"
#include "print/preview/TPreviewForm.h"
#include "settings/PropsStorage.h"

namespace kestrel::print {

using namespace Qt::StringLiterals;

QPointF printerOffsetFromSettings(const QString& printerName)
{
    if (printerName.isEmpty())
        return {};
    const IniFile ini(PropsStorage::filePath());
    const QString section = u"PrinterOffsets"_s;
    return {ini.readFloat(section, printerName + u"_X"_s, 0),
            ini.readFloat(section, printerName + u"_Y"_s, 0)};
}

void savePrinterOffsetToSettings(const QString& printerName, QPointF offset)
{
    if (printerName.isEmpty())
        return;
    IniFile ini(PropsStorage::filePath());
    const QString section = u"PrinterOffsets"_s;
    ini.writeFloat(section, printerName + u"_X"_s, offset.x());
    ini.writeFloat(section, printerName + u"_Y"_s, offset.y());
    ini.save();
}

void PreviewReport(const QString& ids, QWidget* parent, const std::function<void(TPreviewForm&)>& beforeShow)
{
    // 1. The print object: date formats set, template loaded.
    TReportForm form(ProgramFile(TReportForm::templateName())); // the settings in force
    // 2. The listed orders.
    form.setList(ids);
    form.open();
    // 3. The preview, until it is closed; the print object is freed on the way out, also on failure.
    TPreviewForm preview(form.layout(), u"Платежка"_s, parent);
    preview.printerOffset = printerOffsetFromSettings;
    preview.savePrinterOffset = savePrinterOffsetToSettings;
    if (beforeShow)
        beforeShow(preview);
    Prompter::instance().exec(preview);
}

void PrintReport(const QString& ids, QWidget* parent)
{
    PreviewReport(ids, parent);
}

} // namespace kestrel::print
