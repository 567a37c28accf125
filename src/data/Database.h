#pragma once
// The program's database connection. Tables and queries name the connection ("aKestrel"), never a
// folder; the folder is decided once, just before connecting.
//
// The "path" is either a folder (an SQLite file in it) or a connection string of a PostgreSQL server
// ("postgresql://host/db?sslmode=require", "service=kestrel"): the same schema on both, and the
// same reads and writes through Statement.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

struct sqlite3;

namespace kestrel::data {

class DataSet;
class DbHandle;

class Database
{
public:
    static constexpr char DefaultName[] = "aKestrel";
    // The one SQLite file inside a database folder.
    static constexpr char FileName[] = "kestrel.sqlite";

    explicit Database(QString name = QString::fromLatin1(DefaultName));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& name() const { return m_name; }
    // The connection parameter "Path": the database folder.
    QString path() const { return m_path; }
    void setPath(const QString& folder) { m_path = folder; }
    // How long a write waits for another copy of the program to finish its own (milliseconds).
    void setBusyTimeout(int ms) { m_busyTimeout = ms; }
    // Runs just before connecting; may set the path.
    std::function<void(Database&)> beforeConnect;

    // Connects to the database file in path(). Never creates a database: a missing folder or file fails,
    // and so does a file that is not a database (an empty one included). A file of an earlier version
    // is upgraded in place (Upgrade.h). A file that cannot be written (read-only media, a folder or
    // file the user may not write to) is opened for reading.
    void open();
    // Closes every data set still open on the connection first, so that nothing of the connection
    // is left behind.
    void close();
    bool isConnected() const { return m_connected; }
    QSqlDatabase& sql();
    // The file, or the server database's name without anything secret (for messages).
    QString file() const { return fileIn(m_path); }
    // Whether the path names a server database.
    bool isServer() const;
    // How the connection is protected ("шифрование TLS (TLSv1.3, …)", "без шифрования …"); empty
    // for an SQLite file or when not connected.
    QString security();

    // Asks for the next open() to read only: no upgrade, no writes.
    void setReadOnlyRequested(bool on) { m_readOnlyRequested = on; }
    // Whether the open connection can only read.
    bool readOnly() const { return m_readOnly; }
    // Throws the plain message that names the file when the connection can only read.
    void requireWritable() const;
    // The copy made before the last upgrade on open (empty when open() upgraded nothing).
    const QString& upgradeBackup() const { return m_upgradeBackup; }

    // Creates a new database with the whole schema in `folder` (made if needed); refuses an existing one.
    // The file is built under a temporary name and renamed when complete, so an interrupted creation
    // leaves no database behind.
    // `fill` writes the first rows into the new file before it is complete (the shipped classifiers).
    // A connection string instead of a folder creates the schema in that server database, which must
    // exist and hold none of the program's tables, in one transaction (an owner role of the database
    // does it; the program itself may then work with a role that has only data rights).
    static void create(const QString& folder, const std::function<void(DbHandle)>& fill = {});
    static QString fileIn(const QString& folder);
    // Whether the file starts as an SQLite database does; otherwise the message that says why not.
    static QString notDatabaseReason(const QString& file);
    // The message for a failure to open `file`, by SQLite's (extended) result code and the system's
    // error number: it names the file and the cause (a full disk, a disk error, a damaged file…).
    static QString failureText(const QString& file, int sqliteCode, int systemErrno,
                               const QString& engineText);

    // The open connection of that name; throws when there is none.
    static Database& byName(const QString& name);
    static Database* find(const QString& name); // nullptr when there is none

    // Data sets register here while they are open.
    void attachDataSet(DataSet* ds);
    void detachDataSet(DataSet* ds);
    // Before a write: every open data set lets go of the read snapshot an unfinished read keeps, so
    // that a write of another copy of the program in between is waited for, not refused.
    void releaseReaders();
    // The same by the connection's name; nothing when no such connection is registered.
    static void releaseReadersOf(const QString& name);
    // Why the database file `file` cannot be written ("носитель защищён от записи", no right to write
    // it or its folder); empty when it can.
    static QString unwritableCause(const QString& file);
    // The collation alone, on a raw sqlite3 handle (tools and benchmarks).
    static void registerCollation(void* sqliteHandle);

    // Whether a write batch (WriteBatch) is open on this connection.
    bool inWriteBatch() const { return m_batchDepth > 0; }

private:
    friend class Transaction;
    friend class WriteBatch;
    // Ends the batch's transaction, when its first write began one; throws when the commit fails.
    void commitBatch();

    QString m_name;
    QString m_path;
    bool connect(const QString& file, bool readOnly, bool immutable);
    void openServer();
    void drop();

    struct Failure
    {
        int code = 0; // SQLite's extended result code
        int systemErrno = 0;
        QString text;
    };

    QSqlDatabase m_db;
    Failure m_failure; // why the last connect() failed
    bool m_connected = false;
    int m_busyTimeout = 5000;
    bool m_readOnlyRequested = false;
    bool m_readOnly = false;
    QString m_readOnlyCause;
    QString m_upgradeBackup;
    QList<DataSet*> m_dataSets;
    int m_batchDepth = 0;      // open WriteBatch scopes, nested ones included
    bool m_batchBegun = false; // the batch's transaction is open (from its first write on)
};

// One write, all or nothing: commits explicitly, rolls back when left without commit(). It takes the
// write lock at once (waiting up to the busy timeout for another copy of the program), after the
// connection's readers have let go of their snapshots.
// Inside a write batch it is a savepoint of the batch's transaction instead: its commit() keeps its
// changes for the batch's end, and leaving it without commit() undoes its own changes only.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    QSqlDatabase& m_db;
    Database* m_batch = nullptr; // the connection whose batch this is a savepoint of
    bool m_open = false;
};

// One user action as one write: every write of the connection while the scope lives (each post,
// delete, applied update, Transaction) goes into one transaction, so that the action costs one
// sync of the file instead of one per write. Each write stays a savepoint of its own: a failing one
// undoes only itself and fails as it would alone; the writes before it stay in the batch.
//
// The batch's transaction begins with its first write (taking the write lock then, with the usual
// wait for another copy of the program) and is committed when the outermost scope ends: by
// commit(), or by the destructor when the action stops on a failure, so that what was written
// before the failure is stored just as it would be without the batch. Scopes opened inside an open
// one fold into the outermost.
//
// A batch holds the write lock from its first write to its end: for that time another copy of the
// program waits for it, and gets "database busy" after its busy timeout, as it would for any write
// that long; a message box shown inside the batch (a plugin's) holds the lock while it is open.
// A crash (or a lost connection) before the end loses the whole batch, not only the write under
// way, and so does a write that fails on a full disk or an I/O error, after which SQLite ends the
// whole transaction: acceptable for one user action, which the user sees did not finish.
class WriteBatch
{
public:
    // On the connection of that name; nothing at all when it is not open.
    explicit WriteBatch(const QString& connectionName = QString::fromLatin1(Database::DefaultName));
    explicit WriteBatch(Database* db);
    ~WriteBatch();
    // Ends the scope; the outermost one commits (and throws when that fails). A nested scope's
    // commit() leaves everything to the outermost.
    void commit();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

private:
    void leave();
    QString m_name; // looked up again at the end: the connection may have been closed meanwhile
    bool m_open = false;
};

} // namespace kestrel::data
