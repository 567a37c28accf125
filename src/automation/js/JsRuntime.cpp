/*
 * Runs JavaScript in a Qt engine and carries values, calls and errors between scripts and the
 * program's script objects. A program object reaches JavaScript as an ObjectHolder behind a proxy
 * whose traps call JsBridge; a JavaScript object reaches the program as a JsObject. Calls into the
 * engine go through guarded(), which counts their nesting in m_calls and has JsWatchdog time them,
 * while ProgramCall stops the clock as long as a script is inside the program. Failures cross as
 * JavaScript errors in one direction and as ScriptError in the other.
 */
#include "automation/js/JsRuntime.h"

#include "automation/js/JsBridge.h"
#include "automation/model/MemberShapes.h"
#include "automation/script/Variant.h"

#include <QDateTime>
#include <QJSValueIterator>
#include <QUrl>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace kestrel::automation {

using script::Invoke;
using script::Variant;

namespace {

// Evaluates to a function that takes the bridge and returns the wrapper kept in m_wrap. Reading a
// member asks bridge.shape() first: 0 fetches the value at once, 2 gives a function that calls the
// bridge, and 1 gives such a function inside a second proxy, so that p.Fields("Rem") and
// p.Fields.Rem both end in bridge.call(). Symbols and the names in `plain` are answered without
// the bridge, because the engine asks for them itself, as in conversions to text, and an unknown
// member would throw.
constexpr char bootstrap[] = R"JS(
(function (bridge) {
    const plain = new Set(["toString", "valueOf", "toJSON", "constructor", "then", "hasOwnProperty",
                           "isPrototypeOf", "propertyIsEnumerable", "toLocaleString"]);
    const ownOfFunction = new Set(["call", "apply", "bind", "length", "name", "prototype"]);
    return function (handle) {
        return new Proxy({}, {
            get(target, name) {
                if (typeof name !== "string")
                    return undefined;
                if (name === "__kestrelHandle")
                    return handle;
                if (plain.has(name))
                    return Object.prototype[name];
                const shape = bridge.shape(handle, name);
                if (shape === 0)
                    return bridge.get(handle, name);
                const member = function (...args) { return bridge.call(handle, name, shape, args); };
                if (shape !== 1)
                    return member;
                // An indexed property is also read and written by subscript, as JavaScript authors
                // write it: p.Fields.Rem, p.Fields["Rem"] = v, besides p.Fields("Rem", v).
                return new Proxy(member, {
                    get(fn, key) {
                        if (typeof key !== "string" || plain.has(key) || ownOfFunction.has(key))
                            return fn[key];
                        return bridge.call(handle, name, shape, [key]);
                    },
                    set(fn, key, value) {
                        if (typeof key !== "string")
                            return false;
                        bridge.call(handle, name, shape, [key, value]);
                        return true;
                    },
                });
            },
            set(target, name, value) {
                bridge.put(handle, String(name), value);
                return true;
            },
        });
    };
})
)JS";

} // namespace

