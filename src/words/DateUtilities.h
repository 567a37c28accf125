#pragma once
// DateUtilities: dates as text by a pattern. "mmmm" (lower case, first occurrence) is the month
// name from the installed month-name list, in the genitive as Russian dates are written
// (27 ноября 2001); every other code follows the usual date pattern language:
//   d dd       day, without / with leading zero      ddd dddd   short / long weekday name
//   ddddd      locale's short date                   dddddd     locale's long date
//   m mm       month number, without / with zero     mmm mmmm   locale's short / long month name
//   yy         two-digit year                        yyyy       four-digit year
//   h hh n nn s ss z zzz   hour, minute, second, millisecond (m after h is the minute)
//   /          locale's date separator               :          time separator
//   "..." '...'  copied as written
// Codes are matched without regard to case; other characters are copied.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrel {

// Installs the source of the month-name list, line 1 for January: the settings window hands in
// its memo, so edits there act at once. nullptr uninstalls it.
void setMonthes(std::function<QStringList()> source);
// The installed list (empty when none is installed).
QStringList Monthes();
// The list the settings window starts with (genitive month names, then an empty line).
QStringList builtInMonthes();

// `date` by `pattern`; the empty date (null, or 30.12.1899) gives the empty text. Fails with
// "Monthes not initialized" before a list is installed, and with a list index error when the list
// has no line for the month.
QString fmtDateTime(const QString& pattern, const QDate& date);

// The usual pattern language alone, with the locale's names for "mmmm".
QString formatDatePattern(const QString& pattern, const QDate& date);

} // namespace kestrel
