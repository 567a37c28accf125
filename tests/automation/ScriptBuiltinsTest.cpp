// The built-in functions: expressions and the text VBScript gives for them.

#include "ScriptFixture.h"
#include "automation/script/ScriptClock.h"

#include <QLocale>

using namespace Qt::StringLiterals;

using namespace kestrel::script;
using namespace kestrel::script::test;

namespace {

// Checks the script interpreter's built-in functions and operators by evaluating short expressions
// and comparing the text and type of what comes back. Tests pass tables of these rows to
// checkEval, which gives each row an interpreter of its own, so nothing a script sets reaches the
// next row. Two settings do reach across interpreters: Qt's default locale, which decides the
// decimal separator in expected texts, and the script clock. Tests that change either one put it
// back at the end, because the other tables count on the usual state.
struct EvalCase
{
    const char* expression;
    // A Null result is written "Null" and an array "array", as neither goes through the conversion
    // to text. Numbers appear with the decimal separator of the default locale, so 1.5 is expected
    // as "1,5" under Russian.
    const char* text; // CStr of the value, or "error N"
    const char* type; // TypeName of the value; empty: not checked
};

void checkEval(std::initializer_list<EvalCase> cases)
{
    for (const EvalCase& c : cases) {
        // A new interpreter for each row keeps a SetLocale or a moved random sequence from
        // affecting the rows after it.
        Interpreter vbs;
        QString got, type;
        try {
            const Variant v = vbs.eval(QString::fromUtf8(c.expression));
            // Null has to be caught before toStr, since converting Null to text is an error in
            // VBScript (94) and the row would look like a failed expression.
            got = v.isNull() ? u"Null"_s : v.isArray() ? u"array"_s : toStr(v);
            type = typeName(v);
        } catch (const ScriptError& e) {
            // `type` stays empty on this path, so a row that expects an error must leave its type
            // empty too, or the comparison below fails.
            got = u"error %1"_s.arg(e.number);
        }
        EXPECT_EQ(got.toStdString(), std::string(c.text)) << c.expression;
        if (*c.type) {
            EXPECT_EQ(type.toStdString(), std::string(c.type)) << c.expression;
        }
    }
}

} // namespace

// The error numbers are VBScript's own: 6 is overflow, 13 a type mismatch and 94 an invalid use of
// Null. 40000 gives 6 because Integer ends at 32767, and -1 does so because Byte has no negative
// values. Currency keeps four decimals, so 12.345678 becomes 12.3457.
TEST(ScriptBuiltins, Conversions)
{
    checkEval({
        {"CInt(2.5)", "2", "Integer"},
        {"CInt(3.5)", "4", "Integer"},
        {"CInt(-2.5)", "-2", "Integer"},
        {"CLng(\"123456\")", "123456", "Long"},
        {"CInt(40000)", "error 6", ""},
        {"CByte(-1)", "error 6", ""},
        {"CDbl(\"1.5e3\")", "1500", "Double"},
        {"CDbl(\"abc\")", "error 13", ""},
        {"CBool(\"true\")", "True", "Boolean"},
        {"CBool(0)", "False", "Boolean"},
        {"CStr(1.5)", "1.5", "String"},
        {"CStr(True)", "True", "String"},
        {"CCur(\"12.345678\")", "12.3457", "Currency"},
        {"CSng(1.1)", "1.1", "Single"},
        {"Day(CDate(\"2026-03-01\") + 1)", "2", "Integer"},
        {"TypeName(CDate(\"2026-03-01\") + 1)", "Date", ""},
        {"CLng(Null)", "error 94", ""},
    });
}

