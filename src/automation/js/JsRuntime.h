#pragma once
// JavaScript on Qt's engine with the program's objects: a script object reaches JavaScript as a
// proxy whose members call the same C++ member as VBScript does (a property reads as `obj.Name`, an
// indexed property as `obj.Fields("No")` and writes as `obj.Fields("No", value)`, a method as
// `obj.Quit()`); a failing member throws an Error with the member's message and its `number`. A
// JavaScript object handed to the program (an action) becomes a script object whose members are
// its properties and functions.
//
// JavaScript has no step budget: each call into it from the program (the component's code at load,
// every action) may run for `timeBudget()` of JavaScript time (time spent in the program's own
// members does not count; a dialog waits for the user), then the engine is interrupted and the call
// fails with a message saying so.

#include "automation/model/JsScripts.h"
#include "automation/script/ScriptError.h"
#include "automation/script/ScriptObject.h"

#include <QJSEngine>
#include <chrono>
#include <memory>

namespace kestrel::automation {

class JsBridge;
class JsWatchdog;

class JsRuntime : public JsScripts
{
public:
    JsRuntime();
    ~JsRuntime() override;
    JsRuntime(const JsRuntime&) = delete;
    JsRuntime& operator=(const JsRuntime&) = delete;

    QJSEngine& engine() { return *m_engine; }

    // The JavaScript time one call from the program may take; for every runtime made afterwards.
    void setTimeBudget(std::chrono::milliseconds budget) override { m_budget = budget; }
    std::chrono::milliseconds timeBudget() const { return m_budget; }
    // The name the budget's message gives the code (the plugin file).
    void setSourceName(const QString& name) override { m_sourceName = name; }

    // Runs code whose first line is line `line` of `file`; raises a ScriptError with the line.
    void evaluate(const QString& code, const QString& file = {}, int line = 1) override;
    void setGlobal(const QString& name, const script::Variant& value) override;
    script::Variant global(const QString& name) override;
    bool hasFunction(const QString& name) override;
    script::Variant callFunction(const QString& name, std::span<script::Variant> args) override;

    QJSValue toJs(const script::Variant& value);
    script::Variant fromJs(const QJSValue& value);
    // A JavaScript error value as a script error (message, number, line).
    static script::ScriptError errorOf(const QJSValue& error);
    // Raises the failure of a JavaScript call when `result` is an error.
    void check(const QJSValue& result);

private:
    // Calls `run` as JavaScript under the budget (nested calls share the outermost one's).
    template <typename F> auto guarded(F run) -> decltype(run());
    // Around a call from JavaScript into the program: the budget's clock stops meanwhile.
    void enterProgram();
    void leaveProgram();

    std::unique_ptr<QJSEngine> m_engine;
    std::unique_ptr<JsWatchdog> m_watchdog;
    int m_calls = 0; // nesting of guarded calls
    QString m_sourceName;
    std::chrono::milliseconds m_budget{20'000};
    JsBridge* m_bridge;
    QJSValue m_wrap;
    std::shared_ptr<bool> m_alive;
    friend class JsBridge;
    friend class JsObject;
    friend class ProgramCall;
};

} // namespace kestrel::automation
