#pragma once
// Plugins: every "*.wsc" file of a folder, in file-name order, made into a script component, handed
// the application object (its property App) and put into the application's plugin list. The
// actions the plugins add to PayingOrderClass.Actions run on orders: Before once, Exec per order,
// After once.
//
// Plugins are code the user installs: they run inside the program with the user's rights and reach
// the database through the objects given to them (read, change and delete orders and directories
// with SQL). The program runs only files found in its plugin folder; it downloads nothing.

#include "automation/model/Objects.h"

namespace kestrel::script {
class ScriptUi;
}

namespace kestrel::automation {

// Loads the plugins of `folder` (nothing when it is missing or holds none). A file that cannot be
// made into an object, or whose App put fails, raises a ComponentError naming it, with its line;
// the plugins after it are not loaded, those before it stay. A folder or file that someone else
// may change (see untrustedBecause) is not loaded either: a Error for the folder, before any of
// its plugins, or a ComponentError for the file.
void loadPlugins(const QString& folder, const std::shared_ptr<App>& app, script::ScriptUi* ui = nullptr);
// The same over several folders taken as one, in file-name order: a file of a later folder stands
// in for one of the same name in an earlier folder (the user's plugin folder over the program's).
void loadPlugins(const QStringList& folders, const std::shared_ptr<App>& app, script::ScriptUi* ui = nullptr);

// Why a plugin file or folder is not to be trusted, or nothing: it belongs to another user than
// this one or the system (root), or its group (other than the user's own private group) or anyone
// may write to it.
QString untrustedBecause(const QString& path);

// The action list as the windows use it.
class PluginActions
{
public:
    explicit PluginActions(std::shared_ptr<ActiveList> actions) : m_actions(std::move(actions)) {}
    const std::shared_ptr<ActiveList>& list() const { return m_actions; }
    int count() const { return m_actions->count(); }
    // The action's Name as text.
    QString caption(int index) const;
    void before(int index);
    void exec(int index, const std::shared_ptr<Plat>& order);
    void after(int index);
    // Before, Exec on `order`, After: the main window's run.
    void run(int index, const std::shared_ptr<Plat>& order);

private:
    void call(int index, const char* member, const std::shared_ptr<Plat>& order = {});
    std::shared_ptr<ActiveList> m_actions;
};

// A failure of a plugin's code as the program shows it: the description, with the plugin file and
// line when the failure came from one.
QString failureText(const script::ScriptError& e);

} // namespace kestrel::automation
