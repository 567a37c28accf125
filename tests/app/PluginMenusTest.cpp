// The plugin actions in the main window's "&Платежки" menu and in the order list's menu.

#include "../editor/EditorFixture.h"
#include "app/Automation.h"
#include "automation/model/ScriptComponent.h"
#include "controls/DBGrid.h"
#include "data/Database.h"
#include "data/Query.h"
#include "list/TPlatForm.h"

#include <QMenu>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Putting App registers two actions at once. Recorder reports Before, Exec and After through
// App.Msg, so the order of the calls can be read back from the prompter. Adder registers Later
// only when its own Exec runs, which makes the action list grow after the menus were filled.
const QByteArray vbsPlugin = R"(<?xml version="1.0"?>
<component>
<public><property name="App"><put/></property></public>
<script language="VBScript"><![CDATA[
Dim App
Class Recorder
    Public Property Get Name : Name = "Первое" : End Property
    Sub Before : App.Msg "before" : End Sub
    Sub Exec(p) : App.Msg "exec " & p.Fields("No") : End Sub
    Sub After : App.Msg "after" : End Sub
End Class
Class Adder
    Public Property Get Name : Name = "Добавить позднее" : End Property
    Sub Before : End Sub
    Sub After : End Sub
    Sub Exec(p) : App.PayingOrderClass.Actions.Add New Later : End Sub
End Class
Class Later
    Public Property Get Name : Name = "Позднее" : End Property
    Sub Before : End Sub
    Sub Exec(p) : End Sub
    Sub After : End Sub
End Class
Sub put_App(v)
    Set App = v
    App.PayingOrderClass.Actions.Add New Recorder
    App.PayingOrderClass.Actions.Add New Adder
End Sub
]]></script>
</component>
)";

// The first action stores the order object in the global kept, which outlives its Exec. The second
// reads that object on a later call and reports either "alive" with the number or the text of the
// error it caught.
const QByteArray jsPlugin = R"(<?xml version="1.0"?>
<component>
<public><property name="App"><put/></property></public>
<script language="JScript"><![CDATA[
var app, kept = null;
function put_App(a) {
    app = a;
    app.PayingOrderClass.Actions.Add({ Name: "Запомнить", Before() {}, After() {},
                                       Exec(p) { kept = p; app.Msg("kept " + p.Fields("No")); } });
    app.PayingOrderClass.Actions.Add({ Name: "Проверить", Before() {}, After() {},
        Exec(p) { try { app.Msg("alive " + kept.Fields("No")); } catch (e) { app.Msg(e.message); } } });
}
]]></script>
</component>
)";

QStringList captions(const QList<QAction*>& items)
{
    QStringList out;
    for (QAction* a : items)
        out << a->text();
    return out;
}

} // namespace

// Each test writes its plugin files into a temporary folder of its own and finds orders 5, 6 and 7
// stored before the main form is opened.
class PluginMenusTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(m_plugins.isValid());
        for (int no : {5, 6, 7})
            storeOrder(no);
    }
    QString plugins() const { return m_plugins.path(); }
    void write(const QString& name, const QByteArray& bytes) { writeFile(plugins() + u"/"_s + name, bytes); }
    // The row counts from 0. The click goes to the viewport because visualRect gives viewport
    // coordinates, and Ctrl adds the row to the selection instead of replacing it.
    static void ctrlClickRow(DBGrid& grid, int row)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          grid.visualRect(grid.model()->index(row, 0)).center());
    }

private:
    QTemporaryDir m_plugins;
};

