/*
 * Runs scripts by walking their parsed statement and expression trees. The top-level entry points
 * restart the step and depth counters when no script is under way, then run code in a Frame:
 * execBlock passes statements to exec, which evaluates with eval and stores with assign.
 * Procedures get pointers to the caller's variables, while objects get values that are compared
 * and written back after the call. Names that are not declared locals or class members are bound
 * on use and looked up again once m_generation has moved. Errors travel as ScriptError exceptions,
 * Exit statements as Flow values. When the engine ends, releaseCycles breaks the reference loops
 * left among adopted objects.
 */
#include "automation/script/Interpreter.h"

#include "automation/script/Engine.h"
#include "automation/script/Parser.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace kestrel::script {

namespace {

// The tail of an error text. The spelling used in the script wins over the name, so a name foo
// written as Foo gives ": 'Foo'".
QString quoted(const Expr& e)
{
    return u": '%1'"_s.arg(e.spelling.isEmpty() ? e.name : e.spelling);
}

// A minus sign directly before a literal still counts, so -5 is a literal; -x is not, and neither
// is (5), whose kind is Paren. The answer goes to op::compare along with the operands.
bool isLiteral(const Expr& e)
{
    return e.kind == ExprKind::Literal || (e.kind == ExprKind::Neg && e.left->kind == ExprKind::Literal);
}

// Restores the current frame and the call depth when a call ends, also by an error.
struct FrameScope
{
    // m_saved must be read from the slot before the body overwrites it; the slot is a reference to
    // the engine's own frame pointer, so the change is seen at once by code that asks for the
    // current frame.
    FrameScope(Frame*& slot, Frame* f) : m_slot(slot), m_saved(slot) { slot = f; }
    ~FrameScope() { m_slot = m_saved; }
    Frame*& m_slot;
    Frame* m_saved;
};

// All indices are converted before one is used, so an index that fails to convert raises before
// the array is touched.
std::vector<qint32> indicesOf(std::span<const Variant> args)
{
    std::vector<qint32> out;
    out.reserve(args.size());
    for (const Variant& a : args)
        out.push_back(toLong(a));
    return out;
}

// Whether a by-reference argument came back as it went in.
bool sameValue(const Variant& a, const Variant& b)
{
    // A change of type alone counts as a change: a Long 1 that comes back as a Double 1 is written
    // back.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case VarType::String:
        return a.rawString() == b.rawString();
    case VarType::Object:
        return a.rawObject() == b.rawObject();
    // Compared by storage, not by contents: an equal array held in other storage counts as
    // changed.
    case VarType::Array:
        return a.rawArray() == b.rawArray();
    case VarType::Single:
        return a.rawSingle() == b.rawSingle();
    case VarType::Double:
    case VarType::Date:
        return a.rawDouble() == b.rawDouble();
    default:
        return a.rawInt() == b.rawInt();
    }
}

// The reference points into a.items, so it holds only while that array is neither resized nor
// released. Callers that write pass mutableArray(), so that other holders of the same storage
// don't see the change.
Variant& element(ArrayData& a, std::span<const Variant> indexArgs)
{
    const std::vector<qint32> idx = indicesOf(indexArgs);
    // A negative offset is how a bad index, or a wrong number of them, shows up here.
    const qsizetype off = a.offset(idx.data(), qsizetype(idx.size()));
    if (off < 0)
        raise(err::SubscriptOutOfRange);
    return a.items[size_t(off)];
}

} // namespace

// ---- Err

void ErrObject::set(const ScriptError& e)
{
    number = e.number;
    description = e.description;
    source = e.source;
}

// Runs for Err.Clear and for both forms of On Error; it leaves the frame's resumeNext as it is.
void ErrObject::clear()
{
    number = 0;
    description.clear();
    source.clear();
}

Variant ErrObject::invoke(const QString& name0, Invoke kind, std::span<Variant> args)
{
    // An empty name asks for the default member, so a plain Err in an expression reads its number.
    const QString name = name0.isEmpty() ? u"number"_s : name0.toLower();
    const bool put = kind == Invoke::Let;
    if (name == u"number") {
        // In an assignment the new value is the last argument, after any indices.
        if (put)
            number = toLong(args.back());
        return Variant::lng(number);
    }
    if (name == u"description") {
        if (put)
            description = toStr(args.back());
        return Variant(description);
    }
    if (name == u"source") {
        if (put)
            source = toStr(args.back());
        return Variant(source);
    }
    if (name == u"helpfile")
        return Variant(QString());
    if (name == u"helpcontext")
        return Variant::lng(0);
    if (name == u"clear") {
        clear();
        return {};
    }
    if (name == u"raise") {
        if (args.empty() || args.size() > 5)
            raise(err::WrongArguments);
        const qint32 n = toLong(args[0]);
        if (n == 0)
            raise(err::InvalidCall);
        // An omitted argument arrives as an Error value put there by evalObjectArgs. For Err.Raise
        // 5, , "x" given(1) is false and given(2) is true: the source stays as ScriptError set it
        // and the description is "x".
        const auto given = [&](size_t i) { return args.size() > i && args[i].type() != VarType::Error; };
        ScriptError e(n, given(2) ? toStr(args[2]) : QString());
        if (given(1))
            e.source = toStr(args[1]);
        // Raising doesn't fill in this object. That happens where the error is resumed, in
        // execBlock or resumeAfter, so a raised error behaves like one of the interpreter's own.
        throw e;
    }
    raise(err::NoSuchMember);
}

// ---- GetRef

class ProcedureRef : public ScriptObject
{
public:
    // The object GetRef gives. It shares ownership of the procedure, so it goes on running the
    // same body when the script later defines another procedure of that name. The engine is not
    // owned, only watched through m_alive.
    ProcedureRef(Engine& engine, std::shared_ptr<Procedure> p)
        : m_engine(engine), m_alive(engine.aliveFlag()), m_proc(std::move(p))
    {
    }
    QString typeName() const override { return u"Object"_s; }
    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override
    {
        // Only the unnamed default member exists, and it can be called but not assigned to.
        if (!name.isEmpty() || kind == Invoke::Let || kind == Invoke::Set)
            raise(err::NoSuchMember);
        // This must come before m_engine is used: the program may keep this object after the
        // engine is destroyed, and only the shared flag is still there to ask.
        if (!*m_alive)
            raise(err::ObjectNotSet);
        return m_engine.callReference(*m_proc, args);
    }

private:
    Engine& m_engine;
    std::shared_ptr<bool> m_alive;
    std::shared_ptr<Procedure> m_proc;
};

// Finds global procedures only, since class methods never enter m_procedures. The name must
// already be in lower case; each call makes a new object.
Variant Engine::procedureRef(const QString& name)
{
    const auto it = m_procedures.constFind(name);
    if (it == m_procedures.constEnd()) {
        ScriptError e(err::InvalidCall);
        e.description += u": '%1'"_s.arg(name);
        throw e;
    }
    return Variant::object(std::make_shared<ProcedureRef>(*this, *it));
}

Variant Engine::callReference(const Procedure& p, std::span<Variant> args)
{
    ScriptLocaleScope localeScope(locale ? &*locale : nullptr);
    // Only an outermost call starts a new budget. A call made from a running script goes on with
    // the current counts; otherwise a script could renew its budget by calling itself through a
    // reference.
    if (m_running == 0) {
        m_steps = 0;
        m_depth = 0;
    }
    ++m_running;
    // Lowers m_running on an error too; left raised, it would make later calls look nested and
    // their counters would never restart.
    struct Running
    {
        int& n;
        ~Running() { --n; }
    } running{m_running};
    // The pointers lead to the caller's own span, so what the procedure assigns to a by-reference
    // parameter appears in args afterwards.
    std::vector<Variant*> refs;
    refs.reserve(args.size());
    for (Variant& a : args)
        refs.push_back(&a);
    return runProcedure(p, refs.data(), refs.size(), nullptr);
}

// ---- script classes

ClassInstance::ClassInstance(Engine& engine, std::shared_ptr<ClassDef> def)
    : m_def(std::move(def)), m_engine(&engine)
{
}

// releaseCycles counts references from these visits, so each held value must be visited exactly
// once. One missed would make the object it holds look held from outside; one visited twice could
// hide a real outside holder.
void ClassInstance::forEachValue(const std::function<void(const Variant&)>& visit) const
{
    for (const Variant& v : m_fields)
        visit(v);
}

// Leaves the object without fields, so no member access may follow. The caller decides when the
// values are destroyed.
std::vector<Variant> ClassInstance::takeValues()
{
    std::vector<Variant> taken;
    taken.swap(m_fields);
    return taken;
}

ClassInstance::~ClassInstance()
{
    // m_engineAlive stays null until createInstance sets it, and turns false when the engine ends.
    // In both cases Class_Terminate is not run, as it needs a working engine.
    if (m_engineAlive && *m_engineAlive && m_def->members.contains(u"class_terminate"_s)) {
        // An exception leaving a destructor would end the program, so errors in Class_Terminate
        // stop here.
        try {
            m_engine->terminate(*this);
        } catch (...) {
        }
    }
}

