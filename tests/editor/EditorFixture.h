#pragma once
// A fresh database in a temporary folder connected as "aKestrel", the settings window with its
// defaults, a scripted prompter, and the main window on demand. Settings files are removed first,
// so every test starts as a first run.

#include "DatabaseFixture.h"
#include "GuiSupport.h"
#include "ScriptedPrompter.h"
#include "WindowParts.h"
#include "data/Engine.h"
#include "data/IniFile.h"
#include "editor/TMainForm.h"
#include "settings/window/PropsForm.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kestrel::test {

using namespace Qt::StringLiterals;

class EditorFixture : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        m_today.emplace(Today);
        QFile::remove(settingsFile(QString::fromLatin1(TMainForm::SettingsFile)));
        QFile::remove(settingsFile(u"Kestrel21.INI"_s));
        DatabaseFixture::SetUp();
        props = std::make_unique<TPropsForm>();
        PropsForm = props.get();
        setSettings(props.get()); // as start-up puts it in force
    }

    void TearDown() override
    {
        form.reset();
        setSettings(nullptr);
        PropsForm = nullptr;
        props.reset();
        DatabaseFixture::TearDown();
        m_today.reset();
    }

    // The date the editor takes for today in these tests.
    inline static const QDate Today{2025, 3, 14};

    // The main window, shown: it holds a new order from then on.
    TMainForm& openForm()
    {
        form = std::make_unique<TMainForm>();
        form->show();
        return *form;
    }

    // Lets the shown window reach the screen and what waits for that run.
    void waitUntilOnScreen()
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
    }

    // Closes the window as the user would; true when it closed.
    bool closeForm() { return form->close(); }

    // Stores an order with this number (empty: none) and payer (0: none); returns its ID.
    int storeOrder(const QVariant& no, int src = 0, const QVariantMap& more = {})
    {
        data::Table t(u"PLAT.DB"_s);
        t.open();
        t.append();
        t.fieldByName(u"No"_s).setValue(no);
        if (src)
            t.fieldByName(u"Src"_s).setValue(src);
        for (auto it = more.begin(); it != more.end(); ++it)
            t.fieldByName(it.key()).setValue(it.value());
        t.post();
        return t.fieldByName(u"ID"_s).asInteger();
    }

    int addEnterprise(const QString& shortName, bool isSrc = true, bool isDst = true)
    {
        data::Table t(u"Enterprise.DB"_s);
        t.open();
        t.append();
        t.fieldByName(u"ShortName"_s).setValue(shortName);
        t.fieldByName(u"IsSrc"_s).setValue(isSrc);
        t.fieldByName(u"IsDst"_s).setValue(isDst);
        t.post();
        return t.fieldByName(u"ID"_s).asInteger();
    }

    int addRow(const QString& table, const QVariantMap& values) { return test::addRow(table, values); }

    int storedOrders()
    {
        data::Table t(u"PLAT.DB"_s);
        t.open();
        return t.recordCount();
    }

    data::Field& order(const QString& name) { return form->Plat.fieldByName(name); }

    ScriptedPrompter prompter;
    std::unique_ptr<TPropsForm> props;
    std::unique_ptr<TMainForm> form;

private:
    std::optional<ScopedToday> m_today;
};

} // namespace kestrel::test
