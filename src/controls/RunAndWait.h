#pragma once
// Running an external program and waiting for its exit while the window keeps processing events;
// and the archive command built on it.

#include "data/Error.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace kestrel {

// The program could not be started (not found, not executable); carries the system's reason.
class StartError : public Error
{
public:
    using Error::Error;
};

// Starts `program` (looked up on the search path when it has no folder) with `arguments`, no shell
// in between, and waits for it to end while events are processed. Returns its exit code, or nullopt
// when the wait was given up because the application is quitting (the program is left running).
// Throws StartError when it cannot be started and Error when it crashes.
std::optional<int> RunAndWait(const QString& program, const QStringList& arguments);

// Splits a parameter line into arguments: blanks separate them, double quotes group blanks into
// one argument and are dropped.
QStringList splitArguments(const QString& parameters);

// Formats `format` with one text argument the way the format function of the settings expects:
// "%s" (with optional index, "-", width and precision, as in "%0:-10.5s") and "%%". Any other
// directive throws ConvertError.
QString formatText(const QString& format, const QString& argument);

// The archiver's arguments: `parameters` split into arguments, then "%s" in each replaced by
// `folder`. A folder with blanks, quotes or shell characters stays one argument and means nothing
// more than its text.
QStringList archiveArguments(const QString& parameters, const QString& folder);

// The archive command: runs `program` with archiveArguments(parameters, folder) and tells the user
// how it went ("Ошибка запуска файла" or the exit code). Format errors are raised before anything
// is started.
void runArchive(const QString& program, const QString& parameters, const QString& folder,
                QWidget* parent = nullptr);

} // namespace kestrel
