#pragma once
// A fresh database in a temporary folder, connected as "aKestrel": the set-up of every suite that
// stores rows. Statements go through the engine (exec) or straight to SQLite beside it (sql, scalar),
// as another tool or an older version would leave the file.

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

// A test of what only an SQLite file has (its pages and locks, another tool on the file, the upgrade
// of an older file, a value of another type in a column): skipped on the test server.
#define KESTREL_SQLITE_ONLY()                                                                                \
    if (::kestrel::test::onServer())                                                                         \
    GTEST_SKIP() << "a property of the SQLite file"

namespace kestrel::test {

class DatabaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        db = freshDatabase(tempPath(QStringLiteral("DB")));
        folder = db->path();
    }
    void TearDown() override { db.reset(); }

    // A file or folder in the test's temporary folder (the database is "DB" there, on SQLite).
    QString tempPath(const QString& name) const { return m_dir.path() + u'/' + name; }

    // A statement through the engine's query.
    static void exec(const QString& sql);
    // A statement straight to SQLite on the open connection; fails the test on error.
    void sql(const QString& text);
    // The first column of the first row of a query straight to SQLite.
    QVariant scalar(const QString& query);
    // The first column of every row of `query`, as another copy of the program reads it: on a
    // connection of its own, so only what was committed.
    QStringList readByAnotherCopy(const QString& query) const;

    QString folder; // the database's folder, or its connection string on the test server
    std::unique_ptr<data::Database> db;

private:
    QTemporaryDir m_dir;
};

} // namespace kestrel::test
