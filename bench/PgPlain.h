#pragma once
// Plain libpq: the baseline of a benchmark run on a server database (KESTREL_BENCH_PG). Statements
// are prepared once and their results read as text, every value touched, as the plain SQLite
// baselines read theirs.

#include "data/PgSql.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <libpq-fe.h>
#include <set>
#include <string>
#include <vector>

namespace kestrel::bench {

// The server database the benchmarks run on instead of the file; empty: the file.
inline QString benchServer()
{
    return qEnvironmentVariable("KESTREL_BENCH_PG");
}

class PgPlain
{
public:
    explicit PgPlain(const QString& target)
        : m_conn(PQconnectdb(data::connectionOptions(target).toUtf8().constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(m_conn));
    }
    ~PgPlain() { PQfinish(m_conn); }
    PgPlain(const PgPlain&) = delete;
    PgPlain& operator=(const PgPlain&) = delete;

    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    PGconn* conn() const { return m_conn; }

    // Prepares `sql` as `name` once; a benchmark's later repetitions find it prepared.
    void prepare(const char* name, const char* sql, int parameters)
    {
        if (!m_prepared.insert(name).second)
            return;
        PGresult* r = PQprepare(m_conn, name, sql, parameters, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "libpq: %s: %s\n", sql, PQresultErrorMessage(r));
        PQclear(r);
    }
    // Runs a prepared statement and touches every value of its first `rows` rows; the row count.
    int run(const char* name, std::initializer_list<QByteArray> params = {}, int rows = INT_MAX)
    {
        std::vector<const char*> values;
        for (const QByteArray& p : params)
            values.push_back(p.constData());
        PGresult* r = PQexecPrepared(m_conn, name, int(values.size()), values.data(), nullptr, nullptr, 0);
        const int n = touch(r, rows);
        PQclear(r);
        return n;
    }
    // One statement without parameters (BEGIN, COMMIT, a cleaning DELETE).
    int exec(const char* sql)
    {
        PGresult* r = PQexec(m_conn, sql);
        const int n = touch(r, INT_MAX);
        PQclear(r);
        return n;
    }

private:
    int touch(PGresult* r, int rows)
    {
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK)
            std::fprintf(stderr, "libpq: %s", PQresultErrorMessage(r));
        const int n = std::min(PQntuples(r), rows);
        for (int row = 0; row < n; ++row)
            for (int c = 0, cols = PQnfields(r); c < cols; ++c)
                benchmark::DoNotOptimize(PQgetvalue(r, row, c));
        return n;
    }

    PGconn* m_conn;
    std::set<std::string> m_prepared;
};

} // namespace kestrel::bench
