/*
 * Runs a VBScript file or evaluates one expression from the command line, with the terminal
 * standing in for a user interface. The arguments are checked in full before an interpreter
 * exists; then the step budget, the console UI, the WScript object and the --set globals are
 * installed, and only then does the script run. Output goes to the `out` stream shared by Echo and
 * the message boxes. A run ends normally, by the exception that Quit throws, or by an error, and
 * each of these ways becomes an exit code.
 */
#include "cli/ScriptCommand.h"

#include "automation/script/Interpreter.h"
#include "automation/script/ScriptHost.h"

#include <QFile>
#include <QStringDecoder>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace kestrel::cli {

using namespace kestrel::script;

namespace {

// Thrown by WScript.Quit to unwind out of the running script and caught in scriptCommand. It is a
// type apart from ScriptError, so leaving with a code prints no error message.
struct QuitRequest
{
    int code;
};

// Message boxes print their text; input boxes read a line of standard input.
class ConsoleUi : public ScriptUi
{
public:
    explicit ConsoleUi(QTextStream& out) : m_out(out) {}
    int messageBox(const QString& prompt, int buttons, const QString&) override
    {
        m_out << prompt << "\n";
        // The flush makes the text visible at once, before the script goes on or waits.
        m_out.flush();
        // The low three bits select the button set, and no answer is read from the user. Buttons
        // 36, for example, gives 36 & 7 = 4, so the result is 6; a plain 0 gives 1.
        return (buttons & 7) == 4 || (buttons & 7) == 3 ? 6 : 1; // vbYes or vbOK
    }
    std::optional<QString> inputBox(const QString& prompt, const QString&,
                                    const QString& defaultText) override
    {
        m_out << prompt << " ";
        m_out.flush();
        char line[4096];
        // End of input counts as a cancelled box, unlike a blank line, which takes the default
        // text.
        if (!std::fgets(line, sizeof line, stdin))
            return std::nullopt;
        QString text = QString::fromLocal8Bit(line).trimmed();
        return text.isEmpty() ? defaultText : text;
    }

private:
    QTextStream& m_out;
};

// Raised inside the script run, so that a value Echo cannot show is an error of the script's line.
// A Boolean is written as its number, as the scripting host writes it (-1 for True).
QString echoText(const Variant& v)
{
    if (v.isNull())
        return u"Null"_s;
    if (v.type() == VarType::Boolean)
        return v.rawInt() ? u"-1"_s : u"0"_s;
    if (v.isArray())
        raise(err::TypeMismatch);
    return toStr(v);
}

// The Echo method keeps a reference to `out`, so the stream must outlive the object.
std::shared_ptr<HostObject> wscriptObject(QTextStream& out)
{
    auto wscript = std::make_shared<HostObject>(u"WScript"_s);
    wscript->addMethod(u"Echo"_s, [&out](std::span<Variant> args) {
        // All arguments are converted before anything is written. If the second of two is an
        // array, echoText raises and the first is not printed either.
        QStringList parts;
        for (const Variant& a : args)
            parts << echoText(a);
        out << parts.join(u' ') << "\n";
        return Variant();
    });
    wscript->addMethod(u"Quit"_s, [](std::span<Variant> args) -> Variant {
        // Quit without an argument ends with code 0.
        throw QuitRequest{args.empty() ? 0 : toLong(args[0])};
    });
    wscript->addProperty(u"Name"_s, [](std::span<Variant>) { return Variant(u"Kestrel Script Host"_s); });
    wscript->setDefaultMember(u"Name"_s);
    return wscript;
}

// Decides the type a --set value has in the script: "5" becomes a whole number and "2.5" a Double,
// while "1,5" stays text because of its comma. Blank text stays text too.
Variant valueOfSetting(const QString& text)
{
    double d = 0;
    if (!text.trimmed().isEmpty() && parseNumber(text, d) && !text.contains(u',')) {
        const Variant n = Variant::fromInt64(qint64(d));
        return double(qint64(d)) == d && std::abs(d) < 2147483648.0 ? n : Variant(d);
    }
    return Variant(text);
}

// An unreadable file is raised as a ScriptError, so scriptCommand reports it in the same form as
// an error inside the script.
QString readScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ScriptError(err::FileNotFound, u"File not found: %1"_s.arg(path));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // UTF-8 is tried first because its errors can be detected, whereas the single-byte code page
    // gives no such sign. One invalid sequence makes the whole file be decoded again from its
    // bytes; a pure ASCII script reads the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Scripts written on Windows are often in the ANSI code page.
    QStringDecoder ansi("windows-1251");
    return ansi.decode(bytes);
}