// Interrupts the engine once a call has spent its budget. The clock runs only while JavaScript
// runs: it stops while JavaScript is in a member of the program and goes on when it returns.
class JsWatchdog
{
    using Clock = std::chrono::steady_clock;

public:
    explicit JsWatchdog(QJSEngine& engine) : m_engine(engine), m_thread([this] { watch(); }) {}
    // The lock is released before the join: watch() needs the mutex to leave its wait, so joining
    // while holding it would block forever.
    ~JsWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Gives an outermost call a fresh budget, forgets an earlier overrun and wakes the thread,
    // which may be waiting without a time limit.
    void start(std::chrono::milliseconds budget)
    {
        std::lock_guard lock(m_mutex);
        m_fired = false;
        m_deadline = Clock::now() + budget;
        m_wake.notify_one();
    }
    // Keeps what is left of the budget, at least zero, for resume(). After 4 s of a 10 s budget
    // m_left is 6 s, and resume() sets the deadline 6 s ahead. A second pause finds no deadline
    // and changes nothing.
    void pause()
    {
        std::lock_guard lock(m_mutex);
        if (m_deadline) {
            m_left = std::max(Clock::duration::zero(), *m_deadline - Clock::now());
            m_deadline.reset();
        }
    }
    void resume()
    {
        std::lock_guard lock(m_mutex);
        // A clock already running must not be set again from the older m_left, and a spent budget
        // is not revived.
        if (!m_fired && !m_deadline) {
            m_deadline = Clock::now() + m_left;
            m_wake.notify_one();
        }
    }
    // Stops the clock; whether the budget ran out.
    bool stop()
    {
        std::lock_guard lock(m_mutex);
        m_deadline.reset();
        return m_fired;
    }
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    // Runs on m_thread and holds the mutex except while it waits. Each wake, a spurious one
    // included, leads back to the top of the loop, where the state is read again. Firing clears
    // the deadline, so one budget interrupts the engine once.
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_deadline) {
                m_wake.wait(lock);
            } else if (Clock::now() >= *m_deadline) {
                m_deadline.reset();
                m_fired = true;
                m_engine.setInterrupted(true); // thread-safe by Qt's word
            } else {
                m_wake.wait_until(lock, *m_deadline);
            }
        }
    }

    QJSEngine& m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Without a value the clock is stopped.
    std::optional<Clock::time_point> m_deadline;
    Clock::duration m_left{};
    // Stays set until the next start(), so that the nested calls and the outermost one all see the
    // overrun on their way out.
    bool m_fired = false;
    bool m_quit = false;
    // Declared last, so that the mutex, the condition and the flags exist before the thread starts
    // using them.
    std::thread m_thread;
};

// Runs a call into JavaScript under the time budget. The outermost call starts the budget; a
// nested one, made by the program while a script waits for it, goes on with what is left. `run`
// has to return a value because the result is held in an optional, which is why callers with
// nothing to return give true.
template <typename F> auto JsRuntime::guarded(F run) -> decltype(run())
{
    if (m_calls++ == 0)
        m_watchdog->start(timeBudget());
    else
        m_watchdog->resume();
    // After the outermost call the engine runs again; the failure is the budget's, whatever
    // JavaScript made of the interruption on its way out.
    const auto leave = [this] {
        // A nested call returns into the program, so the clock stops again. It leaves the
        // interruption in place, because the script further out still has to be stopped.
        if (--m_calls > 0) {
            m_watchdog->pause();
            return m_watchdog->fired();
        }
        if (!m_watchdog->stop())
            return false;
        // The interruption lasts until it is cleared and would stop the next script too; an error
        // left pending would be taken by check() for a failure of a later call.
        m_engine->setInterrupted(false);
        if (m_engine->hasError())
            (void)m_engine->catchError();
        return true;
    };
    const auto overrun = [this] {
        const qint64 ms = timeBudget().count();
        // Whole seconds are shown without a fraction, others with one decimal and a comma: 10000
        // ms gives "10" and 1500 ms gives "1,5".
        script::ScriptError e(
            script::err::StepBudget,
            u"Сценарий JavaScript остановлен: он выполнялся дольше отведённых ему %1 с"_s.arg(
                ms % 1000 ? QString::number(double(ms) / 1000, 'f', 1).replace(u'.', u',')
                          : QString::number(ms / 1000)));
        e.source = m_sourceName.isEmpty() ? u"JScript"_s : m_sourceName;
        return e;
    };
    std::optional<decltype(run())> result;
    try {
        result.emplace(run());
    } catch (...) {
        // An overrun replaces the exception that the interruption caused; other failures pass on
        // unchanged.
        if (leave())
            throw overrun();
        throw;
    }
    if (leave())
        throw overrun();
    return std::move(*result);
}

void JsRuntime::enterProgram()
{
    if (m_calls > 0)
        m_watchdog->pause();
}

void JsRuntime::leaveProgram()
{
    // Without the test, resume() outside a call would arm the clock with a left-over m_left and
    // interrupt an idle engine.
    if (m_calls > 0)
        m_watchdog->resume();
}

