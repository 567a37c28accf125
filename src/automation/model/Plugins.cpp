/*
 * Turns the plugin files of one or more folders into running script components and drives the
 * actions their scripts provide. Ownership and write permissions are checked before anything runs;
 * then each component is built, given the application object and appended to the application's
 * plugin list. The action methods pick an item of the shared list by index, call a member of it by
 * name and turn a script error into a kestrel::Error with readable text.
 */
#include "automation/model/Plugins.h"

#include "automation/model/ScriptComponent.h"
#include "automation/script/Variant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrel::automation {

using script::Variant;

namespace {

// Whether the group of a group-writable file is the user's own private group (the group of the
// user's name, of no other member), as systems with a umask of 002 make every file.
bool privateGroupOfUser(gid_t gid)
{
    // Both lookups return pointers into static storage that later lookups may overwrite, so the
    // results are used here at once and not kept.
    const group* g = getgrgid(gid);
    const passwd* p = getpwuid(geteuid());
    if (!g || !p || gid != p->pw_gid || qstrcmp(g->gr_name, p->pw_name) != 0)
        return false;
    // gr_mem ends with a null pointer. An empty list passes, and so does one that holds only the
    // user's own name.
    for (char* const* m = g->gr_mem; *m; ++m)
        if (qstrcmp(*m, p->pw_name) != 0)
            return false;
    return true;
}

} // namespace

QString untrustedBecause(const QString& path)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so the owner and mode judged are those of the target, not of
    // the link.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {}; // reading it will say what is wrong
    if (st.st_uid != geteuid() && st.st_uid != 0) {
        const passwd* owner = getpwuid(st.st_uid);
        return u"владелец — другой пользователь (%1)"_s.arg(owner ? QString::fromLocal8Bit(owner->pw_name)
                                                                  : QString::number(st.st_uid));
    }
    const bool groupWrites = (st.st_mode & S_IWGRP) && !privateGroupOfUser(st.st_gid);
    // The mask drops the file type bits and the padding restores the leading zero: a mode of
    // 0100666 is shown as 0666.
    if (groupWrites || (st.st_mode & S_IWOTH))
        return u"запись разрешена и другим пользователям (права %1)"_s.arg(
            QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'));
    return {};
}

void loadPlugins(const QString& folder, const std::shared_ptr<App>& app, script::ScriptUi* ui)
{
    loadPlugins(QStringList{folder}, app, ui);
}

void loadPlugins(const QStringList& folders, const std::shared_ptr<App>& app, script::ScriptUi* ui)
{
    // All folders are checked and listed before the first file is loaded, so one refused folder
    // means that no plugin runs at all. Inserting an existing name replaces its path, which is how
    // a later folder wins.
    QMap<QString, QString> files; // name -> path, in name order
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (folder.isEmpty() || !dir.exists())
            continue;
        // Whoever can change a plugin runs code with the user's rights.
        if (const QString why = untrustedBecause(folder); !why.isEmpty())
            throw kestrel::Error(
                u"Плагины из папки \"%1\" не загружены: %2"_s.arg(QDir::toNativeSeparators(folder), why));
        const QStringList names = dir.entryList({u"*.wsc"_s}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names)
            files.insert(name, dir.filePath(name));
    }
    for (const QString& file : std::as_const(files)) {
        if (const QString why = untrustedBecause(file); !why.isEmpty())
            throw ComponentError(file, 0, u"не загружен: "_s + why);
        std::shared_ptr<ScriptComponent> plugin = ScriptComponent::load(file, ui);
        const Variant object = Variant::object(plugin);
        // The component's top-level script code has already run inside load, so it cannot use App
        // yet. The plugin joins the list only after the put succeeds.
        try {
            putMember(object, u"App"_s, Variant::object(app));
        } catch (const script::ScriptError& e) {
            const QString text =
                e.description.isEmpty() ? script::standardDescription(e.number) : e.description;
            throw ComponentError(file, e.line, text);
        }
        app->plugins()->add(object);
    }
}

QString failureText(const script::ScriptError& e)
{
    // The number's standard text stands in for an empty description. ScriptComponent::invoke marks
    // errors with the component's path, which the suffix test recognises.
    const QString text = e.description.isEmpty() ? script::standardDescription(e.number) : e.description;
    if (e.source.endsWith(QLatin1String(".wsc"), Qt::CaseInsensitive))
        return pluginFailureText(e.source, e.line, text);
    return text;
}

QString PluginActions::caption(int index) const
{
    try {
        return script::toStr(script::valueOf(callMember(m_actions->item(index), u"Name"_s)));
    } catch (const script::ScriptError& e) {
        throw kestrel::Error(failureText(e));
    }
}

void PluginActions::call(int index, const char* member, const std::shared_ptr<Plat>& order)
{
    try {
        const Variant action = m_actions->item(index);
        if (order) {
            // The call takes a span of mutable Variants, so the argument needs a named local that
            // outlives the call.
            Variant arg = Variant::object(order);
            callMember(action, QString::fromLatin1(member), std::span<Variant>(&arg, 1),
                       script::Invoke::Call);
        } else {
            callMember(action, QString::fromLatin1(member), {}, script::Invoke::Call);
        }
    } catch (const script::ScriptError& e) {
        throw kestrel::Error(failureText(e));
    }
}

void PluginActions::before(int index)
{
    call(index, "Before");
}

void PluginActions::exec(int index, const std::shared_ptr<Plat>& order)
{
    call(index, "Exec", order);
}

void PluginActions::after(int index)
{
    call(index, "After");
}

// An exception ends the run where it occurs: if Exec fails, After is not called.
void PluginActions::run(int index, const std::shared_ptr<Plat>& order)
{
    before(index);
    exec(index, order);
    after(index);
}

} // namespace kestrel::automation
