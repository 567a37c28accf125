#pragma once
// Shared helpers for the tests without widgets: fresh databases, files, a fixed today, a locale.

#include "data/Clock.h"
#include "data/Database.h"

#include <QFile>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

namespace kestrel::test {

// The suites run on SQLite, or on a PostgreSQL server when KESTREL_TEST_PG holds its connection
// string (a cluster of the test run's own, scripts/pg-cluster).
QString testServer();
inline bool onServer()
{
    return !testServer().isEmpty();
}
// A connection string of an empty database of its own on the test server: a fresh schema, so that
// nothing is shared between tests or runs.
QString freshServerTarget();
// Where a test's database in `folder` is: the folder on SQLite; on the test server the connection
// string of a database of its own that stands for the folder, the same for the same folder.
QString databasePath(const QString& folder);
// SQL for the date `days` (an SQL expression) after `base` ("2024-01-01"), in the test engine's words.
QString sqlDateAfter(const QString& base, const QString& days);
// Runs statements on the test server as its superuser (roles, grants); throws on failure.
void serverExec(const QString& sql);

// A new empty database in `folder`, connected as "aKestrel"; on the test server a fresh server
// database instead (its connection string is the database's path()).
std::unique_ptr<data::Database> freshDatabase(const QString& folder);

// Stores a row of `table` with `values` and returns its key ("ID" or "PK_ID"; 0 when it has neither).
int addRow(const QString& table, const QVariantMap& values);

// An enterprise with every detail the editor copies into an order: INN "7701" + short name, KPP,
// OKATO, code "K-" + short name, the bank `bank` and the default payment purpose `purpose`;
// `more` adds or replaces fields (IsSrc, IsDst). Returns its ID.
int addClient(const QString& shortName, const QString& name, const QVariant& purpose, int bank,
              const QVariantMap& more = {});

// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Fixes the program's "now" for the guard's lifetime.
class ScopedNow
{
public:
    explicit ScopedNow(const QDateTime& at) { setNowOverride(at); }
    ~ScopedNow() { setNowOverride(std::nullopt); }
    ScopedNow(const ScopedNow&) = delete;
    ScopedNow& operator=(const ScopedNow&) = delete;
};

// Fixes the program's "today" for the guard's lifetime.
class ScopedToday
{
public:
    explicit ScopedToday(QDate date) { setTodayOverride(date); }
    ~ScopedToday() { setTodayOverride(std::nullopt); }
    ScopedToday(const ScopedToday&) = delete;
    ScopedToday& operator=(const ScopedToday&) = delete;
};

// Sets the default locale for the guard's lifetime and restores the previous one, even when an
// assertion ends the test early.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QLocale& locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_saved); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_saved;
};

// Makes a file or folder unwritable for everyone, root included (the immutable attribute, where the
// file system has it; else the permission bits, which stop a user who is not root).
class Unwritable
{
public:
    explicit Unwritable(QString path);
    ~Unwritable();
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    QFile::Permissions m_mode;
    bool m_ok = false;
    bool m_immutable = false;
};

} // namespace kestrel::test
