#pragma once
// The commands of kestrel-cli. Each returns the process exit code.

#include "settings/StoredSettings.h"

#include <QStringList>
#include <QTextStream>

namespace kestrel::cli {

// The stored settings, read as the program reads them at its start, with the money words pushed
// into Dig2Str. A value that cannot be read is told on `err` and the commands go on with what was
// read before it, as the program does.
StoredSettings storedSettings(QTextStream& err);

int checkCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int generateCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int run(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace kestrel::cli