const char Usage[] =
    "usage: kestrel-cli script FILE [--set NAME=VALUE ...] [--max-steps N | --no-limit]\n"
    "       kestrel-cli script --eval EXPR [--set NAME=VALUE ...] [--max-steps N | --no-limit]\n";

} // namespace

int scriptCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString file, expression;
    bool isEval = false;
    QList<std::pair<QString, QString>> settings;
    qint64 maxSteps = Interpreter::DefaultStepBudget;
    bool stepsGiven = false, noLimit = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that needs a value matches only when another argument follows. A trailing
        // "--eval" therefore falls through to the last branch and gets the usage text.
        if (a == u"--eval" && i + 1 < args.size()) {
            isEval = true;
            expression = args[++i];
        } else if (a == u"--set" && i + 1 < args.size()) {
            const QString pair = args[++i];
            const qsizetype eq = pair.indexOf(u'=');
            // This refuses both a missing "=" (-1) and an empty name (0). The split is at the
            // first "=", so "A=b=c" sets A to "b=c", and "A=" sets it to empty text.
            if (eq <= 0) {
                err << "kestrel-cli script: --set needs NAME=VALUE\n";
                return 2;
            }
            settings.append({pair.left(eq), pair.mid(eq + 1)});
        } else if (a == u"--max-steps" && i + 1 < args.size()) {
            bool ok = false;
            maxSteps = args[++i].toLongLong(&ok);
            if (!ok || maxSteps <= 0) {
                err << "kestrel-cli script: --max-steps needs a positive whole number\n";
                return 2;
            }
            // Noted separately because maxSteps holds a default and cannot tell whether the option
            // was given.
            stepsGiven = true;
        } else if (a == u"--no-limit") {
            noLimit = true;
        } else if (file.isEmpty() && !a.startsWith(u"--")) {
            file = a;
        } else {
            err << Usage;
            return 2;
        }
    }
    // Exactly one of a file and --eval must be present: the two sides are equal when both or
    // neither were given. The isEval flag, not the text, decides, so an empty expression still
    // counts as given.
    if (isEval == !file.isEmpty() || (stepsGiven && noLimit)) {
        err << Usage;
        return 2;
    }
    Interpreter vbs;
    // No limit is expressed as the largest possible budget.
    vbs.setStepBudget(noLimit ? std::numeric_limits<qint64>::max() : maxSteps);
    ConsoleUi ui(out);
    vbs.setUi(&ui);
    vbs.setAllowUi(true);
    vbs.addObject(u"WScript"_s, wscriptObject(out));
    for (const auto& [name, value] : settings)
        vbs.setGlobal(name, valueOfSetting(value));
    try {
        if (isEval) {
            out << echoText(vbs.eval(expression)) << "\n";
        } else {
            vbs.execute(readScript(file));
        }
    } catch (const QuitRequest& q) {
        return q.code;
    } catch (const ScriptError& e) {
        // What the script printed so far is pushed out before the message, so that the two appear
        // in order on a shared terminal.
        out.flush();
        const QString where = isEval ? u"--eval"_s : file;
        err << where << "(" << e.line << ", " << e.column << ") " << e.source << ": " << e.description
            << "\n";
        // Running out of steps gets an extra hint, since the user can cure it from the command
        // line.
        if (e.number == err::StepBudget)
            err << "kestrel-cli script: "
                << u"сценарий остановлен после %1 шагов (операторов и проходов циклов); больше шагов "
                   "разрешает --max-steps N, без ограничения его запускает --no-limit"_s.arg(maxSteps)
                << "\n";
        return 1;
    } catch (const kestrel::Error& e) {
        out.flush();
        err << "kestrel-cli script: " << e.message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace kestrel::cli
