#pragma once
// The one place where SQL is written from names and values. Identifiers are quoted by
// quoteIdentifier() and nowhere else; values are always bound, never spliced into the text.
//
// SqlWriter stores single rows of one table by their row id, for tables and live queries alike.
// A row's field values become stored column values in SqlWriter::storedColumns() alone, through the
// per-column conversion storageValue(). Columns the program keeps beside a row's own and derives
// from them (folded keys) are computed right after each insert or update, in the same transaction.

#include "data/Schema.h"
#include "data/Statement.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace kestrel::data {

class Field;
class Statement;
class FoldedKeyFiller;

// "Name" -> "\"Name\"", embedded quotes doubled.
QString quoteIdentifier(const QString& name);
// A field's value as SQL binds it, written or compared in a condition: dates as "yyyy-MM-dd",
// booleans as 0/1, amounts (Currency) as their INTEGER count of ten-thousandths; a bad stored value
// (BadValue) binds as it is stored.
QVariant storageValue(FieldType type, const QVariant& value);

// A field and the value to store in it.
struct FieldValue
{
    const Field* field = nullptr;
    QVariant value;
};

class SqlWriter
{
public:
    // `table`: the storage name of the table ("PLAT").
    SqlWriter(DbHandle db, QString table);
    ~SqlWriter();
    SqlWriter(const SqlWriter&) = delete;
    SqlWriter& operator=(const SqlWriter&) = delete;

    // The caller holds the write's transaction: after an insert or update the folded keys that the
    // write emptied are computed in it (FoldedKeys.h). A writer keeps its statements prepared, so
    // that a batch of rows through one writer prepares each distinct statement once.
    // Inserts a row with these columns (the others take their defaults); returns its row id.
    qint64 insert(const QList<FieldValue>& columns);
    // Updates only these columns of the row; false when the row is no longer there. No columns: no
    // write, true when the row exists.
    bool update(qint64 rowid, const QList<FieldValue>& columns);
    // Deletes the row; false when it was no longer there.
    bool remove(qint64 rowid);

    // For a batch of many rows in one transaction: the folded keys are computed once by
    // finishBatch() instead of after each write (until then the batch's keys are empty).
    void deferKeys() { m_deferKeys = true; }
    void finishBatch();

private:
    struct Stored
    {
        QStringList names; // quoted
        QList<QVariant> values;
    };
    Stored storedColumns(const QList<FieldValue>& columns) const;
    bool exists(qint64 rowid);
    // The prepared statement of `sql`, reset and ready to bind.
    Statement& prepared(const QString& sql, const QString& purpose);
    void refillKeys();

    DbHandle m_db;
    QString m_table;
    QHash<QString, std::shared_ptr<Statement>> m_statements;
    std::unique_ptr<FoldedKeyFiller> m_keys;
    bool m_deferKeys = false;
};

} // namespace kestrel::data