TEST_F(PluginMenusTest, ActionsFillBothMenusAndRunOnTheirOrders)
{
    write(u"a.wsc"_s, vbsPlugin);
    write(u"b.wsc"_s, jsPlugin);
    TMainForm& main = openForm();
    // Taken before the plugins start, so that plugin items can be found as those from index
    // ownItems.size() on.
    const QStringList ownItems = captions(main.platMenu().actions());
    MainAutomation automation(main);
    automation.start({plugins()});

    // Appended to "&Платежки" in load order, each carrying its position.
    const QList<QAction*> items = main.platMenu().actions();
    // Two actions from each of the two files. This is an ASSERT because the items are indexed up
    // to ownItems.size() + 3 below.
    ASSERT_EQ(items.size(), ownItems.size() + 4);
    EXPECT_EQ(captions(items.mid(ownItems.size())),
              (QStringList{u"Первое"_s, u"Добавить позднее"_s, u"Запомнить"_s, u"Проверить"_s}));
    // The position runs across plugins: "Запомнить" is the first action of b.wsc but carries 2.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[ownItems.size() + i]->data().toInt(), i);

    // From the main menu: Before, Exec on the order shown, After.
    const QString shownNo = main.Plat.fieldByName(u"No"_s).asString();
    // Recorder's Exec gets the order on the form, so its number is read from the form instead of
    // being assumed to be one of the stored three.
    items[ownItems.size()]->trigger();
    EXPECT_EQ(prompter.informed, (QStringList{u"before"_s, u"exec "_s + shownNo, u"after"_s}));

    // An action added while running shows in the list's menu from its next opening, never in the main menu.
    items[ownItems.size() + 1]->trigger();
    EXPECT_EQ(main.platMenu().actions().size(), ownItems.size() + 4);
    // Drops the messages of the main menu's run, so that the list's run is compared alone.
    prompter.informed.clear();
    {
        // The inner block ends the list window's life before the last check, which needs that
        // window destroyed.
        TPlatForm list(&main, main.platActions());
        // The grid needs a size and a shown window for the row rectangles that ctrlClickRow aims
        // at.
        list.resize(900, 600);
        list.show();
        EXPECT_EQ(
            captions(list.PlugMenu->actions()),
            (QStringList{u"Первое"_s, u"Добавить позднее"_s, u"Запомнить"_s, u"Проверить"_s, u"Позднее"_s}));
        // Over the selected rows, top to bottom, then back to the row it stood on.
        list.Table1.first();
        // Row 2 (order 7) is clicked before row 0 (order 5), yet "exec 5" is expected first: the
        // run follows the rows, not the clicks. Order 6 in row 1 is not selected and must not
        // appear.
        ctrlClickRow(*list.RxDBGrid1, 2);
        ctrlClickRow(*list.RxDBGrid1, 0);
        // Puts the list on order 7, the row it must stand on again after the run.
        list.Table1.last();
        list.PlugMenu->actions().at(0)->trigger();
        EXPECT_EQ(prompter.informed, (QStringList{u"before"_s, u"exec 5"_s, u"exec 7"_s, u"after"_s}));
        EXPECT_EQ(list.Table1.fieldByName(u"No"_s).asString(), u"7"_s);
        list.PlugMenu->actions().at(2)->trigger(); // keeps the list's order object
    }
    // The list window is gone; the order object a script kept from it fails instead of reaching it.
    prompter.informed.clear();
    // Item 3 is "Проверить", which reads the order object that "Запомнить" kept from the closed
    // list.
    items[ownItems.size() + 3]->trigger();
    EXPECT_EQ(prompter.informed, QStringList{automation::orderGoneMessage()});
}

TEST_F(PluginMenusTest, ABrokenPluginLeavesTheMainMenuWithoutActionsButTheListHasThoseLoaded)
{
    write(u"a.wsc"_s, vbsPlugin);
    // A component without a script, placed between two good plugins by its file name.
    write(u"b.wsc"_s, "<component>\n<public>\n</component>\n");
    write(u"c.wsc"_s, jsPlugin);
    TMainForm& main = openForm();
    const qsizetype ownItems = main.platMenu().actions().size();
    MainAutomation automation(main);
    EXPECT_THROW(automation.start({plugins()}), automation::ComponentError);
    // The actions of a.wsc were registered before b.wsc failed, yet none reaches the main menu: it
    // is filled after the loading, not plugin by plugin.
    EXPECT_EQ(main.platMenu().actions().size(), ownItems);
    TPlatForm list(&main, main.platActions());
    // The list's menu reads the registered actions directly. Those of c.wsc are missing because
    // loading stopped at b.wsc.
    EXPECT_EQ(captions(list.PlugMenu->actions()), (QStringList{u"Первое"_s, u"Добавить позднее"_s}));
}

TEST_F(PluginMenusTest, AFailingNameEndsTheMenuThereAndAFailingExecIsShown)
{
    // Three actions: one whose Exec throws, one whose Name getter throws, and one behind it that
    // the menu must not reach.
    write(u"a.wsc"_s, R"(<component><public><property name="App"><put/></property></public>
<script language="JScript"><![CDATA[
function put_App(app) {
    app.PayingOrderClass.Actions.Add({ Name: "Хорошее", Before() {}, After() { app.Msg("after"); },
                                       Exec(p) { throw new Error("сбой в Exec"); } });
    app.PayingOrderClass.Actions.Add({ get Name() { throw new Error("нет имени"); } });
    app.PayingOrderClass.Actions.Add({ Name: "Не видно" });
}
]]></script></component>)");
    TMainForm& main = openForm();
    const qsizetype ownItems = main.platMenu().actions().size();
    MainAutomation automation(main);
    // The file itself loads; the error comes while the menu is being filled and Name is read for
    // each item, so the first item is already in place.
    EXPECT_THROW(automation.start({plugins()}), kestrel::Error);
    ASSERT_EQ(main.platMenu().actions().size(), ownItems + 1) << "the items before the failing Name stay";
    main.platMenu().actions().last()->trigger();
    ASSERT_EQ(prompter.informed.size(), 1) << "After is not called; the failure is shown";
    EXPECT_TRUE(prompter.informed[0].contains(u"сбой в Exec"_s)) << prompter.informed[0].toStdString();
    EXPECT_TRUE(prompter.informed[0].contains(plugins() + u"/a.wsc\", строка 5"_s))
        << prompter.informed[0].toStdString();
}

