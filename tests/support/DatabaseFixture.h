#pragma once
// A fresh database in a temporary folder, connected as "aKestrel": the set-up of every suite that
// stores rows. Statements go through the engine (exec) or straight to SQLite beside it (sql, scalar),
// as another tool or an older version would leave the file.

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace kestrel::test {

class DatabaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        folder = tempPath(QStringLiteral("DB"));
        db = freshDatabase(folder);
    }
    void TearDown() override { db.reset(); }

    // A file or folder in the test's temporary folder (the database is "DB" there).
    QString tempPath(const QString& name) const { return m_dir.path() + u'/' + name; }

    // A statement through the engine's query.
    static void exec(const QString& sql);
    // A statement straight to SQLite on the open connection; fails the test on error.
    void sql(const QString& text);
    // The first column of the first row of a query straight to SQLite.
    QVariant scalar(const QString& query);

    QString folder;
    std::unique_ptr<data::Database> db;

private:
    QTemporaryDir m_dir;
};

} // namespace kestrel::test