// A member of the program called from JavaScript: not JavaScript's time.
class ProgramCall
{
public:
    explicit ProgramCall(JsRuntime& runtime) : m_runtime(runtime) { m_runtime.enterProgram(); }
    // A destructor restarts the clock on each way out of the bridge method, early returns and
    // failures included.
    ~ProgramCall() { m_runtime.leaveProgram(); }
    ProgramCall(const ProgramCall&) = delete;
    ProgramCall& operator=(const ProgramCall&) = delete;

private:
    JsRuntime& m_runtime;
};

// A JavaScript object seen by the program: its properties and functions by name, letter case
// ignored when no property has the exact name.
class JsObject : public script::ScriptObject, public MemberShapes
{
public:
    JsObject(JsRuntime& runtime, QJSValue value)
        : m_runtime(&runtime), m_alive(runtime.m_alive), m_value(value)
    {
    }
    const QJSValue& value() const { return m_value; }
    // The expiry test comes first, since a new runtime may lie at the address of one that is gone.
    bool sameRuntime(const JsRuntime& r) const { return !m_alive.expired() && m_runtime == &r; }

    QString typeName() const override { return u"Object"_s; }

    // A member counts as a method when its present value is callable, so the answer can change
    // when a script assigns to it. A runtime that is gone answers like an unknown name.
    std::optional<Shape> shape(const QString& name) const override
    {
        if (m_alive.expired())
            return std::nullopt;
        return m_runtime->guarded([&]() -> std::optional<Shape> {
            const QString key = resolve(name);
            if (key.isEmpty())
                return std::nullopt;
            return m_value.property(key).isCallable() ? Shape::Method : Shape::Property;
        });
    }

    // Getters and proxies are JavaScript too: the whole member runs under the budget.
    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override
    {
        if (m_alive.expired())
            script::raise(script::err::ObjectRequired);
        return m_runtime->guarded([&] { return invokeJs(name, kind, args); });
    }

    // Takes real JavaScript arrays only, not other iterable objects. The elements are converted in
    // index order, and a hole comes out like undefined.
    std::vector<Variant> items() override
    {
        if (m_alive.expired() || !m_value.isArray())
            script::raise(script::err::NotCollection);
        return m_runtime->guarded([&] {
            const int n = m_value.property(u"length"_s).toInt();
            std::vector<Variant> out;
            for (int i = 0; i < n; ++i)
                out.push_back(m_runtime->fromJs(m_value.property(quint32(i))));
            return out;
        });
    }

private:
    // An empty name calls the object itself when it is a function. Let and Set are handled alike
    // and take exactly one value; a name that resolves to nothing is created as spelled by the
    // caller. On reading, a callable member is called with this object as its `this`, and a plain
    // property refuses arguments.
    Variant invokeJs(const QString& name, Invoke kind, std::span<Variant> args)
    {
        JsRuntime& rt = *m_runtime;
        if (name.isEmpty() && m_value.isCallable())
            return call(m_value, QJSValue(), args);
        const QString key = resolve(name);
        if (kind == Invoke::Let || kind == Invoke::Set) {
            if (args.size() != 1)
                script::raise(script::err::WrongArguments);
            m_value.setProperty(key.isEmpty() ? name : key, rt.toJs(args.back()));
            return {};
        }
        if (key.isEmpty())
            script::raise(script::err::NoSuchMember,
                          u"Object doesn't support this property or method: '%1'"_s.arg(name));
        const QJSValue p = m_value.property(key);
        if (p.isCallable())
            return call(p, m_value, args);
        if (!args.empty())
            script::raise(script::err::WrongArguments);
        return rt.fromJs(p);
    }

    // Finds the real spelling of a member: the exact name wins, then the first match without
    // letter case, looking from the object up its prototype chain. With a property `total`,
    // "Total" gives "total". An empty result means there is no such member.
    QString resolve(const QString& name) const
    {
        if (m_value.hasProperty(name))
            return name;
        // Own and inherited names, without letter case (VBScript callers write any case).
        for (QJSValue o = m_value; o.isObject(); o = o.prototype()) {
            QJSValueIterator it(o);
            while (it.hasNext()) {
                it.next();
                if (it.name().compare(name, Qt::CaseInsensitive) == 0)
                    return it.name();
            }
        }
        return {};
    }

