#include "data/Database.h"

#include "data/DataSet.h"
#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/Format.h"
#include "data/PgSql.h"
#include "data/Schema.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"
#include "data/Upgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <cerrno>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

QHash<QString, Database*>& registry()
{
    static QHash<QString, Database*> r;
    return r;
}

QString connectionKey(const QString& name)
{
    return name.toLower();
}

// Reads one UTF-8 code point; malformed bytes are taken one by one.
uint nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    const unsigned c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    if (extra == 0)
        return c;
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

int foldCompare(void*, int lenA, const void* a, int lenB, const void* b)
{
    auto* pa = static_cast<const unsigned char*>(a);
    auto* pb = static_cast<const unsigned char*>(b);
    const auto* ea = pa + lenA;
    const auto* eb = pb + lenB;
    while (pa < ea && pb < eb) {
        const uint ca = foldChar(nextCodePoint(pa, ea));
        const uint cb = foldChar(nextCodePoint(pb, eb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

} // namespace

Database::Database(QString name) : m_name(std::move(name)) {}

Database::~Database()
{
    close();
}

QString Database::fileIn(const QString& folder)
{
    if (isConnectionString(folder))
        return connectionTitle(folder);
    return QDir(folder).filePath(QString::fromLatin1(FileName));
}

bool Database::isServer() const
{
    return isConnectionString(m_path);
}

void Database::lockForWrite(const QString& key)
{
    if (!m_connected || !isServer())
        return;
    Statement lock(rawHandle(m_db), u"SELECT pg_advisory_xact_lock(hashtext(?))"_s, u"Начало записи"_s);
    lock.bind({key});
    lock.exec();
}

QString Database::security()
{
    if (!m_connected || !isServer())
        return {};
    const DbHandle h = rawHandle(m_db);
    return h.isPostgres() ? h.pg()->security() : QString();
}

namespace {

// A server connection through Qt's driver; the statements then read the client library's handle.
QSqlDatabase connectServer(const QString& connectionName, const QString& target)
{
    const QString options = connectionOptions(target);
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s))
        throw DatabaseError(u"Не удалось подключиться к серверу базы данных %1: не установлен драйвер "
                            "PostgreSQL для Qt (пакет libqt6sql6-psql)"_s.arg(connectionTitle(target)));
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString why = db.lastError().databaseText().trimmed();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(
            u"Не удалось подключиться к серверу базы данных %1: %2"_s.arg(connectionTitle(target), why));
    }
    return db;
}

void dropServer(QSqlDatabase& db, const QString& connectionName)
{
    // The session goes with its connection, also one the server dropped (which Qt no longer calls open).
    if (db.isValid()) {
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "pg_conn*") == 0)
            PgSession::forget(*static_cast<PGconn* const*>(handle.data()));
    }
    if (db.isValid() && db.isOpen())
        db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

// The schema version a server database is marked with; -1 when it has no table PLAT.
int serverVersion(DbHandle h)
{
    Statement st(h, QString::fromLatin1(PgVersionQuery), u"Чтение версии базы данных"_s);
    if (!st.step() || st.columnInt(1) == 0)
        return -1;
    const QString mark = st.column(0, FieldType::String).toString();
    static const QString prefix = u"kestrel schema "_s;
    return mark.startsWith(prefix) ? mark.mid(prefix.size()).toInt() : 0;
}

// The version of the first databases made on a server; the steps after it are the server's.
constexpr int FirstServerVersion = 5;

// The steps a server's database lacks, in one transaction with its new version. Only the index of
// the orders' numbers came after the first: the statement is the one init gives.
void upgradeServer(DbHandle h, int version, const QString& title)
{
    PgSession* pg = h.pg();
    const QString purpose = u"Обновление базы данных %1"_s.arg(title);
    pg->exec("BEGIN", purpose);
    try {
        Statement present(h, u"SELECT to_regclass(?) IS NOT NULL"_s);
        present.bind({u"\"PLAT_No\""_s});
        const bool indexed = present.step() && present.columnInt(0) != 0;
        present.reset();
        for (const QString& sql : createStatements(*findTable(u"PLAT"_s), Engine::Postgres))
            if (!indexed && sql.startsWith(u"CREATE INDEX \"PLAT_No\""_s))
                pg->exec(sql.toUtf8().constData(), purpose);
        pg->exec(pgVersionStatement(schemaVersion()).toUtf8().constData(), purpose);
        pg->exec("COMMIT", purpose);
    } catch (const Error& e) {
        pg->exec("ROLLBACK");
        throw DatabaseError(u"База данных %1 версии %2 не обновлена до версии %3 (это может сделать её "
                            "владелец): %4"_s.arg(title)
                                .arg(version)
                                .arg(schemaVersion())
                                .arg(e.message()));
    }
}

} // namespace

