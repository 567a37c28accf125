/*
 * Gives the tests fresh databases, rows and files, on SQLite or on a PostgreSQL server named by an
 * environment variable. On the server a schema stands in for a folder: databasePath maps each
 * requested path to a schema and returns a connection string whose search_path selects it.
 * freshDatabase empties that schema, creates the tables' database there and opens it, and the row
 * helpers then work on the open connection without being given it. The path map lasts as long as
 * the process, so the same path leads to the same schema.
 */
#include "TestSupport.h"

#include "DatabaseFixture.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/PgSql.h"
#include "data/Query.h"
#include "data/Statement.h"
#include "data/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrel::test {

// Read from the environment at each call; empty when the variable is not set.
QString testServer()
{
    return qEnvironmentVariable("KESTREL_TEST_PG");
}

// Runs statements on the test server as its owner; fails the test's set-up by exception.
void serverExec(const QString& sql)
{
    PGconn* conn = PQconnectdb(testServer().toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish frees it.
        const QString why = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        throw DatabaseError(u"test server: "_s + why);
    }
    // Lowers the chatter of statements such as DROP SCHEMA IF EXISTS, which otherwise send
    // notices. PQexec accepts several statements in one string and returns the result of the last
    // one run.
    PGresult* r = PQexec(conn, (u"SET client_min_messages TO warning; "_s + sql).toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    PQfinish(conn);
    if (!ok)
        throw DatabaseError(u"test server: "_s + error);
}

namespace {

QString targetOf(const QString& schema)
{
    // The option makes the server resolve unqualified table names in this schema, so the SQL need
    // not name it.
    return testServer() + u" options='-c search_path=%1'"_s.arg(schema);
}

QHash<QString, QString>& schemaOfPath()
{
    static QHash<QString, QString> paths; // folder or target -> schema
    return paths;
}

QString newSchema()
{
    static int made = 0;
    // The process id keeps test programs running side by side apart, and the counter separates
    // schemas within one: t_1234_1, then t_1234_2.
    const QString schema = u"t_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++made);
    serverExec(u"DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1"_s.arg(schema));
    // The target is a key as well, so passing an already converted path to databasePath finds the
    // same schema and makes no second one.
    schemaOfPath().insert(targetOf(schema), schema);
    return schema;
}

} // namespace

QString freshServerTarget()
{
    return targetOf(newSchema());
}

QString databasePath(const QString& folder)
{
    if (!onServer())
        return folder;
    auto& paths = schemaOfPath();
    if (const auto it = paths.constFind(folder); it != paths.constEnd())
        return targetOf(*it);
    const QString schema = newSchema();
    paths.insert(folder, schema);
    return targetOf(schema);
}

QString sqlDateAfter(const QString& base, const QString& days)
{
    // Both arguments are pasted in as SQL text: base is a date literal, days may be an expression
    // and is therefore in brackets. For 2024-01-31 and 3, SQLite gets date('2024-01-31', '+' ||
    // (3) || ' days').
    return onServer() ? u"('%1'::date + (%2))"_s.arg(base, days)
                      : u"date('%1', '+' || (%2) || ' days')"_s.arg(base, days);
}

std::unique_ptr<data::Database> freshDatabase(const QString& requested)
{
    const QString folder = databasePath(requested);
    if (onServer()) {
        // Fresh each time, also for a path given again.
        const QString schema = schemaOfPath().value(folder);
        serverExec(u"DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1"_s.arg(schema));
    }
    data::Database::create(folder);
    auto db = std::make_unique<data::Database>();
    db->setPath(folder);
    db->open();
    return db;
}

// Works on the connection that is already open. The key is read after post(), from ID or else
// PK_ID; a table with neither gives 0.
int addRow(const QString& table, const QVariantMap& values)
{
    data::Table t(table);
    t.open();
    t.append();
    for (auto it = values.begin(); it != values.end(); ++it)
        t.fieldByName(it.key()).setValue(it.value());
    t.post();
    const data::Field* id = t.findField(u"ID"_s) ? t.findField(u"ID"_s) : t.findField(u"PK_ID"_s);
    return id ? id->asInteger() : 0;
}

int addClient(const QString& shortName, const QString& name, const QVariant& purpose, int bank,
              const QVariantMap& more)
{
    QVariantMap values{{u"ShortName"_s, shortName},
                       {u"Name"_s, name},
                       {u"INN"_s, u"7701"_s + shortName},
                       {u"KPP"_s, u"770101001"_s},
                       {u"OKATO"_s, u"45286555000"_s},
                       {u"Code"_s, u"K-"_s + shortName},
                       {u"Bank"_s, bank},
                       {u"PlatAIm"_s, purpose}};
    // Inserted last, so a key in more replaces the default of the same name.
    values.insert(more);
    return addRow(u"Enterprise"_s, values);
}

void DatabaseFixture::exec(const QString& sql)
{
    data::Query q;
    q.setSql(sql);
    q.execSql();
}

void DatabaseFixture::sql(const QString& text)
{
    QSqlQuery q(db->sql());
    // A failed assertion leaves only this function; the calling test carries on.
    ASSERT_TRUE(q.exec(text)) << text.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant DatabaseFixture::scalar(const QString& query)
{
    QSqlQuery q(db->sql());
    // An ASSERT cannot be used in a function that returns a value. A failed query, like one with
    // no rows, ends in an invalid QVariant.
    EXPECT_TRUE(q.exec(query)) << query.toStdString() << ": " << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

QStringList DatabaseFixture::readByAnotherCopy(const QString& query) const
{
    // A connection name of its own keeps this from sharing the fixture's connection and seeing its
    // uncommitted rows.
    data::Database other(u"another-copy"_s);
    other.setPath(folder);
    other.setReadOnlyRequested(true);
    other.open();
    QStringList out;
    data::Statement st(data::rawHandle(other.sql()), query);
    while (st.step())
        out << st.column(0, data::FieldType::String).toString();
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A missing file and an empty one both give empty bytes, so a caller that must tell them apart
// checks for existence too.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

Unwritable::Unwritable(QString path) : m_path(std::move(path))
{
    // Permission bits do not stop root from writing, so the immutable attribute is set instead;
    // where chattr fails, m_ok stays false.
    if (::geteuid() == 0) {
        m_ok = QProcess::execute(u"chattr"_s, {u"+i"_s, m_path}) == 0;
        m_immutable = m_ok;
    } else {
        m_mode = QFile::permissions(m_path);
        m_ok = QFile::setPermissions(
            m_path, m_mode & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
    }
}

// Undoes just what was done. An immutable file left behind could not be deleted with its folder.
Unwritable::~Unwritable()
{
    if (m_immutable)
        QProcess::execute(u"chattr"_s, {u"-i"_s, m_path});
    else if (m_ok)
        QFile::setPermissions(m_path, m_mode);
}

} // namespace kestrel::test
