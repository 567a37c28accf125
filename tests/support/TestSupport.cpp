#include "TestSupport.h"

#include "DatabaseFixture.h"
#include "data/Field.h"
#include "data/Query.h"
#include "data/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrel::test {

std::unique_ptr<data::Database> freshDatabase(const QString& folder)
{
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
