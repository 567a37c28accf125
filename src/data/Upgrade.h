#pragma once
// Bringing a database made by an earlier version of the program up to the present schema, in place.
//
// The steps form one ordered list; a file's PRAGMA user_version is the number of steps it has had
// (0 for a file of the first version, which never set it). Opening a writable file with fewer runs
// the missing ones: first a copy of the file is made beside it, then the steps run in one
// transaction together with the new version number, so a failure leaves the file as it was.
// New steps go at the end of the list, never in between.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace kestrel::data {

struct UpgradeStep
{
    const char* what; // for messages
    // Whether the file needs the step (a file may already have what the step makes).
    bool (*needed)(QSqlDatabase& db);
    void (*apply)(QSqlDatabase& db);
};

const std::vector<UpgradeStep>& upgradeSteps();
// The version of a database that has had every step.
int schemaVersion();
int storedSchemaVersion(QSqlDatabase& db);
void setStoredSchemaVersion(QSqlDatabase& db, int version);

// Whether the file lacks a step (its version is below schemaVersion()).
bool upgradeNeeded(QSqlDatabase& db);
// Runs the missing steps, after a backup copy of `file` next to it; returns the copy's path (empty
// when no step was needed and only the version number was written). Throws, leaving the file as it
// was and removing the copy, when a step fails.
//
// One copy per upgrade: it is made as pendingBackupFileName() and takes its dated name only once
// the upgrade has committed and the file is compacted (finishUpgrade()). A copy under the pending
// name is therefore an attempt that was stopped: when the file still lacks steps, the next attempt
// makes it again in the same place; when the steps were committed, finishUpgrade() completes it.
QString upgradeDatabase(QSqlDatabase& db, const QString& file);
// "kestrel.sqlite.bak-upgrade": the copy of an upgrade not yet finished.
QString pendingBackupFileName(const QString& file);
// After the steps have committed: compacts the file (VACUUM, so the rebuilt tables' old pages do
// not stay as free space) and gives the pending copy its dated name, which it returns (empty when
// there is no pending copy).
QString finishUpgrade(QSqlDatabase& db, const QString& file);

// "kestrel.sqlite.bak-YYYYMMDD-HHMMSS" beside the file (with "-2", "-3"… when that name is taken).
QString backupFileName(const QString& file, const QDateTime& at);
// A consistent copy of the committed content of the database `file` (through SQLite's backup, so
// a write-ahead log is included), read while the caller may hold the write lock.
void backupDatabase(const QString& file, const QString& target);

// The step that replaces the case-folding collation of the first version by folded key columns.
bool needsFoldedKeyUpgrade(QSqlDatabase& db);
void upgradeFoldedKeys(QSqlDatabase& db);

// The step that widens text columns declared shorter than the schema has them (KBK: 10 → 20; later
// the bank names 100 → 160 and the basis document number 12 → 15, by a step of its own for files that
// had the first one).
bool needsWiderTextColumns(QSqlDatabase& db);
void widenTextColumns(QSqlDatabase& db);

// The step that gives the orders their UIN column (field 22 «Код»).
bool needsUinColumn(QSqlDatabase& db);
void addUinColumn(QSqlDatabase& db);

// The step that indexes the orders' numbers (finding an order by its number reads the index).
bool needsOrderNumberIndex(QSqlDatabase& db);
void addOrderNumberIndex(QSqlDatabase& db);

} // namespace kestrel::data
