#pragma once
// Writing the print form back to its file. The text goes to a temporary file that replaces the
// form only when complete, so a crash or a full disk never leaves a broken form; the form as it was
// before is kept beside it as "<file>.bak".

#include "print/engine/ReportTemplate.h"

#include <QString>

namespace kestrel::print {

QString backupName(const QString& formFile);
// Throws FileError naming the file and the cause; the form and its backup then stay as they were,
// except that a backup already written holds the form as it was.
void saveForm(const report::ReportTemplate& form, const QString& formFile);

} // namespace kestrel::print
