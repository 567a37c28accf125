/*
 * Keeps a folded copy of each case-insensitively indexed field in a column of its own, and finds,
 * fills and checks those copies. foldedKeys() derives the columns from a table's definition;
 * lookups, triggers and refills start from that list. The triggers leave a key NULL after an
 * insert or a change of its field, and NULL is how a refill finds its rows. refillFoldedKeys()
 * runs one FoldedKeyFiller per table inside one transaction, which the filler's own refill()
 * joins. SQLite folds within a single UPDATE through a registered function; PostgreSQL rows are
 * read, folded here and written back.
 */
#include "data/FoldedKeys.h"

#include "data/Error.h"
#include "data/Format.h"
#include "data/PgSql.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"

#include <sqlite3.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace kestrel::data {

// The "_fold" suffix is set only here, so a case-insensitive index on "Name" gives {"Name",
// "Name_fold"} to every caller; other indexes give nothing.
QList<FoldedKey> foldedKeys(const TableDef& table)
{
    QList<FoldedKey> keys;
    for (const auto& i : table.indexes)
        if (i.caseInsensitive)
            keys.append(FoldedKey{i.field, i.field + u"_fold"_s});
    return keys;
}

QString foldedKeyColumn(const TableDef& table, const QString& field)
{
    for (const auto& k : foldedKeys(table))
        if (k.field.compare(field, Qt::CaseInsensitive) == 0)
            return k.column;
    return {};
}

