#pragma once
// The form design command: the designer over the listed orders ("12"), with the print form
// "Forms/Plat.frf" of the program folder. When the designer is closed the user is asked
// "Сохранить изменения?" every time; Yes writes the form back when it changed (the previous one
// kept as a dated "Forms/Plat.frf.bak-…", FormFile.h), No writes nothing. A form that cannot be
// written is reported and the designer stays open with the changes.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kestrel::print {
class TReportForm;
}

namespace kestrel::designer {

class DesignerWindow;

// The fields of the print data set by name, as the field list offers them.
QStringList printFieldNames(const print::TReportForm& form);

// `beforeShow` lets a caller (a test) act on the window while it is up; the window is run through
// the prompter.
void DesignReport(const QString& ids, QWidget* parent = nullptr,
                  const std::function<void(DesignerWindow&)>& beforeShow = {});

} // namespace kestrel::designer