TEST(ScriptBuiltins, CurrencyAndDateArithmetic)
{
    // Dates count days from 30 December 1899, so 1 January 2026 is 46023 and 18:00 adds 0.75. In
    // the last row 1.5 is rounded to 2 before the bitwise And, and 2 And 1 is 0.
    checkEval({
        {"CCur(1.5) + 1", "2.5", "Currency"},
        {"CCur(2) * CCur(3)", "6", "Currency"},
        {"CCur(1) / 4", "0.25", "Double"},
        {"CCur(10) \\ 3", "3", "Long"},
        {"CCur(10) Mod 3", "1", "Long"},
        {"-CCur(1.25)", "-1.25", "Currency"},
        {"CCur(922337203685477) * 10", "error 6", ""},
        {"Int(CCur(-1.5))", "-2", "Currency"},
        {"#1/3/2026# - #1/1/2026#", "2", "Double"},
        {"Day(#1/1/2026# + 1)", "2", ""},
        {"TypeName(#1/1/2026# + 1) & TypeName(#1/1/2026# - 1) & TypeName(1 + #1/1/2026#)", "DateDateDate",
         ""},
        {"TypeName(#1/1/2026# * 2)", "Double", ""},
        {"CLng(#1/1/2026#)", "46023", "Long"},
        {"CDbl(#1/1/2026 18:00#) - CLng(#1/1/2026#)", "0.75", "Double"},
        {"CSng(1) + CLng(1)", "2", "Double"},
        {"CSng(1) + CInt(1)", "2", "Single"},
        {"CByte(1) + CByte(255)", "256", "Integer"},
        {"Not CByte(1)", "254", "Byte"},
        {"1.5 And 1", "0", "Long"},
    });
}

TEST(ScriptBuiltins, ConversionsRoundHalfToEven)
{
    // The range is checked after rounding: -32768.5 becomes -32768 and fits, but 32767.5 becomes
    // 32768 and overflows. Operators and Hex round their operands in the same way, so Hex(255.5)
    // is the text for 256.
    checkEval({
        {"CLng(2.5)", "2", "Long"},
        {"CLng(-2.5)", "-2", "Long"},
        {"CLng(3.5)", "4", "Long"},
        {"CByte(254.5)", "254", "Byte"},
        {"CByte(255.5)", "error 6", ""},
        {"CInt(-32768.5)", "-32768", "Integer"},
        {"CInt(32767.5)", "error 6", ""},
        {"CCur(1.03125)", "1.0312", "Currency"},
        {"CCur(1.09375)", "1.0938", "Currency"},
        {"Round(0.125, 2)", "0.12", "Double"},
        {"Round(0.375, 2)", "0.38", "Double"},
        {"Round(-2.5)", "-2", "Double"},
        {"Round(CCur(2.5))", "2", "Currency"},
        {"Round(1.5, -1)", "error 5", ""},
        {"Hex(255.5)", "100", "String"},
        {"2.5 \\ 1", "2", "Long"},
        {"3.5 Mod 10", "4", "Long"},
        {"InStr(1, \"a\", \"A\", 2)", "error 5", ""},
    });
}

// Int goes down to the next lower whole number and Fix cuts towards zero, hence -3 and -2 for
// -2.5. Hex shows a negative number in the width it fits, four digits for -1 and eight for -65536.
// RGB puts red in the lowest byte, so RGB(1, 2, 3) is 1 + 2*256 + 3*65536 = 197121.
TEST(ScriptBuiltins, Math)
{
    // Round(-0.5) must print as "0" without a minus sign. RGB cuts a part above 255 down to 255
    // but refuses a negative one. Dividing by zero is error 11, except that 0 / 0 gives error 6.
    checkEval({
        {"Round(2.5)", "2", "Double"},
        {"Round(3.5)", "4", "Double"},
        {"Round(1.2345, 2)", "1.23", "Double"},
        {"Round(-0.5)", "0", "Double"},
        {"Round(7)", "7", "Integer"},
        {"Int(-2.5)", "-3", "Double"},
        {"Fix(-2.5)", "-2", "Double"},
        {"Int(7)", "7", "Integer"},
        {"Abs(-32768)", "32768", "Long"},
        {"Abs(-1.5)", "1.5", "Double"},
        {"Sgn(-3)", "-1", "Integer"},
        {"Sqr(16)", "4", "Double"},
        {"Sqr(-1)", "error 5", ""},
        {"Log(0)", "error 5", ""},
        {"Exp(0)", "1", "Double"},
        {"Hex(255)", "FF", "String"},
        {"Hex(-1)", "FFFF", "String"},
        {"Hex(-65536)", "FFFF0000", "String"},
        {"Oct(8)", "10", "String"},
        {"RGB(1, 2, 3)", "197121", "Long"},
        {"RGB(300, 0, 0)", "255", ""},
        {"RGB(-1, 0, 0)", "error 5", ""},
        {"1 / 0", "error 11", ""},
        {"0 / 0", "error 6", ""},
        {"5 Mod 0", "error 11", ""},
        {"Rnd() >= 0 And Rnd() < 1", "True", "Boolean"},
    });
}

