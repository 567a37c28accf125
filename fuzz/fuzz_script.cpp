// The script interpreter over any text: parsing and running it must end with a value or a script
// error, never a crash, a hang or a leak; when the first byte has its second bit set, the text is
// a regular expression and a subject for it. A small step budget and recursion limit keep each
// run short.
#include "FuzzSupport.h"
#include "automation/script/Interpreter.h"
#include "automation/script/ScriptClock.h"

using namespace Qt::StringLiterals;

using namespace kestrel::script;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A fixed clock: Now, Timer, Randomize and the cost of a match come out the same each run.
    setScriptNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kestrel::fuzz::Input in(data, size);
    const uint8_t mode = in.take<uint8_t>();
    const QString text = QString::fromUtf8(in.rest());
    Interpreter vbs;
    vbs.setStepBudget(20000);
    vbs.setRecursionLimit(100);
    auto sink = std::make_shared<HostObject>(u"WScript"_s);
    sink->addMethod(u"Echo"_s, [](std::span<Variant> args) {
        for (const Variant& a : args)
            if (!a.isNull() && !a.isArray())
                (void)toStr(a);
        return Variant();
    });
    vbs.addObject(u"WScript"_s, sink);
    try {
        if (mode & 2) {
            // A regular expression: the pattern up to the first line break, the text after it.
            const qsizetype nl = text.indexOf(u'\n');
            vbs.setGlobal(u"p"_s, Variant(text.left(nl < 0 ? text.size() : nl)));
            vbs.setGlobal(u"s"_s, Variant(nl < 0 ? QString() : text.mid(nl + 1)));
            vbs.setGlobal(u"g"_s, Variant(bool(mode & 4)));
            vbs.setGlobal(u"i"_s, Variant(bool(mode & 8)));
            vbs.setGlobal(u"m"_s, Variant(bool(mode & 16)));
            vbs.execute(
                u"Set re = New RegExp : re.Pattern = p : re.Global = g : re.IgnoreCase = i : re.Multiline = "
                "m\n"
                "For Each x In re.Execute(s) : n = n + x.FirstIndex + x.Length + x.SubMatches.Count : Next\n"
                "r = re.Replace(s, \"[$1$&$$$`$'$12]\") : t = re.Test(s)"_s);
        } else if (mode & 1) {
            const Variant v = vbs.eval(text);
            if (!v.isArray() && !v.isNull() && !v.isObject())
                (void)toStr(v);
        } else {
            vbs.execute(text);
        }
    } catch (const ScriptError& e) {
        KESTREL_FUZZ_CHECK(e.number != 0);
        KESTREL_FUZZ_CHECK(!e.description.isEmpty());
    }
    return 0;
}
