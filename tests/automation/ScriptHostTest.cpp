// The shared host and the VAT line by expression.

#include "automation/script/ScriptHost.h"

#include "ScriptFixture.h"

#include <QLocale>

using namespace Qt::StringLiterals;

using namespace kestrel::script;
using namespace kestrel::script::test;

namespace {

const QString VB = u"VBScript"_s;

class ScriptHostTest : public ::testing::Test
{
protected:
    // Each test begins without a running host, which is what lets OneHostKeepsWhatStatementsDefine
    // expect exists() to be false before needSc().
    void SetUp() override { host.reset(); }
    ScriptHost host;
};

} // namespace

// The text must read back as a VBScript number, so the separator is a point even under the Russian
// locale, which uses a comma. Fifteen significant digits hide binary noise: 0.1 + 0.2 becomes 0.3.
// The exponent form differs from what Echo prints: 0.00001 stays as it is here, while a script
// shows 1E-05.
TEST_F(ScriptHostTest, FloatToVBWritesScriptLiteralsWhateverTheLocale)
{
    // The default locale belongs to the whole process. It is put back at the end so that later
    // tests do not inherit it; a failed EXPECT does not leave the function, so that line is still
    // reached.
    const QLocale saved;
    for (const QLocale& locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        QLocale::setDefault(locale);
        const struct
        {
            double value;
            const char* text;
        } cases[] = {
            {1180.5, "1180.5"},
            {180, "180"},
            {0.25, "0.25"},
            {2.0 / 3.0, "0.666666666666667"},
            {18, "18"},
            {-7.125, "-7.125"},
            {0, "0"},
            {0.00001, "0.00001"},
            {0.000001, "1E-6"},
            {1e15, "1E15"},
            {123456789012345.0, "123456789012345"},
            {1e300, "1E300"},
            {0.1 + 0.2, "0.3"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(ScriptHost::floatToVB(c.value).toStdString(), c.text) << c.value;
    }
    QLocale::setDefault(saved);
}

// Statements and expressions share one set of variables: Rate set by executeStatement() is read by
// both evaluate() calls. A language other than VBScript is refused with an exception.
TEST_F(ScriptHostTest, OneHostKeepsWhatStatementsDefine)
{
    EXPECT_FALSE(host.exists());
    host.needSc(VB);
    host.executeStatement(u"Rate = 20"_s);
    EXPECT_EQ(toLong(host.evaluate(u"Rate"_s, VB)), 20);
    host.needSc(VB); // selecting the language again keeps the variables
    EXPECT_EQ(toLong(host.evaluate(u"Rate + 1"_s, VB)), 21);
    EXPECT_TRUE(host.allowUi());
    EXPECT_THROW(host.needSc(u"JScript"_s), kestrel::Error);
}

// vatLine() sets Total and NDS, evaluates the joined lines as one expression and returns the value
// as text. For 1180 at 18 percent the tax inside the total is 1180 * 18 / 118 = 180.00; for 100 at
// 10 it is 1000 / 110, rounded to 9.09. Null becomes an empty text.
TEST_F(ScriptHostTest, VatLineEvaluatesTheExpressionWithTotalAndNds)
{
    const struct
    {
        double total, nds;
        QStringList lines;
        const char* line;
    } cases[] = {
        {1180,
         18,
         {u"\"НДС \" & NDS & \"% - \" & FormatNumber(Total * NDS / (100 + NDS), 2)"_s},
         "НДС 18% - 180.00"},
        {1180.5, 20, {u"Total"_s}, "1180.5"},
        // Lines of the expression are joined by line breaks: a continuation spans them.
        {100, 10, {u"\"В т.ч. НДС \" & _"_s, u"Round(Total * NDS / 110, 2)"_s}, "В т.ч. НДС 9.09"},
        {50, 10, {u"NDS > 5"_s}, "True"},
        {50, 10, {u"Null"_s}, ""},
    };
    const QLocale saved;
    // FormatNumber follows the regional settings, so the locale is fixed to one that writes 180.00
    // with a point.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases)
        EXPECT_EQ(host.vatLine(c.total, c.nds, c.lines, VB).toStdString(), c.line)
            << c.lines.join(u'/').toStdString();
    QLocale::setDefault(saved);
}

// "Total /" has seven characters, so the missing operand is reported at column 8, just past the
// end. An array result has no text form and fails as well.
TEST_F(ScriptHostTest, ScriptErrorsCarryTheMessageAndLeaveEarlierStatementsInPlace)
{
    try {
        host.vatLine(100, 18, {u"Total /"_s}, VB);
        ADD_FAILURE() << "no error";
    } catch (const ScriptHostError& e) {
        EXPECT_EQ(e.number, err::ExpectedExpression);
        EXPECT_EQ(e.message().toStdString(), "Expected expression (line 1, column 8)");
    }
    // Total= and NDS= ran before the evaluation failed.
    EXPECT_EQ(toLong(host.evaluate(u"Total + NDS"_s, VB)), 118);
    EXPECT_THROW(host.vatLine(1, 1, {u"Array(1)"_s}, VB), ScriptHostError);
}

// The function is defined by a separate statement, since vatLine() takes an expression. No limit
// is set here: the host brings its own step budget.
TEST_F(ScriptHostTest, EndlessLoopInAnExpressionEndsWithAnError)
{
    host.needSc(VB);
    host.executeStatement(u"Function Forever()\nDo\nLoop\nEnd Function"_s);
    try {
        host.vatLine(1, 1, {u"Forever()"_s}, VB);
        ADD_FAILURE() << "no error";
    } catch (const ScriptHostError& e) {
        EXPECT_EQ(e.number, err::StepBudget);
    }
}

// A getter receives the arguments in parentheses; a setter receives them and the new value
// separately, so Order.Field(1) = "z" arrives as index 1 and value "z". Member names ignore letter
// case. Order & "" needs a plain value and therefore reads the default member, Purpose, after it
// was changed.
TEST_F(ScriptHostTest, HostObjectsHaveMembersPropertiesWithArgumentsAndDefaults)
{
    auto order = std::make_shared<HostObject>(u"PayOrder"_s);
    QString purpose = u"old"_s;
    QStringList fields = {u"a"_s, u"b"_s};
    order->addProperty(
        u"Purpose"_s, [&](std::span<Variant>) { return Variant(purpose); },
        [&](std::span<Variant>, const Variant& v) { purpose = toStr(v); });
    order->addProperty(
        u"Field"_s,
        [&](std::span<Variant> args) {
            if (args.size() != 1)
                throw ScriptError(err::WrongArguments);
            return Variant(fields.value(toLong(args[0])));
        },
        [&](std::span<Variant> args, const Variant& v) { fields[toLong(args[0])] = toStr(v); });
    order->addMethod(u"Sum"_s, [](std::span<Variant> args) {
        double s = 0;
        for (const Variant& a : args)
            s += toDouble(a);
        return Variant(s);
    });
    order->setDefaultMember(u"Purpose"_s);

    Interpreter vbs;
    vbs.addObject(u"Order"_s, order);
    vbs.execute(u"order.PURPOSE = order.Purpose & \"+new\"\nOrder.Field(1) = \"z\"\n"
                "x = Order.Sum(1, 2, 3)\ns = Order & \"\"\nt = TypeName(Order)"_s);
    EXPECT_EQ(purpose.toStdString(), "old+new");
    EXPECT_EQ(fields.join(u',').toStdString(), "a,z");
    EXPECT_EQ(toLong(*vbs.global(u"x"_s)), 6);
    EXPECT_EQ(toStr(*vbs.global(u"s"_s)).toStdString(), "old+new");
    EXPECT_EQ(toStr(*vbs.global(u"t"_s)).toStdString(), "PayOrder");
    try {
        vbs.execute(u"\n\nOrder.Missing 1"_s);
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.number, err::NoSuchMember);
        EXPECT_EQ(e.line, 3);
    }
}

// A host method writes back by assigning to its span; the interpreter then stores the value in the
// caller's variable, creating a or b if needed. This also works through the default member, as in
// P "7-8", e, f, where x becomes "7" & 8, or "78".
TEST_F(ScriptHostTest, HostMethodsWriteBackToVariableArguments)
{
    // Parse(text, a, b) splits "12-34" into its by-reference arguments.
    auto parser = std::make_shared<HostObject>(u"Parser"_s);
    parser->addMethod(u"Parse"_s, [](std::span<Variant> args) {
        if (args.size() != 3)
            throw ScriptError(err::WrongArguments);
        const QStringList parts = toStr(args[0]).split(u'-');
        // value() gives an empty text for a missing part, so a text without a dash would yield
        // that text and 0.
        args[1] = Variant(parts.value(0));
        args[2] = Variant::lng(qint32(parts.value(1).toInt()));
        return Variant(true);
    });
    parser->setDefaultMember(u"Parse"_s);
    Interpreter vbs;
    vbs.addObject(u"P"_s, parser);
    vbs.execute(u"Dim x\nd = 0\nP.Parse \"12-34\", a, b\nok = P.Parse(\"5-6\", c, (d))\n"
                "Sub S()\nP \"7-8\", e, f\nx = e & f\nEnd Sub\nS\n"
                "Dim arr(1)\nP.Parse \"9-10\", arr(0), arr(1)"_s);
    EXPECT_EQ(toStr(*vbs.global(u"a"_s)).toStdString(), "12");
    EXPECT_EQ(toLong(*vbs.global(u"b"_s)), 34);
    EXPECT_EQ(toStr(*vbs.global(u"c"_s)).toStdString(), "5");
    EXPECT_EQ(toLong(*vbs.global(u"d"_s)), 0); // in parentheses: by value
    EXPECT_TRUE(toBool(*vbs.global(u"ok"_s)));
    EXPECT_EQ(toStr(*vbs.global(u"x"_s)).toStdString(), "78"); // locals of a procedure
    // Array elements go by value, as to the methods of any object.
    const Variant arr = *vbs.global(u"arr"_s);
    EXPECT_TRUE(arr.rawArray()->items[0].isEmpty());
}
