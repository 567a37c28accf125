/*
 * Brings an existing database file up to the current schema by an ordered list of steps, counted
 * in SQLite's user_version. upgradeDatabase() opens a transaction, picks the steps past the stored
 * number whose check still finds work, copies the file aside, applies them and stores the new
 * number before it commits. finishUpgrade() follows outside the transaction, compacting the file
 * and giving the copy its lasting name. Each step pairs a check with a change, and the checks
 * shown here look at the real tables rather than the number, so a change already present is not
 * asked for again.
 */
#include "data/Upgrade.h"

#include "data/Database.h"
#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/MoneyUpgrade.h"
#include "data/Schema.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"
#include "data/TableRebuild.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError::fromSql(q.lastError().text());
}

bool hasColumn(QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"_s);
    q.addBindValue(table);
    q.addBindValue(column);
    if (!q.exec())
        throw DatabaseError::fromSql(q.lastError().text());
    return q.next();
}

bool hasTable(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s);
    q.addBindValue(table);
    if (!q.exec())
        throw DatabaseError::fromSql(q.lastError().text());
    return q.next();
}

} // namespace

// A step's place is its version number: a file at version 4 has passed the first four and is
// checked from the fifth. New steps therefore go at the end, and none may be moved or removed.
const std::vector<UpgradeStep>& upgradeSteps()
{
    // The widening functions stand twice because a file stored at version 3 is past the first
    // entry and would otherwise not be checked for the widths named in the second. When both are
    // chosen in one run, the second finds nothing narrow left and changes nothing.
    static const std::vector<UpgradeStep> steps{
        {"folded key columns instead of the KFOLD collation", needsFoldedKeyUpgrade, upgradeFoldedKeys},
        {"money columns as exact integers", needsMoneyUpgrade, upgradeMoneyColumns},
        {"text columns as wide as the schema has them", needsWiderTextColumns, widenTextColumns},
        {"bank names of 160 characters, basis document numbers of 15", needsWiderTextColumns,
         widenTextColumns},
        {"the orders' UIN column", needsUinColumn, addUinColumn},
        {"the index of the orders' numbers", needsOrderNumberIndex, addOrderNumberIndex},
    };
    return steps;
}

int schemaVersion()
{
    return int(upgradeSteps().size());
}

int storedSchemaVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next())
        throw DatabaseError::fromSql(q.lastError().text());
    return q.value(0).toInt();
}

void setStoredSchemaVersion(QSqlDatabase& db, int version)
{
    exec(db, u"PRAGMA user_version = %1"_s.arg(version));
}

bool upgradeNeeded(QSqlDatabase& db)
{
    return storedSchemaVersion(db) < schemaVersion();
}

QString backupFileName(const QString& file, const QDateTime& at)
{
    const QString base = file + u".bak-"_s + at.toString(u"yyyyMMdd-HHmmss"_s);
    QString name = base;
    // The first name has no number; if it is taken, -2, -3 and so on are tried until one is free.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + u"-"_s + QString::number(n);
    return name;
}

void backupDatabase(const QString& file, const QString& target)
{
    // A connection of its own, which reads what is committed while the caller's holds the write
    // lock (the log is read too).
    sqlite3* source = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &source, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(source));
        sqlite3_close(source);
        throw DatabaseError(u"Не удалось сохранить копию базы данных в %1: %2"_s.arg(target, error));
    }
    Database::registerCollation(source);
    sqlite3* copy = nullptr;
    const QByteArray name = target.toUtf8();
    int rc = sqlite3_open_v2(name.constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString error;
    if (rc == SQLITE_OK) {
        if (sqlite3_backup* b = sqlite3_backup_init(copy, "main", source, "main")) {
            // The -1 copies all pages in one call, whose success is SQLITE_DONE; that is turned
            // into SQLITE_OK so that the one test below serves every path.
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        } else {
            rc = sqlite3_errcode(copy);
        }
    }
    if (rc != SQLITE_OK)
        error = QString::fromUtf8(copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc));
    sqlite3_close(copy);
    sqlite3_close(source);
    if (rc != SQLITE_OK) {
        QFile::remove(target);
        throw DatabaseError(u"Не удалось сохранить копию базы данных в %1: %2"_s.arg(target, error));
    }
}

namespace {

std::vector<const UpgradeStep*> missingSteps(QSqlDatabase& db)
{
    const auto& steps = upgradeSteps();
    std::vector<const UpgradeStep*> todo;
    // Every check runs here, before any step is applied. A negative stored version counts as 0,
    // and one at or past the end of the list chooses nothing.
    for (int i = std::max(storedSchemaVersion(db), 0); i < int(steps.size()); ++i)
        if (steps[size_t(i)].needed(db))
            todo.push_back(&steps[size_t(i)]);
    return todo;
}

} // namespace