// The way in from outside the class, hence fromInside is false and private members are refused.
// Code inside the class goes to Engine::invokeMember directly.
Variant ClassInstance::invoke(const QString& name, Invoke kind, std::span<Variant> args)
{
    try {
        return m_engine->invokeMember(*this, name, kind, args, false);
    } catch (ScriptError& e) {
        // A failure leaving an object of a named script says which script it was (the innermost).
        if (!m_engine->sourceName.isEmpty() && !e.source.endsWith(m_engine->sourceName))
            if (e.source.startsWith(QLatin1String("Microsoft VBScript")))
                e.source = m_engine->sourceName;
        // Throws the same exception object on, so the source set above goes with it.
        throw;
    }
}

// Runs while obj is being destroyed. Its last counted reference is gone, so runProcedure cannot
// take one, and the fields live only because the destructor waits for this call.
void Engine::terminate(ClassInstance& obj)
{
    const ClassMember& m = obj.m_def->members[u"class_terminate"_s];
    // The name may also belong to a field or a property, which gives nothing to run.
    if (m.method)
        runProcedure(*m.method, nullptr, 0, &obj);
}

Variant Engine::invokeMember(ClassInstance& obj, const QString& name, Invoke kind, std::span<Variant> args,
                             bool fromInside)
{
    const QString key = name.isEmpty() ? obj.m_def->defaultMember : name.toLower();
    // A private member used from outside raises the same error as one that doesn't exist.
    const auto it = obj.m_def->members.constFind(key);
    if (key.isEmpty() || it == obj.m_def->members.constEnd() || (!it->isPublic && !fromInside))
        raise(err::NoSuchMember);
    const ClassMember& m = *it;
    // By-reference parameters of a method write into args, where writeBack later finds what
    // changed for calls made through evalObjectArgs.
    std::vector<Variant*> refs;
    refs.reserve(args.size());
    for (Variant& a : args)
        refs.push_back(&a);
    if (m.field >= 0) {
        Variant& field = obj.m_fields[size_t(m.field)];
        if (kind == Invoke::Let || kind == Invoke::Set) {
            // One argument is the new value of the whole field; more are indices with the value
            // last. For obj.grid(1, 2) = 9, args is {1, 2, 9}: element gets {1, 2} and stores 9.
            if (args.size() == 1) {
                field = kind == Invoke::Set ? args[0] : valueOf(args[0]);
                return {};
            }
            if (!field.isArray())
                raise(err::TypeMismatch);
            element(field.mutableArray(), args.first(args.size() - 1)) = args.back();
            return {};
        }
        if (args.empty())
            return field;
        if (field.isArray())
            return element(field.mutableArray(), args);
        // Arguments after a field that holds an object go to that object's default member, as in
        // obj.dict("key").
        if (field.isObject()) {
            if (!field.rawObject())
                raise(err::ObjectNotSet);
            return field.rawObject()->invoke(QString(), kind, args);
        }
        raise(err::TypeMismatch);
    }
    // Picks the procedure for the kind of access: Set falls back to Property Let when there is no
    // Property Set, and a read prefers Property Get to a method. If none fits, an assignment and a
    // read raise different errors.
    const Procedure* p = nullptr;
    if (kind == Invoke::Let)
        p = m.let ? m.let.get() : nullptr;
    else if (kind == Invoke::Set)
        p = m.set ? m.set.get() : m.let.get();
    else
        p = m.get ? m.get.get() : m.method.get();
    if (!p)
        raise(kind == Invoke::Let || kind == Invoke::Set ? err::IllegalAssignment : err::NoSuchMember);
    return runProcedure(*p, refs.data(), refs.size(), &obj);
}

// ---- engine

Engine::Engine() : m_err(std::make_shared<ErrObject>()), m_alive(std::make_shared<bool>(true)) {}

Engine::~Engine()
{
    *m_alive = false;
    // The alive flag has to be false by now. releaseCycles empties the fields of instances, and
    // Class_Terminate must not run on an object without its fields or on an engine half gone.
    releaseCycles();
}

// Keeps only a weak reference, so being adopted doesn't lengthen an object's life.
void Engine::adopt(const ObjectRef& object)
{
    // Dead entries are swept only when the list reaches the mark, which is then set to twice the
    // survivors but at least 1024. With 900 of 1024 alive the next sweep comes at 1800 entries,
    // with 100 alive at 1024, so the cost per adopted object stays small.
    if (m_adopted.size() >= m_pruneAt) {
        std::erase_if(m_adopted, [](const std::weak_ptr<ScriptObject>& w) { return w.expired(); });
        m_pruneAt = std::max<size_t>(1024, 2 * m_adopted.size());
    }
    m_adopted.push_back(object);
}

namespace {

// Calls `found` for every object in a value, into arrays; `exclusive` tells whether the path to it
// is held by this value alone (an array shared with another holder is not).
template <typename Found> void walkValue(const Variant& v, bool exclusive, Found&& found)
{
    // Reports an object but doesn't look inside it; the caller does that through forEachValue.
    if (v.isObject() && v.rawObject()) {
        found(v.rawObject().get(), exclusive);
    } else if (v.isArray() && v.rawArray()) {
        // A shared array is one holder of its items although several values lead to it. Counting
        // its items from each of those values would give more references than there are.
        const bool alone = exclusive && v.rawArray().use_count() == 1;
        for (const Variant& item : v.rawArray()->items)
            walkValue(item, alone, found);
    }
}

} // namespace

// Finds the objects that only hold each other by comparing each one's reference count with the
// references found in the adopted objects' own values. What is held from outside, and everything
// reachable from it, stays whole; the rest lose their values, which breaks the loops.
void Engine::releaseCycles()
{
    // What the engine holds goes first: what then remains of the script's objects is held from
    // outside (the program kept it) or only by those objects themselves.
    {
        // Swapped out first, so that m_globals is already empty while the values are destroyed at
        // the end of this block.
        std::deque<Variant> globals;
        globals.swap(m_globals);
        std::vector<Variant> with;
        with.swap(m_globalFrame.with);
        auto implicitLocals = std::move(m_globalFrame.implicitLocals);
    }
    // Strong references, so that no object dies during the counting and walking below.
    std::vector<ObjectRef> alive;
    for (const std::weak_ptr<ScriptObject>& w : m_adopted)
        if (ObjectRef o = w.lock())
            alive.push_back(std::move(o));
    m_adopted.clear();
    if (alive.empty())
        return;
    // Example: A and B hold each other and nothing else holds them. Each has a use count of 2, one
    // from `alive`, and held is 1; 2 - 1 > 1 is false, so both are released. If the program also
    // holds A, 3 - 1 > 1 is true: A is kept, and B with it because A leads to it.
    QHash<const ScriptObject*, long> held; // references from the objects' own values
    QSet<const ScriptObject*> outside;     // reached through an array shared with another holder
    for (const ObjectRef& o : alive)
        o->forEachValue([&](const Variant& v) {
            walkValue(v, true, [&](const ScriptObject* p, bool exclusive) {
                if (exclusive)
                    ++held[p];
                else
                    outside.insert(p);
            });
        });
    // Holds adopted objects only, so a lookup gives null for others, such as the program's own,
    // and the walk doesn't go into them.
    QHash<const ScriptObject*, ScriptObject*> byAddress;
    std::vector<ScriptObject*> pending;
    for (const ObjectRef& o : alive) {
        byAddress.insert(o.get(), o.get());
        // `alive` holds one reference of its own.
        if (o.use_count() - 1 > held.value(o.get()) || outside.contains(o.get()))
            pending.push_back(o.get());
    }
    // An object enters this set before it is walked, so each is walked once and the loop ends even
    // when objects refer to each other in a ring.
    QSet<const ScriptObject*> kept(pending.begin(), pending.end());
    while (!pending.empty()) {
        ScriptObject* o = pending.back();
        pending.pop_back();
        o->forEachValue([&](const Variant& v) {
            // Only reachability matters now, so it makes no difference whether an array on the way
            // is shared.
            walkValue(v, false, [&](const ScriptObject* p, bool) {
                if (ScriptObject* child = byAddress.value(p); child && !kept.contains(p)) {
                    kept.insert(p);
                    pending.push_back(child);
                }
            });
        });
    }
    // All doomed objects give up their values before the first value is destroyed. `alive` still
    // holds the objects meanwhile, so none is destroyed in the middle of this loop.
    std::vector<std::vector<Variant>> taken;
    for (const ObjectRef& o : alive)
        if (!kept.contains(o.get()))
            taken.push_back(o->takeValues());
    // Ends the references between the objects; they go themselves when `alive` does, on return.
    taken.clear();
}

ObjectRef Engine::errRef() const
{
    return m_err;
}

// A name already known keeps its index and its value. The name must be in lower case, as lookups
// compare it exactly.
int Engine::declareGlobal(const QString& name, bool* created)
{
    const auto it = m_globalIndex.constFind(name);
    if (it != m_globalIndex.constEnd()) {
        if (created)
            *created = false;
        return *it;
    }
    // The new entry's index is the size before it is added. m_globals and m_constants grow
    // together, so one index serves both.
    const int index = int(m_globals.size());
    // A deque leaves its elements where they are when it grows at the end. Bound names and
    // by-reference arguments keep pointers to globals, which a vector would make invalid here.
    m_globals.emplace_back();
    m_constants.push_back(false);
    m_globalIndex.insert(name, index);
    // The new global may hide a procedure or built-in of the same name, or define a name so far
    // bound as undefined, so names have to be looked up again.
    ++m_generation;
    if (created)
        *created = true;
    return index;
}

