/*
 * Loads the JavaScript module from the program's folder on first use and makes each new engine
 * through the module's entry point.
 */
#include "automation/model/JsScripts.h"

#include "automation/script/ScriptError.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

using namespace Qt::StringLiterals;

namespace kestrel::automation {

namespace {

using Entry = JsScripts* (*)();

// Only the program's own folder is searched: a module is code, and no other folder is trusted.
Entry entry()
{
    // Stays null after a failed load or lookup, so the next call tries again.
    static Entry found = nullptr;
    if (found)
        return found;
    static QLibrary module;
    module.setFileName(QDir(QCoreApplication::applicationDirPath()).filePath(u"modules/libkestrel_js"_s));
    if (!module.load())
        script::raise(script::err::CannotCreateObject,
                      u"Не удается загрузить модуль JavaScript: %1"_s.arg(module.errorString()));
    found = reinterpret_cast<Entry>(module.resolve(JsEntryPoint));
    if (!found)
        script::raise(script::err::CannotCreateObject,
                      u"Модуль JavaScript %1 поврежден: нет точки входа"_s.arg(module.fileName()));
    return found;
}

} // namespace

std::unique_ptr<JsScripts> newJsScripts()
{
    // The entry point returns a raw pointer; the unique_ptr takes ownership and deletes through
    // the virtual destructor of JsScripts.
    return std::unique_ptr<JsScripts>(entry()());
}

} // namespace kestrel::automation