void Database::openServer()
{
    const QString key = connectionKey(m_name);
    if (registry().contains(key))
        throw DatabaseError(u"Соединение %1 уже открыто"_s.arg(m_name));
    const QString title = connectionTitle(m_path);
    m_db = connectServer(m_name, m_path);
    m_upgradeBackup.clear();
    try {
        const DbHandle h = rawHandle(m_db);
        const int version = serverVersion(h);
        if (version < 0)
            throw DatabaseError(u"В базе данных %1 нет таблиц программы: создайте их командой "
                                "kestrel-cli init"_s.arg(title));
        if (version >= FirstServerVersion && version < schemaVersion() && !m_readOnlyRequested)
            upgradeServer(h, version, title);
        else if (version != schemaVersion())
            throw DatabaseError(
                u"База данных %1 другой версии (%2, программа работает с версией %3)"_s.arg(title)
                    .arg(version)
                    .arg(schemaVersion()));
        Statement rights(h, u"SELECT has_table_privilege('\"PLAT\"', 'INSERT, UPDATE, DELETE')"_s);
        const bool mayWrite = rights.step() && rights.columnInt(0) != 0;
        m_readOnly = m_readOnlyRequested || !mayWrite;
        m_readOnlyCause = mayWrite || m_readOnlyRequested ? QString() : u"нет прав на запись в таблицы"_s;
        h.pg()->setReadOnly(m_readOnly);
        if (m_readOnly)
            h.pg()->exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
        else
            refillFoldedKeys(m_db);
    } catch (...) {
        dropServer(m_db, m_name);
        throw;
    }
    registry().insert(key, this);
    m_connected = true;
}

void Database::registerCollation(void* sqliteHandle)
{
    sqlite3_create_collation(static_cast<sqlite3*>(sqliteHandle), FoldCollation, SQLITE_UTF8, nullptr,
                             &foldCompare);
}

QString Database::notDatabaseReason(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return u"Не удалось прочитать файл базы данных %1: %2"_s.arg(file, f.errorString());
    const QByteArray head = f.read(16);
    if (head.isEmpty())
        return u"Файл %1 не является базой данных: он пуст"_s.arg(file);
    if (head != QByteArray("SQLite format 3", 16))
        return u"Файл %1 не является базой данных"_s.arg(file);
    return {};
}

QString Database::failureText(const QString& file, int code, int systemErrno, const QString& engineText)
{
    QString cause = engineText;
    if (systemErrno != 0)
        cause += u"; "_s + qt_error_string(systemErrno);
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return u"Не удалось открыть базу данных %1: на диске нет свободного места (%2)"_s.arg(file, cause);
    case SQLITE_IOERR:
        if (systemErrno == ENOSPC || systemErrno == EDQUOT)
            return u"Не удалось открыть базу данных %1: на диске нет свободного места (%2)"_s.arg(file,
                                                                                                  cause);
        return u"Не удалось открыть базу данных %1: ошибка чтения или записи диска (%2)"_s.arg(file, cause);
    case SQLITE_NOTADB:
        return u"Файл %1 не является базой данных (%2)"_s.arg(file, cause);
    case SQLITE_CORRUPT:
        return u"База данных %1 повреждена (%2)"_s.arg(file, cause);
    case SQLITE_CANTOPEN:
        return u"Не удалось открыть файл базы данных %1 (%2)"_s.arg(file, cause);
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return u"Нет доступа к базе данных %1 (%2)"_s.arg(file, cause);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"База данных %1 занята другой копией программы. Повторите действие позже (%2)"_s.arg(file,
                                                                                                     cause);
    default:
        return u"Не удалось открыть базу данных %1: %2"_s.arg(file, cause);
    }
}

