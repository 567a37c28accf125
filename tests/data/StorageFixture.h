#pragma once
// A fresh database in a temporary folder, connected as "aKestrel".

#include "TestSupport.h"
#include "data/Engine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kestrel::test {

class StorageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        folder = m_dir.path() + QStringLiteral("/DB");
        db = kestrel::test::freshDatabase(folder);
    }
    void TearDown() override { db.reset(); }

    void exec(const QString& sql)
    {
        data::Query q;
        q.setSql(sql);
        q.execSql();
    }
    // Adds an enterprise and returns its ID.
    int addEnterprise(const QString& shortName, bool isSrc = true, bool isDst = true, int bank = 0)
    {
        data::Table t(QStringLiteral("Enterprise.DB"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("ShortName")).setValue(shortName);
        t.fieldByName(QStringLiteral("IsSrc")).setValue(isSrc);
        t.fieldByName(QStringLiteral("IsDst")).setValue(isDst);
        if (bank)
            t.fieldByName(QStringLiteral("Bank")).setValue(bank);
        t.post();
        return t.fieldByName(QStringLiteral("ID")).asInteger();
    }

    QString folder;
    std::unique_ptr<data::Database> db;

private:
    QTemporaryDir m_dir;
};

} // namespace kestrel::test
