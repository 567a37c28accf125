#pragma once
// kestrel-cli migrate SOURCE TARGET: every row of the database SOURCE copied into the empty database
// TARGET in one transaction, their identifiers kept, and checked before it commits: the row count of
// each table, the sums of its amounts, the contents of every row and the printed form of sample
// orders must come out equal on both sides. Any difference (or a failure) rolls the copy back.
// A TARGET folder without a database, or a server database without the program's tables, gets them.

#include <QStringList>
#include <QTextStream>

namespace kestrel::cli {

// `args` are the words after "migrate". Exit code 0; 1 on a failure or a difference; 2 for a usage
// error.
int migrateCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace kestrel::cli