namespace {

// Why the file cannot be written, or empty when the system lets us write it and its folder.
QString unwritableReason(const QString& file)
{
    const auto deniedErrno = [](const QString& path) {
        const int err = ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? 0 : errno;
        return err == ENOENT ? 0 : err;
    };
    const QString folder = QFileInfo(file).absolutePath();
    // The log and shared-memory files count too: left unwritable (by a reader that could not remove
    // them), they would let the file open and then refuse every write.
    for (const QString& path : {file, folder, file + u"-wal"_s, file + u"-shm"_s}) {
        const int err = deniedErrno(path);
        if (err == 0)
            continue;
        if (err == EROFS)
            return u"носитель защищён от записи"_s;
        return path == folder ? u"нет права записи в папку %1"_s.arg(QDir::toNativeSeparators(folder))
                              : u"нет права записи в файл %1"_s.arg(QDir::toNativeSeparators(path));
    }
    return {};
}

QString immutableUri(const QString& file)
{
    QString path = QFileInfo(file).absoluteFilePath();
    QString out = u"file:"_s;
    for (const QChar c : path) {
        if (c == QLatin1Char('%') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            out += u"%%1"_s.arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u"?immutable=1"_s;
}

bool readOnlyFailure(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

} // namespace

void Database::drop()
{
    dropServer(m_db, m_name);
}

bool Database::connect(const QString& file, bool readOnly, bool immutable)
{
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(immutable ? immutableUri(file) : file);
    QString options = u"QSQLITE_BUSY_TIMEOUT="_s + QString::number(m_busyTimeout);
    if (readOnly)
        options += u";QSQLITE_OPEN_READONLY"_s;
    if (immutable)
        options += u";QSQLITE_OPEN_URI"_s;
    m_db.setConnectOptions(options);
    m_failure = {};
    if (!m_db.open()) {
        bool ok = false;
        const int code = m_db.lastError().nativeErrorCode().toInt(&ok);
        m_failure = {ok ? code : SQLITE_CANTOPEN, 0, m_db.lastError().databaseText()};
        drop();
        return false;
    }
    sqlite3* raw = sqliteHandle(m_db);
    if (!readOnly && sqlite3_db_readonly(raw, "main") != 0) {
        // SQLite fell back to reading because the system refused writing.
        m_failure = {SQLITE_READONLY, 0, u"attempt to write a readonly database"_s};
        drop();
        return false;
    }
    registerCollation(raw);
    const char* const setup[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                                 "PRAGMA foreign_keys=OFF"};
    // A file that is not a database, or one that is damaged, shows itself on the first read.
    const char* const probe = "SELECT count(*) FROM sqlite_master";
    auto run = [&](const char* sql) {
        if (sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        m_failure = {sqlite3_extended_errcode(raw), sqlite3_system_errno(raw),
                     QString::fromUtf8(sqlite3_errmsg(raw))};
        return false;
    };
    bool ok = true;
    if (!readOnly)
        for (const char* sql : setup)
            ok = ok && run(sql);
    ok = ok && run(probe);
    if (!ok)
        drop();
    return ok;
}

void Database::open()
{
    if (m_connected)
        return;
    if (beforeConnect)
        beforeConnect(*this);
    if (isServer()) {
        openServer();
        return;
    }
    const QFileInfo folder(m_path);
    if (m_path.isEmpty() || !folder.isDir())
        throw DatabaseError(u"Папка базы данных не найдена: %1"_s.arg(m_path));
    const QString file = fileIn(m_path);
    if (!QFileInfo::exists(file))
        throw DatabaseError(
            u"В папке %1 нет базы данных (нет файла %2)"_s.arg(m_path, QString::fromLatin1(FileName)));
    if (const QString why = notDatabaseReason(file); !why.isEmpty())
        throw DatabaseError(why);

    const QString key = connectionKey(m_name);
    if (registry().contains(key))
        throw DatabaseError(u"Соединение %1 уже открыто"_s.arg(m_name));
    m_upgradeBackup.clear();
    m_readOnly = m_readOnlyRequested;
    m_readOnlyCause = m_readOnly ? QString() : unwritableReason(file);
    m_readOnly = m_readOnly || !m_readOnlyCause.isEmpty();
    bool ok = !m_readOnly && connect(file, false, false);
    if (!ok && !m_readOnly) {
        if (!readOnlyFailure(m_failure.code))
            throw DatabaseError(failureText(file, m_failure.code, m_failure.systemErrno, m_failure.text));
        m_readOnly = true;
        m_readOnlyCause = u"файл недоступен для записи"_s;
    }
    // Reading a write-ahead-logged file needs its log and shared-memory files, which a reader makes
    // and cannot remove; where the system refuses writing, files made so would later refuse a writer
    // too. There, a file without a log is complete and is read as unchanging, with no files made. A
    // file that is only asked to be read is read through the log with the usual locks, so that a
    // program writing it at the same time is no trouble.
    if (!ok && !m_readOnlyCause.isEmpty() && QFileInfo(file + u"-wal"_s).size() == 0)
        ok = connect(file, true, true);
    if (!ok)
        ok = connect(file, true, false) || (readOnlyFailure(m_failure.code) && connect(file, true, true));
    if (!ok)
        throw DatabaseError(failureText(file, m_failure.code, m_failure.systemErrno, m_failure.text));
    try {
        if (!m_readOnly) {
            // An upgrade stopped after its steps committed is finished first.
            m_upgradeBackup = upgradeNeeded(m_db) ? upgradeDatabase(m_db, file) : finishUpgrade(m_db, file);
            // Rows that another tool wrote have no folded keys yet.
            refillFoldedKeys(m_db);
        }
    } catch (...) {
        drop();
        throw;
    }
    registry().insert(key, this);
    m_connected = true;
}

QString Database::unwritableCause(const QString& file)
{
    return unwritableReason(file);
}

void Database::requireWritable() const
{
    if (!m_readOnly)
        return;
    const QString cause = m_readOnlyCause.isEmpty() ? QString() : u" ("_s + m_readOnlyCause + u")"_s;
    throw DatabaseError(
        u"База данных %1 открыта только для чтения%2: изменения сохранить нельзя"_s.arg(file(), cause));
}

void Database::close()
{
    if (!m_connected)
        return;
    // What an open batch wrote stays stored, as it would without the batch.
    m_batchDepth = 0;
    try {
        commitBatch();
    } catch (const Error& e) {
        qWarning("%s", e.what());
    }
    // Their statements belong to the connection: SQLite will not close it while one is left.
    for (DataSet* ds : QList<DataSet*>(m_dataSets))
        ds->close();
    m_dataSets.clear();
    registry().remove(connectionKey(m_name));
    drop();
    m_connected = false;
    m_readOnly = false;
}

QSqlDatabase& Database::sql()
{
    if (!m_connected)
        throw DatabaseError(u"База данных %1 не подключена"_s.arg(m_name));
    return m_db;
}

void Database::attachDataSet(DataSet* ds)
{
    if (!m_dataSets.contains(ds))
        m_dataSets.append(ds);
}

void Database::detachDataSet(DataSet* ds)
{
    m_dataSets.removeAll(ds);
}

void Database::releaseReaders()
{
    for (DataSet* ds : QList<DataSet*>(m_dataSets))
        ds->releaseSnapshot();
}

void Database::releaseReadersOf(const QString& name)
{
    const auto it = registry().constFind(connectionKey(name));
    if (it != registry().constEnd())
        (*it)->releaseReaders();
}

Database* Database::find(const QString& name)
{
    return registry().value(connectionKey(name), nullptr);
}

Database& Database::byName(const QString& name)
{
    if (Database* db = find(name))
        return *db;
    throw DatabaseError(u"Неизвестная база данных: %1"_s.arg(name));
}

namespace {

void removeWithCompanions(const QString& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

namespace {

void createOnServer(const QString& target, const std::function<void(DbHandle)>& fill)
{
    const QString name = u"kestrel-init"_s;
    QSqlDatabase db = connectServer(name, target);
    try {
        const DbHandle h = rawHandle(db);
        PgSession* pg = h.pg();
        pg->exec("BEGIN", u"Создание базы данных"_s);
        if (serverVersion(h) >= 0)
            throw DatabaseError(u"База данных уже существует: %1"_s.arg(connectionTitle(target)));
        // The program's sorts and searches without regard to letter case ("COLLATE KFOLD", which the
        // server reads as kfold): ICU's comparison at the second strength, case ignored, letters with
        // marks (ё, й) kept apart as the program's folding keeps them.
        pg->exec("CREATE COLLATION kfold (provider = icu, locale = 'und-u-ks-level2', deterministic = false)",
                 u"Создание базы данных"_s);
        for (const auto& t : schemaTables()) {
            Statement present(h, u"SELECT to_regclass(?) IS NOT NULL"_s);
            present.bind({quoteIdentifier(t.name)});
            if (present.step() && present.columnInt(0) != 0)
                throw DatabaseError(u"В базе данных %1 уже есть таблица %2: программа создаёт свои таблицы "
                                    "только в пустой базе данных"_s.arg(connectionTitle(target), t.name));
            // The server's own dialect, not rewritten as the program's statements are.
            for (const auto& sql : createStatements(t, Engine::Postgres))
                pg->exec(sql.toUtf8().constData(), u"Создание таблицы %1"_s.arg(t.name));
        }
        pg->exec(pgVersionStatement(schemaVersion()).toUtf8().constData(), u"Создание базы данных"_s);
        if (fill)
            fill(h);
        if (PQtransactionStatus(pg->conn()) == PQTRANS_INERROR)
            throw DatabaseError(pgErrorText("25P02", {}, u"Создание базы данных"_s));
        pg->exec("COMMIT", u"Создание базы данных"_s);
    } catch (...) {
        dropServer(db, name);
        throw;
    }
    dropServer(db, name);
}

} // namespace

void Database::create(const QString& folder, const std::function<void(DbHandle)>& fill)
{
    if (isConnectionString(folder)) {
        createOnServer(folder, fill);
        return;
    }
    const QString file = fileIn(folder);
    if (QFileInfo::exists(file))
        throw DatabaseError(u"База данных уже существует: %1"_s.arg(file));
    if (!QDir().mkpath(folder))
        throw DatabaseError(u"Не удалось создать папку %1"_s.arg(folder));
    // What an interrupted creation left is only ever this temporary file: start it afresh.
    const QString temp = file + u".new"_s;
    removeWithCompanions(temp);
    sqlite3* db = nullptr;
    try {
        if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw DatabaseError(failureText(temp, sqlite3_extended_errcode(db), sqlite3_system_errno(db),
                                            QString::fromUtf8(sqlite3_errmsg(db))));
        execSql(db, u"PRAGMA synchronous=FULL"_s);
        execSql(db, u"BEGIN"_s);
        for (const auto& t : schemaTables())
            for (const auto& sql : createStatements(t))
                execSql(db, sql);
        execSql(db, u"PRAGMA user_version = %1"_s.arg(schemaVersion()));
        if (fill)
            fill(db);
        execSql(db, u"COMMIT"_s);
        // The file stays in write-ahead-log mode; closing folds the log back into it.
        execSql(db, u"PRAGMA journal_mode=WAL"_s);
        if (sqlite3_close(db) != SQLITE_OK)
            throw DatabaseError::fromSql(QString::fromUtf8(sqlite3_errmsg(db)));
        db = nullptr;
        if (!QFile::rename(temp, file))
            throw DatabaseError(
                u"Не удалось создать базу данных %1: файл с этим именем уже есть"_s.arg(file));
        syncFolder(folder);
    } catch (...) {
        if (db)
            sqlite3_close(db);
        removeWithCompanions(temp);
        throw;
    }
}

namespace {

// Each write of a batch: a savepoint of the batch's transaction (nested ones may share the name).
constexpr char Savepoint[] = "kestrel_write";

// The engine's transaction state and statements, alike on both engines.
bool inTransaction(DbHandle h)
{
    if (h.isPostgres())
        return h.pg()->inTransaction();
    return !sqlite3_get_autocommit(h.sqlite());
}

// A server transaction that a failed statement aborted takes no more writes and would "commit" as
// a rollback: its commit is refused instead.
bool aborted(DbHandle h)
{
    return h.isPostgres() && PQtransactionStatus(h.pg()->conn()) == PQTRANS_INERROR;
}

void quietExec(DbHandle h, const QString& sql)
{
    if (h.isPostgres())
        h.pg()->quietExec(sql.toUtf8().constData());
    else
        sqlite3_exec(h.sqlite(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

// SQLite takes the file's write lock at once; a server locks rows as they are written.
QString beginSql(DbHandle h)
{
    return h.isPostgres() ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s;
}

void commitOrRollBack(DbHandle raw)
{
    try {
        if (aborted(raw))
            throw DatabaseError(pgErrorText("25P02", {}, u"Завершение записи"_s));
        execSql(raw, u"COMMIT"_s, u"Завершение записи"_s);
    } catch (const Error&) {
        if (inTransaction(raw))
            quietExec(raw, u"ROLLBACK"_s);
        throw;
    }
}

} // namespace

Transaction::Transaction(QSqlDatabase& db) : m_db(db)
{
    Database* owner = Database::find(db.connectionName());
    if (owner && owner->m_batchDepth > 0) {
        const DbHandle raw = rawHandle(m_db);
        // A write that failed on a full disk or an I/O error may have made SQLite end the whole
        // transaction: what the batch wrote before is gone, and its next write begins anew.
        if (owner->m_batchBegun && !inTransaction(raw))
            owner->m_batchBegun = false;
        // Each write still lets go of the readers' snapshots: a statement half read must not step
        // over rows changed under it.
        owner->releaseReaders();
        if (!owner->m_batchBegun) {
            execSql(raw, beginSql(raw), u"Начало записи"_s);
            owner->m_batchBegun = true;
        }
        execSql(raw, u"SAVEPOINT "_s + QLatin1String(Savepoint), u"Начало записи"_s);
        m_batch = owner;
        m_open = true;
        return;
    }
    Database::releaseReadersOf(db.connectionName());
    const DbHandle raw = rawHandle(m_db);
    execSql(raw, beginSql(raw), u"Начало записи"_s);
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        const DbHandle raw = rawHandle(m_db);
        // A failed statement may have ended the transaction already.
        if (!inTransaction(raw))
            return;
        if (m_batch) {
            // Only this write is undone; the batch goes on.
            quietExec(raw, u"ROLLBACK TO "_s + QLatin1String(Savepoint));
            quietExec(raw, u"RELEASE "_s + QLatin1String(Savepoint));
        } else {
            quietExec(raw, u"ROLLBACK"_s);
        }
    } catch (const Error&) {
        // the connection is gone, and the transaction with it
    }
}

void Transaction::commit()
{
    const DbHandle raw = rawHandle(m_db);
    if (m_batch) {
        if (aborted(raw))
            throw DatabaseError(pgErrorText("25P02", {}, u"Завершение записи"_s));
        // Kept for the batch's end; a failure leaves the savepoint to the destructor to undo.
        execSql(raw, u"RELEASE "_s + QLatin1String(Savepoint), u"Завершение записи"_s);
        m_open = false;
        return;
    }
    m_open = false;
    commitOrRollBack(raw);
}

void Database::commitBatch()
{
    if (!m_batchBegun)
        return;
    m_batchBegun = false;
    if (!m_connected)
        return;
    const DbHandle raw = rawHandle(m_db);
    if (!inTransaction(raw))
        return; // SQLite ended it after a failed write (Transaction)
    commitOrRollBack(raw);
}

WriteBatch::WriteBatch(const QString& connectionName) : WriteBatch(Database::find(connectionName)) {}

WriteBatch::WriteBatch(Database* db)
{
    if (!db || !db->isConnected())
        return;
    m_name = db->name();
    ++db->m_batchDepth;
    m_open = true;
}

WriteBatch::~WriteBatch()
{
    if (!m_open)
        return;
    try {
        leave();
    } catch (const Error& e) {
        // Left by a failure (the run that stopped): that failure is the one shown.
        qWarning("%s", e.what());
    }
}

void WriteBatch::commit()
{
    if (m_open)
        leave();
}

void WriteBatch::leave()
{
    m_open = false;
    Database* db = Database::find(m_name);
    if (!db || db->m_batchDepth == 0)
        return; // closed meanwhile: close() committed it
    if (--db->m_batchDepth > 0)
        return;
    db->commitBatch();
}

} // namespace kestrel::data