    Variant call(QJSValue fn, const QJSValue& self, std::span<Variant> args)
    {
        QJSValueList list;
        for (const Variant& a : args)
            list << m_runtime->toJs(a);
        const QJSValue result = self.isUndefined() ? fn.call(list) : fn.callWithInstance(self, list);
        // The check comes before the conversion, or a returned error would reach the program as an
        // ordinary object.
        m_runtime->check(result);
        return m_runtime->fromJs(result);
    }

    JsRuntime* m_runtime;
    // Expires when the runtime is destroyed, so it is tested before m_runtime is followed.
    std::weak_ptr<bool> m_alive;
    QJSValue m_value;
};

// ---- the bridge

script::ObjectRef JsBridge::object(QObject* holder)
{
    auto* h = qobject_cast<ObjectHolder*>(holder);
    if (!h || !h->ref)
        script::raise(script::err::ObjectRequired);
    return h->ref;
}

// Turns the caught C++ exception into an error pending in the engine, which the script sees when
// the bridge method returns. The bridge methods end their catch blocks here because C++ exceptions
// must not unwind through the engine. The `number` property lets errorOf() restore the error
// number if the script does not catch it. What does not come out of raiseMemberFailure() as a
// ScriptError becomes "Unknown failure".
void JsBridge::throwScriptError(const std::exception_ptr& e)
{
    script::ScriptError error(MemberFailed);
    try {
        try {
            raiseMemberFailure(e);
        } catch (const script::ScriptError& s) {
            error = s;
        }
    } catch (...) {
        error.description = u"Unknown failure"_s;
    }
    QString message =
        error.description.isEmpty() ? script::standardDescription(error.number) : error.description;
    QJSValue value = m_runtime.engine().newErrorObject(QJSValue::GenericError, message);
    value.setProperty(u"number"_s, error.number);
    m_runtime.engine().throwError(value);
}

int JsBridge::shape(QObject* holder, const QString& name)
{
    const ProgramCall inProgram(m_runtime);
    try {
        const script::ObjectRef o = object(holder);
        if (auto* shapes = dynamic_cast<MemberShapes*>(o.get())) {
            const std::optional<Shape> s = shapes->shape(name);
            if (!s)
                script::raise(script::err::NoSuchMember,
                              u"Object doesn't support this property or method: '%1'"_s.arg(name));
            return int(*s);
        }
        // An object that cannot describe its members has each name taken for a method, so a script
        // reads its values by calling them.
        return int(Shape::Method);
    } catch (...) {
        throwScriptError(std::current_exception());
        return -1;
    }
}

QJSValue JsBridge::get(QObject* holder, const QString& name)
{
    const ProgramCall inProgram(m_runtime);
    try {
        return m_runtime.toJs(object(holder)->invoke(name, Invoke::Get, {}));
    } catch (...) {
        throwScriptError(std::current_exception());
        return {};
    }
}

// `args` is the array of the script's arguments. For an indexed property two or more of them mean
// a write with the new value last: p.Fields("Rem", 5) and p.Fields.Rem = 5 both arrive as ["Rem",
// 5]. With fewer it is a read. A method goes by Get whatever the number of its arguments.
QJSValue JsBridge::call(QObject* holder, const QString& name, int shape, const QJSValue& args)
{
    const ProgramCall inProgram(m_runtime);
    try {
        std::vector<Variant> values;
        const int n = args.property(u"length"_s).toInt();
        for (int i = 0; i < n; ++i)
            values.push_back(m_runtime.fromJs(args.property(quint32(i))));
        const script::ObjectRef o = object(holder);
        if (shape == int(Shape::Indexed) && values.size() >= 2) {
            // The last value decides the kind: an object is assigned by Set, anything else by Let.
            // The index values stay in front of it.
            o->invoke(name, values.back().isObject() ? Invoke::Set : Invoke::Let, values);
            return {};
        }
        return m_runtime.toJs(o->invoke(name, Invoke::Get, values));
    } catch (...) {
        throwScriptError(std::current_exception());
        return {};
    }
}

