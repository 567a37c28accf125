#pragma once
// The PostgreSQL side of the data layer: naming a server database, the connection's state, and a
// statement read straight from the client library's results.
//
// Every SQL text of the program (and a user's query) is written in the dialect SQLite reads; on a
// server it is rewritten once, when prepared: "?" parameters become "$n", table and column names of
// the schema are matched without regard to letter case (as SQLite matches them) and quoted in their
// declared case, rowid names the rowid column every server table has, LIKE compares without regard
// to letter case as SQLite's does, and an INSERT returns the new row's rowid.

#include "data/Schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace kestrel::data {

// Whether a database is named by a connection string ("postgresql://host/db?…", "service=kestrel",
// "host=… dbname=…") rather than by a folder.
bool isConnectionString(const QString& name);

// The client library's "keyword='value' …" form of a connection string or URL, with
// application_name and a connect timeout unless given. A password in it is refused: it would end up
// in the settings' list of recent databases; ~/.pgpass or the service file hold it instead.
QString connectionOptions(const QString& name);

// The connection string with nothing secret in it, for titles and messages ("kestrel на host:5432").
QString connectionTitle(const QString& name);

struct PgSql
{
    QByteArray text;
    int parameters = 0;
    bool returnsRowid = false; // an INSERT to which "RETURNING rowid" was added
};
// Rewrites one statement for the server; throws on a second statement after the first.
PgSql toPgSql(const QString& sql);

// The state the program keeps beside one server connection.
class PgSession
{
public:
    // The session of a client connection (made on first use; forget() drops it with the connection).
    static PgSession* of(PGconn* conn);
    static void forget(PGconn* conn);

    PGconn* conn() const { return m_conn; }
    QByteArray nextStatementName();
    qint64 lastInsertRowid = 0;

    // The table and column a result column comes from (by the server's table id and column number);
    // nullptr for an expression or a table outside the schema.
    struct Origin
    {
        QString table;
        QString column;
    };
    const Origin* origin(unsigned tableOid, int column);

    // The DatabaseError for a failed result (or a lost connection when `result` is null).
    [[noreturn]] void fail(const PGresult* result, const QString& purpose) const;
    // Whether the connection is inside a transaction (an aborted one included).
    bool inTransaction() const;
    // Runs a statement without parameters or rows (BEGIN, SAVEPOINT …), checked.
    void exec(const char* sql, const QString& purpose = {});
    // The same, failures ignored (a rollback after a failure).
    void quietExec(const char* sql);

    // "TLS (TLSv1.3, TLS_AES_256_GCM_SHA384)" or "без шифрования (локальный сокет)" and the like.
    QString security() const;

    // A connection the server dropped is made again before the next statement (outside a
    // transaction, which went with it): the statement that found it lost failed with the message,
    // the user's next try works once the server is back. Statements prepared on the old connection
    // are prepared again (generation()). Throws the lost-connection message when it cannot.
    void ensureConnected(const QString& purpose);
    quint64 generation() const { return m_generation; }
    // Kept across a reconnection.
    void setReadOnly(bool on) { m_readOnly = on; }

private:
    explicit PgSession(PGconn* conn) : m_conn(conn) {}
    void loadOrigins();

    PGconn* m_conn;
    quint64 m_statements = 0;
    quint64 m_generation = 0;
    bool m_readOnly = false;
    bool m_originsLoaded = false;
    QHash<quint64, Origin> m_origins; // (table oid << 16 | column number)
    QSet<unsigned> m_missed;
};

// The Russian text for a server error (SQLSTATE and the server's message), after the purpose.
QString pgErrorText(const QByteArray& sqlState, const QString& detail, const QString& purpose);

class PgStatement
{
public:
    PgStatement(PgSession* session, const QString& sql, QString purpose);
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void bind(const QList<QVariant>& values);
    bool step();
    int exec();
    void reset();

    bool isNull(int i) const;
    qint64 columnInt(int i) const;
    double columnDouble(int i) const;
    QByteArrayView columnBytes(int i) const;
    QVariant column(int i, FieldType type) const;
    int columnCount() const;
    QString columnName(int i) const;
    QString columnTable(int i) const;
    QString columnOrigin(int i) const;
    QString columnDeclaredType(int i) const;
    int columnStorage(int i) const;
    qint64 lastInsertRowid() const { return m_session->lastInsertRowid; }

private:
    void run();
    void describe();
    const PgSession::Origin* originOf(int i) const;

    PgSession* m_session;
    PgSql m_sql;
    QString m_purpose;
    QByteArray m_name; // the server-side prepared statement, once it runs a second time
    bool m_prepared = false;
    quint64 m_generation = 0; // of the session when prepared
    int m_runs = 0;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_nulls;
    std::vector<int> m_formats;
    PGresult* m_result = nullptr;
    PGresult* m_description = nullptr; // columns before the first run (columnCount() and the like)
    int m_row = -1;
    int m_changed = 0;
    mutable QByteArray m_bytes; // a decoded binary value, valid until the next step
};

} // namespace kestrel::data