// Null when the name was never declared; a declared but unassigned variable gives a pointer to an
// empty value.
Variant* Engine::globalRef(const QString& name)
{
    const auto it = m_globalIndex.constFind(name);
    return it == m_globalIndex.constEnd() ? nullptr : &m_globals[size_t(*it)];
}

void Engine::load(Program& program, bool declareVariables)
{
    // Registered before a statement runs, so a script can call procedures defined further down. A
    // later definition replaces an earlier one of the same name.
    for (auto& p : program.procedures)
        m_procedures.insert(p->name, p);
    for (auto& c : program.classes)
        m_classes.insert(c->name, c);
    // Variables of top-level Dim statements exist before the run, so a use above its Dim already
    // binds to the global. A Dim nested in a block declares its variable only when execDim reaches
    // it.
    for (auto& s : program.statements)
        if (declareVariables && s->kind == StmtKind::Dim)
            for (const DimVar& v : static_cast<DimStmt&>(*s).vars)
                if (v.nameExpr->binding != Binding::Local)
                    declareGlobal(v.name);
    // Names bound to a procedure hold a plain pointer to it, and the replaced one may be gone; the
    // new generation makes them look it up again before use.
    ++m_generation;
}

void Engine::executeGlobal(const QString& code)
{
    auto program = parseProgram(code);
    load(*program);
    Program& p = *program; // its procedures and classes stay; the statements go after the run
    Frame& f = m_globalFrame;
    const bool savedExplicit = f.explicitNames;
    f.explicitNames = p.optionExplicit;
    // Code run this way from inside a procedure works in the global frame and doesn't see that
    // procedure's locals.
    FrameScope scope(m_frame, &f);
    execBlock(p.statements, f);
    f.explicitNames = savedExplicit;
}

void Engine::executeLocal(const QString& code)
{
    Frame& f = *m_frame;
    // Without a procedure the local scope is the global one.
    if (!f.proc) {
        executeGlobal(code);
        return;
    }
    auto program = parseProgram(code);
    // Ties names to the running procedure's slots, so the text can read and change its locals.
    // Names with no slot are resolved when used.
    bindNames(program->statements, f.proc->locals, f.proc->owner);
    load(*program, false); // its Dim makes locals of the procedure
    execBlock(program->statements, f);
}

Variant Engine::evalText(const QString& expression)
{
    Frame& f = *m_frame;
    // Shared ownership matters: a nested evaluation may clear the cache while this expression is
    // still being evaluated.
    std::shared_ptr<Expr> e;
    // Inside a procedure the text is parsed each time, because its names are bound to that
    // procedure's slots and the tree would be wrong for another one.
    if (f.proc) {
        e = parseExpression(expression);
        bindNames(*e, f.proc->locals, f.proc->owner);
    } else {
        e = m_parsedExpressions.value(expression);
        if (!e) {
            e = parseExpression(expression);
            // The cache is simply emptied when a new text finds 64 in it, which limits its size
            // without tracking use.
            if (m_parsedExpressions.size() >= 64)
                m_parsedExpressions.clear();
            m_parsedExpressions.insert(expression, e);
        }
    }
    try {
        return eval(*e, f);
    } catch (ScriptError& error) {
        if (error.line == 0) {
            error.line = e->line;
            error.column = e->column;
        }
        throw;
    }
}

void Engine::topLevelExecute(const QString& code)
{
    ScriptLocaleScope localeScope(locale ? &*locale : nullptr);
    if (m_running == 0) {
        m_steps = 0;
        m_depth = 0;
        // An On Error Resume Next left on by an earlier run must not hide the errors of a new one.
        m_globalFrame.resumeNext = false;
    }
    // Must be lowered on both ways out. If it stayed above zero, later calls would count as nested
    // and never restart the step and depth counters.
    ++m_running;
    try {
        executeGlobal(code);
    } catch (...) {
        --m_running;
        throw;
    }
    --m_running;
}

Variant Engine::topLevelEval(const QString& expression)
{
    ScriptLocaleScope localeScope(locale ? &*locale : nullptr);
    // As in topLevelExecute, a nested evaluation shares the budget of the script that led to it.
    if (m_running == 0) {
        m_steps = 0;
        m_depth = 0;
    }
    ++m_running;
    try {
        Variant v = evalText(expression);
        --m_running;
        return v;
    } catch (...) {
        --m_running;
        throw;
    }
}

// ---- statements

