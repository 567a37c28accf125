#pragma once
// JavaScript as a script component runs it. Qt's engine and its libraries are large, and most
// start-ups run no JavaScript: the engine lives in a module in the program's folder
// (modules/libkestrel_js.so) that is loaded when the first JavaScript runs.

#include "automation/script/Variant.h"

#include <QString>
#include <chrono>
#include <memory>
#include <span>

namespace kestrel::automation {

class JsScripts
{
public:
    virtual ~JsScripts() = default;
    // Runs code whose first line is line `line` of `file`; raises a ScriptError with the line.
    virtual void evaluate(const QString& code, const QString& file, int line) = 0;
    virtual void setGlobal(const QString& name, const script::Variant& value) = 0;
    virtual script::Variant global(const QString& name) = 0;
    virtual bool hasFunction(const QString& name) = 0;
    virtual script::Variant callFunction(const QString& name, std::span<script::Variant> args) = 0;
    // The name the time budget's message gives the code (the plugin file).
    virtual void setSourceName(const QString& name) = 0;
    // The JavaScript time one call from the program may take (20 s unless set).
    virtual void setTimeBudget(std::chrono::milliseconds budget) = 0;
};

// A new engine, from the module (loaded once) in the program's folder; raises a ScriptError when
// the module is missing or broken.
std::unique_ptr<JsScripts> newJsScripts();

// The name of the module's entry point: `JsScripts* kestrel_js_new()`.
inline constexpr const char* JsEntryPoint = "kestrel_js_new";

} // namespace kestrel::automation
