/*
 * Puts one prepared statement of either engine behind a single interface. For a PostgreSQL handle
 * the constructor makes a PgStatement, and the members pass their calls on to it; otherwise they
 * call SQLite's C functions on m_stmt. A caller binds values, then steps and reads columns while
 * step() is true, or calls exec() when the rows do not matter; reset() ends a read that stops
 * early. Failures of SQLite in preparing, binding and stepping are raised as a DatabaseError with
 * the statement's purpose. The free functions get engine handles out of Qt connections and
 * interpret declared types and stored dates.
 */
#include "data/Statement.h"

#include "data/BadValue.h"
#include "data/ColumnDecoding.h"
#include "data/Currency.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/PgSql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <limits>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kestrel::data {

// Does not return null: a server handle and an empty one each raise an error with a message of
// their own.
sqlite3* DbHandle::sqlite() const
{
    if (m_pg)
        throw DatabaseError(
            u"Это действие выполняется только с базой данных в папке (SQLite), не на сервере"_s);
    if (!m_lite)
        throw DatabaseError(u"Нет соединения с базой данных"_s);
    return m_lite;
}

DbHandle rawHandle(QSqlDatabase& db)
{
    const QVariant handle = db.isValid() ? db.driver()->handle() : QVariant();
    // The variant holds the connection pointer itself, so data() points to that pointer and is
    // dereferenced once. The type name tells which engine's pointer it is and has to be checked
    // before the cast. A null pointer, an invalid connection and a driver of another kind all end
    // at the throw below.
    if (handle.isValid() && qstrcmp(handle.typeName(), "pg_conn*") == 0) {
        auto* conn = *static_cast<PGconn* const*>(handle.data());
        if (conn)
            return DbHandle(PgSession::of(conn));
    } else if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        if (auto* raw = *static_cast<sqlite3* const*>(handle.data()))
            return DbHandle(raw);
    }
    throw DatabaseError(u"Нет соединения с базой данных"_s);
}

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    return rawHandle(db).sqlite();
}

QDate parseIsoDate(QStringView t)
{
    // With the length known to be 10, the fixed positions read below are within the text.
    if (t.size() != 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return {};
    auto num = [&](int from, int len) {
        int n = 0;
        for (int i = from; i < from + len; ++i) {
            // A character other than 0 to 9 gives -1, which digits alone cannot produce, so the
            // caller can tell it from a real number.
            const int d = t[i].unicode() - '0';
            if (d < 0 || d > 9)
                return -1;
            n = n * 10 + d;
        }
        return n;
    };
    const int y = num(0, 4), m = num(5, 2), d = num(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    // "2024-03-09" arrives here as 2024, 3 and 9. "2024-02-30" gets this far too, but QDate makes
    // an invalid date of it.
    return QDate(y, m, d);
}

// Text types are matched by their beginning because a length may follow, as in "VARCHAR(40)"; the
// others must match whole, which also keeps "MONEY" and "MONEY_E4" apart. AutoInc is not among the
// results: a key declared INTEGER comes back as Integer. An empty declaration gives Unknown.
FieldType typeFromDeclared(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.startsWith(u"VARCHAR"_s) || t.startsWith(u"CHAR"_s))
        return FieldType::String;
    if (t == u"INTEGER"_s || t == u"INT"_s)
        return FieldType::Integer;
    if (t == QLatin1String(MoneyDeclaredType))
        return FieldType::Money;
    // A money column not yet upgraded holds REAL units: a plain number until then.
    if (t == u"FLOAT"_s || t == u"REAL"_s || t == u"DOUBLE"_s || t == QLatin1String(LegacyMoneyDeclaredType))
        return FieldType::Float;
    if (t == u"DATE"_s)
        return FieldType::Date;
    if (t == u"BOOLEAN"_s)
        return FieldType::Boolean;
    if (t == u"MEMO"_s || t == u"TEXT"_s)
        return FieldType::Memo;
    return FieldType::Unknown;
}

Statement::Statement(DbHandle handle, const QString& sql, QString purpose) : m_purpose(std::move(purpose))
{
    if (handle.isPostgres()) {
        // m_db and m_stmt stay null on a server; the destructor may still finalize m_stmt, since
        // SQLite ignores a null statement.
        m_pg = std::make_unique<PgStatement>(handle.pg(), sql, m_purpose);
        return;
    }
    sqlite3* db = handle.sqlite();
    m_db = db;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        // The destructor does not run for an object whose constructor throws, so a statement is
        // finalized by hand before each throw.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(rc);
    }
    if (!m_stmt) // only white space or a comment
        throw DatabaseError(u"Пустой текст SQL-запроса"_s);
    // A second statement after the first would be dropped silently: refuse it.
    const char* end = text.constData() + text.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        // After "SELECT 1; -- note" the tail compiles to no statement and the loop runs out. After
        // "SELECT 1; SELECT 2" a second statement appears and the text is refused. A tail that
        // does not compile counts as another statement too.
        const int more = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &rest);
        const bool another = next != nullptr || more != SQLITE_OK;
        sqlite3_finalize(next);
        if (another) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw DatabaseError(u"Запрос содержит несколько операторов SQL; выполните их по одному"_s);
        }
        // No progress was made, so another round would only repeat this one.
        if (rest == tail)
            break;
        tail = rest;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_pg(std::move(other.m_pg)),
      m_purpose(std::move(other.m_purpose))
{
    // Both objects will be destroyed, and the statement may be finalized only once. m_db is merely
    // borrowed, so it can stay in both.
    other.m_stmt = nullptr;
}