Flow Engine::execBlock(const Block& block, Frame& f)
{
    for (const StmtPtr& s : block) {
        // Raised outside the try below, so On Error Resume Next in this same block cannot swallow
        // it and carry on.
        if (++m_steps > stepBudget)
            raise(err::StepBudget);
        Flow flow;
        try {
            flow = exec(*s, f);
        } catch (ScriptError& e) {
            if (e.line == 0) {
                e.line = s->line;
                e.column = s->column;
            }
            // resumeNext belongs to the frame. An error in a called procedure that doesn't resume
            // leaves that procedure, and is resumed here at the statement after the call if this
            // frame does. A fatal error always goes on up.
            if (e.fatal || !f.resumeNext)
                throw;
            m_err->set(e);
            continue;
        }
        // An Exit skips the rest of the block and travels up until a loop or the procedure takes
        // it.
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

bool Engine::condition(const Expr& e, Frame& f)
{
    const Variant v = eval(e, f);
    // Null counts as false and is tested first, so it never reaches toBool.
    return !v.isNull() && toBool(v);
}

// Under On Error Resume Next an error in the head of a compound statement (a condition, a Case, a
// bound of For) resumes at the statement after that head: the first one of the block it opens.
// Records the error and says whether to go on so; otherwise the error is one of the head's line.
bool Engine::resumeAfter(ScriptError& e, const Expr& at, Frame& f)
{
    if (e.line == 0) {
        e.line = at.line;
        e.column = at.column;
    }
    if (e.fatal || !f.resumeNext)
        return false;
    m_err->set(e);
    return true;
}

// The condition's value; true after an error that resumes into the block.
bool Engine::conditionOrResume(const Expr& e, Frame& f)
{
    try {
        return condition(e, f);
    } catch (ScriptError& error) {
        if (!resumeAfter(error, e, f))
            throw;
        return true;
    }
}

Flow Engine::exec(const Stmt& s, Frame& f)
{
    switch (s.kind) {
    case StmtKind::Assign: {
        const auto& a = static_cast<const AssignStmt&>(s);
        // appendInPlace answers false only before it has evaluated a piece, so falling through to
        // the normal assignment doesn't run side effects twice.
        if (!a.isSet && appendInPlace(a, f))
            return Flow::Normal;
        // The right side is evaluated before indices on the left: in a(i()) = v(), v runs first.
        assign(*a.target, eval(*a.value, f), a.isSet, f);
        return Flow::Normal;
    }
    case StmtKind::Call:
        execCall(*static_cast<const CallStmt&>(s).call, f);
        return Flow::Normal;
    case StmtKind::Dim:
        execDim(static_cast<const DimStmt&>(s), f);
        return Flow::Normal;
    case StmtKind::ReDim:
        execReDim(static_cast<const ReDimStmt&>(s), f);
        return Flow::Normal;
    case StmtKind::Const:
        execConst(static_cast<const ConstStmt&>(s), f);
        return Flow::Normal;
    case StmtKind::If: {
        const auto& i = static_cast<const IfStmt&>(s);
        // Conditions are evaluated one at a time up to the first that holds; later ones don't run.
        for (const auto& [cond, body] : i.branches)
            if (conditionOrResume(*cond, f))
                return execBlock(body, f);
        return execBlock(i.elseBlock, f);
    }
    case StmtKind::Select: {
        Flow flow = Flow::Normal;
        execSelect(static_cast<const SelectStmt&>(s), f, flow);
        return flow;
    }
    case StmtKind::For:
        return execFor(static_cast<const ForStmt&>(s), f);
    case StmtKind::ForEach:
        return execForEach(static_cast<const ForEachStmt&>(s), f);
    case StmtKind::Do:
        return execDo(static_cast<const DoStmt&>(s), f);
    case StmtKind::Exit:
        switch (static_cast<const ExitStmt&>(s).what) {
        case ExitKind::Do:
            return Flow::ExitDo;
        case ExitKind::For:
            return Flow::ExitFor;
        // Leaves the procedure: no loop takes ExitProc as its own exit, so it passes through them
        // all up to runProcedure.
        default:
            return Flow::ExitProc;
        }
    case StmtKind::OnError:
        f.resumeNext = static_cast<const OnErrorStmt&>(s).resumeNext;
        m_err->clear();
        return Flow::Normal;
    case StmtKind::With: {
        const auto& w = static_cast<const WithStmt&>(s);
        Variant object;
        try {
            object = eval(*w.object, f);
        } catch (ScriptError& error) {
            if (!resumeAfter(error, *w.object, f))
                throw;
            // Resumed into the body, where each use of the missing object fails in turn.
        }
        // Pushed only after the object expression is evaluated, so a leading dot in that
        // expression still means the enclosing With.
        f.with.push_back(std::move(object));
        // Takes the object off the stack on an Exit or an error too; otherwise a later leading dot
        // in this frame would refer to it.
        struct Pop
        {
            std::vector<Variant>& v;
            ~Pop() { v.pop_back(); }
        } pop{f.with};
        return execBlock(w.body, f);
    }
    case StmtKind::Erase: {
        // Looks the name up without creating it, so erasing an unknown name is an error and leaves
        // no new variable.
        Variant* ref = variableRef(*static_cast<const EraseStmt&>(s).target, f, false);
        if (!ref || !ref->isArray())
            raise(err::TypeMismatch);
        ArrayData& a = ref->mutableArray();
        // A fixed array keeps its size and has each element emptied; a dynamic one loses its
        // dimensions and needs a ReDim before it is used again.
        if (a.fixed) {
            for (Variant& v : a.items)
                v = Variant();
        } else {
            a.bounds.clear();
            a.items.clear();
        }
        return Flow::Normal;
    }
    case StmtKind::OptionExplicit:
    case StmtKind::Nothing:
        return Flow::Normal;
    }
    return Flow::Normal;
}

// Gives its result through flow, which is left as the caller set it when no Case matches and there
// is no Else. The subject is evaluated once, the Case items in order until one matches.
void Engine::execSelect(const SelectStmt& s, Frame& f, Flow& flow)
{
    Variant subject;
    try {
        subject = eval(*s.subject, f);
    } catch (ScriptError& error) {
        if (!resumeAfter(error, *s.subject, f))
            throw;
        // The statement after "Select Case" is the first one of the first Case.
        flow = execBlock(s.cases.empty() ? s.elseBlock : s.cases.front().second, f);
        return;
    }
    const bool subjectLiteral = isLiteral(*s.subject);
    for (const auto& [items, body] : s.cases) {
        for (const CaseItem& item : items) {
            bool match = false;
            try {
                match = caseMatches(item, subject, subjectLiteral, f);
            } catch (ScriptError& error) {
                // An error in a Case item that is resumed counts as a match, as the next statement
                // is the first one of this Case's body.
                if (!resumeAfter(error, *item.first, f))
                    throw;
                match = true;
            }
            if (match) {
                flow = execBlock(body, f);
                return;
            }
        }
    }
    if (s.hasElse)
        flow = execBlock(s.elseBlock, f);
}

bool Engine::caseMatches(const CaseItem& item, const Variant& subject, bool subjectLiteral, Frame& f)
{
    const Variant first = eval(*item.first, f);
    // compare gives -1, 0 or 1, and 2 when the values cannot be ordered because of a Null.
    const int c = op::compare(subject, first, subjectLiteral, isLiteral(*item.first));
    switch (item.kind) {
    case CaseItem::Value:
        return c == 0;
    case CaseItem::Range: {
        const Variant second = eval(*item.second, f);
        const int hi = op::compare(subject, second, subjectLiteral, isLiteral(*item.second));
        // For Case 3 To 7, subject 5 gives c = 1 and hi = -1, a match; subject 9 gives hi = 1 and
        // fails. The tests against 2 are needed because 2 would pass c >= 0.
        return c != 2 && hi != 2 && c >= 0 && hi <= 0;
    }
    case CaseItem::Is:
        switch (item.op) {
        case BinOp::Eq:
            return c == 0;
        case BinOp::Ne:
            // Written out rather than as c != 0, which would let the Null result 2 match.
            return c == 1 || c == -1;
        case BinOp::Lt:
            return c == -1;
        case BinOp::Gt:
            return c == 1;
        case BinOp::Le:
            return c == -1 || c == 0;
        case BinOp::Ge:
            return c == 1 || c == 0;
        default:
            return false;
        }
    }
    return false;
}

Flow Engine::execFor(const ForStmt& s, Frame& f)
{
    // The counter's place is looked up once, before the bounds are evaluated. Null means that the
    // name is no variable, a procedure for instance.
    Variant* counter = variableRef(*s.counter, f, true);
    if (!counter)
        raise(err::InvalidForVariable);
    Variant from, to, step;
    double stepValue = 1;
    // Follows the head expression being evaluated, so that an error is placed there and the
    // handler knows whether the start value was already obtained.
    const Expr* at = s.from.get();
    try {
        from = valueOf(eval(*s.from, f));
        // The number is not used; the call makes a start value that isn't numeric fail here, in
        // the head, and not in the middle of the loop.
        toDouble(from);
        at = s.to.get();
        to = valueOf(eval(*s.to, f));
        toDouble(to);
        at = s.step ? s.step.get() : s.to.get();
        step = s.step ? valueOf(eval(*s.step, f)) : Variant::integer(1);
        stepValue = toDouble(step);
    } catch (ScriptError& error) {
        if (!resumeAfter(error, *at, f))
            throw;
        // Resumed at the first statement of the body; without its bounds the loop ends at Next.
        if (at != s.from.get())
            *counter = from;
        // The body runs at most once here, and an Exit For in it still ends the loop normally.
        const std::optional<Flow> end = loopPass(s.body, f, Flow::ExitFor);
        return end ? *end : Flow::Normal;
    }
    *counter = from;
    // For i = 1 To 3 runs with 1, 2 and 3 and leaves i at 4. The counter is read from its variable
    // on each pass, so the body can change it; a step of 0 goes on until an Exit or the step
    // budget.
    for (;;) {
        const int c = op::compare(*counter, to);
        if (stepValue >= 0 ? c > 0 : c < 0)
            break;
        if (const std::optional<Flow> end = loopPass(s.body, f, Flow::ExitFor))
            return *end;
        *counter = op::add(*counter, step);
    }
    return Flow::Normal;
}

// One pass through a loop's body, counted against the step budget. Nothing while the loop goes on;
// the flow the loop statement ends with otherwise (Normal after the loop's own Exit).
std::optional<Flow> Engine::loopPass(const Block& body, Frame& f, Flow ownExit)
{
    // Charged apart from the body's statements, so that a loop with an empty body still runs out
    // of budget.
    if (++m_steps > stepBudget)
        raise(err::StepBudget);
    const Flow flow = execBlock(body, f);
    // A loop takes only its own kind of Exit. An Exit For in a Do inside a For ends the Do with
    // ExitFor, which then ends the For.
    if (flow == ownExit)
        return Flow::Normal;
    if (flow != Flow::Normal)
        return flow;
    return std::nullopt;
}

Flow Engine::execForEach(const ForEachStmt& s, Frame& f)
{
    // A list of its own: the body may resize, erase or replace the array without disturbing the
    // walk.
    std::vector<Variant> items;
    try {
        const Variant group = eval(*s.group, f);
        if (group.isArray())
            items = group.rawArray()->items;
        else if (group.isObject() && group.rawObject())
            items = group.rawObject()->items();
        else
            raise(group.isObject() ? err::ObjectNotSet : err::NotCollection);
    } catch (ScriptError& error) {
        if (!resumeAfter(error, *s.group, f))
            throw;
        // Resumed at the first statement of the body, once: there is nothing to walk.
        const std::optional<Flow> end = loopPass(s.body, f, Flow::ExitFor);
        return end ? *end : Flow::Normal;
    }
    for (Variant& item : items) {
        assign(*s.element, std::move(item), item.isObject(), f);
        if (const std::optional<Flow> end = loopPass(s.body, f, Flow::ExitFor))
            return *end;
    }
    return Flow::Normal;
}

Flow Engine::execDo(const DoStmt& s, Frame& f)
{
    for (;;) {
        // An error in "Do While" resumes into the body, so the loop goes on (until its own Exit or
        // the step budget, as the language has it); one in "Loop While" resumes after the loop.
        if (s.preCondition) {
            // Stays true if the condition fails and is resumed, which leads into the body.
            bool go = true;
            try {
                // One comparison serves both forms: with While preUntil is false and a true
                // condition goes on; with Until it is true and a true condition stops.
                go = condition(*s.preCondition, f) != s.preUntil;
            } catch (ScriptError& error) {
                if (!resumeAfter(error, *s.preCondition, f))
                    throw;
            }
            if (!go)
                break;
        }
        if (const std::optional<Flow> end = loopPass(s.body, f, Flow::ExitDo))
            return *end;
        if (s.postCondition) {
            // Stays true if the condition fails and is resumed, so the loop ends; compare `go`
            // above, where the next statement is inside the loop.
            bool stop = true;
            try {
                stop = condition(*s.postCondition, f) == s.postUntil;
            } catch (ScriptError& error) {
                if (!resumeAfter(error, *s.postCondition, f))
                    throw;
            }
            if (stop)
                break;
        }
    }
    return Flow::Normal;
}

void Engine::execDim(const DimStmt& s, Frame& f)
{
    for (const DimVar& v : s.vars) {
        Variant* ref = nullptr;
        if (v.nameExpr->binding == Binding::Local) {
            ref = f.vars[v.nameExpr->slot];
        } else if (f.proc) {
            // Reached by a Dim in text run inside a procedure: its names have no slot among the
            // procedure's locals.
            ref = implicitLocal(f, v.name, true);
        } else {
            bool created = false;
            ref = &m_globals[size_t(declareGlobal(v.name, &created))];
        }
        // An array already there is kept. runProcedure has made the procedure's fixed arrays
        // before the body starts, and a Dim met again in a loop must not wipe the contents.
        if (!v.isArray || ref->isArray())
            continue;
        // Dim a(3) makes a fixed array; Dim a() leaves this list empty and makes a dynamic one
        // that ReDim can size.
        std::vector<qint32> uppers;
        for (const ExprPtr& b : v.bounds)
            uppers.push_back(toLong(eval(*b, f)));
        *ref = Variant::array(ArrayData::make(uppers, !uppers.empty()));
    }
}

void Engine::execReDim(const ReDimStmt& s, Frame& f)
{
    for (const DimVar& v : s.vars) {
        // Creates the variable if the name is new, so ReDim alone can declare an array, unless
        // Option Explicit forbids it.
        Variant* ref = variableRef(*v.nameExpr, f, true);
        if (!ref)
            raise(err::TypeMismatch);
        std::vector<qint32> uppers;
        for (const ExprPtr& b : v.bounds)
            uppers.push_back(toLong(eval(*b, f)));
        if (ref->isArray() && ref->rawArray()->fixed)
            raise(err::ArrayFixed);
        // Built beside the old array and stored last, so an error in the checks below leaves the
        // variable as it was.
        auto fresh = ArrayData::make(uppers, false);
        if (s.preserve && ref->isArray() && !ref->rawArray()->bounds.empty()) {
            const ArrayData& old = *ref->rawArray();
            // Preserve can neither change the number of dimensions nor a bound other than the
            // last; the loop below stops one short of it.
            if (old.bounds.size() != fresh->bounds.size())
                raise(err::SubscriptOutOfRange);
            for (size_t d = 0; d + 1 < old.bounds.size(); ++d)
                if (old.bounds[d].upper != fresh->bounds[d].upper)
                    raise(err::SubscriptOutOfRange);
            // Only the last dimension changes: elements keep their place.
            const size_t keep = std::min(old.items.size(), fresh->items.size());
            // From a(1, 2) to a(1, 3) the sizes are 2 * 3 = 6 and 2 * 4 = 8, so the first 6 items
            // are copied and the 2 new ones stay empty. When shrinking, keep is the smaller new
            // size.
            for (size_t i = 0; i < keep; ++i)
                fresh->items[i] = old.items[i];
        }
        *ref = Variant::array(std::move(fresh));
    }
}

void Engine::execConst(const ConstStmt& s, Frame& f)
{
    for (const auto& [name, value] : s.items) {
        Variant v = valueOf(eval(*value, f));
        if (name->binding == Binding::Local) {
            *f.vars[name->slot] = std::move(v);
            continue;
        }
        const int index = declareGlobal(name->name);
        // Written directly, since assign refuses a global marked as constant and this statement
        // may run more than once.
        m_globals[size_t(index)] = std::move(v);
        m_constants[size_t(index)] = true;
    }
}

void Engine::execCall(const Expr& call, Frame& f)
{
    switch (call.kind) {
    case ExprKind::Name:
        // As a statement of its own a name must be something to call: readName raises for an
        // undefined one, even without Option Explicit.
        readName(call, f, Invoke::Call);
        return;
    case ExprKind::Call:
        evalCall(call, f, Invoke::Call);
        return;
    case ExprKind::Member: {
        // This copy holds the object during the call, even if the method clears the variable it
        // came from.
        const Variant obj = objectOf(call.left.get(), f);
        obj.rawObject()->invoke(call.spelling, Invoke::Call, {});
        return;
    }
    default:
        eval(call, f);
        return;
    }
}

// "t = t & x & y" where t holds a String: the pieces go onto the end of the variable's own text
// instead of into a copy of it, so that a string built by appends takes linear time. False when
// the statement is not such an append; it then runs as any assignment.
bool Engine::appendInPlace(const AssignStmt& a, Frame& f)
{
    const Expr& target = *a.target;
    const Expr* value = a.value.get();
    if (target.kind != ExprKind::Name || value->kind != ExprKind::Binary || value->op != BinOp::Concat)
        return false;
    std::vector<const Expr*> pieces; // the right operands along the left spine, last first
    const Expr* first = value;
    // "t = t & x & y" is the tree (t & x) & y: the walk collects y, then x, and ends with first at
    // t. Other shapes, such as t = x & t, end at another operand and are refused below.
    while (first->kind == ExprKind::Binary && first->op == BinOp::Concat) {
        pieces.push_back(first->right.get());
        first = first->left.get();
    }
    if (first->kind != ExprKind::Name || first->name != target.name)
        return false;
    Variant* var = variableRef(target, f, false);
    // Equal names are not enough: both must lead to the same variable, and it must already hold a
    // String, as other types need the usual conversion.
    if (!var || !var->isString() || variableRef(*first, f, false) != var)
        return false;
    // A constant is left to assign, which raises the proper error.
    if (target.binding == Binding::Global && var == target.target && m_constants[size_t(target.slot)])
        return false;
    // Shares its text with the variable. It keeps the first operand's value, and the sharing later
    // shows whether a piece has changed the variable.
    Variant before = *var; // the value the expression reads first
    QString tail;
    // Backwards through the list is left to right in the script, so pieces with side effects run
    // in the written order.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        const Variant piece = valueOf(eval(**it, f));
        if (piece.isArray())
            raise(err::TypeMismatch);
        if (!piece.isNull())
            tail += toStr(piece);
        // Checked after each piece, before the variable is changed, so a result that is too long
        // leaves the old text in place.
        checkLength(qint64(before.rawString().size()) + tail.size());
    }
    // In t = t & f(), f may assign t itself. Its new text no longer shares storage with `before`,
    // and the result must be the old text plus what f returned.
    if (!var->isString() || !var->rawString().isSharedWith(before.rawString())) {
        // A piece changed the variable: the result is still the text it had at first.
        assign(target, Variant(before.rawString() + tail), false, f);
        return true;
    }
    // Must come before the append: while `before` shares the text, changing it would first copy
    // the whole string, the very cost this method avoids.
    before = Variant();
    var->mutableString() += tail;
    return true;
}

// ---- names

void Engine::bindGlobal(const Expr& e)
{
    // A binding is good for one generation. Callers must deal with Local and ClassMember names
    // first, as the lookup below would overwrite those bindings.
    if (e.generation == m_generation)
        return;
    e.generation = m_generation;
    // The order decides what hides what: a global variable comes before a procedure, and both
    // before a built-in, so a script can reuse a built-in's name.
    const auto it = m_globalIndex.constFind(e.name);
    if (it != m_globalIndex.constEnd()) {
        e.binding = Binding::Global;
        e.slot = *it;
        e.target = &m_globals[size_t(*it)];
        return;
    }
    const auto p = m_procedures.constFind(e.name);
    if (p != m_procedures.constEnd()) {
        e.binding = Binding::Procedure;
        e.target = p->get();
        return;
    }
    if (const Builtin* b = findBuiltin(e.name)) {
        e.binding = Binding::Builtin;
        e.target = const_cast<Builtin*>(b);
        return;
    }
    e.binding = Binding::Undefined;
}

void Engine::undefinedName(const Expr& e, int number)
{
    ScriptError error(number);
    error.description += quoted(e);
    throw error;
}

// Gives the storage behind a name, or null if there is none: for other expressions, properties,
// procedures and built-ins, and for unknown names unless create is set. The pointer is what
// by-reference passing and writing in place rest on.
Variant* Engine::variableRef(const Expr& e, Frame& f, bool create)
{
    if (e.kind != ExprKind::Name)
        return nullptr;
    if (e.binding == Binding::Local)
        return f.vars[e.slot];
    if (e.binding == Binding::ClassMember) {
        const ClassMember& m = f.me->m_def->members[e.name];
        // A property or method has no storage to point to; the caller then has to go through
        // invokeMember.
        return m.field >= 0 ? &f.me->m_fields[size_t(m.field)] : nullptr;
    }
    // A procedure's own undeclared variables come before globals, so one keeps its meaning even if
    // a global of that name appears later.
    if (f.implicitLocals)
        if (Variant* v = implicitLocal(f, e.name, false))
            return v;
    bindGlobal(e);
    if (e.binding == Binding::Global)
        return static_cast<Variant*>(e.target);
    if (e.binding == Binding::Undefined && create) {
        if (f.explicitNames)
            undefinedName(e, err::Undefined);
        if (f.proc) // VBScript's rule: a new name inside a procedure is its local
            return implicitLocal(f, e.name, true);
        // Declaring moves the generation on, which makes the bindGlobal that follows look the name
        // up again and find the new global.
        declareGlobal(e.name);
        bindGlobal(e);
        return static_cast<Variant*>(e.target);
    }
    return nullptr;
}

Variant* Engine::implicitLocal(Frame& f, const QString& name, bool create)
{
    if (!f.implicitLocals) {
        if (!create)
            return nullptr;
        // A std::map doesn't move its entries when others are added, so pointers handed out
        // earlier stay good.
        f.implicitLocals = std::make_unique<std::map<QString, Variant>>();
    }
    const auto it = f.implicitLocals->find(name);
    if (it != f.implicitLocals->end())
        return &it->second;
    return create ? &(*f.implicitLocals)[name] : nullptr;
}

Variant Engine::readName(const Expr& e, Frame& f, Invoke kind)
{
    switch (e.binding) {
    case Binding::Local:
        // Inside a function its own name is the result slot, so without arguments it reads the
        // result so far. With arguments evalCall treats it as a call to itself.
        return *f.vars[e.slot];
    case Binding::ClassMember:
        return invokeMember(*f.me, e.name, kind, {}, true);
    default:
        break;
    }
    if (f.implicitLocals)
        if (const Variant* v = implicitLocal(f, e.name, false))
            return *v;
    bindGlobal(e);
    switch (e.binding) {
    case Binding::Global: {
        const Variant& v = *static_cast<Variant*>(e.target);
        if (kind == Invoke::Call && v.isObject() && v.rawObject())
            return v.rawObject()->invoke(QString(), Invoke::Call, {});
        return v;
    }
    case Binding::Procedure:
        // Naming a procedure calls it with no arguments; callProcedure raises if it has
        // parameters.
        return callProcedure(*static_cast<Procedure*>(e.target), {}, f, nullptr);
    case Binding::Builtin:
        return callBuiltin(*static_cast<Builtin*>(e.target), {}, f, e);
    default:
        // An unknown name reads as Empty unless Option Explicit is on. Called as a statement it is
        // an error in either case, reported as a type mismatch.
        if (f.explicitNames || kind == Invoke::Call)
            undefinedName(e, kind == Invoke::Call ? err::TypeMismatch : err::Undefined);
        return Variant();
    }
}

std::vector<Variant> Engine::evalArgs(const std::vector<ExprPtr>& args, Frame& f)
{
    std::vector<Variant> values;
    values.reserve(args.size());
    // Evaluated left to right. A place left empty between commas becomes an Error value, which the
    // callee can tell from a real argument.
    for (const ExprPtr& a : args)
        values.push_back(a ? eval(*a, f) : Variant::error(int(0x80020004)));
    return values;
}

Variant* Engine::argumentRef(const Expr& a, Frame& f)
{
    // Null tells the caller to pass by value. A name in parentheses has the kind Paren, so writing
    // (x) keeps the callee from changing x.
    if (a.kind != ExprKind::Name)
        return nullptr;
    Variant* r = variableRef(a, f, true); // a new name passed by reference is a new variable
    // A constant goes by value: the callee cannot change it.
    if (r && a.binding == Binding::Global && r == a.target && m_constants[size_t(a.slot)])
        return nullptr;
    return r;
}

// An array element passed to a procedure goes by reference. The array is held for the call, so
// the element stays even when the procedure replaces or erases the array; every element of one
// array passed in one call is taken from the same copy (Swap a(0), a(1)).
Variant* Engine::elementRef(const Expr& a, Frame& f, std::vector<std::shared_ptr<ArrayData>>& held)
{
    if (a.kind != ExprKind::Call || a.left->kind != ExprKind::Name || a.args.empty())
        return nullptr;
    const Expr& callee = *a.left;
    if (callee.binding == Binding::Local && f.proc && callee.slot == f.proc->resultSlot)
        return nullptr; // a function calling itself
    Variant* var = variableRef(callee, f, false);
    if (!var || !var->isArray())
        return nullptr;
    const std::vector<Variant> indices = evalArgs(a.args, f);
    // Evaluating the indices can run script code that replaces the variable's value, so it is
    // tested again.
    if (!var->isArray())
        raise(err::TypeMismatch);
    ArrayData* data = nullptr;
    // An array already held must not go through mutableArray() again: with `held` as a second
    // owner it would split off a new copy, and the earlier element would belong to the old one.
    for (const auto& h : held)
        if (h == var->rawArray())
            data = h.get();
    if (!data) {
        // First give the variable storage of its own, then hold that storage. The other way round,
        // the held array would be the shared one and not the one the element lies in.
        data = &var->mutableArray();
        held.push_back(var->rawArray());
    }
    return &element(*data, indices);
}

std::vector<Variant> Engine::evalObjectArgs(const std::vector<ExprPtr>& args, Frame& f,
                                            std::vector<ArgRef>& refs)
{
    std::vector<Variant> values;
    values.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const Expr* a = args[i].get();
        if (!a) {
            values.push_back(Variant::error(int(0x80020004)));
            continue;
        }
        // Objects take values, so for a plain variable its address and the value before the call
        // are noted for writeBack. Array elements and other expressions are passed without a way
        // back.
        if (Variant* r = argumentRef(*a, f)) {
            values.push_back(*r);
            refs.push_back({i, r, *r});
            continue;
        }
        values.push_back(eval(*a, f));
    }
    return values;
}