namespace {

void removeWithCompanions(const QString& file)
{
    // The empty suffix is the file itself. A journal or log left from an older copy must go too,
    // or SQLite could apply it to a new file of the same name.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

qint64 pragmaNumber(QSqlDatabase& db, const QString& pragma)
{
    QSqlQuery q(db);
    if (!q.exec(u"PRAGMA "_s + pragma) || !q.next())
        throw DatabaseError::fromSql(q.lastError().text());
    return q.value(0).toLongLong();
}

} // namespace

QString pendingBackupFileName(const QString& file)
{
    return file + u".bak-upgrade"_s;
}

QString upgradeDatabase(QSqlDatabase& db, const QString& file)
{
    const QString pending = pendingBackupFileName(file);
    bool copied = false;
    try {
        // The write lock before the copy: a second copy of the program opening the file at the same
        // moment waits, then finds the steps done and copies nothing.
        Transaction tx(db);
        const std::vector<const UpgradeStep*> steps = missingSteps(db);
        if (!steps.empty()) {
            // The copy of an attempt that was stopped is made again in its place: the file may have
            // been written since by an earlier version, and a copy stopped part way is no copy.
            removeWithCompanions(pending);
            // Set before the copy begins, so that one failing part way is removed as well.
            copied = true;
            backupDatabase(file, pending);
            syncFolder(QFileInfo(file).absolutePath()); // the copy is on the disk before the file changes
        }
        for (const UpgradeStep* s : steps) {
            // The error is thrown on with the step's title and passes the commit by, so neither
            // the earlier steps nor the version number stay.
            try {
                s->apply(db);
            } catch (const Error& e) {
                throw DatabaseError(
                    u"Не удалось обновить базу данных %1 (%2): %3. Файл остался прежним"_s.arg(
                        file, QString::fromLatin1(s->what), e.message()));
            }
        }
        // Stored even when no step was needed, so that upgradeNeeded() is false next time. The
        // number is part of the database file and is committed or rolled back with the steps.
        setStoredSchemaVersion(db, schemaVersion());
        tx.commit();
    } catch (...) {
        // The file is as it was: its copy is of no use.
        if (copied)
            removeWithCompanions(pending);
        throw;
    }
    // Only after the commit, since VACUUM cannot run inside a transaction.
    return copied ? finishUpgrade(db, file) : QString();
}

QString finishUpgrade(QSqlDatabase& db, const QString& file)
{
    const QString pending = pendingBackupFileName(file);
    if (!QFileInfo::exists(pending))
        return {};
    // A rebuilt table leaves its old pages free: without compacting, the file would keep its
    // old size in free pages on top of the new one. A failure here costs only the space.
    try {
        if (pragmaNumber(db, u"freelist_count"_s) > 0) {
            QSqlQuery q(db);
            if (!q.exec(u"VACUUM"_s))
                throw DatabaseError::fromSql(q.lastError().text());
        }
        // The compacted pages go from the log into the file, and the log does not keep their size.
        pragmaNumber(db, u"wal_checkpoint(TRUNCATE)"_s);
    } catch (const Error& e) {
        qWarning("%s", e.what());
    }
    const QString backup = backupFileName(file, QDateTime::currentDateTime());
    // Renaming comes last: a stop during compacting leaves the pending name in place, and as that
    // name is all this function goes by, a later call can do the work again.
    if (!QFile::rename(pending, backup)) {
        qWarning("%s", qPrintable(u"Копия базы данных осталась под именем %1"_s.arg(pending)));
        return pending;
    }
    syncFolder(QFileInfo(file).absolutePath());
    return backup;
}

// ---------------------------------------------------------------- folded keys

bool needsFoldedKeyUpgrade(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT 1 FROM sqlite_master WHERE sql LIKE ?"_s);
    q.addBindValue(u"%COLLATE "_s + QLatin1String(FoldCollation) + u"%"_s);
    if (!q.exec())
        throw DatabaseError::fromSql(q.lastError().text());
    if (q.next())
        return true;
    // The key columns can be missing even when no SQL names the collation. Tables the file lacks
    // are passed over, as the upgrade passes them over too.
    for (const auto& t : schemaTables())
        for (const auto& k : foldedKeys(t))
            if (hasTable(db, t.name) && !hasColumn(db, t.name, k.column))
                return true;
    return false;
}

void upgradeFoldedKeys(QSqlDatabase& db)
{
    for (const auto& t : schemaTables()) {
        const QList<FoldedKey> keys = foldedKeys(t);
        if (keys.isEmpty() || !hasTable(db, t.name))
            continue;
        // Dropped here to be made again below under the same names. The columns are added in
        // between, because CREATE INDEX fails on a column that does not exist.
        for (const auto& i : t.indexes)
            if (i.caseInsensitive)
                exec(db, u"DROP INDEX IF EXISTS %1"_s.arg(quoteIdentifier(i.name)));
        for (const auto& k : keys)
            if (!hasColumn(db, t.name, k.column))
                exec(db, u"ALTER TABLE %1 ADD COLUMN %2 TEXT"_s.arg(quoteIdentifier(t.name),
                                                                    quoteIdentifier(k.column)));
        for (const auto& i : t.indexes)
            if (i.caseInsensitive)
                exec(db, indexStatement(t, i));
        for (const QString& sql : foldedKeyTriggers(t)) {
            // The name is the text between the first two quotes, so the trigger's own name must be
            // the first thing quoted in its statement.
            const QString name = sql.section(QLatin1Char('"'), 1, 1);
            exec(db, u"DROP TRIGGER IF EXISTS %1"_s.arg(quoteIdentifier(name)));
            exec(db, sql);
        }
    }
    // ADD COLUMN leaves NULL in the rows already stored, and triggers act only on later writes, so
    // the keys of existing rows are filled once at the end.
    refillFoldedKeys(db);
}

// ---------------------------------------------------------------- the UIN column

bool needsUinColumn(QSqlDatabase& db)
{
    // Both tests are needed: hasColumn() is false for a missing table too, and ALTER TABLE would
    // then fail.
    return hasTable(db, u"PLAT"_s) && !hasColumn(db, u"PLAT"_s, u"UIN"_s);
}

void addUinColumn(QSqlDatabase& db)
{
    // PLAT and its UIN field must stay in the schema, as both results are dereferenced at once.
    // The new column goes last in the file's table, wherever the schema has it.
    const FieldDef& uin = *findTable(u"PLAT"_s)->field(u"UIN"_s);
    exec(db, u"ALTER TABLE \"PLAT\" ADD COLUMN %1 %2"_s.arg(quoteIdentifier(uin.name), declaredType(uin)));
}

bool needsOrderNumberIndex(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'PLAT_No' COLLATE NOCASE"_s);
    if (!q.exec())
        throw DatabaseError::fromSql(q.lastError().text());
    return hasTable(db, u"PLAT"_s) && !q.next();
}

void addOrderNumberIndex(QSqlDatabase& db)
{
    const TableDef& plat = *findTable(u"PLAT"_s);
    exec(db, indexStatement(plat, *plat.indexNamed(u"PLAT_No"_s)));
}

// ---------------------------------------------------------------- text column widths

namespace {

// The columns of `t` that the file declares as VARCHAR(n) with n below the schema's size.
QList<Redeclaration> narrowTextColumns(sqlite3* db, const TableDef& t)
{
    // Anchored at both ends: VARCHAR(15) gives 15, while TEXT or a VARCHAR without a length does
    // not match and is left alone.
    static const QRegularExpression varchar(u"^VARCHAR\\((\\d+)\\)$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    QList<Redeclaration> out;
    const QList<DeclaredColumn> columns = declaredColumns(db, t.name);
    for (const FieldDef& f : t.fields) {
        if (f.type != FieldType::String)
            continue;
        for (const DeclaredColumn& c : columns) {
            const QRegularExpressionMatch m = varchar.match(c.declared);
            // Equal and wider columns are kept, so none is ever narrowed. The declared type is
            // passed on as stored, since rebuildTable() searches the CREATE text for it.
            if (c.name.compare(f.name, Qt::CaseInsensitive) == 0 && m.hasMatch() &&
                m.captured(1).toInt() < f.size)
                out.append({c.name, c.declared, declaredType(f)});
        }
    }
    return out;
}

} // namespace

bool needsWiderTextColumns(QSqlDatabase& db)
{
    sqlite3* raw = sqliteHandle(db);
    for (const TableDef& t : schemaTables())
        if (!narrowTextColumns(raw, t).isEmpty())
            return true;
    return false;
}

void widenTextColumns(QSqlDatabase& db)
{
    sqlite3* raw = sqliteHandle(db);
    for (const TableDef& t : schemaTables()) {
        const QList<Redeclaration> narrow = narrowTextColumns(raw, t);
        // All narrow columns of a table go into one rebuild. The empty source copies their values
        // unchanged, which is enough as only the declared length differs.
        if (!narrow.isEmpty())
            rebuildTable(raw, t.name, narrow, {}, [&](const QString& cause) {
                return DatabaseError(
                    u"Не удалось расширить текстовые поля таблицы %1: %2"_s.arg(t.name, cause));
            });
    }
}

} // namespace kestrel::data
