/*
 * Runs small scripts on a fresh interpreter and compares what they echo, or the error they end
 * with, with tables of expected results. run() folds echoes and a final error into one string, so
 * a row can expect both; checkErrors() compares just the number and line of the error. Both pass
 * their own list to echoObject(), whose Echo appends to it while the script runs.
 */
#pragma once
// Runs small scripts on an interpreter with a WScript object whose Echo collects the lines.

#include "automation/script/Interpreter.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace kestrel::script::test {

struct ScriptCase
{
    const char* name;
    const char* script;
    const char* output; // Echo lines joined with '|'
};

struct ErrorCase
{
    const char* name;
    const char* script;
    int number;
    int line;
};

// The lambda holds `lines` by reference, so the list must stay alive as long as scripts can call
// Echo.
inline std::shared_ptr<HostObject> echoObject(QStringList& lines)
{
    auto wscript = std::make_shared<HostObject>(QStringLiteral("WScript"));
    wscript->addMethod(QStringLiteral("Echo"), [&lines](std::span<Variant> args) {
        QStringList parts;
        for (const Variant& a : args)
            parts << (a.isNull() ? QStringLiteral("Null") : toStr(a));
        lines << parts.join(u' ');
        return Variant();
    });
    return wscript;
}

// The Echo lines of the script joined with '|', or "error N line L: description".
inline QString run(const QString& script)
{
    QStringList lines;
    Interpreter vbs;
    vbs.addObject(QStringLiteral("WScript"), echoObject(lines));
    try {
        vbs.execute(script);
    } catch (const ScriptError& e) {
        lines << QStringLiteral("error %1 line %2: %3").arg(e.number).arg(e.line).arg(e.description);
    }
    return lines.join(u'|');
}

inline void checkCases(std::initializer_list<ScriptCase> cases)
{
    for (const ScriptCase& c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.script)).toStdString(), std::string(c.output)) << c.name;
}

inline void checkErrors(std::initializer_list<ErrorCase> cases)
{
    // A new interpreter for each case keeps variables and procedures of one script out of the
    // next.
    for (const ErrorCase& c : cases) {
        Interpreter vbs;
        QStringList lines;
        vbs.addObject(QStringLiteral("WScript"), echoObject(lines));
        try {
            vbs.execute(QString::fromUtf8(c.script));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.number, c.number) << c.name << ": " << e.message().toStdString();
            EXPECT_EQ(e.line, c.line) << c.name << ": " << e.message().toStdString();
        }
    }
}

} // namespace kestrel::script::test