// Goes by the table's declared keys and not by the suffix, so an ordinary column whose name
// happens to end in "_fold" is not taken for a key.
bool isFoldedKeyColumn(const TableDef* table, const QString& column)
{
    if (!table)
        return false;
    for (const auto& k : foldedKeys(*table))
        if (k.column.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A null field must still get a key that is not null: refills select rows by a NULL key, so a null
// result here would bring the same rows up again at every refill.
QVariant foldedKeyOf(const QVariant& fieldValue)
{
    return QVariant(isNullValue(fieldValue) ? QString(u""_s) : foldCase(fieldValue.toString()));
}

QStringList foldedKeyTriggers(const TableDef& table)
{
    QStringList out;
    const QString t = quoteIdentifier(table.name);
    for (const auto& k : foldedKeys(table)) {
        const QString f = quoteIdentifier(k.field), c = quoteIdentifier(k.column);
        // Runs inside the trigger after the row is stored, hence the search by new.rowid. It sets
        // only the key column, so the update trigger below, which watches the field, does not fire
        // from it.
        const QString clear = u"UPDATE %1 SET %2 = NULL WHERE rowid = new.rowid;"_s.arg(t, c);
        // A row inserted without a key already has the NULL that a refill looks for, so the extra
        // UPDATE is spared by the WHEN clause.
        out << u"CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN new.%3 IS NOT NULL BEGIN %4 END"_s.arg(
            quoteIdentifier(table.name + u"_"_s + k.column + u"_insert"_s), t, c, clear);
        // IS NOT compares NULL like any other value, so a change from NULL to text or back also
        // empties the key; with <> the condition would be NULL and the trigger would stay silent.
        // Setting a field to the value it already had keeps the key.
        out << u"CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN new.%2 IS NOT old.%2 BEGIN %4 END"_s.arg(
            quoteIdentifier(table.name + u"_"_s + k.column + u"_update"_s), f, t, clear);
    }
    return out;
}

namespace {

// The key columns that the table in the file really has (an old file opened for reading has none).
QList<FoldedKey> presentKeys(DbHandle raw, const TableDef& table)
{
    QList<FoldedKey> present;
    const QList<FoldedKey> keys = foldedKeys(table);
    if (keys.isEmpty())
        return present;
    Statement info(raw, raw.isPostgres() ? u"SELECT column_name::text FROM information_schema.columns WHERE "
                                           "table_schema = current_schema() AND table_name = ?"_s
                                         : u"SELECT name FROM pragma_table_info(?)"_s);
    info.bind({table.name});
    QStringList columns;
    while (info.step())
        columns << info.column(0, FieldType::String).toString().toLower();
    // Both sides are lowered, so a difference in letter case between the definition and the file
    // does not hide a column. The result keeps the order of foldedKeys().
    for (const auto& k : keys)
        if (columns.contains(k.column.toLower()))
            present << k;
    return present;
}

// Runs `write` in a savepoint of its own when no transaction is open, so that the keys of one
// statement's rows are written together.
template <typename Write> int inTransaction(DbHandle h, Write write)
{
    if (h.isPostgres()) {
        // A server has savepoints only inside a transaction.
        PgSession* pg = h.pg();
        // Only the call that opened the transaction may end it. Inside a caller's transaction an
        // exception is just passed on, and the rollback is left to that caller.
        const bool own = !pg->inTransaction();
        if (own)
            pg->exec("BEGIN", u"Запись ключей поиска"_s);
        int written = 0;
        try {
            written = write();
        } catch (...) {
            if (own)
                pg->quietExec("ROLLBACK");
            throw;
        }
        if (own)
            pg->exec("COMMIT", u"Запись ключей поиска"_s);
        return written;
    }
    sqlite3* raw = h.sqlite();
    // Autocommit is on exactly when no transaction is open. A SAVEPOINT then starts one, and
    // releasing this outermost savepoint commits it.
    const bool own = sqlite3_get_autocommit(raw) != 0;
    if (own && sqlite3_exec(raw, "SAVEPOINT kestrel_fold", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError::fromSql(QString::fromUtf8(sqlite3_errmsg(raw)));
    int written = 0;
    try {
        written = write();
    } catch (...) {
        if (own) {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it
            // is what ends the transaction. Their results are ignored so that the first error is
            // the one that reaches the caller.
            sqlite3_exec(raw, "ROLLBACK TO kestrel_fold", nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "RELEASE kestrel_fold", nullptr, nullptr, nullptr);
        }
        throw;
    }
    if (own && sqlite3_exec(raw, "RELEASE kestrel_fold", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError::fromSql(QString::fromUtf8(sqlite3_errmsg(raw)));
    return written;
}

} // namespace

namespace {

// kestrel_fold(value): foldedKeyOf() as an SQL function of the program's connection, so that one
// statement fills every empty key of a column. The file never names it (no trigger, index or view
// does), so other tools read the file as before.
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    // The text is asked for before its byte count, because the call may convert the value and the
    // count has to belong to the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray folded =
        foldedKeyOf(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toString().toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, since `folded` is destroyed on return. The
    // literal above lives for the whole run and needs none.
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

void registerFold(sqlite3* db)
{
    const int rc = sqlite3_create_function_v2(db, "kestrel_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, foldFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError::fromSql(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

// The constructor sets only the first pair on SQLite and only the second on PostgreSQL.
// refillKeys() must branch the same way, or it would follow a null pointer.
struct FoldedKeyFiller::Key
{
    // Whether a key is empty is asked first: the fill takes the write lock even when it changes
    // nothing, and another copy of the program may hold it.
    std::unique_ptr<Statement> anyEmpty, fill;
    // A server cannot call the program's folding: the empty keys are read and written back.
    std::unique_ptr<Statement> read, write;
};

namespace {

bool readOnly(DbHandle h)
{
    return !h.isPostgres() && sqlite3_db_readonly(h.sqlite(), "main") != 0;
}

} // namespace

// An unknown table, a read-only file or a table without key columns leaves m_keys empty, which
// refill() takes as nothing to do.
FoldedKeyFiller::FoldedKeyFiller(DbHandle db, const QString& table) : m_db(db)
{
    const TableDef* def = findTable(table);
    if (!def || readOnly(db))
        return;
    const QList<FoldedKey> present = presentKeys(db, *def);
    if (present.isEmpty())
        return;
    const QString t = quoteIdentifier(def->name);
    if (db.isPostgres()) {
        for (const auto& k : present) {
            const QString c = quoteIdentifier(k.column);
            Key key;
            key.read = std::make_unique<Statement>(
                db, u"SELECT rowid, %1 FROM %2 WHERE %3 IS NULL"_s.arg(quoteIdentifier(k.field), t, c),
                u"Чтение таблицы %1"_s.arg(def->name));
            key.write = std::make_unique<Statement>(db, u"UPDATE %1 SET %2 = ? WHERE rowid = ?"_s.arg(t, c),
                                                    u"Запись ключей поиска таблицы %1"_s.arg(def->name));
            m_keys.push_back(std::move(key));
        }
        return;
    }
    // SQLite resolves function names while preparing a statement, so kestrel_fold has to exist
    // before the fill statements below are prepared.
    registerFold(db.sqlite());
    for (const auto& k : present) {
        const QString c = quoteIdentifier(k.column);
        m_keys.push_back(
            Key{std::make_unique<Statement>(db, u"SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1"_s.arg(t, c),
                                            u"Чтение таблицы %1"_s.arg(def->name)),
                std::make_unique<Statement>(db,
                                            u"UPDATE %1 SET %2 = kestrel_fold(%3) WHERE %2 IS NULL"_s.arg(
                                                t, c, quoteIdentifier(k.field)),
                                            u"Запись ключей поиска таблицы %1"_s.arg(def->name)),
                nullptr, nullptr});
    }
}

FoldedKeyFiller::~FoldedKeyFiller() = default;

int FoldedKeyFiller::refill()
{
    if (m_keys.empty() || readOnly(m_db))
        return 0;
    return inTransaction(m_db, [this] { return refillKeys(); });
}

int FoldedKeyFiller::refillKeys()
{
    int written = 0;
    if (m_db.isPostgres()) {
        for (Key& k : m_keys) {
            // The rows are collected and the SELECT is reset before the first UPDATE, so the table
            // is not changed while it is still being read.
            std::vector<std::pair<qint64, QVariant>> empty;
            k.read->bind({});
            while (k.read->step())
                empty.emplace_back(k.read->columnInt(0), foldedKeyOf(k.read->column(1, FieldType::String)));
            k.read->reset();
            for (const auto& [rowid, key] : empty) {
                k.write->bind({key, rowid});
                written += k.write->exec();
            }
        }
        return written;
    }
    for (Key& k : m_keys) {
        try {
            k.anyEmpty->bind({});
            const bool any = k.anyEmpty->step();
            // The probe stops on its first row without running to its end; the reset finishes that
            // read before the fill writes to the same table.
            k.anyEmpty->reset();
            if (any)
                written += k.fill->exec();
        } catch (...) {
            // a statement left standing would keep the savepoint from rolling back
            k.anyEmpty->reset();
            k.fill->reset();
            throw;
        }
    }
    return written;
}

int refillFoldedKeys(QSqlDatabase& db, const QString& table)
{
    return refillFoldedKeys(rawHandle(db), table);
}

int refillFoldedKeys(DbHandle raw, const QString& table)
{
    if (readOnly(raw))
        return 0;
    // These pointers are used after the loop has ended, so the definitions that schemaTables() and
    // findTable() hand out must outlive it.
    QList<const TableDef*> tables;
    if (table.isEmpty()) {
        for (const auto& t : schemaTables())
            if (!foldedKeys(t).isEmpty())
                tables << &t;
    } else if (const TableDef* t = findTable(table); t && !foldedKeys(*t).isEmpty()) {
        tables << t;
    }
    if (tables.isEmpty())
        return 0;
    // One transaction spans all the tables: when this call opened it, a failure in a later table
    // also undoes the keys written for earlier ones.
    return inTransaction(raw, [&] {
        int written = 0;
        for (const TableDef* t : tables)
            written += FoldedKeyFiller(raw, t->name).refill();
        return written;
    });
}

QStringList staleFoldedKeys(QSqlDatabase& db, int maxLines)
{
    const DbHandle raw = rawHandle(db);
    QStringList lines;
    for (const auto& t : schemaTables()) {
        for (const auto& k : presentKeys(raw, t)) {
            Statement st(raw, u"SELECT rowid, %1, %2 FROM %3"_s.arg(quoteIdentifier(k.field),
                                                                    quoteIdentifier(k.column),
                                                                    quoteIdentifier(t.name)));
            int stale = 0;
            qint64 first = 0;
            while (st.step()) {
                const QVariant key = st.column(2, FieldType::Unknown);
                // A NULL key is merely waiting for a refill and is not stale. For a field "ABC"
                // the key "abc" passes, while "Abc" is counted.
                if (isNullValue(key) || key == foldedKeyOf(st.column(1, FieldType::String)))
                    continue;
                if (stale++ == 0)
                    first = st.columnInt(0);
            }
            // maxLines limits only the report: columns after the limit are still scanned, but add
            // no line.
            if (stale > 0 && lines.size() < maxLines)
                lines << u"%1.%2: %3 stale folded key(s), first at rowid %4"_s.arg(t.fileName, k.column)
                             .arg(stale)
                             .arg(first);
        }
    }
    return lines;
}

} // namespace kestrel::data
