#pragma once
// A VBScript interpreter. One instance keeps its global variables, procedures and classes from
// one call to the next, as a script host does. Errors come out as ScriptError.
//
//   Interpreter vbs;
//   vbs.addObject("WScript", echoObject);
//   vbs.execute("Total=1180");
//   Variant v = vbs.eval("Total * 18 / 118");
//
// Not built: the Decimal subtype; the byte functions LenB, LeftB, MidB, RightB and InStrB (AscB
// and ChrB work as Asc and Chr); For Each over a collection changed while it runs walks a
// snapshot; array elements go by value to methods of objects (by reference to procedures); dates
// and long dates are written in the locale's patterns as Qt knows them, which may differ from the
// desktop's.

#include "automation/script/ScriptError.h"
#include "automation/script/ScriptObject.h"
#include "automation/script/Variant.h"

#include <memory>
#include <optional>

namespace kestrel::script {

class Engine;

// The dialogs of MsgBox and InputBox, supplied by the program.
class ScriptUi
{
public:
    virtual ~ScriptUi() = default;
    // Returns the VBScript button code (vbOK = 1, vbCancel = 2, vbYes = 6, ...).
    virtual int messageBox(const QString& prompt, int buttons, const QString& title) = 0;
    // Returns nothing when the user cancels.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
};

class Interpreter
{
public:
    static constexpr qint64 DefaultStepBudget = 200'000'000;
    static constexpr int DefaultRecursionLimit = 1000;

    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Statements and loop turns one top-level call may run before it fails with
    // err::StepBudget; the nesting of procedure calls before "Out of stack space".
    void setStepBudget(qint64 steps);
    void setRecursionLimit(int depth);
    // MsgBox and InputBox raise "Permission denied" unless allowed and given dialogs.
    void setUi(ScriptUi* ui);
    void setAllowUi(bool allow);

    // Publishes an object under a global name.
    void addObject(const QString& name, ObjectRef object);
    void setGlobal(const QString& name, const Variant& value);
    std::optional<Variant> global(const QString& name) const;

    // Runs statements at global scope; what they define stays for later calls.
    void execute(const QString& code);
    // Evaluates one expression at global scope.
    Variant eval(const QString& expression);
    // Calls the global Sub or Function `name` with `args` (by reference, as the procedure declares);
    // a Sub gives Empty. Raises Type mismatch when there is no such procedure.
    Variant call(const QString& name, std::span<Variant> args = {});
    bool hasProcedure(const QString& name) const;
    // Names the script (a file): a runtime error leaving one of its class objects towards the
    // program carries the name as its source instead of the interpreter's.
    void setSourceName(const QString& name);

private:
    std::unique_ptr<Engine> m_engine;
};

} // namespace kestrel::script