void Engine::writeBack(std::vector<Variant>& values, std::vector<ArgRef>& refs)
{
    // Untouched arguments are not stored. If the call changed the variable by another route, such
    // as assigning a global directly, storing the old value would undo that.
    for (ArgRef& r : refs)
        if (!sameValue(values[r.index], r.before))
            *r.variable = std::move(values[r.index]);
}

Variant Engine::objectOf(const Expr* e, Frame& f)
{
    Variant v;
    if (e) {
        v = eval(*e, f);
    } else {
        // No expression means a leading dot, which refers to the innermost With of this frame.
        if (f.with.empty())
            raise(err::ObjectRequired);
        v = f.with.back();
    }
    if (!v.isObject())
        raise(err::ObjectRequired);
    if (!v.rawObject())
        raise(err::ObjectNotSet);
    return v;
}

Variant Engine::evalCall(const Expr& e, Frame& f, Invoke kind)
{
    const Expr& callee = *e.left;
    if (callee.kind == ExprKind::Name) {
        if (callee.binding == Binding::ClassMember) {
            std::vector<Variant> args = evalArgs(e.args, f);
            return invokeMember(*f.me, callee.name, kind, args, true);
        }
        if (callee.binding != Binding::Local)
            bindGlobal(callee);
        // A method calling itself stays on the same object, hence f.me; other procedures called by
        // name get none.
        if (callee.binding == Binding::Local && f.proc && callee.slot == f.proc->resultSlot)
            return callProcedure(*f.proc, e.args, f, f.me); // a function calling itself
        switch (callee.binding) {
        case Binding::Local:
        case Binding::Global: {
            Variant* ref =
                callee.binding == Binding::Local ? f.vars[callee.slot] : static_cast<Variant*>(callee.target);
            // Here too an undeclared local of the procedure hides a global of the same name.
            if (f.implicitLocals && callee.binding == Binding::Global)
                if (Variant* local = implicitLocal(f, callee.name, false))
                    ref = local;
            return callVariable(*ref, callee, e, f, kind);
        }
        case Binding::Procedure:
            return callProcedure(*static_cast<Procedure*>(callee.target), e.args, f, nullptr);
        case Binding::Builtin:
            return callBuiltin(*static_cast<Builtin*>(callee.target), e.args, f, callee);
        default:
            if (f.implicitLocals)
                if (Variant* local = implicitLocal(f, callee.name, false))
                    return callVariable(*local, callee, e, f, kind);
            undefinedName(callee, err::TypeMismatch);
        }
    }
    if (callee.kind == ExprKind::Member) {
        // The object is evaluated before the arguments and held until the call ends.
        const Variant obj = objectOf(callee.left.get(), f);
        std::vector<ArgRef> refs;
        std::vector<Variant> args = evalObjectArgs(e.args, f, refs);
        Variant result = obj.rawObject()->invoke(callee.spelling, kind, args);
        // Reached only when the call succeeds; after an error the caller's variables keep their
        // values.
        writeBack(args, refs);
        return result;
    }
    // The callee is itself a call or another expression, as in f(1)(2): its value is indexed, or
    // its default member called.
    Variant v = eval(callee, f);
    std::vector<Variant> args = evalArgs(e.args, f);
    if (v.isArray())
        return element(v.mutableArray(), args);
    if (v.isObject() && v.rawObject())
        return v.rawObject()->invoke(QString(), kind, args);
    raise(err::TypeMismatch);
}