// Positions start at 1, and InStr counts from the beginning of the text even when the search
// starts later, so starting at 4 still finds 6. Replace differs: with a start of 3 it drops what
// comes before, and "a-b-c" gives "b+c".
TEST(ScriptBuiltins, Strings)
{
    // Comparison is binary unless told otherwise, so "a" (97) sorts after "B" (66) and only text
    // comparison puts it first. Asc and Chr use the Windows-1251 code page, where "Я" is 223 and
    // 192 is the Cyrillic "А", while AscW and ChrW use Unicode. Unescape leaves incomplete
    // sequences such as %zz as they are.
    checkEval({
        {"Len(\"абв\")", "3", "Long"},
        {"IsNull(Len(Null))", "True", ""},
        {"Left(\"abcdef\", 2) & Right(\"abcdef\", 2)", "abef", ""},
        {"Mid(\"abcdef\", 3)", "cdef", ""},
        {"Mid(\"abcdef\", 2, 3)", "bcd", ""},
        {"Mid(\"abc\", 0)", "error 5", ""},
        {"InStr(\"abcabc\", \"c\")", "3", "Long"},
        {"InStr(4, \"abcabc\", \"c\")", "6", ""},
        {"InStr(1, \"ABC\", \"b\", 1)", "2", ""},
        {"InStr(\"abc\", \"\")", "1", ""},
        {"InStrRev(\"abcabc\", \"b\")", "5", ""},
        {"Replace(\"a-b-c\", \"-\", \"+\")", "a+b+c", ""},
        {"Replace(\"a-b-c\", \"-\", \"+\", 3)", "b+c", ""},
        {"Replace(\"a-b-c\", \"-\", \"+\", 1, 1)", "a+b-c", ""},
        {"Replace(\"AbA\", \"a\", \"x\", 1, -1, 1)", "xbx", ""},
        {"\"[\" & Trim(\"  a b  \") & \"][\" & LTrim(\" a \") & \"][\" & RTrim(\" a \") & \"]\"",
         "[a b][a ][ a]", ""},
        {"UCase(\"абв\") & LCase(\"ABC\")", "АБВabc", ""},
        {"Space(3) & \"|\"", "   |", ""},
        {"String(3, \"xy\") & String(2, 65)", "xxxAA", ""},
        {"StrComp(\"a\", \"B\")", "1", "Integer"},
        {"StrComp(\"a\", \"A\", 1)", "0", ""},
        {"StrComp(\"a\", \"B\", vbTextCompare) & StrComp(\"b\", \"A\", 1)", "-11", ""},
        {"StrComp(\"a\", \"A\", vbBinaryCompare) & StrComp(\"A\", \"a\")", "1-1", ""},
        {"IsNull(StrComp(Null, \"a\"))", "True", ""},
        {"StrComp(\"a\", \"a\", 3)", "error 5", ""},
        {"StrReverse(\"abc\")", "cba", ""},
        {"Escape(\"a b/ж%@*_+-.\")", "a%20b/%u0436%25@*_+-.", ""},
        {"Unescape(\"%20%u0436%zz%4\")", " ж%zz%4", ""},
        {"Asc(\"A\") & \",\" & AscW(\"Я\") & \",\" & Asc(\"Я\")", "65,1071,223", ""},
        {"Chr(65) & Chr(192) & ChrW(1103)", "AАя", ""},
        {"UBound(Split(\"\"))", "-1", ""},
        {"Join(Split(\"a b c\"), \",\")", "a,b,c", ""},
        {"Join(Split(\"a,b,c\", \",\", 2), \"|\")", "a|b,c", ""},
        {"Join(Filter(Array(\"ab\", \"cd\", \"ad\"), \"a\"), \",\")", "ab,ad", ""},
        {"Join(Filter(Array(\"ab\", \"cd\"), \"a\", False), \",\")", "cd", ""},
        {"Join(Filter(Array(\"Ab\", \"cd\", \"xa\"), \"a\", True, vbTextCompare), \",\")", "Ab,xa", ""},
        {"Join(Filter(Array(\"Ab\", \"cd\", \"xa\"), \"A\", False, 1), \",\")", "cd", ""},
        {"UBound(Filter(Array(\"a\"), \"z\"))", "-1", ""},
        {"Join(Filter(Array(1, 12, 3), 1), \",\")", "1,12", ""},
    });
}

