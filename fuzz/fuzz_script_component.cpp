// A script component (.wsc, a plugin) over any text: loading ends with a component or a
// ComponentError naming the file, never a crash or a hang; a loaded component is given App and
// asked for a few members as the program asks its plugins. Small budgets keep each run short.
#include "FuzzSupport.h"
#include "automation/model/ScriptComponent.h"
#include "automation/script/Interpreter.h"
#include "automation/script/ScriptClock.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;
using namespace kestrel;
using namespace kestrel::automation;
using script::Variant;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    ScriptComponent::setJsTimeBudget(std::chrono::milliseconds(200));
    ScriptComponent::setStepBudget(20000);
    // VBScript's clock fixed, so that the fixed pass runs the same way each time.
    script::setScriptNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString file = fuzz::scratchFile("plugin.wsc");
    fuzz::writeScratch(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::shared_ptr<ScriptComponent> c;
    try {
        c = ScriptComponent::load(file);
    } catch (const ComponentError& e) {
        KESTREL_FUZZ_CHECK(e.file == file && !e.text.isEmpty());
        return 0;
    }
    auto app = std::make_shared<script::HostObject>(u"App"_s);
    app->addMethod(u"Msg"_s, [](std::span<Variant>) { return Variant(); });
    Variant value = Variant::object(app);
    for (const QString& name : {u"App"_s, u"Name"_s, u"Exec"_s, u"Before"_s}) {
        try {
            if (name == u"App"_s)
                c->invoke(name, script::Invoke::Set, std::span<Variant>(&value, 1));
            else
                (void)c->invoke(name, script::Invoke::Get, {});
        } catch (const script::ScriptError& e) {
            KESTREL_FUZZ_CHECK(!e.description.isEmpty() || !script::standardDescription(e.number).isEmpty());
        }
    }
    return 0;
}
