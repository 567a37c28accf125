#pragma once
// Case-insensitive indexes without a collation of the program's own in the file: each such index is
// a plain index over a folded key column ("ShortName_fold") that holds the field's text folded to
// small letters (Cyrillic included). Any SQLite tool can then read, check, vacuum and change the
// file.
//
// The program never writes a key together with its field. Triggers in the file empty the key
// whenever the field changes or a row is inserted, by any tool; refillFoldedKeys() then computes the
// empty keys. The program calls it after each of its own writes (inside the write's transaction) and
// when it opens a database, so rows written by other tools are mended on the next open.
//
// Key columns are storage detail: data sets do not show them as fields.

#include "data/Schema.h"
#include "data/Statement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;

namespace kestrel::data {

struct FoldedKey
{
    QString field;  // the indexed field, e.g. "ShortName"
    QString column; // its key column, e.g. "ShortName_fold"
};

// One key per case-insensitive index of the table.
QList<FoldedKey> foldedKeys(const TableDef& table);
// The key column of `field`, or empty when the field has no case-insensitive index.
QString foldedKeyColumn(const TableDef& table, const QString& field);
bool isFoldedKeyColumn(const TableDef* table, const QString& column);

// The key of a field value: its folded text; an empty field (null) has the empty key, so that it
// sorts first as it always did. A key column is null only while it waits for refillFoldedKeys().
QVariant foldedKeyOf(const QVariant& fieldValue);

// The triggers that empty a table's keys when another writer changes their fields.
QStringList foldedKeyTriggers(const TableDef& table);

// Computes every empty key of the table (storage name or program name; empty: all tables). Does
// nothing on a connection opened for reading or when the table has no key columns. Returns the
// number of keys written.
int refillFoldedKeys(QSqlDatabase& db, const QString& table = {});
int refillFoldedKeys(DbHandle db, const QString& table = {});

// refillFoldedKeys() of one table, for a writer that stores many rows: the table's key columns are
// looked up and its statements prepared once, not on every call.
class FoldedKeyFiller
{
public:
    FoldedKeyFiller(DbHandle db, const QString& table);
    ~FoldedKeyFiller();
    FoldedKeyFiller(const FoldedKeyFiller&) = delete;
    FoldedKeyFiller& operator=(const FoldedKeyFiller&) = delete;
    int refill();

private:
    struct Key; // a key column's two prepared statements
    int refillKeys();
    DbHandle m_db;
    std::vector<Key> m_keys;
};

// Keys that differ from their field's folded text, one line each (for the data check).
QStringList staleFoldedKeys(QSqlDatabase& db, int maxLines = 20);

} // namespace kestrel::data