// Several answers are joined into one text. "25801" is Integer 2, Double 5, String 8, Empty 0 and
// Null 1. An array adds 8192 to the type of its elements, so an array of Variant (12) gives 8204.
// The constants sum to 15 as 1 + 6 + 8.
TEST(ScriptBuiltins, Inspection)
{
    checkEval({
        {"VarType(1) & VarType(1.5) & VarType(\"\") & VarType(Empty) & VarType(Null)", "25801", ""},
        {"VarType(Array(1))", "8204", ""},
        {"TypeName(Array(1))", "Variant()", ""},
        {"TypeName(Nothing)", "Nothing", ""},
        {"TypeName(CreateObject(\"Scripting.Dictionary\"))", "Dictionary", ""},
        {"IsNumeric(\"12.5\") & IsNumeric(\"x\") & IsNumeric(Empty) & IsNumeric(Null)", "TrueFalseTrueFalse",
         ""},
        {"IsDate(\"2026-01-31\") & IsDate(\"hello\")", "TrueFalse", ""},
        {"IsArray(Array()) & IsEmpty(Empty) & IsObject(Nothing)", "TrueTrueTrue", ""},
        {"LBound(Array(1, 2)) & UBound(Array(1, 2))", "01", ""},
        {"UBound(1)", "error 13", ""},
        {"vbCrLf = Chr(13) & Chr(10)", "True", ""},
        {"vbTextCompare + vbYes + vbString", "15", ""},
        {"CreateObject(\"Nope.Thing\")", "error 429", ""},
    });
}

// Parts outside their range carry over: month 14 of 2026 is February 2027, and day 0 of March is
// the last day of February. DateAdd does not carry but stops at the end of the month, so 31
// January plus one month is 28 February.
TEST(ScriptBuiltins, Dates)
{
    // DateDiff counts the boundaries crossed and not the time elapsed: 31 December to 1 January is
    // one year, and 30 November to 1 February is three months. The last row spans 3615899 days of
    // 86400 seconds, a number too large for Long, so its type is Double.
    checkEval({
        {"Year(DateSerial(2026, 14, 1)) & \"-\" & Month(DateSerial(2026, 14, 1))", "2027-2", ""},
        {"Day(DateSerial(2026, 3, 0))", "28", ""},
        {"Weekday(DateSerial(2026, 12, 21))", "2", ""},
        {"DateDiff(\"d\", DateSerial(2026, 1, 1), DateSerial(2026, 3, 1))", "59", "Long"},
        {"DateDiff(\"m\", DateSerial(2025, 11, 30), DateSerial(2026, 2, 1))", "3", ""},
        {"DateDiff(\"yyyy\", DateSerial(2025, 12, 31), DateSerial(2026, 1, 1))", "1", ""},
        {"Day(DateAdd(\"m\", 1, DateSerial(2026, 1, 31)))", "28", ""},
        {"Year(DateAdd(\"yyyy\", -1, #2/29/2024#)) & Day(DateAdd(\"yyyy\", -1, #2/29/2024#))", "202328", ""},
        {"DatePart(\"q\", DateSerial(2026, 8, 1)) & DatePart(\"y\", DateSerial(2026, 2, 1))", "332", ""},
        {"Hour(TimeSerial(13, 5, 9)) & Minute(TimeSerial(13, 5, 9)) & Second(TimeSerial(13, 5, 9))", "1359",
         ""},
        {"Hour(#1/1/2026 3:04:05 PM#)", "15", ""},
        {"CDbl(#12/30/1899#)", "0", ""},
        {"CDbl(DateSerial(2000, 1, 1))", "36526", ""},
        {"MonthName(13)", "error 5", ""},
        // A text that reads as a number outside the years 100 to 9999 is no date (DateDiff gave
        // nonsense on it); the VAT expression reaches these too.
        {"DateDiff(\"d\", \"1e300\", 0)", "error 6", ""},
        {"DateDiff(\"d\", \"99999999\", 0)", "error 6", ""},
        {"DateDiff(\"h\", \"-1e18\", 1)", "error 6", ""},
        {"Year(\"3e6\")", "error 6", ""},
        {"DateDiff(\"s\", #1/1/100#, #12/31/9999#)", "312413673600", "Double"},
    });
}

