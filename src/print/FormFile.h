#pragma once
// Writing the print form back to its file. The text goes to a temporary file that replaces the
// form only when complete, so a crash or a full disk never leaves a broken form. A form the same as
// the file is not written at all. Before a change the form as it was is kept beside it, dated
// ("<file>.bak-YYYYMMDD-HHMMSS", with "-2", "-3"… for another save in the same second); the last
// KeptBackups of them stay, the older ones go (the undated "<file>.bak" of earlier versions
// counts as the oldest).

#include "print/engine/ReportTemplate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kestrel::print {

inline constexpr int KeptBackups = 5;

// The name the backup of a save at `at` takes: the first of the dated names that no file holds.
QString backupName(const QString& formFile, const QDateTime& at);
// The backups beside `formFile`, oldest first.
QStringList backupsOf(const QString& formFile);
// Returns false when the file already holds the form and nothing was written. Throws FileError
// naming the file and the cause; the form then stays as it was, and a backup already written
// holds the form as it was.
bool saveForm(const report::ReportTemplate& form, const QString& formFile);

} // namespace kestrel::print
