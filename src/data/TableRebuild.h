#pragma once
// Changing the declared types of columns, which SQLite's ALTER TABLE cannot do: the table is made
// anew under a passing name with the new declarations, its rows copied with their row ids, the old
// table dropped and the new one renamed; its indexes, triggers and autoincrement sequence are made
// again as they were, and views and other tables' triggers keep naming it. The upgrade steps use it.

#include "data/Error.h"

#include <QList>
#include <QString>
#include <functional>

struct sqlite3;

namespace kestrel::data {

struct DeclaredColumn
{
    QString name;
    QString declared;        // the declared type as the file has it
    bool integerKey = false; // the table's own INTEGER PRIMARY KEY
};
QList<DeclaredColumn> declaredColumns(sqlite3* db, const QString& table);

// Runs one statement; throws DatabaseError.
void execRaw(sqlite3* db, const QString& sql);

struct Redeclaration
{
    QString column;
    QString from; // the declared type now, matched without regard to letter case
    QString to;
};

// Rebuilds `table` with the columns redeclared; `source` gives the expression a column's values
// are copied by (its quoted name when empty). `failure` makes the error for a cause found here
// (a declaration not found, rows lost on the way). Run it inside a transaction or savepoint: a
// failure part-way leaves the work for the caller to roll back.
void rebuildTable(sqlite3* db, const QString& table, const QList<Redeclaration>& columns,
                  const std::function<QString(const QString& column)>& source,
                  const std::function<DatabaseError(const QString& cause)>& failure);

} // namespace kestrel::data
