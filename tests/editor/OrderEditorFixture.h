#pragma once
// The order editor with no window: a fresh database in a temporary folder connected as "aKestrel",
// plain settings, scripted questions and a fixed today.

#include "DatabaseFixture.h"
#include "FakeSettings.h"
#include "ScriptedQuestions.h"
#include "TestSupport.h"
#include "data/Table.h"
#include "editor/core/OrderEditor.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace kestrel::test {

using namespace Qt::StringLiterals;

class OrderEditorFixture : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        m_today.emplace(Today);
        DatabaseFixture::SetUp();
    }

    void TearDown() override
    {
        editor.reset();
        DatabaseFixture::TearDown();
        m_today.reset();
    }

    inline static const QDate Today{2025, 3, 14};

    // The editor over the database, shown as the window shows it: with a new order.
    OrderEditor& openEditor()
    {
        editor = std::make_unique<OrderEditor>(settings, questions);
        editor->open();
        editor->show();
        return *editor;
    }

    // Stores an order with this number (empty: none) and payer (0: none); returns its ID.
    static int storeOrder(const QVariant& no, int src = 0, QVariantMap more = {})
    {
        more.insert(u"No"_s, no);
        if (src)
            more.insert(u"Src"_s, src);
        return addRow(u"PLAT.DB"_s, more);
    }

    static int addEnterprise(const QString& shortName, bool isSrc = true, bool isDst = true)
    {
        return addRow(u"Enterprise.DB"_s,
                      {{u"ShortName"_s, shortName}, {u"IsSrc"_s, isSrc}, {u"IsDst"_s, isDst}});
    }

    static int storedOrders()
    {
        data::Table t(u"PLAT.DB"_s);
        t.open();
        return t.recordCount();
    }

    data::Field& order(const QString& name) { return editor->Plat.fieldByName(name); }
    void ensureEditing()
    {
        if (!editor->Plat.inEditState())
            editor->Plat.edit();
    }

    FakeSettings settings;
    ScriptedQuestions questions;
    std::unique_ptr<OrderEditor> editor;

private:
    std::optional<ScopedToday> m_today;
};

} // namespace kestrel::test
