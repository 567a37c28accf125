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
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrel::test {

QString testServer()
{
    return qEnvironmentVariable("KESTREL_TEST_PG");
}

QString freshServerTarget()
{
    static int made = 0;
    const QString schema = u"t_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++made);
    PGconn* conn = PQconnectdb(testServer().toUtf8().constData());
    const bool connected = PQstatus(conn) == CONNECTION_OK;
    const QString why = QString::fromUtf8(PQerrorMessage(conn));
    if (connected) {
        const QByteArray sql =
            u"SET client_min_messages TO warning; DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1"_s
                .arg(schema)
                .toUtf8();
        PGresult* r = PQexec(conn, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        PQfinish(conn);
        if (!ok)
            throw DatabaseError(u"test server: "_s + error);
    } else {
        PQfinish(conn);
        throw DatabaseError(u"test server: "_s + why);
    }
    return testServer() + u" options='-c search_path=%1'"_s.arg(schema);
}

std::unique_ptr<data::Database> freshDatabase(const QString& requested)
{
    const QString folder =
        onServer() && !data::isConnectionString(requested) ? freshServerTarget() : requested;
    data::Database::create(folder);
    auto db = std::make_unique<data::Database>();
    db->setPath(folder);
    db->open();
    return db;
}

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
    ASSERT_TRUE(q.exec(text)) << text.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant DatabaseFixture::scalar(const QString& query)
{
    QSqlQuery q(db->sql());
    EXPECT_TRUE(q.exec(query)) << query.toStdString() << ": " << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

QStringList DatabaseFixture::readByAnotherCopy(const QString& query) const
{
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

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

Unwritable::Unwritable(QString path) : m_path(std::move(path))
{
    if (::geteuid() == 0) {
        m_ok = QProcess::execute(u"chattr"_s, {u"+i"_s, m_path}) == 0;
        m_immutable = m_ok;
    } else {
        m_mode = QFile::permissions(m_path);
        m_ok = QFile::setPermissions(
            m_path, m_mode & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
    }
}

Unwritable::~Unwritable()
{
    if (m_immutable)
        QProcess::execute(u"chattr"_s, {u"-i"_s, m_path});
    else if (m_ok)
        QFile::setPermissions(m_path, m_mode);
}

} // namespace kestrel::test
