#pragma once
// A prepared statement read straight from the engine's own handle (SQLite's, or the PostgreSQL
// client library's). Tables and queries read their rows through it and every write goes through it:
// decoding the stored text once into the field's type is several times cheaper than going through
// the generic result layer, and every result of the engine is checked here. A failure raises a
// DatabaseError that carries what the statement was for (its purpose, e.g. "Чтение таблицы PLAT"),
// the meaning in Russian and the engine's own text.
//
// The SQL is written once, in the dialect SQLite reads; on a server it is rewritten on the way
// (PgSql.h): "?" parameters, identifiers in any letter case, rowid.

#include "data/Schema.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrel::data {

class PgSession;
class PgStatement;

// The open connection of either engine, as statements need it. Made from an SQLite handle
// implicitly, so that tools working on a bare SQLite file keep doing so.
class DbHandle
{
public:
    DbHandle() = default;
    DbHandle(sqlite3* db) : m_lite(db) {} // NOLINT(google-explicit-constructor)
    explicit DbHandle(PgSession* pg) : m_pg(pg) {}
    bool isPostgres() const { return m_pg != nullptr; }
    bool isNull() const { return !m_lite && !m_pg; }
    PgSession* pg() const { return m_pg; }
    // The SQLite handle; an operation only SQLite has fails with a plain message on a server.
    sqlite3* sqlite() const;

private:
    sqlite3* m_lite = nullptr;
    PgSession* m_pg = nullptr;
};

class Statement
{
public:
    Statement(DbHandle db, const QString& sql, QString purpose = {});
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Binds values in order (null, integers, doubles, dates as "yyyy-MM-dd", booleans as 0/1, text,
    // QByteArray as a blob). Field values come in their storageValue() form (SqlWriter.h); a value
    // of another type of the program's own is refused.
    void bind(const QList<QVariant>& values);
    bool step(); // true while there is a row
    // Steps to the end; returns the number of rows changed.
    int exec();
    // Ends reading: the statement keeps no read snapshot of the database after this.
    void reset();
    qint64 columnInt(int i) const;
    double columnDouble(int i) const;
    // The bytes of a text or blob value as stored (text in the database's encoding); valid until the
    // next step or reset.
    QByteArrayView columnBytes(int i) const;
    // The value of column i as a field of this type would hold it (null stays null; a money column's
    // INTEGER ten-thousandths as a Currency); a stored value that does not fit the type is a BadValue
    // (data/BadValue.h), never another value.
    QVariant column(int i, FieldType type) const;

    // Result columns: the name as SQLite gives it, the table and column it comes from (empty for an
    // expression), the declared type, and the storage class of the current row's value.
    int columnCount() const;
    QString columnName(int i) const;
    QString columnTable(int i) const;
    QString columnOrigin(int i) const;
    QString columnDeclaredType(int i) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL (a server's column types
    // are told in these five classes too).
    int columnStorage(int i) const;

    qint64 lastInsertRowid() const;
    const QString& purpose() const { return m_purpose; }

private:
    [[noreturn]] void fail(int rc) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<PgStatement> m_pg;
    QString m_purpose;
};

// Runs one SQL text without results (checked).
void execSql(DbHandle db, const QString& sql, const QString& purpose = {});

// The columns a table of the database has, in their order (a server's rowid column left out).
QStringList columnNames(DbHandle db, const QString& table);

// The engine's handle of an open Qt connection (SQLite or PostgreSQL).
DbHandle rawHandle(class QSqlDatabase& db);
// The SQLite handle of an open connection; fails plainly on a server.
sqlite3* sqliteHandle(class QSqlDatabase& db);
// "yyyy-MM-dd" as dates are stored; an invalid date when the text is not exactly that.
QDate parseIsoDate(QStringView text);
// A field type from a column's declared SQL type ("VARCHAR(40)", "INTEGER", "MONEY_E4" ...).
FieldType typeFromDeclared(const QString& declared);

} // namespace kestrel::data
