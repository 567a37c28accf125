#pragma once
// The main window's automation, made while the window is created: the current-order object bound
// to the editor's orders, the application object, the plugins of the program folder's "plugins"
// and their actions in the "&Платежки" menu (made once, here) and in the order list's menu (made
// on every opening, through the window's action list).

#include "app/MainFormEditorHost.h"
#include "automation/model/Plugins.h"
#include "editor/ScriptDialogs.h"
#include "list/PlatActions.h"

#include <QPointer>
#include <functional>

class QMenu;

namespace kestrel {

class TMainForm;

// Appends one item per action to `menu`, captioned with the action's Name and carrying its
// position; a click calls `handler` with it. A Name that cannot be read stops there (raised).
void addToMenu(automation::PluginActions& actions, QMenu& menu, const std::function<void(int)>& handler);

// The action list as the order list window runs it: an order object per list data set, bound
// until the window goes.
class ListActions : public PlatActionList
{
public:
    explicit ListActions(automation::PluginActions& actions) : m_actions(actions) {}
    int count() const override { return m_actions.count(); }
    QString caption(int index) const override { return m_actions.caption(index); }
    void Before(int index) override { m_actions.before(index); }
    void Exec(int index, data::DataSet& order) override;
    void After(int index) override { m_actions.after(index); }
    void released(data::DataSet& order) override;

private:
    struct Bound
    {
        data::DataSet* dataSet;
        automation::DataSetBinding binding;
        std::shared_ptr<automation::Plat> plat;
    };
    automation::PluginActions& m_actions;
    std::vector<Bound> m_bound;
};

class MainAutomation
{
public:
    explicit MainAutomation(TMainForm& window);
    ~MainAutomation();
    MainAutomation(const MainAutomation&) = delete;
    MainAutomation& operator=(const MainAutomation&) = delete;

    // Loads the plugins of `folders` (taken as one, see loadPlugins) and adds their actions to the
    // "&Платежки" menu. Raises the first failure; the menu then gets no items.
    void start(const QStringList& folders);
    // The click on the main menu's action item `index`: Before, Exec on the shown order, After.
    void ExecAction(int index);

    const std::shared_ptr<automation::App>& app() const { return m_app; }
    const std::shared_ptr<automation::Plat>& current() const { return m_current; }
    automation::PluginActions& actions() { return m_actions; }

private:
    QPointer<TMainForm> m_window;
    MainFormEditorHost m_host;
    ScriptDialogs m_dialogs;
    automation::DataSetBinding m_binding;
    std::shared_ptr<automation::Plat> m_current;
    std::shared_ptr<automation::App> m_app;
    automation::PluginActions m_actions;
    ListActions m_listActions;
};

} // namespace kestrel
