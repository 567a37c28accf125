// RegExp objects: the object model and VBScript's pattern dialect, as scripts see them.

#include "ScriptFixture.h"
#include "automation/script/ScriptClock.h"

using namespace Qt::StringLiterals;

using namespace kestrel::script;
using namespace kestrel::script::test;

namespace {

// "Set re = New RegExp" and its pattern before each script.
std::string withPattern(const char* pattern, const char* script)
{
    return std::string("Set re = New RegExp\nre.Pattern = \"") + pattern + "\"\n" + script;
}

struct PatternCase
{
    const char* pattern;
    const char* script; // runs after re.Pattern is set
    const char* output;
};

void checkPatterns(std::initializer_list<PatternCase> cases)
{
    for (const PatternCase& c : cases)
        EXPECT_EQ(run(QString::fromStdString(withPattern(c.pattern, c.script))).toStdString(),
                  std::string(c.output))
            << c.pattern << " / " << c.script;
}

} // namespace

TEST(ScriptRegExp, ObjectsAndTheirMembers)
{
    checkCases({
        {"defaults and type names",
         "Set re = New RegExp\nWScript.Echo re.Pattern = \"\", re.Global, re.IgnoreCase, re.Multiline, "
         "TypeName(re), TypeName(CreateObject(\"VBScript.RegExp\"))",
         "True False False False IRegExp2 IRegExp2"},
        {"Execute without Global finds the first match",
         "Set re = New RegExp : re.Pattern = \"\\d+\"\nSet ms = re.Execute(\"a1b22c333\")\n"
         "WScript.Echo ms.Count, ms(0), ms.Item(0).Value, ms(0).FirstIndex, ms(0).Length, TypeName(ms), "
         "TypeName(ms(0))",
         "1 1 1 1 1 IMatchCollection2 IMatch2"},
        {"Global finds them all and For Each walks them",
         "Set re = New RegExp : re.Pattern = \"\\d+\" : re.Global = True\n"
         "For Each m In re.Execute(\"a1b22c333\") : s = s & m & \"@\" & m.FirstIndex & \" \" : Next\n"
         "WScript.Echo s & re.Execute(\"none\").Count",
         "1@1 22@3 333@6 0"},
        {"SubMatches: Count, Item, default member, For Each, Empty for a group that took no part",
         "Set re = New RegExp : re.Pattern = \"(\\w+)@(\\w+)\\.com|(x)\"\n"
         "Set m = re.Execute(\"mail joe@site.com\")(0)\n"
         "WScript.Echo m.SubMatches.Count, m.SubMatches(0), m.SubMatches.Item(1), IsEmpty(m.SubMatches(2)), "
         "TypeName(m.SubMatches)\n"
         "For Each v In m.SubMatches : s = s & \"[\" & v & \"]\" : Next : WScript.Echo s",
         "3 joe site True ISubMatches|[joe][site][]"},
        {"Test always searches from the start",
         "Set re = New RegExp : re.Pattern = \"a\" : re.Global = True\nWScript.Echo re.Test(\"ba\"), "
         "re.Test(\"ba\"), re.Test(\"b\")",
         "True True False"},
        {"a changed pattern or flag takes effect",
         "Set re = New RegExp : re.Pattern = \"a\"\nx = re.Test(\"A\") : re.IgnoreCase = True : y = "
         "re.Test(\"A\")\nre.Pattern = \"b\" : WScript.Echo x, y, re.Test(\"A\"), re.Test(\"B\")",
         "False True False True"},
        {"Replace: first match only, or every one with Global",
         "Set re = New RegExp : re.Pattern = \"o\"\nWScript.Echo re.Replace(\"foo boo\", \"0\")\n"
         "re.Global = True : WScript.Echo re.Replace(\"foo boo\", \"0\")",
         "f0o boo|f00 b00"},
        {"Replace with a function reference",
         "Function Up(m, g1, pos, src)\nUp = UCase(g1) & pos\nEnd Function\n"
         "Set re = New RegExp : re.Pattern = \"-(\\w)\" : re.Global = True\n"
         "WScript.Echo re.Replace(\"a-b-c\", GetRef(\"Up\"))",
         "aB1C3"},
        {"With and a match object's default member",
         "With New RegExp\n.Pattern = \"\\s+\" : .Global = True\nWScript.Echo .Replace(\" a  b \", \"_\")\n"
         "End With",
         "_a_b_"},
    });
    checkErrors({
        {"a match index outside the collection", "Set re = New RegExp\nx = re.Execute(\"a\")(1)", 5, 2},
        {"a RegExp has no default value", "Set re = New RegExp\nx = re & \"\"", 438, 2},
        {"an unknown member", "Set re = New RegExp\nre.LastIndex = 1", 438, 2},
    });
}