// An array element, or the default member of an object, held by a variable.
Variant Engine::callVariable(Variant& var, const Expr& callee, const Expr& call, Frame& f, Invoke kind)
{
    if (var.isArray()) {
        std::vector<Variant> args = evalArgs(call.args, f);
        return element(var.mutableArray(), args);
    }
    if (var.isObject()) {
        if (!var.rawObject())
            raise(err::ObjectNotSet);
        const ObjectRef obj = var.rawObject(); // the call may replace the variable
        std::vector<ArgRef> refs;
        std::vector<Variant> args = evalObjectArgs(call.args, f, refs);
        Variant result = obj->invoke(QString(), kind, args);
        writeBack(args, refs);
        return result;
    }
    // A plain value followed by arguments is neither an array nor callable; the error names the
    // variable.
    undefinedName(callee, err::TypeMismatch);
}

Variant Engine::callProcedure(const Procedure& p, const std::vector<ExprPtr>& args, Frame& f,
                              ClassInstance* me)
{
    // The counts must match exactly. An argument left out between commas still has its place in
    // the list.
    if (args.size() != p.params.size())
        raise(err::WrongArguments);
    const size_t n = args.size();
    // Full size from the start, because refs points into it and growing would move the values.
    std::vector<Variant> temps(n);
    std::vector<Variant*> refs(n);
    std::vector<std::shared_ptr<ArrayData>> held; // arrays whose elements go by reference
    for (size_t i = 0; i < n; ++i) {
        const Expr* a = args[i].get();
        if (!a) {
            temps[i] = Variant::error(int(0x80020004));
            refs[i] = &temps[i];
            continue;
        }
        if (!p.params[i].byVal) {
            if (Variant* r = argumentRef(*a, f)) {
                refs[i] = r;
                continue;
            }
            if (Variant* r = elementRef(*a, f, held)) {
                refs[i] = r;
                continue;
            }
        }
        // A by-value parameter, or an expression with no storage behind it. What the procedure
        // assigns to the parameter then stays in temps and is dropped.
        temps[i] = eval(*a, f);
        refs[i] = &temps[i];
    }
    // The count below makes assign copy each array it stores, so it is raised only for calls that
    // do pass an element.
    if (held.empty())
        return runProcedure(p, refs.data(), n, me);
    struct ElementRefs
    {
        int& calls;
        explicit ElementRefs(int& c) : calls(c) { ++calls; }
        ~ElementRefs() { --calls; }
    } during(m_elementRefCalls);
    return runProcedure(p, refs.data(), n, me);
}

