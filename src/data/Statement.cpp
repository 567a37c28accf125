#include "data/Statement.h"

#include "data/Currency.h"
#include "data/Error.h"
#include "data/Format.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

namespace kestrel::data {

sqlite3* rawHandle(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    auto* raw = handle.isValid() ? *static_cast<sqlite3* const*>(handle.data()) : nullptr;
    if (!raw)
        throw DatabaseError(u"Нет соединения с SQLite"_qs);
    return raw;
}

namespace {

DatabaseError notStoredMoney(const QString& value)
{
    return DatabaseError(
        u"В поле суммы хранится '%1', а не целое число десятитысячных долей рубля"_qs.arg(value));
}

} // namespace

QVariant moneyFromStorage(const QVariant& stored)
{
    if (isNullValue(stored))
        return {};
    switch (stored.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Currency::fromRaw(stored.toLongLong()).toVariant();
    default:
        throw notStoredMoney(stored.toString());
    }
}

QDate parseIsoDate(QStringView t)
{
    if (t.size() < 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return QDate::fromString(t.toString(), Qt::ISODate);
    auto num = [&](int from, int len) {
        int n = 0;
        for (int i = from; i < from + len; ++i) {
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
    return QDate(y, m, d);
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        throw DatabaseError::fromSql(QString::fromUtf8(sqlite3_errmsg(db)));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

void Statement::bind(const QList<QVariant>& values)
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int at = i + 1;
        if (isNullValue(v)) {
            sqlite3_bind_null(m_stmt, at);
            continue;
        }
        if (v.metaType() == QMetaType::fromType<Currency>()) {
            sqlite3_bind_int64(m_stmt, at, v.value<Currency>().raw());
            continue;
        }
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            sqlite3_bind_int64(m_stmt, at, v.toLongLong());
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(m_stmt, at, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Double:
            sqlite3_bind_double(m_stmt, at, v.toDouble());
            break;
        case QMetaType::QDate: {
            const QByteArray d = v.toDate().toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(m_stmt, at, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(m_stmt, at, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString err = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    throw DatabaseError::fromSql(err);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

qint64 Statement::columnInt(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

QVariant Statement::column(int i, FieldType type) const
{
    const int kind = sqlite3_column_type(m_stmt, i);
    if (kind == SQLITE_NULL)
        return {};
    auto text = [&] {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
    };
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return QVariant(int(sqlite3_column_int64(m_stmt, i)));
    case FieldType::Money:
        if (kind != SQLITE_INTEGER)
            throw notStoredMoney(text());
        return Currency::fromRaw(sqlite3_column_int64(m_stmt, i)).toVariant();
    case FieldType::Float:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case FieldType::Boolean:
        return QVariant(sqlite3_column_int(m_stmt, i) != 0);
    case FieldType::Date: {
        const QDate d = parseIsoDate(text());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::String:
    case FieldType::Memo:
        return QVariant(text());
    case FieldType::Unknown:
        break;
    }
    switch (kind) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    default:
        return QVariant(text());
    }
}

} // namespace kestrel::data
