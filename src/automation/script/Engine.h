#pragma once
// The interpreter's inner workings, shared by the evaluator and the built-in functions.

#include "automation/script/Ast.h"
#include "automation/script/Interpreter.h"

#include <deque>
#include <map>
#include <optional>

namespace kestrel::script {

class Engine;
class ErrObject;

enum class Flow { Normal, ExitDo, ExitFor, ExitProc };

class ClassInstance;

struct Frame
{
    const Procedure* proc = nullptr; // none at global scope
    Variant* const* vars = nullptr;
    ClassInstance* me = nullptr;
    std::vector<Variant> with;
    bool resumeNext = false;
    bool explicitNames = false;
    // Variables a procedure made by assigning to a name that is neither declared nor global;
    // made on the first one.
    std::unique_ptr<std::map<QString, Variant>> implicitLocals;
};

struct Builtin
{
    const char* name;
    int minArgs;
    int maxArgs;
    Variant (*fn)(Engine& engine, std::span<Variant> args);
};
const Builtin* findBuiltin(const QString& lowerName);

class ClassInstance : public ScriptObject, public std::enable_shared_from_this<ClassInstance>
{
public:
    ClassInstance(Engine& engine, std::shared_ptr<ClassDef> def);
    ~ClassInstance() override;
    QString typeName() const override { return m_def->spelling; }
    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override;
    void forEachValue(const std::function<void(const Variant&)>& visit) const override;
    std::vector<Variant> takeValues() override;

    std::shared_ptr<ClassDef> m_def;
    std::vector<Variant> m_fields;
    Engine* m_engine;
    std::shared_ptr<bool> m_engineAlive;
};

class Engine
{
public:
    Engine();
    ~Engine();

    // Entry points of Interpreter.
    void executeGlobal(const QString& code);
    void executeLocal(const QString& code);
    Variant evalText(const QString& expression);
    void topLevelExecute(const QString& code);
    Variant topLevelEval(const QString& expression);

    int declareGlobal(const QString& lowerName, bool* created = nullptr);
    Variant* globalRef(const QString& lowerName);

    // Script classes.
    Variant invokeMember(ClassInstance& obj, const QString& name, Invoke kind, std::span<Variant> args,
                         bool fromInside);
    void terminate(ClassInstance& obj);
    Variant runProcedure(const Procedure& p, Variant* const* args, size_t argc, ClassInstance* me);
    // A procedure called through GetRef's object, also by the program between script runs.
    Variant callReference(const Procedure& p, std::span<Variant> args);

    // Counts work that is not a statement (matches of a regular expression) against the budget.
    void chargeSteps(qint64 steps)
    {
        m_steps += steps;
        if (m_steps > stepBudget)
            raise(err::StepBudget);
    }
    // False once the engine is gone, for objects that outlive it.
    std::shared_ptr<bool> aliveFlag() const { return m_alive; }
    // An object the script made (New, a Dictionary): what still holds only itself or others of them
    // when the engine ends is let go then, as a counted reference never would.
    void adopt(const ObjectRef& object);
    // GetRef: an object whose default member calls the global procedure `lowerName`.
    Variant procedureRef(const QString& lowerName);

    ErrObject& errObject() { return *m_err; }
    ObjectRef errRef() const;
    Frame& frame() { return *m_frame; }

    qint64 stepBudget = Interpreter::DefaultStepBudget;
    int recursionLimit = Interpreter::DefaultRecursionLimit;
    ScriptUi* ui = nullptr;
    bool allowUi = false;
    std::optional<QLocale> locale; // chosen by SetLocale; the program's when none
    QString sourceName;            // Interpreter::setSourceName
    quint32 rndSeed = 0x50000;
    double rndLast = 0;

private:
    friend class Interpreter;

