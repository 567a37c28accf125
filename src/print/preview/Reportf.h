#pragma once
// The print commands: the listed orders ("12,15,17") laid out by the print form "Forms/Plat.frf" of
// the program folder, shown in the preview window captioned "Платежка", from which the user prints
// or exports. Every command reads the template and the settings anew and keeps nothing afterwards.
// A template that cannot be read, or an error while the print fields are computed, reaches the
// caller before anything is shown.

#include "print/TReportForm.h"
#include "print/entry/PrintCommands.h"

#include <QPointF>
#include <QString>
#include <functional>

class QWidget;

namespace kestrel::print {

class TPreviewForm;

// The feed offset of a printer in mm: section "PrinterOffsets" of the settings file, keys
// "<printer>_X" and "<printer>_Y" (decimal point "."); none for a printer not listed there.
QPointF printerOffsetFromSettings(const QString& printerName);
void savePrinterOffsetToSettings(const QString& printerName, QPointF offset);

// Shows the orders of `ids` in the preview window; returns when it is closed. `beforeShow` lets a
// caller (a test) act on the window while it is up; the window is run through the prompter.
void PreviewReport(const QString& ids, QWidget* parent = nullptr,
                   const std::function<void(TPreviewForm&)>& beforeShow = {});
// The same window: the user prints from it.
void PrintReport(const QString& ids, QWidget* parent = nullptr);

} // namespace kestrel::print
