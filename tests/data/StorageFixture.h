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
        folder = m_dir.path() + u"/DB"_qs;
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
        data::Table t(u"Enterprise.DB"_qs);
        t.open();
        t.append();
        t.fieldByName(u"ShortName"_qs).setValue(shortName);
        t.fieldByName(u"IsSrc"_qs).setValue(isSrc);
        t.fieldByName(u"IsDst"_qs).setValue(isDst);
        if (bank)
            t.fieldByName(u"Bank"_qs).setValue(bank);
        t.post();
        return t.fieldByName(u"ID"_qs).asInteger();
    }

    QString folder;
    std::unique_ptr<data::Database> db;

private:
    QTemporaryDir m_dir;
};

} // namespace kestrel::test