// The clock is set outside any interpreter and read by each one made afterwards. Timer counts
// seconds since midnight, so 10:30:15 is 36000 + 1800 + 15 = 37815.
TEST(ScriptBuiltins, AFixedClockMakesEveryRunTheSame)
{
    setScriptNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30, 15)));
    checkEval({
        {"Year(Now) & \"-\" & Month(Date) & \"-\" & Day(Now)", "2024-3-15", ""},
        {"Hour(Time) & \":\" & Minute(Time) & \":\" & Second(Now)", "10:30:15", ""},
        {"Timer", "37815", "Single"},
        // A date without its year takes the clock's.
        {"Year(CDate(\"5/6\"))", "2024", ""},
    });
    // Randomize without a seed seeds from the clock: the same clock, the same numbers.
    const auto draws = [] {
        Interpreter vbs;
        vbs.execute(u"Randomize\nr = Rnd & \" \" & Rnd"_s);
        return toStr(vbs.global(u"r"_s).value());
    };
    // Each call makes its own interpreter, so equal texts come from the equal seed and not from
    // one continued sequence.
    EXPECT_EQ(draws(), draws());
    // Clears the fixed time, which would otherwise still hold for the tests that run later in this
    // process.
    setScriptNow(std::nullopt);
    EXPECT_FALSE(scriptClockFixed());
}

TEST(ScriptBuiltins, FormattingFollowsTheLocale)
{
    // A default-constructed QLocale copies the current default, so this has to come before the
    // first setDefault to have something to restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // FormatNumber rounds a half away from zero, unlike Round: 1234.5 without decimals gives
    // 1,235, where half to even would give 1234. The optional arguments after the number of
    // decimals are the leading zero, parentheses for negatives and grouping, with -1 for yes and 0
    // for no.
    checkEval({
        {"FormatNumber(1234.5)", "1,234.50", ""},
        {"FormatNumber(1234.5, 0)", "1,235", ""},
        {"FormatNumber(0.5, 2, 0)", ".50", ""},
        {"FormatNumber(-3, 1, -1, -1)", "(3.0)", ""},
        {"FormatNumber(1234.5, 2, -1, 0, 0)", "1234.50", ""},
        {"FormatPercent(0.256)", "25.60%", ""},
        {"1.5 & \"\"", "1.5", ""},
    });
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // SetLocale returns the previous id, so the joined text begins with 1049. The parts are
    // evaluated from left to right, so what follows in the same expression already uses the new
    // locale.
    checkEval({
        {"FormatNumber(1234.5)", "1\u00a0234,50", ""},
        {"CStr(1.5)", "1,5", ""},
        {"CDbl(\"2,5\") * 2", "5", ""},
        {"GetLocale()", "1049", "Long"},
        {"SetLocale(1033) & \"|\" & CStr(1.5) & \"|\" & FormatNumber(1234.5) & \"|\" & CDbl(\"2.5\") & \"|\" "
         "& "
         "GetLocale()",
         "1049|1.5|1,234.50|2.5|1033", ""},
        {"SetLocale(\"de-de\") & \"|\" & CStr(1.5) & \"|\" & MonthName(3)", "1049|1,5|März", ""},
        {"SetLocale(12345)", "error 5", ""},
    });
    // SetLocale stays with its interpreter, for later calls, and nowhere else.
    Interpreter vbs;
    vbs.execute(u"SetLocale \"en-us\""_s);
    EXPECT_EQ(toStr(vbs.eval(u"CStr(1.5)"_s)).toStdString(), "1.5");
    // Called from C++ with no interpreter involved, toStr follows the default locale, which is
    // still Russian, and so prints a comma.
    EXPECT_EQ(toStr(Variant(1.5)).toStdString(), "1,5");
    // An id of 0 takes the interpreter back to the default locale.
    vbs.execute(u"SetLocale 0"_s);
    EXPECT_EQ(toStr(vbs.eval(u"CStr(1.5)"_s)).toStdString(), "1,5");
    QLocale::setDefault(saved);
}