TEST_F(PluginMenusTest, QuitAsksAsTheCloseCommandDoes)
{
    // The message after App.Quit shows that the script goes on once the call returns.
    write(u"a.wsc"_s, R"(<component><public><property name="App"><put/></property></public>
<script language="VBScript"><![CDATA[
Dim App
Class Quitter
    Public Name
    Sub Before : End Sub
    Sub Exec(p) : App.Quit : App.Msg "returned" : End Sub
    Sub After : End Sub
End Class
Sub put_App(v)
    Set App = v
    Set q = New Quitter : q.Name = "Выйти"
    App.PayingOrderClass.Actions.Add q
End Sub
]]></script></component>)");
    TMainForm& main = openForm();
    waitUntilOnScreen();
    MainAutomation automation(main);
    automation.start({plugins()});
    // The unsaved order is what makes closing ask a question; without it the answers below would
    // not be used.
    ASSERT_TRUE(main.Plat.inEditState()) << "a new order that is not stored";

    prompter.answer(QMessageBox::Cancel);
    main.platMenu().actions().last()->trigger();
    EXPECT_EQ(prompter.asked,
              QStringList{u"Текущая платежка не сохранена. Хотите ли вы сохранить платежку перед выходом"_s});
    EXPECT_TRUE(main.isVisible()) << "Cancel keeps the window";

    // With No the window closes without storing the order.
    prompter.answer(QMessageBox::No);
    main.platMenu().actions().last()->trigger();
    EXPECT_FALSE(main.isVisible());
    // One message for each trigger: the script went on both after the refused close and after the
    // real one.
    EXPECT_EQ(prompter.informed, (QStringList{u"returned"_s, u"returned"_s}))
        << "the call returns to the script";
}

TEST_F(PluginMenusTest, AnActionFromTheMainMenuIsOneWriteKeptWhenItFails)
{
    // Both updates and the message come before the throw, so the stored rows can be counted while
    // the action runs and again after it failed.
    write(u"a.wsc"_s, R"(<component><public><property name="App"><put/></property></public>
<script language="JScript"><![CDATA[
function put_App(app) {
    app.PayingOrderClass.Actions.Add({ Name: "Отметить", Before() {}, After() {},
        Exec(p) {
            app.ExecSQL("UPDATE PLAT SET PlatKind = 3 WHERE No = 5");
            app.ExecSQL("UPDATE PLAT SET PlatKind = 3 WHERE No = 6");
            app.Msg("stored");
            throw new Error("стоп");
        } });
}
]]></script></component>)");
    TMainForm& main = openForm();
    MainAutomation automation(main);
    automation.start({plugins()});
    // A second connection to the same folder sees only what has been committed, which tells a
    // pending write from a stored one.
    data::Database other(u"other"_s);
    other.setPath(folder);
    other.open();
    const auto marked = [] {
        data::Query q(u"other"_s);
        q.setSql(u"SELECT count(*) FROM PLAT WHERE PlatKind = 3"_s);
        q.open();
        return q.fieldByNumber(0).asInteger();
    };
    QList<int> seen;
    // Runs inside the script's App.Msg, between the second UPDATE and the throw. The text is
    // compared because the failure is shown through the same prompter.
    prompter.onInform = [&](const QString& text) {
        if (text == u"stored"_s)
            seen << marked();
    };
    main.platMenu().actions().last()->trigger();
    // The handler refers to locals of this test, so it is removed before they go out of scope.
    prompter.onInform = nullptr;
    EXPECT_EQ(seen, QList<int>{0}) << "nothing stored while the action runs";
    ASSERT_EQ(prompter.informed.size(), 2);
    EXPECT_TRUE(prompter.informed[1].contains(u"стоп"_s)) << prompter.informed[1].toStdString();
    // Orders 5 and 6: the failure commits the pending updates instead of rolling them back.
    EXPECT_EQ(marked(), 2) << "what it wrote before the failure is stored";
}
