#pragma once
// A database with three orders, the orders table standing in for the editor, and the automation
// objects over it; scripts run in either language with the application object as "App".

#include "TestSupport.h"
#include "automation/js/JsRuntime.h"
#include "automation/model/Objects.h"
#include "automation/script/Interpreter.h"
#include "data/Table.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

namespace kestrel::test {

class FakeEditorHost : public automation::EditorHost
{
public:
    data::Table plat{QStringLiteral("PLAT.DB")};
    QStringList messages;
    int closes = 0;
    data::DataSet& orders() override { return plat; }
    void NewPlatClick() override { plat.append(); }
    void PostButClick() override { plat.post(); }
    void ExitItmClick() override { ++closes; }
    void showMessage(const QString& text) override { messages << text; }
};

enum class Language { VBScript, JScript };

inline const char* languageName(Language l)
{
    return l == Language::VBScript ? "VBScript" : "JScript";
}

class AutomationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = freshDatabase(m_dir.path());
        addOrder(7, QDate(2026, 3, 1), 100.5);
        addOrder(8, QDate(2026, 3, 2), 200);
        addOrder(9, QDate(2026, 3, 3), 300);
        makeApp();
    }
    void TearDown() override
    {
        if (app)
            app->release();
        app.reset();
        current.reset();
        binding.reset();
        host.reset();
        m_db.reset();
    }

    static int addOrder(int no, const QDate& date, double total)
    {
        return addRow(
            QStringLiteral("PLAT.DB"),
            {{QStringLiteral("No"), no}, {QStringLiteral("Date"), date}, {QStringLiteral("Total"), total}});
    }

    // A fresh editor and application object (the orders reopened on the first order).
    void makeApp()
    {
        if (app)
            app->release();
        host = std::make_unique<FakeEditorHost>();
        host->plat.open();
        binding = automation::bindingTo(host->plat);
        current = std::make_shared<automation::Plat>(binding);
        app = std::make_shared<automation::App>(*host, current, QStringLiteral("aKestrel"));
    }

    // Runs `code` with App published and returns the text of its global r.
    QString run(Language language, const QString& code)
    {
        if (language == Language::VBScript) {
            script::Interpreter vbs;
            vbs.addObject(QStringLiteral("App"), app);
            vbs.execute(code);
            return script::toStr(vbs.global(QStringLiteral("r")).value_or(script::Variant()));
        }
        automation::JsRuntime js;
        js.setGlobal(QStringLiteral("App"), script::Variant::object(app));
        js.evaluate(QStringLiteral("var r = '';\n") + code);
        return script::toStr(js.global(QStringLiteral("r")));
    }

    std::unique_ptr<FakeEditorHost> host;
    automation::DataSetBinding binding;
    std::shared_ptr<automation::Plat> current;
    std::shared_ptr<automation::App> app;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<data::Database> m_db;
};

} // namespace kestrel::test
