#include "data/Database.h"

#include "data/DataSet.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>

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

void execOrThrow(QSqlDatabase& db, const QString& sql)
{
    execSql(rawHandle(db), sql);
}

} // namespace

Database::Database(QString name) : m_name(std::move(name)) {}

Database::~Database()
{
    close();
}

QString Database::fileIn(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(FileName));
}

void Database::registerCollation(void* sqliteHandle)
{
    sqlite3_create_collation(static_cast<sqlite3*>(sqliteHandle), FoldCollation, SQLITE_UTF8, nullptr,
                             &foldCompare);
}

void Database::prepareConnection(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    auto* raw = handle.isValid() ? *static_cast<sqlite3* const*>(handle.data()) : nullptr;
    if (!raw)
        throw DatabaseError(u"Нет соединения с SQLite"_qs);
    registerCollation(raw);
    // WAL lets a second copy of the program read while this one writes; FULL makes a committed row
    // reach the disk before the call returns.
    execOrThrow(db, u"PRAGMA journal_mode=WAL"_qs);
    execOrThrow(db, u"PRAGMA synchronous=FULL"_qs);
    execOrThrow(db, u"PRAGMA foreign_keys=OFF"_qs);
}

void Database::open()
{
    if (m_connected)
        return;
    if (beforeConnect)
        beforeConnect(*this);
    const QFileInfo folder(m_path);
    if (m_path.isEmpty() || !folder.isDir())
        throw DatabaseError(u"Папка базы данных не найдена: %1"_qs.arg(m_path));
    const QString file = fileIn(m_path);
    if (!QFileInfo::exists(file))
        throw DatabaseError(
            u"В папке %1 нет базы данных (нет файла %2)"_qs.arg(m_path, QString::fromLatin1(FileName)));

    const QString key = connectionKey(m_name);
    if (registry().contains(key))
        throw DatabaseError(u"Соединение %1 уже открыто"_qs.arg(m_name));
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, m_name);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_qs + QString::number(m_busyTimeout));
    if (!m_db.open()) {
        const QSqlError err = m_db.lastError();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DatabaseError::fromSqlite(err.nativeErrorCode().toInt(), err.databaseText(),
                                        u"Не удалось открыть базу данных %1"_qs.arg(file));
    }
    try {
        prepareConnection(m_db);
        // A file that is not a database shows itself on the first read.
        execOrThrow(m_db, u"SELECT count(*) FROM sqlite_master"_qs);
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
    registry().insert(key, this);
    m_connected = true;
}

void Database::close()
{
    if (!m_connected)
        return;
    // Their statements belong to the connection: SQLite will not close it while one is left.
    for (DataSet* ds : QList<DataSet*>(m_dataSets))
        ds->close();
    m_dataSets.clear();
    registry().remove(connectionKey(m_name));
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_connected = false;
}

QSqlDatabase& Database::sql()
{
    if (!m_connected)
        throw DatabaseError(u"База данных %1 не подключена"_qs.arg(m_name));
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

Database& Database::byName(const QString& name)
{
    const auto it = registry().constFind(connectionKey(name));
    if (it == registry().constEnd())
        throw DatabaseError(u"Неизвестная база данных: %1"_qs.arg(name));
    return **it;
}

void Database::create(const QString& folder)
{
    const QString file = fileIn(folder);
    if (QFileInfo::exists(file))
        throw DatabaseError(u"База данных уже существует: %1"_qs.arg(file));
    if (!QDir().mkpath(folder))
        throw DatabaseError(u"Не удалось создать папку %1"_qs.arg(folder));
    const QString conn = u"kestrel-create-"_qs + folder;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, conn);
        db.setDatabaseName(file);
        if (!db.open())
            throw DatabaseError::fromSql(db.lastError().text());
        try {
            prepareConnection(db);
            Transaction tx(db);
            for (const auto& t : schemaTables())
                for (const auto& sql : createStatements(t))
                    execOrThrow(db, sql);
            tx.commit();
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(conn);
            QFile::remove(file);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

Transaction::Transaction(QSqlDatabase& db) : m_db(db)
{
    Database::releaseReadersOf(db.connectionName());
    execSql(rawHandle(m_db), u"BEGIN IMMEDIATE"_qs, u"Начало записи"_qs);
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        sqlite3* raw = rawHandle(m_db);
        // A failed statement may have ended the transaction already.
        if (!sqlite3_get_autocommit(raw))
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    } catch (const Error&) {
        // the connection is gone, and the transaction with it
    }
}

void Transaction::commit()
{
    sqlite3* raw = rawHandle(m_db);
    try {
        execSql(raw, u"COMMIT"_qs, u"Завершение записи"_qs);
    } catch (const Error&) {
        if (!sqlite3_get_autocommit(raw))
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        m_open = false;
        throw;
    }
    m_open = false;
}

} // namespace kestrel::data
