#pragma once
// The program's command line: one optional argument, the database folder; "--help" and "--version"
// are answered on standard output before any window is made.

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace kestrel {

// The exit code when `arguments` (without the program's name) ask for help or the version;
// nothing when the program is to start.
std::optional<int> answerCommandLine(const QStringList& arguments, QTextStream& out);

} // namespace kestrel
