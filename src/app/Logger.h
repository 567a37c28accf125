#pragma once
// The event log: time-stamped lines appended to "event.log.txt" in the program folder, written only
// when a file "log.ini" lies there. The switch is looked for once per run.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kestrel {

bool log_enabled();
QString log_fileName();
// Appends one line when logging is on; a file error is raised as FileError.
void log_add(const QString& message);
void log_debug(const QString& message);

// Forgets whether the switch file was looked for (done once at program start).
void log_reset();

// The date and time of a line: the locale's short date, a space and its long time without the
// time zone; the time is left out at exactly midnight.
QString log_timeStamp(const QDateTime& at, const QLocale& locale);

namespace test {
// Puts the program's files in `dir` and makes the log look for its switch again.
void log_useFolder(const QString& dir);
} // namespace test

} // namespace kestrel