void Statement::fail(int rc) const
{
    // SQLite's message describes the latest call on the connection, so it has to be fetched before
    // any other call is made there.
    const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw DatabaseError::fromSqlite(rc, detail, m_purpose);
}

void Statement::bind(const QList<QVariant>& values)
{
    if (m_pg)
        return m_pg->bind(values);
    // SQLite refuses new values while a statement is part way through its rows, hence the reset. A
    // reset keeps the old values, so they are cleared separately; parameters beyond a shorter list
    // are then NULL instead of left over from the previous run.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (values.size() > sqlite3_bind_parameter_count(m_stmt))
        fail(SQLITE_RANGE);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        // SQLite numbers parameters from 1, the list counts from 0.
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (isNullValue(v)) {
            rc = sqlite3_bind_null(m_stmt, at);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(m_stmt, at, v.toLongLong());
                break;
            case QMetaType::Bool:
                rc = sqlite3_bind_int(m_stmt, at, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, at, v.toDouble());
                break;
            case QMetaType::QDate: {
                const QByteArray d = v.toDate().toString(Qt::ISODate).toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy. The byte array is gone at the
                // end of this block, long before the statement runs; the blob and text cases below
                // depend on the same.
                rc = sqlite3_bind_text(m_stmt, at, d.constData(), int(d.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(m_stmt, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // A value of the program's own type (an amount) is bound in its stored form
                // (storageValue), never as whatever text the variant gives.
                if (v.metaType().id() >= QMetaType::User)
                    throw DatabaseError(u"%1значение типа %2 передано в SQL без преобразования"_s.arg(
                        m_purpose.isEmpty() ? QString() : m_purpose + u": "_s,
                        QString::fromLatin1(v.metaType().name())));
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, at, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

bool Statement::step()
{
    if (m_pg)
        return m_pg->step();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied before the reset, which is itself a call on this connection. The reset
    // leaves the failed statement ready to be bound again.
    const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    throw DatabaseError::fromSqlite(rc, detail, m_purpose);
}

int Statement::exec()
{
    if (m_pg)
        return m_pg->exec();
    while (step()) {
    }
    // The count belongs to INSERT, UPDATE and DELETE. After another kind of statement SQLite still
    // reports the figure of the last such write, so the result means nothing there.
    const int changed = sqlite3_changes(m_db);
    sqlite3_reset(m_stmt);
    return changed;
}

void Statement::reset()
{
    if (m_pg)
        return m_pg->reset();
    // The return value is passed over because it only repeats the error of the last step, which
    // step() has already raised. Bound values survive.
    sqlite3_reset(m_stmt);
}

qint64 Statement::columnInt(int i) const
{
    if (m_pg)
        return m_pg->columnInt(i);
    return sqlite3_column_int64(m_stmt, i);
}

double Statement::columnDouble(int i) const
{
    if (m_pg)
        return m_pg->columnDouble(i);
    return sqlite3_column_double(m_stmt, i);
}

QByteArrayView Statement::columnBytes(int i) const
{
    if (m_pg)
        return m_pg->columnBytes(i);
    // The pointer is fetched before the length, as SQLite advises, since fetching can convert the
    // value and change its size. NULL and an empty value both give an empty view; columnStorage()
    // tells them apart.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, i));
}

int Statement::columnCount() const
{
    if (m_pg)
        return m_pg->columnCount();
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    if (m_pg)
        return m_pg->columnName(i);
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QString Statement::columnTable(int i) const
{
    if (m_pg)
        return m_pg->columnTable(i);
    // For an expression SQLite returns a null pointer, which fromUtf8() turns into an empty
    // string. columnOrigin() and columnDeclaredType() work the same way.
    return QString::fromUtf8(sqlite3_column_table_name(m_stmt, i));
}

QString Statement::columnOrigin(int i) const
{
    if (m_pg)
        return m_pg->columnOrigin(i);
    return QString::fromUtf8(sqlite3_column_origin_name(m_stmt, i));
}

QString Statement::columnDeclaredType(int i) const
{
    if (m_pg)
        return m_pg->columnDeclaredType(i);
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, i));
}

int Statement::columnStorage(int i) const
{
    if (m_pg)
        return m_pg->columnStorage(i);
    // Ask this before reading the value in another form: once SQLite has converted a value, its
    // reported type is undefined.
    return sqlite3_column_type(m_stmt, i);
}

qint64 Statement::lastInsertRowid() const
{
    if (m_pg)
        return m_pg->lastInsertRowid();
    // The number belongs to the connection, not to this statement, so it must be read before
    // anything else inserts there.
    return sqlite3_last_insert_rowid(m_db);
}

namespace {

// A column of SQLite's current row, for decodeColumn.
struct SqliteColumn
{
    // Borrowed from the Statement, which finalizes it. The members read the row it currently
    // stands on.
    sqlite3_stmt* stmt;
    int i;
    int kind() const { return sqlite3_column_type(stmt, i); }
    qint64 integer() const { return sqlite3_column_int64(stmt, i); }
    double real() const { return sqlite3_column_double(stmt, i); }
    QByteArray bytes() const
    {
        // This constructor copies the bytes, so the result outlives the next step, unlike the view
        // from columnBytes().
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                          sqlite3_column_bytes(stmt, i));
    }
    QString text() const
    {
        // The text is requested first so that the length counts its UTF-8 form: a stored number
        // 125 becomes "125", 3 bytes.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QString::fromUtf8(p, sqlite3_column_bytes(stmt, i));
    }
    // A column still declared the old way is a file not yet upgraded, read where it cannot be
    // (read-only media): its roubles are converted as the upgrade would convert them; an invalid
    // value when they cannot be.
    std::optional<QVariant> legacyMoney() const
    {
        // The two empty results differ. nullopt means the column is not declared the old way; an
        // invalid QVariant means it is, but holds NULL, text, a blob or a number the conversion
        // refused. The whole declaration is compared, so "money" matches and "MONEY_E4" does not.
        const char* declared = sqlite3_column_decltype(stmt, i);
        if (!declared || sqlite3_stricmp(declared, LegacyMoneyDeclaredType) != 0)
            return std::nullopt;
        try {
            if (kind() == SQLITE_INTEGER)
                return Currency::fromUnits(integer()).toVariant();
            if (kind() == SQLITE_FLOAT)
                return Currency::fromDouble(real()).toVariant();
        } catch (const InvalidOperationError&) {
        }
        return QVariant();
    }
};

} // namespace

QVariant Statement::column(int i, FieldType type) const
{
    if (m_pg)
        return m_pg->column(i, type);
    return detail::decodeColumn(SqliteColumn{m_stmt, i}, type);
}

QStringList columnNames(DbHandle db, const QString& table)
{
    Statement info(db,
                   db.isPostgres()
                       ? u"SELECT column_name::text FROM information_schema.columns WHERE table_schema = "
                         "current_schema() AND table_name = ? AND column_name <> 'rowid' ORDER BY "
                         "ordinal_position"_s
                       : u"SELECT name FROM pragma_table_info(?)"_s,
                   u"Чтение таблицы %1"_s.arg(table));
    info.bind({table});
    QStringList out;
    while (info.step())
        out << info.column(0, FieldType::String).toString();
    return out;
}

void execSql(DbHandle db, const QString& sql, const QString& purpose)
{
    // The temporary statement is finalized at the end of this line, and also when exec() throws.
    Statement(db, sql, purpose).exec();
}

} // namespace kestrel::data