namespace {
// A copy of an array that shares no storage with any other, nested arrays included.
void detachArrays(Variant& v)
{
    if (!v.isArray())
        return;
    // mutableArray() first gives this level its own items; only then may the nested arrays be
    // replaced without altering another holder's.
    for (Variant& item : v.mutableArray().items)
        detachArrays(item);
}
} // namespace

Variant Engine::runProcedure(const Procedure& p, Variant* const* args, size_t argc, ClassInstance* me)
{
    // Checked here as well, since methods, GetRef objects and Interpreter::call don't come through
    // callProcedure.
    if (argc != p.params.size())
        raise(err::WrongArguments);
    // Script calls use the program's own stack, so the limit has to stop a runaway recursion
    // before that overflows. With a limit of 3, calls at depth 0, 1 and 2 run and a fourth raises.
    if (m_depth >= recursionLimit)
        raise(err::OutOfStack);
    struct Depth
    {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(m_depth);
    const size_t n = size_t(p.locals.size());
    // Sized once and never grown, as vars points into it. Parameters take the first slots in
    // order: a by-value one is copied into storage, a by-reference one has its slot point at the
    // caller's variable.
    std::vector<Variant> storage(n);
    std::vector<Variant*> vars(n);
    for (size_t i = 0; i < n; ++i)
        vars[i] = &storage[i];
    for (size_t i = 0; i < argc; ++i) {
        if (p.params[i].byVal)
            storage[i] = *args[i];
        else
            vars[i] = args[i];
    }
    // A new frame starts with resumeNext off and no With objects, so the caller's error handling
    // doesn't carry over and the procedure's own ends with it.
    Frame frame;
    frame.proc = &p;
    frame.vars = vars.data();
    frame.me = me;
    frame.explicitNames = p.optionExplicit;
    // From here on executeLocal and evalText find this procedure's locals through m_frame.
    FrameScope scope(m_frame, &frame);
    // Made before the body runs, so the arrays exist even above their Dim statement.
    for (const auto& [slot, var] : p.fixedArrays) {
        std::vector<qint32> uppers;
        for (const ExprPtr& b : var->bounds)
            uppers.push_back(toLong(eval(*b, frame)));
        storage[size_t(slot)] = Variant::array(ArrayData::make(uppers, true));
    }
    // Holds the object until the call ends, since a method may drop the last reference to its own
    // object. The lock gives null during Class_Terminate.
    std::shared_ptr<ClassInstance> keep = me ? me->weak_from_this().lock() : nullptr;
    // The flow is not needed: an Exit Sub or Exit Function has done its work once the body stops.
    execBlock(p.body, frame);
    if (p.resultSlot >= 0)
        return std::move(*vars[size_t(p.resultSlot)]);
    return Variant();
}

Variant Engine::callBuiltin(const Builtin& b, const std::vector<ExprPtr>& args, Frame& f, const Expr& at)
{
    // Checked before the arguments are evaluated, so a call with a wrong count has no side
    // effects.
    if (int(args.size()) < b.minArgs || int(args.size()) > b.maxArgs) {
        ScriptError error(err::WrongArguments);
        error.description += quoted(at);
        throw error;
    }
    std::vector<Variant> values = evalArgs(args, f);
    return b.fn(*this, values);
}

Variant Engine::createInstance(const Expr& e)
{
    const auto it = m_classes.constFind(e.name);
    if (it == m_classes.constEnd()) {
        // Built-in classes are stored with "new " in front, so New Foo looks for "new foo". The
        // space keeps them apart from functions a script can call, and a script class of the same
        // name wins.
        if (const Builtin* b = findBuiltin(u"new "_s + e.name)) {
            std::vector<Variant> none;
            return b->fn(*this, none);
        }
        undefinedName(e, err::CannotCreateObject);
    }
    auto obj = std::make_shared<ClassInstance>(*this, *it);
    // Until this is set the destructor doesn't run Class_Terminate.
    obj->m_engineAlive = m_alive;
    adopt(obj);
    const ClassDef& def = **it;
    // All fields must exist before Class_Initialize runs, as members reach them by index.
    obj->m_fields.resize(def.fields.size());
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const ClassField& field = def.fields[i];
        if (!field.isArray)
            continue;
        std::vector<qint32> uppers;
        // Bounds are evaluated in the global frame, so they cannot pick up locals of the procedure
        // that happens to create the object.
        for (const ExprPtr& b : field.bounds)
            uppers.push_back(toLong(eval(*b, m_globalFrame)));
        obj->m_fields[i] = Variant::array(ArrayData::make(uppers, !uppers.empty()));
    }
    const auto init = def.members.constFind(u"class_initialize"_s);
    if (init != def.members.constEnd() && init->method)
        runProcedure(*init->method, nullptr, 0, obj.get());
    return Variant::object(obj);
}

// ---- assignment

void Engine::assign(const Expr& target, Variant value, bool isSet, Frame& f)
{
    // Set stores the object itself and accepts nothing else; a plain assignment stores an object's
    // value instead, which valueOf gets.
    if (isSet) {
        if (!value.isObject())
            raise(err::ObjectRequired);
    } else if (value.isObject()) {
        value = valueOf(value);
    }
    // An element passed by reference is written in place inside its array: an array assigned to
    // it (the array itself, say) must be a copy of its own, or the array would hold itself.
    if (m_elementRefCalls > 0 && value.isArray())
        detachArrays(value);
    switch (target.kind) {
    case ExprKind::Name: {
        if (target.binding == Binding::Local) {
            *f.vars[target.slot] = std::move(value);
            return;
        }
        if (target.binding == Binding::ClassMember) {
            Variant arg[] = {std::move(value)};
            invokeMember(*f.me, target.name, isSet ? Invoke::Set : Invoke::Let, arg, true);
            return;
        }
        if (f.implicitLocals)
            if (Variant* local = implicitLocal(f, target.name, false)) {
                *local = std::move(value);
                return;
            }
        bindGlobal(target);
        if (target.binding == Binding::Global) {
            if (m_constants[size_t(target.slot)])
                undefinedName(target, err::IllegalAssignment);
            *static_cast<Variant*>(target.target) = std::move(value);
            return;
        }
        // Procedures and built-ins cannot be assigned to. Only an undefined name may go on and
        // become a variable.
        if (target.binding != Binding::Undefined)
            undefinedName(target, err::IllegalAssignment);
        Variant* ref = variableRef(target, f, true);
        *ref = std::move(value);
        return;
    }
    case ExprKind::Call: {
        const Expr& callee = *target.left;
        std::vector<Variant> args = evalArgs(target.args, f);
        // The value goes last, the form invoke expects: a(1, 2) = 9 gives {1, 2, 9}. For an array
        // it is split off again and only {1, 2} are indices.
        args.push_back(std::move(value));
        const Invoke kind = isSet ? Invoke::Set : Invoke::Let;
        if (callee.kind == ExprKind::Name) {
            if (callee.binding == Binding::ClassMember) {
                invokeMember(*f.me, callee.name, kind, args, true);
                return;
            }
            Variant* ref = variableRef(callee, f, false);
            if (!ref)
                undefinedName(callee, err::TypeMismatch);
            if (ref->isArray()) {
                element(ref->mutableArray(), std::span<const Variant>(args).first(args.size() - 1)) =
                    std::move(args.back());
                return;
            }
            if (ref->isObject() && ref->rawObject()) {
                ref->rawObject()->invoke(QString(), kind, args);
                return;
            }
            undefinedName(callee, err::TypeMismatch);
        }
        if (callee.kind == ExprKind::Member) {
            const Variant obj = objectOf(callee.left.get(), f);
            obj.rawObject()->invoke(callee.spelling, kind, args);
            return;
        }
        if (callee.kind == ExprKind::Call) {
            // A chain: outer("in")("y") = 2 goes to the default member of what outer("in") gives,
            // a(1)(0) = 2 into the array held by the element a(1).
            Place p = place(callee, f);
            Variant& holder = p.ref ? *p.ref : p.value;
            if (holder.isArray()) {
                element(holder.mutableArray(), std::span<const Variant>(args).first(args.size() - 1)) =
                    std::move(args.back());
                return;
            }
            if (holder.isObject()) {
                if (!holder.rawObject())
                    raise(err::ObjectNotSet);
                // A reference of its own, since the call may replace the element or variable that
                // held the object.
                const ObjectRef obj = holder.rawObject();
                obj->invoke(QString(), kind, args);
                return;
            }
            raise(err::TypeMismatch);
        }
        raise(err::IllegalAssignment);
    }
    case ExprKind::Member: {
        const Variant obj = objectOf(target.left.get(), f);
        Variant arg[] = {std::move(value)};
        obj.rawObject()->invoke(target.spelling, isSet ? Invoke::Set : Invoke::Let, arg);
        return;
    }
    default:
        raise(err::IllegalAssignment);
    }
}

