#pragma once
// The commands of kestrel-cli. Each returns the process exit code.

#include <QStringList>
#include <QTextStream>

namespace kestrel::cli {

int initCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int checkCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int generateCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int run(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace kestrel::cli
