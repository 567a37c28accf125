#pragma once
// A prepared SQLite statement read straight from the SQLite handle. Tables read their rows through it:
// decoding the stored UTF-8 once into the field's type is several times cheaper than going through
// the generic result layer, and reading rows is what the cursors do most.

#include "data/Schema.h"

#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrel::data {

class Statement
{
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Binds values in order (null, integers, doubles, dates as "yyyy-MM-dd", booleans as 0/1, text).
    void bind(const QList<QVariant>& values);
    bool step(); // true while there is a row
    void reset();
    qint64 columnInt(int i) const;
    // The value of column i as a field of this type would hold it (null stays null).
    QVariant column(int i, FieldType type) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A stored money value, an INTEGER count of ten-thousandths, as a Currency variant (null stays
// null). Anything else in a money column fails with DatabaseError rather than read as another sum.
QVariant moneyFromStorage(const QVariant& stored);

// The raw handle of an open Qt SQLite connection.
sqlite3* rawHandle(class QSqlDatabase& db);
// "yyyy-MM-dd" as dates are stored.
QDate parseIsoDate(QStringView text);

} // namespace kestrel::data
