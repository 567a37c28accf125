#pragma once
// kestrel-cli commands of the bank exchange: export and import of the bank client's file, the
// requisite check of stored orders, the bank directory and the shipped classifiers.

#include <QStringList>
#include <QTextStream>

namespace kestrel::cli {

int exportCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int importCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int checkOrdersCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int importBanksCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int seedClassifiersCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// init FOLDER [--empty]: a new database, with the shipped classifiers unless --empty.
int initWithClassifiers(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace kestrel::cli
