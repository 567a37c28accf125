#include "automation/model/Plugins.h"

#include "automation/model/ScriptComponent.h"
#include "automation/script/Variant.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

using namespace Qt::StringLiterals;

namespace kestrel::automation {

using script::Variant;

void loadPlugins(const QString& folder, const std::shared_ptr<App>& app, script::ScriptUi* ui)
{
    loadPlugins(QStringList{folder}, app, ui);
}

void loadPlugins(const QStringList& folders, const std::shared_ptr<App>& app, script::ScriptUi* ui)
{
    QMap<QString, QString> files; // name -> path, in name order
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (folder.isEmpty() || !dir.exists())
            continue;
        const QStringList names = dir.entryList({u"*.wsc"_s}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names)
            files.insert(name, dir.filePath(name));
    }
    for (const QString& file : std::as_const(files)) {
        std::shared_ptr<ScriptComponent> plugin = ScriptComponent::load(file, ui);
        const Variant object = Variant::object(plugin);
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

void PluginActions::run(int index, const std::shared_ptr<Plat>& order)
{
    before(index);
    exec(index, order);
    after(index);
}

} // namespace kestrel::automation
