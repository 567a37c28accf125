#include "data/MoneyUpgrade.h"

#include "data/Currency.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>
#include <sqlite3.h>

namespace kestrel::data {

namespace {

constexpr char ConvertFunction[] = "kestrel_money_e4";

DatabaseError upgradeError(const QString& table, const QString& cause)
{
    return DatabaseError(u"Не удалось перевести суммы таблицы %1 в точный вид: %2"_qs.arg(table, cause));
}

void exec(sqlite3* db, const QString& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw DatabaseError::fromSql(text);
    }
}

QStringList texts(sqlite3* db, const QString& sql, const QList<QVariant>& binds = {})
{
    Statement st(db, sql);
    st.bind(binds);
    QStringList out;
    while (st.step())
        out << st.column(0, FieldType::Memo).toString();
    return out;
}

struct Column
{
    QString name;
    QString declared;
    bool integerKey = false;
};

QList<Column> columnsOf(sqlite3* db, const QString& table)
{
    Statement st(db, u"PRAGMA table_info(%1)"_qs.arg(quoteIdentifier(table)));
    QList<Column> out;
    int keyParts = 0;
    while (st.step()) {
        Column c{st.column(1, FieldType::Memo).toString(), st.column(2, FieldType::Memo).toString()};
        if (st.columnInt(5) > 0) {
            ++keyParts;
            c.integerKey = c.declared.compare(u"INTEGER"_qs, Qt::CaseInsensitive) == 0;
        }
        out << c;
    }
    if (keyParts != 1)
        for (Column& c : out)
            c.integerKey = false;
    return out;
}

bool isLegacyMoney(const Column& c)
{
    return c.declared.compare(QLatin1String(LegacyMoneyDeclaredType), Qt::CaseInsensitive) == 0;
}

// The money columns of a schema table still declared the old way.
QStringList legacyMoneyColumns(sqlite3* db, const TableDef& t)
{
    QStringList out;
    const QList<Column> columns = columnsOf(db, t.name);
    for (const FieldDef& f : t.fields) {
        if (f.type != FieldType::Money)
            continue;
        for (const Column& c : columns)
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

// The table's CREATE statement under `newName`, with the money columns declared the new way.
QString rebuiltCreate(const QString& table, const QString& sql, const QString& newName,
                      const QStringList& money)
{
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    if (open < 0)
        throw upgradeError(table, u"не разобрано описание таблицы"_qs);
    QString body = sql.mid(open);
    for (const QString& column : money) {
        const QString name = QRegularExpression::escape(column);
        const QRegularExpression re(u"((?:^|[(,])\\s*(?:\"%1\"|\\[%1\\]|`%1`|%1)\\s+)%2\\b"_qs.arg(
                                        name, QLatin1String(LegacyMoneyDeclaredType)),
                                    QRegularExpression::CaseInsensitiveOption);
        if (body.count(re) != 1)
            throw upgradeError(table, u"не найдено описание столбца %1"_qs.arg(column));
        body.replace(re, u"\\1"_qs + QLatin1String(MoneyDeclaredType));
    }
    return u"CREATE TABLE "_qs + quoteIdentifier(newName) + QLatin1Char(' ') + body;
}

std::optional<qint64> sequenceOf(sqlite3* db, const QString& table)
{
    if (texts(db, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'"_qs)
            .isEmpty())
        return std::nullopt;
    Statement st(db, u"SELECT seq FROM sqlite_sequence WHERE name = ?"_qs);
    st.bind({table});
    if (!st.step())
        return std::nullopt;
    return st.columnInt(0);
}

qint64 rowCount(sqlite3* db, const QString& table)
{
    Statement st(db, u"SELECT count(*) FROM "_qs + quoteIdentifier(table));
    st.step();
    return st.columnInt(0);
}

void upgradeTable(sqlite3* db, const QString& table, const QStringList& money)
{
    const QStringList create = texts(
        db, u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_qs, {table});
    if (create.size() != 1)
        throw upgradeError(table, u"таблица не найдена"_qs);
    // Indexes and triggers go with the old table; they are made again, as they were, on the new one.
    const QStringList dependents = texts(db,
                                         u"SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') "
                                         "AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"_qs,
                                         {table});
    const std::optional<qint64> sequence = sequenceOf(db, table);
    const qint64 rows = rowCount(db, table);
    const QString rebuilt = table + u"_money_e4"_qs;

    exec(db, rebuiltCreate(table, create.first(), rebuilt, money));
    const QList<Column> columns = columnsOf(db, table);
    bool hasIntegerKey = false;
    QStringList targets, sources;
    for (const Column& c : columns) {
        hasIntegerKey = hasIntegerKey || c.integerKey;
        targets << quoteIdentifier(c.name);
        sources << (money.contains(c.name)
                        ? QLatin1String(ConvertFunction) + u"("_qs + quoteIdentifier(c.name) + u")"_qs
                        : quoteIdentifier(c.name));
    }
    if (!hasIntegerKey) { // keep the row ids of a table without its own integer key
        targets.prepend(u"rowid"_qs);
        sources.prepend(u"rowid"_qs);
    }
    exec(db, u"INSERT INTO %1 (%2) SELECT %3 FROM %4"_qs.arg(quoteIdentifier(rebuilt), targets.join(u", "_qs),
                                                             sources.join(u", "_qs), quoteIdentifier(table)));
    if (rowCount(db, rebuilt) != rows)
        throw upgradeError(table, u"скопированы не все строки"_qs);
    exec(db, u"DROP TABLE "_qs + quoteIdentifier(table));
    // Views and triggers of other tables name the table as it was called; they must not be rewritten.
    const QString legacyAlter = texts(db, u"PRAGMA legacy_alter_table"_qs).value(0);
    exec(db, u"PRAGMA legacy_alter_table = ON"_qs);
    try {
        exec(db, u"ALTER TABLE %1 RENAME TO %2"_qs.arg(quoteIdentifier(rebuilt), quoteIdentifier(table)));
    } catch (...) {
        exec(db, u"PRAGMA legacy_alter_table = "_qs + (legacyAlter == u"1"_qs ? u"ON"_qs : u"OFF"_qs));
        throw;
    }
    exec(db, u"PRAGMA legacy_alter_table = "_qs + (legacyAlter == u"1"_qs ? u"ON"_qs : u"OFF"_qs));
    for (const QString& sql : dependents)
        exec(db, sql);
    if (sequence) {
        Statement del(db, u"DELETE FROM sqlite_sequence WHERE name = ?"_qs);
        del.bind({table});
        del.step();
        Statement ins(db, u"INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"_qs);
        ins.bind({table, *sequence});
        ins.step();
    }
}

} // namespace

bool needsMoneyUpgrade(QSqlDatabase& db)
{
    sqlite3* raw = rawHandle(db);
    for (const TableDef& t : schemaTables())
        if (!legacyMoneyColumns(raw, t).isEmpty())
            return true;
    return false;
}

void upgradeMoneyColumns(QSqlDatabase& db)
{
    sqlite3* raw = rawHandle(db);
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

    exec(raw, u"SAVEPOINT money_upgrade"_qs);
    try {
        for (const TableDef& t : schemaTables()) {
            const QStringList money = legacyMoneyColumns(raw, t);
            if (!money.isEmpty())
                upgradeTable(raw, t.name, money);
        }
        exec(raw, u"RELEASE money_upgrade"_qs);
    } catch (...) {
        exec(raw, u"ROLLBACK TO money_upgrade"_qs);
        exec(raw, u"RELEASE money_upgrade"_qs);
        throw;
    }
}

} // namespace kestrel::data