TEST(ScriptRegExp, ReplacementPatterns)
{
    checkPatterns({
        {"(\\w+) (\\w+)", "WScript.Echo re.Replace(\"ab cd\", \"$2 $1\")", "cd ab"},
        {"b", "WScript.Echo re.Replace(\"abc\", \"[$&]\"), re.Replace(\"abc\", \"$$\")", "a[b]c a$c"},
        {"b", "WScript.Echo re.Replace(\"abc\", \"<$`|$'>\")", "a<a|c>c"},
        // A group number beyond the groups, $0 and a lone $ stay as they are.
        {"(b)", "WScript.Echo re.Replace(\"abc\", \"$2$0$1$\")", "a$2$0b$c"},
        // Two digits name a group when there are that many, otherwise one digit and a digit.
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "WScript.Echo re.Replace(\"abcdefghijk\", \"$11$10$1$01\")",
         "kjaa"},
        {"(a)", "WScript.Echo re.Replace(\"a\", \"$10\")", "a0"},
        {"(x)?a", "WScript.Echo \"[\" & re.Replace(\"a\", \"$1\") & \"]\"", "[]"},
        // Numbers and other values are written as text.
        {"a", "WScript.Echo re.Replace(\"cat\", 7)", "c7t"},
    });
}

TEST(ScriptRegExp, PatternDialect)
{
    checkPatterns({
        // $ is the very end, not before a final line feed; ^ and $ see CR and LF with Multiline.
        {"a$", "WScript.Echo re.Test(\"a\" & vbLf), re.Test(\"a\")", "False True"},
        {"a$", "re.Multiline = True : WScript.Echo re.Test(\"a\" & vbLf & \"b\"), re.Test(\"a\" & vbCr)",
         "True True"},
        {"^b",
         "re.Multiline = True : re.Global = True\nWScript.Echo re.Execute(\"b\" & vbCr & \"b\" & vbLf & "
         "\"ab\").Count",
         "2"},
        {"^b", "WScript.Echo re.Test(\"a\" & vbLf & \"b\")", "False"},
        // . is any character but a line feed.
        {"a.b", "WScript.Echo re.Test(\"a\" & vbCr & \"b\"), re.Test(\"a\" & vbLf & \"b\")", "True False"},
        // \v is a vertical tab, not any vertical space; \cJ a line feed; \u and \x character codes.
        {"\\v", "WScript.Echo re.Test(Chr(11)), re.Test(vbLf)", "True False"},
        {"a\\cJb", "WScript.Echo re.Test(\"a\" & vbLf & \"b\")", "True"},
        {"\\u0416\\x41", "WScript.Echo re.Test(ChrW(1046) & \"A\")", "True"},
        {"\\x4", "WScript.Echo re.Test(\"x4\")", "True"},
        // An escaped letter with no meaning is the letter itself.
        {"x\\Az\\z\\Q", "WScript.Echo re.Test(\"xAzzQ\")", "True"},
        // [] matches nothing, [^] any character.
        {"a[]", "WScript.Echo re.Test(\"a]\"), re.Test(\"a\")", "False False"},
        {"a[^]b", "WScript.Echo re.Test(\"a\" & vbLf & \"b\")", "True"},
        {"[\\b]", "WScript.Echo re.Test(Chr(8)), re.Test(\"b\")", "True False"},
        {"[[:a]+", "WScript.Echo re.Execute(\"x[:a\")(0)", "[:a"},
        // A back-reference to a group that took no part matches empty; \1 beyond the groups is octal.
        {"(a)?b\\1", "WScript.Echo re.Test(\"b\"), re.Execute(\"abab\")(0)", "True aba"},
        {"(\\w)\\1", "WScript.Echo re.Execute(\"abccd\")(0)", "cc"},
        {"\\101\\60", "WScript.Echo re.Test(\"A0\")", "True"},
        // Braces that are no quantifier are characters.
        {"a{,2}}", "WScript.Echo re.Test(\"a{,2}}\"), re.Test(\"aa\")", "True False"},
        {"a{2,3}?", "WScript.Echo re.Execute(\"aaaa\")(0)", "aa"},
        {"<.+?>", "WScript.Echo re.Execute(\"<a><b>\")(0)", "<a>"},
        {"a(?=b)", "re.Global = True : WScript.Echo re.Replace(\"ab ac\", \"X\")", "Xb ac"},
        {"a(?!b)", "re.Global = True : WScript.Echo re.Replace(\"ab ac\", \"X\")", "ab Xc"},
        {"\\bcat\\b", "re.Global = True : WScript.Echo re.Execute(\"cat concat cat.\").Count", "2"},
        {"[\\d.]+", "WScript.Echo re.Execute(\"v1.25x\")(0)", "1.25"},
        // A hyphen beside \d or \w in a class is a character.
        {"[\\d-z]+", "WScript.Echo re.Execute(\"a5-z\")(0), re.Test(\"b\")", "5-z False"},
        {"[a-\\w]", "WScript.Echo re.Test(\"-\"), re.Test(\"b\")", "True True"},
        // Half a surrogate pair is a character like any other.
        {".",
         "re.Global = True : WScript.Echo re.Execute(\"a\" & ChrW(55296) & \"b\").Count, "
         "AscW(re.Execute(ChrW(55296))(0))",
         "3 -10240"},
        // \w and \d are ASCII; letter case is ignored for every alphabet.
        {"\\w+", "WScript.Echo re.Test(\"жук\"), re.Execute(\"жук_1\")(0)", "False _1"},
        {"привет", "re.IgnoreCase = True : WScript.Echo re.Test(\"ПРИВЕТ\")", "True"},
        // Global matching steps one character past an empty match.
        {"x*", "re.Global = True : WScript.Echo re.Replace(\"ab\", \"-\")", "-a-b-"},
        {"a*", "re.Global = True : WScript.Echo re.Replace(\"baaac\", \"-\"), re.Execute(\"baaac\").Count",
         "-b--c- 4"},
        {"", "re.Global = True : WScript.Echo re.Execute(\"абв\").Count, re.Execute(\"абв\")(1).FirstIndex",
         "4 1"},
    });
}