// Texts made by FormatNumber and FormatCurrency have to convert back to the same number, whether a
// negative is shown by a minus sign or by parentheses. The type column is mostly empty because the
// point is which texts are accepted.
TEST(ScriptBuiltins, NumberTextsWithGroupSeparatorsReadBack)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // LCID 1033
    // Group separators are dropped without checking that they stand at thousands, so "1,5e3" reads
    // as 15e3, and 15000 - 5 gives 14995. They are still refused before the first digit, after the
    // decimal point and in the exponent. Parentheses cannot be combined with a minus sign.
    checkEval({
        {"CDbl(\"28,745\")", "28745", "Double"},
        {"IsNumeric(\"1,000\") And IsNumeric(\"1,000.5\")", "True", ""},
        {"CLng(\"1,234,567\") + 1", "1234568", "Long"},
        {"\"1,000\" + 1", "1001", ""},
        {"CDbl(FormatNumber(-1234567.891))", "-1234567.89", ""},
        {"CDbl(FormatNumber(-28745.5, 2, , -1))", "-28745.5", ""},
        {"CCur(FormatCurrency(1234.5))", "1234.5", "Currency"},
        {"CCur(FormatCurrency(-1234.5, 2, , -1))", "-1234.5", ""},
        {"CDbl(\"$1,234.50\") + CDbl(\"1,234-\")", "0.5", ""},
        {"CDbl(\" +1,5e3 \") + CDbl(\"- 5\")", "14995", ""},
        {"IsNumeric(\",5\")", "False", ""},
        {"IsNumeric(\"1.5,0\")", "False", ""},
        {"IsNumeric(\"1e3,0\")", "False", ""},
        {"IsNumeric(\"1 000\")", "False", ""},
        {"IsNumeric(\"(-5)\")", "False", ""},
        {"IsNumeric(\"-\") Or IsNumeric(\"$\") Or IsNumeric(\"1e\")", "False", ""},
        {"CDbl(\"1\" & Chr(160) & \"000\")", "error 13", ""}, // a group separator of 1049 only
    });
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); // LCID 1049
    // The comma is now the decimal separator, so a second one makes the text no number. Both the
    // ordinary and the no-break space separate groups, and a point is still read as a decimal
    // separator: "2.5" gives 2.5, printed as "2,5".
    checkEval({
        {"CDbl(\"1\u00a0234,5\")", "1234,5", "Double"},
        {"CDbl(\"1 234 567\")", "1234567", ""},
        {"IsNumeric(\"1 000,25\")", "True", ""},
        {"CDbl(FormatNumber(28745.5)) * 2", "57491", ""},
        {"CDbl(FormatNumber(-28745.5, 2, , -1))", "-28745,5", ""},
        {"CCur(FormatCurrency(-1234.5))", "-1234,5", "Currency"},
        {"CDbl(\"2.5\")", "2,5", ""},
        {"IsNumeric(\"1,000,5\")", "False", ""},
    });
    QLocale::setDefault(saved);
}