void JsBridge::put(QObject* holder, const QString& name, const QJSValue& value)
{
    const ProgramCall inProgram(m_runtime);
    try {
        Variant v = m_runtime.fromJs(value);
        object(holder)->invoke(name, v.isObject() ? Invoke::Set : Invoke::Let, std::span<Variant>(&v, 1));
    } catch (...) {
        throwScriptError(std::current_exception());
    }
}

// ---- the runtime

JsRuntime::JsRuntime()
    : m_engine(std::make_unique<QJSEngine>()), m_watchdog(std::make_unique<JsWatchdog>(*m_engine)),
      m_bridge(new JsBridge(*this)), m_alive(std::make_shared<bool>(true))
{
    m_engine->installExtensions(QJSEngine::ConsoleExtension);
    // The destructor deletes the bridge. Without this the engine would take over a QObject that
    // has no parent, and its garbage collector could delete it first.
    QJSEngine::setObjectOwnership(m_bridge, QJSEngine::CppOwnership);
    const QJSValue bridge = m_engine->newQObject(m_bridge);
    m_wrap = m_engine->evaluate(QString::fromUtf8(bootstrap)).call({bridge});
    Q_ASSERT(m_wrap.isCallable());
}

JsRuntime::~JsRuntime()
{
    // The order matters. m_alive goes first, so that surviving JsObjects find the runtime gone;
    // m_wrap is let go while its engine exists; the watchdog's thread is joined before the engine
    // it interrupts is destroyed; the bridge goes last because objects in the engine refer to it.
    m_alive.reset();
    m_wrap = QJSValue();
    m_watchdog.reset();
    m_engine.reset();
    delete m_bridge;
}

void JsRuntime::evaluate(const QString& code, const QString& file, int line)
{
    guarded([&] {
        check(m_engine->evaluate(code, file, line));
        return true;
    });
}

// A global may be an accessor: JavaScript too.
void JsRuntime::setGlobal(const QString& name, const Variant& value)
{
    guarded([&] {
        m_engine->globalObject().setProperty(name, toJs(value));
        return true;
    });
}

Variant JsRuntime::global(const QString& name)
{
    return guarded([&] { return fromJs(m_engine->globalObject().property(name)); });
}

bool JsRuntime::hasFunction(const QString& name)
{
    return guarded([&] { return m_engine->globalObject().property(name).isCallable(); });
}

Variant JsRuntime::callFunction(const QString& name, std::span<Variant> args)
{
    return guarded([&] {
        QJSValueList list;
        for (const Variant& a : args)
            list << toJs(a);
        // Calling something that is not a function gives undefined and no error; hasFunction()
        // tells the two cases apart.
        const QJSValue result = m_engine->globalObject().property(name).call(list);
        check(result);
        return fromJs(result);
    });
}

// An error made by throwScriptError() gets its number back, while JavaScript's own errors carry
// none and get MemberFailed. The source is the file's path only for a ".wsc" file and "JScript"
// otherwise.
script::ScriptError JsRuntime::errorOf(const QJSValue& error)
{
    const QJSValue number = error.property(u"number"_s);
    script::ScriptError e(number.isNumber() ? number.toInt() : MemberFailed,
                          error.property(u"message"_s).toString());
    if (e.description.isEmpty())
        e.description = error.toString();
    e.line = error.property(u"lineNumber"_s).toInt();
    QString file = error.property(u"fileName"_s).toString();
    if (file.startsWith(QLatin1String("file:")))
        file = QUrl(file).toLocalFile();
    e.source = file.endsWith(QLatin1String(".wsc"), Qt::CaseInsensitive) ? file : u"JScript"_s;
    return e;
}

// A failure shows either as an error object in the result or as an exception pending in the
// engine, which has to be caught here so that it does not surface in a later call. A function that
// merely returns an Error object therefore counts as failed too.
void JsRuntime::check(const QJSValue& result)
{
    if (result.isError())
        throw errorOf(result);
    if (m_engine->hasError()) {
        const QJSValue e = m_engine->catchError();
        throw errorOf(e);
    }
}

