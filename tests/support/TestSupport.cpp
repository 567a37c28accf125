#include "TestSupport.h"

#include "data/Field.h"
#include "data/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