// What a chain of calls and indices on the left of an assignment names: a variable or an element
// of an array held by one, which the assignment writes in place; otherwise the value the chain
// gives (an object, whose default member then takes the assignment).
Engine::Place Engine::place(const Expr& e, Frame& f)
{
    if (e.kind == ExprKind::Name) {
        if (Variant* ref = variableRef(e, f, false))
            return {ref, {}};
        return {nullptr, eval(e, f)};
    }
    if (e.kind != ExprKind::Call || (e.left->kind != ExprKind::Name && e.left->kind != ExprKind::Call))
        return {nullptr, eval(e, f)};
    Place base;
    if (e.left->kind == ExprKind::Name) {
        // Nothing is created here: a chain can only start from something that exists.
        Variant* ref = variableRef(*e.left, f, false);
        if (!ref || !ref->isArray())
            return {nullptr, eval(e, f)}; // a procedure, a built-in or an object's default member
        base.ref = ref;
    } else {
        base = place(*e.left, f);
    }
    std::vector<Variant> args = evalArgs(e.args, f);
    Variant& v = base.ref ? *base.ref : base.value;
    if (v.isArray()) {
        // For a(1)(0) = 2 this is called with a(1): base.ref is a, and item is its element 1.
        // Since a is a variable the element's address is returned, and assign then writes index 0
        // of the array in it.
        Variant& item = element(v.mutableArray(), args);
        if (base.ref)
            return {&item, {}};
        // Copied, because the array it lies in belongs to `base` and goes when this returns.
        return {nullptr, item};
    }
    if (v.isObject()) {
        if (!v.rawObject())
            raise(err::ObjectNotSet);
        const ObjectRef obj = v.rawObject();
        return {nullptr, obj->invoke(QString(), Invoke::Get, args)};
    }
    raise(err::TypeMismatch);
}

// ---- expressions

Variant Engine::eval(const Expr& e, Frame& f)
{
    switch (e.kind) {
    case ExprKind::Literal:
        return e.value;
    case ExprKind::Name:
        return readName(e, f, Invoke::Get);
    case ExprKind::Member: {
        const Variant obj = objectOf(e.left.get(), f);
        return obj.rawObject()->invoke(e.spelling, Invoke::Get, {});
    }
    case ExprKind::Call:
        return evalCall(e, f, Invoke::Get);
    case ExprKind::Neg:
        return op::neg(eval(*e.left, f));
    case ExprKind::Not:
        return op::logicalNot(eval(*e.left, f));
    case ExprKind::Paren:
        // Parentheses don't change the value, but they keep argumentRef from seeing a name and
        // isLiteral from seeing a literal.
        return eval(*e.left, f);
    case ExprKind::Binary:
        return binary(e, f);
    case ExprKind::New:
        return createInstance(e);
    case ExprKind::Me:
        if (!f.me)
            raise(err::ObjectRequired);
        // Makes a counted reference from the frame's plain pointer, so the script can store Me
        // beyond the call.
        return Variant::object(f.me->weak_from_this().lock());
    }
    return Variant();
}

Variant Engine::binary(const Expr& e, Frame& f)
{
    // Both sides are always evaluated, also for And and Or: in "ok And f()" f runs even when ok is
    // False.
    const Variant a = eval(*e.left, f);
    const Variant b = eval(*e.right, f);
    // Called only by the comparison operators, as the others have no use for an ordering.
    auto cmp = [&]() { return op::compare(a, b, isLiteral(*e.left), isLiteral(*e.right)); };
    switch (e.op) {
    case BinOp::Pow:
        return op::pow(a, b);
    case BinOp::Mul:
        return op::mul(a, b);
    case BinOp::Div:
        return op::div(a, b);
    case BinOp::IntDiv:
        return op::intDiv(a, b);
    case BinOp::Mod:
        return op::mod(a, b);
    case BinOp::Add:
        return op::add(a, b);
    case BinOp::Sub:
        return op::sub(a, b);
    case BinOp::Concat:
        return op::concat(a, b);
    // In this and the following comparisons 2 stands for a Null operand and makes the result Null,
    // neither True nor False. It must be tested first, as 2 would also pass c != 0 and c >= 0.
    case BinOp::Eq: {
        const int c = cmp();
        return c == 2 ? Variant::null() : Variant(c == 0);
    }
    case BinOp::Ne: {
        const int c = cmp();
        return c == 2 ? Variant::null() : Variant(c != 0);
    }
    case BinOp::Lt: {
        const int c = cmp();
        return c == 2 ? Variant::null() : Variant(c < 0);
    }
    case BinOp::Gt: {
        const int c = cmp();
        return c == 2 ? Variant::null() : Variant(c == 1);
    }
    case BinOp::Le: {
        const int c = cmp();
        return c == 2 ? Variant::null() : Variant(c <= 0);
    }
    case BinOp::Ge: {
        const int c = cmp();
        return c == 2 ? Variant::null() : Variant(c >= 0);
    }
    case BinOp::Is:
        return Variant(op::identical(a, b));
    case BinOp::And:
        return op::logicalAnd(a, b);
    case BinOp::Or:
        return op::logicalOr(a, b);
    case BinOp::Xor:
        return op::logicalXor(a, b);
    case BinOp::Eqv:
        return op::logicalEqv(a, b);
    case BinOp::Imp:
        return op::logicalImp(a, b);
    }
    return Variant();
}

// ---- Interpreter

Interpreter::Interpreter() : m_engine(std::make_unique<Engine>()) {}

// Works while the engine is still whole and its alive flag true. Objects that hold each other
// survive this and are released by the engine's destructor, without Class_Terminate.
Interpreter::~Interpreter()
{
    // Objects of script classes may run Class_Terminate while the globals go: end them first.
    for (Variant& v : m_engine->m_globals)
        v = Variant();
}

// Read at each step, so a change also applies to a script under way. The count may reach the
// budget; the step after it raises.
void Interpreter::setStepBudget(qint64 steps)
{
    m_engine->stepBudget = steps;
}

void Interpreter::setRecursionLimit(int depth)
{
    m_engine->recursionLimit = depth;
}

// Kept as a plain pointer and not owned, so the object must outlive its use by scripts.
void Interpreter::setUi(ScriptUi* ui)
{
    m_engine->ui = ui;
}

void Interpreter::setAllowUi(bool allow)
{
    m_engine->allowUi = allow;
}

void Interpreter::addObject(const QString& name, ObjectRef object)
{
    setGlobal(name, Variant::object(std::move(object)));
}

// Declares the name if it is new and otherwise replaces its value. The constant mark isn't
// consulted, so the program can also overwrite a script's Const.
void Interpreter::setGlobal(const QString& name, const Variant& value)
{
    m_engine->m_globals[size_t(m_engine->declareGlobal(name.toLower()))] = value;
}

// Gives a copy. No value means that the name was never declared, unlike a declared variable that
// is still empty.
std::optional<Variant> Interpreter::global(const QString& name) const
{
    if (Variant* v = m_engine->globalRef(name.toLower()))
        return *v;
    return std::nullopt;
}

void Interpreter::execute(const QString& code)
{
    m_engine->topLevelExecute(code);
}

Variant Interpreter::eval(const QString& expression)
{
    return m_engine->topLevelEval(expression);
}

// Used by ClassInstance::invoke as the source of errors that leave an object of this script.
void Interpreter::setSourceName(const QString& name)
{
    m_engine->sourceName = name;
}

// Knows only global procedures of code already executed, neither built-ins nor class methods.
bool Interpreter::hasProcedure(const QString& name) const
{
    return m_engine->m_procedures.contains(name.toLower());
}

Variant Interpreter::call(const QString& name, std::span<Variant> args)
{
    // A reference of its own keeps the procedure alive for the call, even if the script defines
    // another under that name meanwhile.
    const std::shared_ptr<Procedure> p = m_engine->m_procedures.value(name.toLower());
    if (!p)
        raise(err::TypeMismatch, u"Type mismatch: '%1'"_s.arg(name));
    Engine& e = *m_engine;
    if (e.m_running == 0) {
        e.m_steps = 0;
        e.m_depth = 0;
    }
    // The procedure works on the caller's values directly, so changes to by-reference parameters
    // show in args on return.
    std::vector<Variant*> refs;
    refs.reserve(args.size());
    for (Variant& a : args)
        refs.push_back(&a);
    ++e.m_running;
    try {
        Variant v = e.runProcedure(*p, refs.data(), refs.size(), nullptr);
        --e.m_running;
        return v;
    } catch (ScriptError& error) {
        --e.m_running;
        // An error raised before the first statement, such as a wrong number of arguments, has no
        // line yet and gets the procedure's.
        if (error.line == 0)
            error.line = p->line;
        throw;
    } catch (...) {
        --e.m_running;
        throw;
    }
}

} // namespace kestrel::script