TEST(ScriptRegExp, PatternErrors)
{
    checkErrors({
        {"unclosed group", "Set re = New RegExp\nre.Pattern = \"(a\"\nx = re.Test(\"a\")", 5020, 3},
        {"unopened group", "Set re = New RegExp\nre.Pattern = \"a)\"\nx = re.Test(\"a\")", 5017, 3},
        {"unclosed class", "Set re = New RegExp\nre.Pattern = \"[a\"\nx = re.Test(\"a\")", 5019, 3},
        {"quantifier with nothing to repeat", "Set re = New RegExp\nre.Pattern = \"*a\"\nx = re.Test(\"a\")",
         5018, 3},
        {"possessive quantifier", "Set re = New RegExp\nre.Pattern = \"a*+\"\nx = re.Test(\"a\")", 5018, 3},
        {"quantifier after a group opening", "Set re = New RegExp\nre.Pattern = \"(+a)\"\nx = re.Test(\"a\")",
         5018, 3},
        {"lookbehind is not VBScript's", "Set re = New RegExp\nre.Pattern = \"(?<=a)b\"\nx = re.Test(\"ab\")",
         5017, 3},
        {"named groups are not VBScript's",
         "Set re = New RegExp\nre.Pattern = \"(?<n>a)\"\nx = re.Test(\"a\")", 5017, 3},
        {"inline flags are not VBScript's", "Set re = New RegExp\nre.Pattern = \"(?i)a\"\nx = re.Test(\"A\")",
         5017, 3},
        {"range out of order", "Set re = New RegExp\nre.Pattern = \"[z-a]\"\nx = re.Test(\"a\")", 5021, 3},
        {"backslash at the end", "Set re = New RegExp\nre.Pattern = \"a\\\"\nx = re.Test(\"a\")", 5017, 3},
    });
}

TEST(ScriptRegExp, BacktrackingCountsAgainstTheStepBudget)
{
    // Each test of this pattern backtracks through millions of ways before it fails; with the clock
    // fixed (the fuzz targets fix it) a match costs its subject's length instead of its time.
    for (const bool fixedClock : {false, true}) {
        if (fixedClock)
            setScriptNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        Interpreter vbs;
        vbs.setStepBudget(100000);
        try {
            vbs.execute(u"Set re = New RegExp\nre.Pattern = \"^(a|aa)+$\"\ns = String(40, \"a\") & \"b\"\n"
                        "For i = 1 To 50000 : x = re.Test(s) : Next"_s);
            ADD_FAILURE() << "the loop ran to its end";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.number, err::StepBudget);
            EXPECT_EQ(e.line, 4);
        }
    }
    setScriptNow(std::nullopt);
}
