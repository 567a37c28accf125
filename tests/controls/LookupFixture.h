#pragma once
// A fresh database in a temporary folder for the lookup and search controls, with helpers that fill
// the directories.

#include "DatabaseFixture.h"
#include "GuiSupport.h"
#include "ScriptedPrompter.h"
#include "data/Engine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kestrel::test {

class LookupFixture : public DatabaseFixture
{
protected:
    // Adds an enterprise; returns its ID.
    static int addEnterprise(const QString& shortName, const QString& name = {}, bool isSrc = true)
    {
        data::Table t(QStringLiteral("Enterprise.DB"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("ShortName")).setValue(shortName);
        t.fieldByName(QStringLiteral("Name")).setValue(name.isEmpty() ? shortName : name);
        t.fieldByName(QStringLiteral("IsSrc")).setValue(isSrc);
        t.fieldByName(QStringLiteral("IsDst")).setValue(true);
        t.post();
        return t.fieldByName(QStringLiteral("ID")).asInteger();
    }
    // Stores an order with the given payer (0: none); returns its ID.
    static int addOrder(int src)
    {
        data::Table t(QStringLiteral("PLAT.DB"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("No")).setValue(1);
        if (src)
            t.fieldByName(QStringLiteral("Src")).setValue(src);
        t.post();
        return t.fieldByName(QStringLiteral("ID")).asInteger();
    }
    // Shows `w` as the active window so that focus moves as for a user.
    static void activate(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    ScriptedPrompter prompter;
};

inline QString shortName(const data::DataSet& ds)
{
    return ds.fieldByName(QStringLiteral("ShortName")).asString();
}

} // namespace kestrel::test
