#pragma once
// A fresh database in a temporary folder for the lookup and search controls, with helpers that fill
// the directories.

#include "ScriptedPrompter.h"
#include "GuiSupport.h"
#include "data/Engine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kestrel::test {

class LookupFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        db = kestrel::test::freshDatabase(m_dir.path() + u"/DB"_qs);
    }
    void TearDown() override { db.reset(); }

    static void exec(const QString& sql)
    {
        data::Query q;
        q.setSql(sql);
        q.execSql();
    }
    // Adds an enterprise; returns its ID.
    static int addEnterprise(const QString& shortName, const QString& name = {}, bool isSrc = true)
    {
        data::Table t(u"Enterprise.DB"_qs);
        t.open();
        t.append();
        t.fieldByName(u"ShortName"_qs).setValue(shortName);
        t.fieldByName(u"Name"_qs).setValue(name.isEmpty() ? shortName : name);
        t.fieldByName(u"IsSrc"_qs).setValue(isSrc);
        t.fieldByName(u"IsDst"_qs).setValue(true);
        t.post();
        return t.fieldByName(u"ID"_qs).asInteger();
    }
    // Stores an order with the given payer (0: none); returns its ID.
    static int addOrder(int src)
    {
        data::Table t(u"PLAT.DB"_qs);
        t.open();
        t.append();
        t.fieldByName(u"No"_qs).setValue(1);
        if (src)
            t.fieldByName(u"Src"_qs).setValue(src);
        t.post();
        return t.fieldByName(u"ID"_qs).asInteger();
    }
    // Shows `w` as the active window so that focus moves as for a user.
    static void activate(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    std::unique_ptr<data::Database> db;
    ScriptedPrompter prompter;

private:
    QTemporaryDir m_dir;
};

inline QString shortName(const data::DataSet& ds)
{
    return ds.fieldByName(u"ShortName"_qs).asString();
}

} // namespace kestrel::test
