#pragma once
// The program's shared script host: one interpreter for the whole run, created on first use, with
// the operations the VAT line needs (select the language, run a statement, evaluate an expression,
// write a number as a script literal, turn a result into text). Everything a statement defines
// stays in the host for later statements and evaluations.

#include "automation/script/Interpreter.h"
#include "data/Error.h"

#include <QStringList>

namespace kestrel::script {

// A script failure as the program shows it: the interpreter's message with its line.
class ScriptHostError : public kestrel::Error
{
public:
    explicit ScriptHostError(const ScriptError& e);
    int number = 0;
    int line = 0;
    int column = 0;
};

class ScriptHost
{
public:
    // Steps one call may take: enough for any VAT expression, short enough that an endless
    // loop ends with an error in well under a second.
    static constexpr qint64 StepBudget = 5'000'000;

    // The process-wide host (empty until the first needSc).
    static ScriptHost& shared();

    // Makes sure the interpreter exists and selects the language; the language must be VBScript.
    // Selecting it again keeps everything the host holds. Allows the script's own dialogs.
    void needSc(const QString& language);
    // Runs a statement on the host; needSc must have been called.
    void executeStatement(const QString& statement);
    // needSc(language), then the value of the expression.
    Variant evaluate(const QString& expression, const QString& language);

    // The VAT line by the user's expression: Total= and NDS= statements, then the expression's
    // lines each followed by CR LF, the result as text. Raises ScriptHostError on any failure.
    QString vatLine(double total, double nds, const QStringList& expressionLines, const QString& language);

    // A number as a numeric literal of the script: general format with 15 significant digits,
    // commas turned into periods, blanks dropped.
    static QString floatToVB(double value);
    // The standard variant-to-text conversion; raises ScriptHostError for arrays and objects
    // without a value.
    static QString variantToText(const Variant& value);

    bool exists() const { return m_interpreter != nullptr; }
    QString language() const { return m_language; }
    bool allowUi() const { return m_allowUi; }
    void setUi(ScriptUi* ui);
    // For the program's objects: the interpreter itself (null before needSc).
    Interpreter* interpreter() { return m_interpreter.get(); }
    // Ends the interpreter (tests; the program keeps it until it ends).
    void reset();

private:
    std::unique_ptr<Interpreter> m_interpreter;
    QString m_language;
    bool m_allowUi = false;
    ScriptUi* m_ui = nullptr;
};

} // namespace kestrel::script