// What each built-in does with Null, as VBScript's reference says: Null back, or error 94.
TEST(ScriptBuiltins, NullArguments)
{
    // The position of the Null often decides. As the text it gives Null, as in Left(Null, 1), but
    // as a count or start it is error 94, as in Left("a", Null). InStr shows both: with two
    // arguments the first is the text, with three it is the start. Abs, Int, Fix, Round, Hex and
    // Oct pass Null on, while Sgn, Sqr, Exp, Log and the trigonometric functions raise the error.
    checkEval({
        {"Sgn(Null)", "error 94", ""},
        {"Sqr(Null)", "error 94", ""},
        {"Atn(Null)", "error 94", ""},
        {"Cos(Null)", "error 94", ""},
        {"Sin(Null)", "error 94", ""},
        {"Tan(Null)", "error 94", ""},
        {"Exp(Null)", "error 94", ""},
        {"Log(Null)", "error 94", ""},
        {"Replace(Null, \"a\", \"b\")", "error 94", ""},
        {"Replace(\"abc\", Null, \"b\")", "error 94", ""},
        {"FormatNumber(Null)", "error 94", ""},
        {"FormatCurrency(Null)", "error 94", ""},
        {"FormatPercent(Null)", "error 94", ""},
        {"FormatDateTime(Null)", "error 94", ""},
        {"String(Null, \"x\")", "Null", ""},
        {"String(3, Null)", "Null", ""},
        {"Abs(Null)", "Null", ""},
        {"Int(Null)", "Null", ""},
        {"Fix(Null)", "Null", ""},
        {"Round(Null)", "Null", ""},
        {"Hex(Null)", "Null", ""},
        {"Oct(Null)", "Null", ""},
        {"Len(Null)", "Null", ""},
        {"Left(Null, 1)", "Null", ""},
        {"Left(\"a\", Null)", "error 94", ""},
        {"Right(Null, 1)", "Null", ""},
        {"Mid(Null, 1)", "Null", ""},
        {"Mid(\"abc\", Null)", "error 94", ""},
        {"LCase(Null)", "Null", ""},
        {"UCase(Null)", "Null", ""},
        {"Trim(Null)", "Null", ""},
        {"LTrim(Null)", "Null", ""},
        {"RTrim(Null)", "Null", ""},
        {"InStr(Null, \"a\")", "Null", ""},
        {"InStr(\"a\", Null)", "Null", ""},
        {"InStr(Null, \"a\", \"a\")", "error 94", ""},
        {"InStr(1, Null, \"a\")", "Null", ""},
        {"InStrRev(Null, \"a\")", "Null", ""},
        {"StrComp(Null, \"a\")", "Null", ""},
        {"StrReverse(Null)", "error 94", ""},
        {"Space(Null)", "error 94", ""},
        {"Asc(Null)", "error 94", ""},
        {"Chr(Null)", "error 94", ""},
        {"Split(Null)", "error 94", ""},
        {"CStr(Null)", "error 94", ""},
        {"CBool(Null)", "error 94", ""},
        {"CDate(Null)", "error 94", ""},
        {"Year(Null)", "Null", ""},
        {"Weekday(Null)", "Null", ""},
        {"TimeValue(Null)", "Null", ""},
        {"DateAdd(\"d\", 1, Null)", "Null", ""},
        {"DateDiff(\"d\", Null, Now)", "Null", ""},
        {"DatePart(\"d\", Null)", "Null", ""},
        {"Escape(Null)", "Null", ""},
        {"Unescape(Null)", "Null", ""},
        {"DateSerial(Null, 1, 1)", "error 94", ""},
        {"WeekdayName(Null)", "error 94", ""},
        {"ChrW(Null)", "error 94", ""},
        {"AscW(Null)", "error 94", ""},
        {"MonthName(Null)", "error 94", ""},
        {"IsNumeric(Null) Or IsDate(Null) Or IsEmpty(Null)", "False", ""},
        {"VarType(Null) & TypeName(Null)", "1Null", ""},
    });
}
