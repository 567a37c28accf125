#pragma once
// kestrel-cli commands of the bank exchange: export and import of the bank client's file, the
// requisite check of stored orders, the bank directory and the shipped classifiers.

#include <QStringList>
#include <QTextStream>

namespace kestrel::cli {

int exportCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// import's exit codes besides 0 (every document stored) and 2 (a wrong command line): nothing stored
// because the file was refused or could not be read (or the database failed), and some documents
// skipped while the others were stored.
inline constexpr int ImportRefused = 1;
inline constexpr int ImportPartly = 3;
int importCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int checkOrdersCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int importBanksCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int seedClassifiersCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// init FOLDER [--empty]: a new database, with the shipped classifiers unless --empty.
int initWithClassifiers(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace kestrel::cli