    void load(Program& program, bool declareVariables = true);
    Flow execBlock(const Block& block, Frame& f);
    Flow exec(const Stmt& s, Frame& f);
    Flow execFor(const ForStmt& s, Frame& f);
    Flow execForEach(const ForEachStmt& s, Frame& f);
    std::optional<Flow> loopPass(const Block& body, Frame& f, Flow ownExit);
    Flow execDo(const DoStmt& s, Frame& f);
    void execSelect(const SelectStmt& s, Frame& f, Flow& flow);
    void execDim(const DimStmt& s, Frame& f);
    void execReDim(const ReDimStmt& s, Frame& f);
    void execConst(const ConstStmt& s, Frame& f);
    void execCall(const Expr& call, Frame& f);
    void assign(const Expr& target, Variant value, bool isSet, Frame& f);
    bool appendInPlace(const AssignStmt& a, Frame& f);
    struct Place
    {
        Variant* ref = nullptr;
        Variant value;
    };
    Place place(const Expr& e, Frame& f);

    Variant eval(const Expr& e, Frame& f);
    Variant binary(const Expr& e, Frame& f);
    Variant readName(const Expr& e, Frame& f, Invoke kind);
    Variant evalCall(const Expr& e, Frame& f, Invoke kind);
    Variant callVariable(Variant& var, const Expr& callee, const Expr& call, Frame& f, Invoke kind);
    Variant callProcedure(const Procedure& p, const std::vector<ExprPtr>& args, Frame& f, ClassInstance* me);
    Variant callBuiltin(const Builtin& b, const std::vector<ExprPtr>& args, Frame& f, const Expr& at);
    std::vector<Variant> evalArgs(const std::vector<ExprPtr>& args, Frame& f);
    // By-reference arguments of a call on an object: the argument, its variable and its value.
    struct ArgRef
    {
        size_t index;
        Variant* variable;
        Variant before;
    };
    std::vector<Variant> evalObjectArgs(const std::vector<ExprPtr>& args, Frame& f,
                                        std::vector<ArgRef>& refs);
    static void writeBack(std::vector<Variant>& values, std::vector<ArgRef>& refs);
    Variant* argumentRef(const Expr& a, Frame& f);
    Variant* elementRef(const Expr& a, Frame& f, std::vector<std::shared_ptr<ArrayData>>& held);
    static Variant* implicitLocal(Frame& f, const QString& lowerName, bool create);
    Variant objectOf(const Expr* e, Frame& f); // an object value or a raised error
    Variant createInstance(const Expr& e);
    Variant* variableRef(const Expr& e, Frame& f, bool create);
    void bindGlobal(const Expr& e);
    bool condition(const Expr& e, Frame& f);
    bool resumeAfter(ScriptError& e, const Expr& at, Frame& f);
    bool conditionOrResume(const Expr& e, Frame& f);
    bool caseMatches(const CaseItem& item, const Variant& subject, bool subjectLiteral, Frame& f);
    [[noreturn]] void undefinedName(const Expr& e, int number);
    void releaseCycles();

    std::deque<Variant> m_globals;
    std::vector<bool> m_constants;
    QHash<QString, int> m_globalIndex;
    QHash<QString, std::shared_ptr<Procedure>> m_procedures;
    QHash<QString, std::shared_ptr<ClassDef>> m_classes;
    quint32 m_generation = 1;
    qint64 m_steps = 0;
    int m_depth = 0;
    int m_elementRefCalls = 0; // calls under way that pass array elements by reference
    int m_running = 0;
    Frame m_globalFrame;
    Frame* m_frame = &m_globalFrame;
    // Expressions evaluated at global scope, parsed once (the VAT line evaluates the same one on
    // every change); their names re-bind themselves when definitions change.
    QHash<QString, std::shared_ptr<Expr>> m_parsedExpressions;
    std::shared_ptr<ErrObject> m_err;
    std::shared_ptr<bool> m_alive;
    std::vector<std::weak_ptr<ScriptObject>> m_adopted;
    size_t m_pruneAt = 1024;
};

// The Err object.
class ErrObject : public ScriptObject
{
public:
    QString typeName() const override { return QStringLiteral("ErrObject"); }
    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override;
    void set(const ScriptError& e);
    void clear();

    int number = 0;
    QString description;
    QString source;
};

} // namespace kestrel::script
