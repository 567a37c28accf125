#include "data/MoneyUpgrade.h"

#include "data/Currency.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"
#include "data/TableRebuild.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

constexpr char ConvertFunction[] = "kestrel_money_e4";

DatabaseError upgradeError(const QString& table, const QString& cause)
{
    return DatabaseError(u"Не удалось перевести суммы таблицы %1 в точный вид: %2"_s.arg(table, cause));
}

bool isLegacyMoney(const DeclaredColumn& c)
{
    return c.declared.compare(QLatin1String(LegacyMoneyDeclaredType), Qt::CaseInsensitive) == 0;
}

// The money columns of a schema table still declared the old way.
QStringList legacyMoneyColumns(sqlite3* db, const TableDef& t)
{
    QStringList out;
    const QList<DeclaredColumn> columns = declaredColumns(db, t.name);
    for (const FieldDef& f : t.fields) {
        if (f.type != FieldType::Money)
            continue;
        for (const DeclaredColumn& c : columns)
            if (c.name.compare(f.name, Qt::CaseInsensitive) == 0 && isLegacyMoney(c))
                out << c.name;
    }
    return out;
}

// The old number in units as ten-thousandths. A number outside the range is kept as the bytes
// of its text: stored as an INTEGER or a whole REAL, the column's numeric affinity would make it
// read as another, smaller amount; a blob is never converted, and reading it reports it. Other
// values (null, a text that is no number) are kept as they are.
void convertValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    try {
        if (type == SQLITE_INTEGER) {
            sqlite3_result_int64(ctx, Currency::fromUnits(sqlite3_value_int64(v)).raw());
            return;
        }
        if (type == SQLITE_FLOAT) {
            sqlite3_result_int64(ctx, Currency::fromDouble(sqlite3_value_double(v)).raw());
            return;
        }
    } catch (const InvalidOperationError&) {
        const auto* text = sqlite3_value_text(v);
        sqlite3_result_blob(ctx, text, sqlite3_value_bytes(v), SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_value(ctx, v);
}

void upgradeTable(sqlite3* db, const QString& table, const QStringList& money)
{
    QList<Redeclaration> columns;
    for (const QString& c : money)
        columns.append({c, QLatin1String(LegacyMoneyDeclaredType), QLatin1String(MoneyDeclaredType)});
    rebuildTable(
        db, table, columns,
        [&](const QString& column) {
            return money.contains(column)
                       ? QLatin1String(ConvertFunction) + u"("_s + quoteIdentifier(column) + u")"_s
                       : QString();
        },
        [&](const QString& cause) { return upgradeError(table, cause); });
}

} // namespace

bool needsMoneyUpgrade(QSqlDatabase& db)
{
    sqlite3* raw = sqliteHandle(db);
    for (const TableDef& t : schemaTables())
        if (!legacyMoneyColumns(raw, t).isEmpty())
            return true;
    return false;
}

void upgradeMoneyColumns(QSqlDatabase& db)
{
    sqlite3* raw = sqliteHandle(db);
    if (sqlite3_create_function_v2(raw, ConvertFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &convertValue, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError::fromSql(QString::fromUtf8(sqlite3_errmsg(raw)));
    // The function serves this upgrade only; it never enters the schema.
    struct Unregister
    {
        sqlite3* db;
        ~Unregister()
        {
            sqlite3_create_function_v2(db, ConvertFunction, 1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
        }
    } unregister{raw};

    execRaw(raw, u"SAVEPOINT money_upgrade"_s);
    try {
        for (const TableDef& t : schemaTables()) {
            const QStringList money = legacyMoneyColumns(raw, t);
            if (!money.isEmpty())
                upgradeTable(raw, t.name, money);
        }
        execRaw(raw, u"RELEASE money_upgrade"_s);
    } catch (...) {
        execRaw(raw, u"ROLLBACK TO money_upgrade"_s);
        execRaw(raw, u"RELEASE money_upgrade"_s);
        throw;
    }
}

} // namespace kestrel::data
