/*
 * Reads a component file, runs its scripts and offers the members declared in its public section
 * as one script object. Loading first parses the XML into a member table and a list of script
 * blocks, then runs the blocks in file order in at most one VBScript and one JavaScript engine,
 * and last checks that the declared functions exist. After that, invoke looks a member up without
 * regard to case and routes it to a script function or a global variable. Load failures leave as
 * ComponentError, failures of later calls as ScriptError.
 */
#include "automation/model/ScriptComponent.h"

#include "automation/model/JsScripts.h"
#include "automation/script/Interpreter.h"

#include <QFile>
#include <QXmlStreamReader>
#include <atomic>

using namespace Qt::StringLiterals;

namespace kestrel::automation {

using script::Invoke;
using script::Variant;

namespace {

// Element and attribute names match in any case, although XML itself tells cases apart: Method and
// METHOD are both accepted.
bool is(QStringView name, const char* expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// A missing attribute and an empty one both give an empty string, which the parser takes as a
// request for the default name.
QString attribute(const QXmlStreamReader& r, const char* name)
{
    for (const QXmlStreamAttribute& a : r.attributes())
        if (is(a.name(), name))
            return a.value().toString();
    return {};
}

QString description(const script::ScriptError& e)
{
    return e.description.isEmpty() ? script::standardDescription(e.number) : e.description;
}

} // namespace

QString pluginFailureText(const QString& file, int line, const QString& message)
{
    if (line <= 0)
        return u"Плагин \"%1\": %2"_s.arg(file, message);
    return u"Плагин \"%1\", строка %2: %3"_s.arg(file).arg(line).arg(message);
}

// The base class is initialised first, so the full message is composed before file_ and message
// are moved into the members.
ComponentError::ComponentError(QString file_, int line_, QString message)
    : kestrel::Error(pluginFailureText(file_, line_, message)), file(std::move(file_)), line(line_),
      text(std::move(message))
{
}

// Defined here because the unique_ptr members need the complete Interpreter and JsScripts types to
// destroy them.
ScriptComponent::~ScriptComponent() = default;

namespace {
// Shared by the whole process and read when a component's interpreter is created, so a change does
// not reach components already loaded.
std::atomic<qint64> componentStepBudget{script::Interpreter::DefaultStepBudget};
}

void ScriptComponent::setStepBudget(qint64 steps)
{
    componentStepBudget = steps;
}

namespace {
// 20 seconds by default, kept as a plain count of milliseconds and turned back into a duration
// when the JavaScript engine is created.
std::atomic<qint64> componentJsBudgetMs{20'000};
}

void ScriptComponent::setJsTimeBudget(std::chrono::milliseconds budget)
{
    componentJsBudgetMs = budget.count();
}

void ScriptComponent::fail(int line, const QString& message) const
{
    throw ComponentError(m_file, line, message);
}

std::shared_ptr<ScriptComponent> ScriptComponent::load(const QString& file, script::ScriptUi* ui)
{
    // The constructor is private, which rules out make_shared. The file name is set before
    // anything can fail, because fail puts it into the error.
    std::shared_ptr<ScriptComponent> c(new ScriptComponent);
    c->m_file = file;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        c->fail(0, u"файл не читается: %1"_s.arg(f.errorString()));
    c->parse(f.readAll());
    c->start(ui);
    return c;
}

void ScriptComponent::parse(const QByteArray& bytes)
{
    QXmlStreamReader r(bytes);
    bool found = false;
    // Stops at the first component element at any depth, so a package around it needs no handling
    // of its own. Malformed XML before that point is reported as such, ahead of the complaint
    // about a missing element.
    while (!found && !r.atEnd()) {
        r.readNext();
        found = r.isStartElement() && is(r.name(), "component");
    }
    if (r.hasError())
        fail(int(r.lineNumber()), r.errorString());
    if (!found)
        fail(1, u"в файле нет элемента <component>"_s);

    // readNextStartElement returns false at the end tag of the current element. Each branch must
    // therefore consume its element completely, or the loop would carry on among that element's
    // children.
    while (r.readNextStartElement()) {
        const int line = int(r.lineNumber());
        if (is(r.name(), "public")) {
            while (r.readNextStartElement()) {
                const int memberLine = int(r.lineNumber());
                Member m;
                // Attributes belong to the reader's current start tag, so they are taken before
                // the loop below moves on to child elements.
                m.name = attribute(r, "name");
                m.line = memberLine;
                const QString internal = attribute(r, "internalName");
                if (is(r.name(), "property")) {
                    m.property = true;
                    bool accessors = false;
                    while (r.readNextStartElement()) {
                        const QString fn = attribute(r, "internalName");
                        if (is(r.name(), "get")) {
                            accessors = m.canGet = true;
                            m.getName = fn.isEmpty() ? u"get_"_s + m.name : fn;
                        } else if (is(r.name(), "put")) {
                            accessors = m.canPut = true;
                            m.putName = fn.isEmpty() ? u"put_"_s + m.name : fn;
                        }
                        r.skipCurrentElement();
                    }
                    // Without get or put children the property lives in a script variable and can
                    // be read and written. Title alone uses the variable Title, while Title with a
                    // get child calls get_Title and refuses writes.
                    if (!accessors) {
                        m.canGet = m.canPut = true;
                        m.variable = internal.isEmpty() ? m.name : internal;
                    }
                } else if (is(r.name(), "method")) {
                    // A method keeps its function in getName, so invoke can call it on the same
                    // path as a getter; the property flag tells the two apart.
                    m.getName = internal.isEmpty() ? m.name : internal;
                    r.skipCurrentElement();
                } else {
                    r.skipCurrentElement(); // <event>
                    continue;
                }
                if (m.name.isEmpty())
                    fail(memberLine, u"у члена компонента нет имени (атрибут name)"_s);
                // Names that differ only in case share one key, and the later declaration replaces
                // the earlier.
                m_members.insert(m.name.toLower(), m);
            }
        } else if (is(r.name(), "script")) {
            Script s;
            s.language = attribute(r, "language").toLower();
            s.line = line;
            // A child element inside the script is an error, so code containing markup characters
            // has to stand in a CDATA section.
            s.code = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            m_scripts.push_back(s);
        } else if (is(r.name(), "object")) {
            fail(line, u"элемент <object> (\"%1\") не поддерживается: системные объекты "
                       "плагинам недоступны"_s.arg(attribute(r, "progid")));
        } else {
            r.skipCurrentElement(); // <registration>, <implements>, <reference>, <resource>, <comment>
        }
    }
    // The loops above end on a reader error just as they do at an end tag, so only this check
    // tells a broken file from a finished one.
    if (r.hasError())
        fail(int(r.lineNumber()), r.errorString());
}

void ScriptComponent::start(script::ScriptUi* ui)
{
    for (const Script& s : m_scripts) {
        if (s.language == QLatin1String("vbscript") || s.language == QLatin1String("vbs")) {
            // One interpreter serves all VBScript blocks, so a later block can use what an earlier
            // one defined.
            if (!m_vbs) {
                m_vbs = std::make_unique<script::Interpreter>();
                m_vbs->setStepBudget(componentStepBudget);
                m_vbs->setUi(ui);
                m_vbs->setAllowUi(ui != nullptr);
                m_vbs->setSourceName(m_file);
            }
            try {
                // Padded so that the interpreter's lines are the file's.
                m_vbs->execute(QString(s.line - 1, QLatin1Char('\n')) + s.code);
            } catch (const script::ScriptError& e) {
                fail(e.line, description(e));
            }
        } else if (s.language == QLatin1String("jscript") || s.language == QLatin1String("javascript")) {
            try {
                // A missing module is this component's failure too, named with its file.
                if (!m_js) {
                    m_js = newJsScripts();
                    m_js->setSourceName(m_file);
                    m_js->setTimeBudget(std::chrono::milliseconds(componentJsBudgetMs.load()));
                }
                m_js->evaluate(s.code, m_file, s.line);
            } catch (const script::ScriptError& e) {
                fail(e.line, description(e));
            }
        } else {
            fail(s.line,
                 u"язык сценария \"%1\" не поддерживается (есть VBScript и JScript)"_s.arg(s.language));
        }
    }
    // Checked only after all blocks have run, since any of them may define the function. The table
    // is a hash, so with several functions missing, which one gets reported is not fixed.
    for (const Member& m : std::as_const(m_members))
        for (const QString& fn : {m.getName, m.putName})
            if (!fn.isEmpty() && !hasFunction(fn))
                fail(m.line, u"член \"%1\" объявлен, но в сценарии нет функции \"%2\""_s.arg(m.name, fn));
}

bool ScriptComponent::hasFunction(const QString& name) const
{
    return (m_vbs && m_vbs->hasProcedure(name)) || (m_js && m_js->hasFunction(name));
}

Variant ScriptComponent::callFunction(const QString& name, std::span<Variant> args)
{
    // VBScript comes first when both engines define the name. Otherwise m_js is used without a
    // check: start has confirmed that one of the engines has each declared function.
    if (m_vbs && m_vbs->hasProcedure(name))
        return m_vbs->call(name, args);
    return m_js->callFunction(name, args);
}

Variant ScriptComponent::readVariable(const QString& name)
{
    if (m_vbs)
        return m_vbs->global(name).value_or(Variant());
    return m_js ? m_js->global(name) : Variant();
}

void ScriptComponent::writeVariable(const QString& name, const Variant& value)
{
    if (m_vbs)
        m_vbs->setGlobal(name, value);
    else if (m_js)
        m_js->setGlobal(name, value);
}

std::optional<Shape> ScriptComponent::shape(const QString& name) const
{
    const auto it = m_members.constFind(name.toLower());
    if (it == m_members.constEnd())
        return std::nullopt;
    return it->property ? Shape::Property : Shape::Method;
}

Variant ScriptComponent::invoke(const QString& name, Invoke kind, std::span<Variant> args)
{
    // An unknown name is raised outside the try below, so this component does not name itself as
    // the source of that error.
    const auto it = m_members.constFind(name.toLower());
    if (it == m_members.constEnd())
        script::raise(script::err::NoSuchMember,
                      u"Object doesn't support this property or method: '%1'"_s.arg(name));
    const Member& m = *it;
    try {
        if (kind == Invoke::Let || kind == Invoke::Set) {
            // The value to store is the last argument, so a put without arguments is refused
            // before args.back() is reached.
            if (!m.property || !m.canPut || args.empty())
                script::raise(script::err::WrongArguments);
            if (m.variable.isEmpty())
                return callFunction(m.putName, args);
            writeVariable(m.variable, args.back());
            return {};
        }
        if (m.property && !m.canGet)
            script::raise(script::err::WrongArguments);
        if (m.variable.isEmpty())
            return callFunction(m.getName, args);
        // A property kept in a variable takes no index, so arguments on a read are an error.
        if (!args.empty())
            script::raise(script::err::WrongArguments);
        return readVariable(m.variable);
    } catch (script::ScriptError& e) {
        // The first component the failure passes names itself as its source.
        if (!e.source.endsWith(QLatin1String(".wsc"), Qt::CaseInsensitive))
            e.source = m_file;
        // The error was caught by reference, so the bare throw passes on the same object with its
        // changed source.
        throw;
    }
}

} // namespace kestrel::automation