QJSValue JsRuntime::toJs(const Variant& value)
{
    switch (value.type()) {
    case script::VarType::Empty:
        return QJSValue(QJSValue::UndefinedValue);
    case script::VarType::Null:
        return QJSValue(QJSValue::NullValue);
    case script::VarType::Boolean:
        return QJSValue(script::toBool(value));
    case script::VarType::Byte:
    case script::VarType::Integer:
    case script::VarType::Long:
        return QJSValue(int(value.rawInt()));
    case script::VarType::String:
        return QJSValue(value.rawString());
    case script::VarType::Date: {
        int y, m, d, hh, mm, ss;
        script::dateTimeFromOleDate(value.rawDouble(), y, m, d, hh, mm, ss);
        // The parts are taken as local time, matching toLocalTime() in fromJs(); fractions of a
        // second are carried in neither direction.
        return m_engine->toScriptValue(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
    }
    case script::VarType::Object: {
        const script::ObjectRef& o = value.rawObject();
        if (!o)
            return QJSValue(QJSValue::NullValue);
        // An object of this engine goes back as itself, so it keeps its identity on a round trip.
        // One from another runtime is wrapped like a program object, because values of two engines
        // cannot be mixed.
        if (auto* js = dynamic_cast<JsObject*>(o.get()); js && js->sameRuntime(*this))
            return js->value();
        // Each pass makes a new holder and proxy, so the same program object handed over twice
        // does not compare equal with ===.
        auto* holder = new ObjectHolder(o);
        QJSEngine::setObjectOwnership(holder, QJSEngine::JavaScriptOwnership);
        return m_wrap.call({m_engine->newQObject(holder)});
    }
    case script::VarType::Array: {
        const script::ArrayData& a = *value.rawArray();
        // The script gets a copy: the items go in storage order into one flat array, and changes
        // made to it do not reach the program's array.
        QJSValue out = m_engine->newArray(quint32(a.items.size()));
        for (size_t i = 0; i < a.items.size(); ++i)
            out.setProperty(quint32(i), toJs(a.items[i]));
        return out;
    }
    default:
        return QJSValue(script::toDouble(value));
    }
}

Variant JsRuntime::fromJs(const QJSValue& value)
{
    if (value.isUndefined())
        return {};
    if (value.isNull())
        return Variant::null();
    if (value.isBool())
        return Variant(value.toBool());
    if (value.isNumber()) {
        const double d = value.toNumber();
        // Whole numbers within 32 bits become Long and the rest stay Double: 5.0 gives 5, while
        // 0.5 and 2147483648 are kept as they are. NaN fails the first comparison and infinity the
        // range.
        if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0)
            return Variant::lng(qint32(d));
        return Variant(d);
    }
    if (value.isString())
        return Variant(value.toString());
    // Dates and arrays are objects to JavaScript as well, so both are tested before isObject().
    if (value.isDate()) {
        const QDateTime t = value.toDateTime().toLocalTime();
        return Variant::date(script::oleDateFromDateTime(t.date().year(), t.date().month(), t.date().day(),
                                                         t.time().hour(), t.time().minute(),
                                                         t.time().second()));
    }
    if (value.isArray()) {
        const int n = value.property(u"length"_s).toInt();
        // The bound given is the last index: three elements give 2, an empty array gives -1.
        auto array = script::ArrayData::make({n - 1});
        for (int i = 0; i < n; ++i)
            array->items[size_t(i)] = fromJs(value.property(quint32(i)));
        return Variant::array(array);
    }
    if (value.isObject()) {
        // The proxy of a program object answers this name with its holder, so the object itself
        // comes back instead of a wrapper round a wrapper. Other objects normally have no such
        // property and become a JsObject.
        const QJSValue handle = value.property(u"__kestrelHandle"_s);
        if (auto* holder = qobject_cast<ObjectHolder*>(handle.toQObject()); holder && holder->ref)
            return Variant::object(holder->ref);
        return Variant::object(std::make_shared<JsObject>(*this, value));
    }
    return Variant(value.toString());
}

} // namespace kestrel::automation
