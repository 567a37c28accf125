/*
 * Gives the columns of a SQLite table new declared types by building the table again.
 * rebuildTable() first reads what dropping the old table would lose: its CREATE text, the SQL of
 * its indexes and triggers, its row count and its autoincrement number. It then edits the CREATE
 * text, fills the new table from the old, drops the old one and renames the new one into its
 * place. An error leaves as an exception at whatever step it happens, so the work has to run in
 * the caller's transaction or savepoint.
 */
#include "data/TableRebuild.h"

#include "data/SqlWriter.h"
#include "data/Statement.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

QStringList texts(sqlite3* db, const QString& sql, const QList<QVariant>& binds = {})
{
    Statement st(db, sql);
    st.bind(binds);
    QStringList out;
    while (st.step())
        out << st.column(0, FieldType::Memo).toString();
    return out;
}

// The table's CREATE statement under `newName`, with the columns declared anew.
QString rebuiltCreate(const QString& sql, const QString& newName, const QList<Redeclaration>& columns,
                      const std::function<DatabaseError(const QString&)>& failure)
{
    // The body starts at the first parenthesis, so the old table name falls away and the first
    // column is found right after the parenthesis itself.
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    if (open < 0)
        throw failure(u"не разобрано описание таблицы"_s);
    QString body = sql.mid(open);
    for (const Redeclaration& c : columns) {
        const QString name = QRegularExpression::escape(c.column);
        // The old type as a whole word: MONEY is not the start of MONEY_E4, VARCHAR(10) not of VARCHAR(100).
        const QRegularExpression re(u"((?:^|[(,])\\s*(?:\"%1\"|\\[%1\\]|`%1`|%1)\\s+)%2(?![\\w(])"_s.arg(
                                        name, QRegularExpression::escape(c.from)),
                                    QRegularExpression::CaseInsensitiveOption);
        // Exactly one match is required: none means the column is declared otherwise, and with two
        // the replacement would change both. Group 1 keeps the separator, name and spacing, so in
        // ", Sum MONEY NOT NULL" only MONEY changes.
        if (body.count(re) != 1)
            throw failure(u"не найдено описание столбца %1"_s.arg(c.column));
        body.replace(re, u"\\1"_s + c.to);
    }
    return u"CREATE TABLE "_s + quoteIdentifier(newName) + QLatin1Char(' ') + body;
}

std::optional<qint64> sequenceOf(sqlite3* db, const QString& table)
{
    // SQLite makes sqlite_sequence with the first AUTOINCREMENT table; before that, a query on it
    // would fail.
    if (texts(db, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'"_s)
            .isEmpty())
        return std::nullopt;
    Statement st(db, u"SELECT seq FROM sqlite_sequence WHERE name = ?"_s);
    st.bind({table});
    if (!st.step())
        return std::nullopt;
    return st.columnInt(0);
}

qint64 rowCount(sqlite3* db, const QString& table)
{
    Statement st(db, u"SELECT count(*) FROM "_s + quoteIdentifier(table));
    st.step();
    return st.columnInt(0);
}

} // namespace

void execRaw(sqlite3* db, const QString& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw DatabaseError::fromSql(text);
    }
}

QList<DeclaredColumn> declaredColumns(sqlite3* db, const QString& table)
{
    Statement st(db, u"PRAGMA table_info(%1)"_s.arg(quoteIdentifier(table)));
    QList<DeclaredColumn> out;
    int keyParts = 0;
    while (st.step()) {
        DeclaredColumn c{st.column(1, FieldType::Memo).toString(), st.column(2, FieldType::Memo).toString()};
        // Field 5 is the column's place in the primary key, from 1, or 0 outside it. Only a single
        // INTEGER key column stands for the row id, so with a key over two columns the marks are
        // cleared again below.
        if (st.columnInt(5) > 0) {
            ++keyParts;
            c.integerKey = c.declared.compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0;
        }
        out << c;
    }
    if (keyParts != 1)
        for (DeclaredColumn& c : out)
            c.integerKey = false;
    return out;
}

void rebuildTable(sqlite3* db, const QString& table, const QList<Redeclaration>& columns,
                  const std::function<QString(const QString& column)>& source,
                  const std::function<DatabaseError(const QString& cause)>& failure)
{
    const QStringList create = texts(
        db, u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s, {table});
    if (create.size() != 1)
        throw failure(u"таблица не найдена"_s);
    // Indexes and triggers go with the old table; they are made again, as they were, on the new one.
    const QStringList dependents = texts(db,
                                         u"SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') "
                                         "AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"_s,
                                         {table});
    // Read before the drop, which deletes the table's row in sqlite_sequence.
    const std::optional<qint64> sequence = sequenceOf(db, table);
    const qint64 rows = rowCount(db, table);
    const QString rebuilt = table + u"_rebuilt"_s;

    execRaw(db, rebuiltCreate(create.first(), rebuilt, columns, failure));
    bool hasIntegerKey = false;
    QStringList targets, sources;
    for (const DeclaredColumn& c : declaredColumns(db, table)) {
        hasIntegerKey = hasIntegerKey || c.integerKey;
        targets << quoteIdentifier(c.name);
        // Without a source function every column is copied as it is. Targets and sources grow
        // together, as the INSERT pairs them by position.
        const QString given = source ? source(c.name) : QString();
        sources << (given.isEmpty() ? quoteIdentifier(c.name) : given);
    }
    if (!hasIntegerKey) { // keep the row ids of a table without its own integer key
        targets.prepend(u"rowid"_s);
        sources.prepend(u"rowid"_s);
    }
    execRaw(db,
            u"INSERT INTO %1 (%2) SELECT %3 FROM %4"_s.arg(quoteIdentifier(rebuilt), targets.join(u", "_s),
                                                           sources.join(u", "_s), quoteIdentifier(table)));
    if (rowCount(db, rebuilt) != rows)
        throw failure(u"скопированы не все строки"_s);
    execRaw(db, u"DROP TABLE "_s + quoteIdentifier(table));
    // Views and triggers of other tables name the table as it was called; they must not be rewritten.
    const QString legacyAlter = texts(db, u"PRAGMA legacy_alter_table"_s).value(0);
    // The setting belongs to the connection and a rollback does not undo it, so it is put back on
    // both ways out.
    const QString restore = u"PRAGMA legacy_alter_table = "_s + (legacyAlter == u"1"_s ? u"ON"_s : u"OFF"_s);
    execRaw(db, u"PRAGMA legacy_alter_table = ON"_s);
    try {
        execRaw(db, u"ALTER TABLE %1 RENAME TO %2"_s.arg(quoteIdentifier(rebuilt), quoteIdentifier(table)));
    } catch (...) {
        execRaw(db, restore);
        throw;
    }
    execRaw(db, restore);
    // Their SQL names the table by its final name, so they wait for the rename. Automatic indexes
    // of UNIQUE and key constraints have no SQL, are not in this list and came with the CREATE
    // statement.
    for (const QString& sql : dependents)
        execRaw(db, sql);
    // The copy leaves the sequence at the highest id copied, which may be lower than before. With
    // ids up to 7 and a stored 12, the next row must get 13, not 8.
    if (sequence) {
        Statement del(db, u"DELETE FROM sqlite_sequence WHERE name = ?"_s);
        del.bind({table});
        del.step();
        Statement ins(db, u"INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"_s);
        ins.bind({table, *sequence});
        ins.step();
    }
}

} // namespace kestrel::data
