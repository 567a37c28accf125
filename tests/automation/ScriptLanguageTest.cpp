// The language: small scripts and what they echo, grouped by feature.

#include "ScriptFixture.h"

using namespace Qt::StringLiterals;

using namespace kestrel::script;
using namespace kestrel::script::test;

TEST(ScriptLanguage, OperatorPrecedence)
{
    checkCases({
        {"power before unary minus", "WScript.Echo -2 ^ 2, 2 ^ -1, 2 ^ 3 ^ 2", "-4 0.5 64"},
        {"multiplication before addition", "WScript.Echo 1 + 2 * 3, (1 + 2) * 3", "7 9"},
        {"integer division after multiplication", "WScript.Echo 7 \\ 2 * 2, 10 Mod 4 * 2", "1 2"},
        {"mod after integer division", "WScript.Echo 10 \\ 3 Mod 2", "1"},
        {"concatenation after addition", "WScript.Echo 1 + 2 & 3 + 4", "37"},
        {"comparison after concatenation", "WScript.Echo \"a\" & \"b\" = \"ab\"", "True"},
        {"Not before And", "WScript.Echo Not False And False, Not 1 = 2", "False True"},
        {"And before Or before Xor", "WScript.Echo True Or False And False, True Xor True Or True",
         "True False"},
        {"Eqv and Imp", "WScript.Echo True Eqv False, False Imp False, True Imp False", "False True False"},
        {"bitwise on integers", "WScript.Echo 12 And 10, 12 Or 3, 6 Xor 3, Not 0", "8 15 5 -1"},
    });
}

// A result that does not fit its subtype moves to a wider one instead of failing: 32767 + 1
// becomes a Long, 2147483647 + 1 a Double, and two Bytes adding up to 300 an Integer, while 250
// stays a Byte. The + operator joins two strings but adds when one side is a number.
TEST(ScriptLanguage, SubtypesAndPromotion)
{
    checkCases({
        {"literal subtypes",
         "WScript.Echo TypeName(1), TypeName(40000), TypeName(3000000000), TypeName(1.5), TypeName(\"x\")",
         "Integer Long Double Double String"},
        {"integer overflow promotes to Long", "WScript.Echo TypeName(32767 + 1), 32767 + 1", "Long 32768"},
        {"long overflow promotes to Double", "x = 2147483647 : x = x + 1 : WScript.Echo TypeName(x), x",
         "Double 2147483648"},
        {"byte arithmetic", "b = CByte(200) : WScript.Echo TypeName(b + CByte(50)), TypeName(b + CByte(100))",
         "Byte Integer"},
        {"hex and octal literals", "WScript.Echo &HFF, &HFFFF, &H10000, &O17, TypeName(&HFFFF)",
         "255 -1 65536 15 Integer"},
        {"division is Double", "WScript.Echo 6 / 3, TypeName(6 / 3), 1 / 4", "2 Double 0.25"},
        {"integer division and Mod round operands", "WScript.Echo 7.5 \\ 2, 8.5 Mod 3, -7 Mod 3", "4 2 -1"},
        {"string plus number adds", "WScript.Echo \"1\" + 2, \"1\" + \"2\", \"3\" * \"4\"", "3 12 12"},
        {"Empty in arithmetic", "WScript.Echo x + 1, TypeName(x + x), x & \"a\"", "1 Integer a"},
        {"currency keeps four decimals", "c = CCur(1.23456) : WScript.Echo c, TypeName(c * 2)",
         "1.2346 Currency"},
        {"date literal", "d = #12/25/2026# : WScript.Echo Year(d), Month(d), Day(d), TypeName(d)",
         "2026 12 25 Date"},
        {"doubles print with 15 digits", "WScript.Echo 2 / 3, 1E+20, 0.00001, 1.5E-7",
         "0.666666666666667 1E+20 1E-05 1.5E-07"},
        {"booleans", "WScript.Echo True, CInt(True), True + True, TypeName(True + 1)", "True -1 -2 Integer"},
    });
}

// Null makes arithmetic and comparisons Null, even Null * 0, but & treats it as an empty text.
// Logic gives a real answer when the other side settles it: Null And False is False, Null Or True
// is True. An If whose condition is Null takes the Else branch. A string literal beside a number
// is converted, so x = "10" is True for x = 10. With both sides in variables nothing is converted,
// and the number ranks below the string.
TEST(ScriptLanguage, NullPropagationAndComparison)
{
    checkCases({
        {"Null propagates through arithmetic",
         "WScript.Echo IsNull(Null + 1), IsNull(Null * 0), Null & \"a\"", "True True a"},
        {"Null in logic",
         "WScript.Echo Null And False, IsNull(Null And True), Null Or True, IsNull(Not Null)",
         "False True True True"},
        {"comparing Null gives Null", "WScript.Echo IsNull(Null = Null), IsNull(1 < Null)", "True True"},
        {"If Null is not taken", "If Null Then WScript.Echo \"yes\" Else WScript.Echo \"no\"", "no"},
        {"string comparison is binary", "WScript.Echo \"a\" < \"b\", \"a\" = \"A\", \"B\" < \"a\"",
         "True False True"},
        {"a literal beside a number compares as a number", "x = 10 : WScript.Echo x = \"10\", x > \"9\"",
         "True True"},
        {"a number variable is less than a string variable",
         "x = 10 : s = \"10\" : WScript.Echo x = s, x < s", "False True"},
        {"Empty equals zero and the empty string", "WScript.Echo e = 0, e = \"\", IsEmpty(e)",
         "True True True"},
        {"Is compares objects",
         "Set a = New C : Set b = a : WScript.Echo a Is b, a Is New C, a Is Nothing\n"
         "Class C\nEnd Class",
         "True False False"},
    });
}

// Dim takes effect before the first statement runs, so an assignment may stand above it even under
// Option Explicit. In "a"&1 the ampersand joins, while &H1F& is one literal, 31, with a closing
// ampersand that belongs to it. A Sub has no result variable, which is why its parameter may carry
// its name; a Function's may not, as the error cases below show.
TEST(ScriptLanguage, VariablesAndConstants)
{
    checkCases({
        {"names ignore letter case", "Dim Total : total = 5 : WScript.Echo TOTAL", "5"},
        {"Const", "Const Rate = 18, Name = \"НДС\" : WScript.Echo Name & \" \" & Rate & \"%\"", "НДС 18%"},
        {"line continuation", "x = 1 + _\n    2 _\n  + 3\nWScript.Echo x", "6"},
        {"comments", "' first\nx = 1 ' after\nRem whole line\nx = x + 1 : Rem after colon\nWScript.Echo x",
         "2"},
        {"doubled quotes in strings", "WScript.Echo \"say \"\"hi\"\"\"", "say \"hi\""},
        {"bracketed names", "[my var] = 3 : WScript.Echo [my var]", "3"},
        {"ampersand before a digit concatenates", "x = \"a\"&1 : WScript.Echo x & 2, &H1F&", "a12 31"},
        {"Option Explicit allows declared names", "Option Explicit\nDim a\na = 2\nWScript.Echo a", "2"},
        {"Dim is hoisted", "Option Explicit\na = 1\nDim a\nWScript.Echo a", "1"},
        {"a Sub's parameter may share its name", "Sub S(s) : WScript.Echo s : End Sub\nS 4", "4"},
    });
    checkErrors({
        {"Option Explicit refuses an undeclared name", "Option Explicit\nDim a\nb = 1", 500, 3},
        {"a constant cannot be assigned", "Const A = 1\nA = 2", 501, 2},
        {"unterminated string", "x = 1\nx = \"abc", 1033, 2},
        {"invalid character", "x = 1 $ 2", 1032, 1},
        {"missing End If", "If True Then\nx = 1\n", 1014, 3},
        {"expected expression", "x = (1 + )", 1023, 1},
        {"a parameter named twice", "x = 1\nSub S(a, ByVal A)\nEnd Sub", 1041, 2},
        // A parameter named like its Function or Property Get overran the call's storage.
        {"a Function parameter named like the Function",
         "Function F(a, f) : F = 1 : End Function\n"
         "WScript.Echo F(1, 2)",
         1041, 1},
        {"assigned through the parameter", "Function F(f) : f = 2 : F = f : End Function", 1041, 1},
        {"a class method", "Class C\nFunction M(m) : M = m : End Function\nEnd Class", 1041, 2},
        {"a Property Get", "Class C\nProperty Get P(ByVal p) : P = p : End Property\nEnd Class", 1041, 2},
        {"reached through GetRef from RegExp.Replace",
         "Set re = New RegExp\nre.Pattern = \"(\\w+)@(\\d*)|[^a-z]+$|(?:x)\\1{2,3}?\"\n"
         "re.Global = True : re.IgnoreCase = True : re.Multiline = True\n"
         "Function F(a, f, c, d, e) : F = b : End Function\nWScript.Echo re.Replace(\"x@0\", GetRef(\"F\"))",
         1041, 4},
        {"a string that doubles without end runs out of memory",
         "s = \"x\"\nFor i = 1 To 40\ns = s & s\nNext", 7, 3},
        {"a huge array runs out of memory", "ReDim a(100000, 100000)", 7, 1},
    });
}

// In a single-line If the statements after a colon belong to the branch they follow: with x = 5
// both y = 1 and z = 2 run, and in "Else b : c" both b and c are skipped or run together. Select
// Case runs the first Case that matches and then leaves: 4 falls into 3 To 5, 50 satisfies Is >
// 40, and 12 matches none, so it reaches Case Else.
TEST(ScriptLanguage, Conditionals)
{
    checkCases({
        {"block If with ElseIf",
         "For Each n In Array(1, 5, 10)\nIf n < 3 Then\nWScript.Echo \"small\"\nElseIf n < 7 Then\n"
         "WScript.Echo \"mid\"\nElse\nWScript.Echo \"big\"\nEnd If\nNext",
         "small|mid|big"},
        {"single-line If with Else and colons",
         "x = 5 : If x > 3 Then y = 1 : z = 2 Else y = 9\nWScript.Echo y, z", "1 2"},
        {"single-line If takes Else branch",
         "If 1 > 2 Then WScript.Echo \"a\" Else WScript.Echo \"b\" : WScript.Echo \"c\"", "b|c"},
        {"Select Case with lists, ranges and Is",
         "For Each n In Array(1, 4, 7, 12, 50)\nSelect Case n\nCase 1, 2\nWScript.Echo \"one-two\"\n"
         "Case 3 To 5\nWScript.Echo \"range\"\nCase Is > 40\nWScript.Echo \"big\"\nCase 7\n"
         "WScript.Echo \"seven\"\nCase Else\nWScript.Echo \"else\"\nEnd Select\nNext",
         "one-two|range|seven|else|big"},
        {"Select Case on strings",
         "s = \"b\"\nSelect Case s\nCase \"a\": WScript.Echo 1\nCase \"b\": WScript.Echo 2\nEnd Select", "2"},
    });
}

// After a full run the counter holds the first value beyond the bound: 10, 7, 4, 1 and then -2. A
// loop that never runs leaves it at the start value, and Exit For leaves it where it was. Steps of
// 0.25 are exact in binary, so 1 is reached on the fifth round. Exit For ends just the inner loop,
// which adds 1 in each of three outer rounds. Counters without a start value are Empty and count
// as 0.
TEST(ScriptLanguage, Loops)
{
    checkCases({
        {"For with Step", "For i = 10 To 1 Step -3 : s = s & i & \",\" : Next : WScript.Echo s, i",
         "10,7,4,1, -2"},
        {"For with fractional step", "For x = 0 To 1 Step 0.25 : n = n + 1 : Next : WScript.Echo n", "5"},
        {"For that never runs", "For i = 5 To 1 : WScript.Echo \"no\" : Next : WScript.Echo i", "5"},
        {"Exit For", "For i = 1 To 100 : If i = 4 Then Exit For\nNext : WScript.Echo i", "4"},
        {"Do While", "Do While i < 3 : i = i + 1 : Loop : WScript.Echo i", "3"},
        {"Do Until", "Do Until i >= 3 : i = i + 1 : Loop : WScript.Echo i", "3"},
        {"Do ... Loop While runs once", "Do : i = i + 1 : Loop While False : WScript.Echo i", "1"},
        {"Do ... Loop Until", "Do : i = i + 2 : Loop Until i > 5 : WScript.Echo i", "6"},
        {"Exit Do from an endless loop", "Do : i = i + 1 : If i = 7 Then Exit Do\nLoop : WScript.Echo i",
         "7"},
        {"While Wend", "While i < 4 : i = i + 1 : Wend : WScript.Echo i", "4"},
        {"For Each over an array", "For Each x In Array(\"a\", \"b\") : s = s & x : Next : WScript.Echo s",
         "ab"},
        {"nested loops with Exit",
         "For i = 1 To 3\nFor j = 1 To 3\nIf j = 2 Then Exit For\nn = n + 1\nNext\nNext\nWScript.Echo n",
         "3"},
    });
}

// Whether an argument can be changed depends on its parentheses. Inc x and Call Inc(x) pass the
// variable, but in Inc(x) they wrap the argument itself, which makes it a value; so x = 1 ends at
// 2 after Inc x : Inc(x). In Inc (x), y the first argument stays 1 and the second becomes 2. Exit
// Function returns what was last assigned to the name. Within Fact, the name with an argument is a
// call, without one it is the result.
TEST(ScriptLanguage, Procedures)
{
    checkCases({
        {"Function returns by its name", "Function Sq(x)\nSq = x * x\nEnd Function\nWScript.Echo Sq(7)",
         "49"},
        {"procedures are hoisted", "WScript.Echo Twice(4)\nFunction Twice(n) : Twice = n * 2 : End Function",
         "8"},
        {"ByRef is the default", "Sub Inc(n)\nn = n + 1\nEnd Sub\nx = 1 : Inc x : Inc(x) : WScript.Echo x",
         "2"},
        {"ByVal does not write back", "Sub Inc(ByVal n)\nn = n + 1\nEnd Sub\nx = 1 : Inc x : WScript.Echo x",
         "1"},
        {"Call passes ByRef", "Sub Inc(n)\nn = n + 1\nEnd Sub\nx = 1 : Call Inc(x) : WScript.Echo x", "2"},
        {"parenthesised argument is by value",
         "Sub Inc(a, b)\na = a + 1 : b = b + 1\nEnd Sub\n"
         "x = 1 : y = 1 : Inc (x), y : WScript.Echo x, y",
         "1 2"},
        {"locals are fresh each call",
         "Function F()\nDim t\nt = t + 1\nF = t\nEnd Function\nWScript.Echo F(), F()", "1 1"},
        {"locals shadow globals", "x = 5\nSub S()\nDim x\nx = 1\nEnd Sub\nS\nWScript.Echo x", "5"},
        {"globals seen inside", "x = 5\nSub S()\nx = x + 1\nEnd Sub\nS\nWScript.Echo x", "6"},
        {"recursion",
         "Function Fact(n)\nIf n <= 1 Then\nFact = 1\nElse\nFact = n * Fact(n - 1)\nEnd If\nEnd Function\n"
         "WScript.Echo Fact(10)",
         "3628800"},
        {"Exit Function and Exit Sub",
         "Function F(n)\nF = 1\nIf n > 0 Then Exit Function\nF = 2\nEnd Function\n"
         "Sub S()\nExit Sub\nWScript.Echo \"no\"\nEnd Sub\nS\nWScript.Echo F(1), F(0)",
         "1 2"},
        {"function called without parentheses",
         "Function Five : Five = 5 : End Function\nWScript.Echo Five + 1", "6"},
    });
    // A wrong number of arguments is found when the call runs, hence 450 on the call's line. S(1,
    // 2) without Call does not compile, and neither does Exit Sub outside a procedure. An unknown
    // name given an argument is not reported as undefined but as a type mismatch, 13.
    checkErrors({
        {"wrong number of arguments", "Sub S(a)\nEnd Sub\nS 1, 2", 450, 3},
        {"parentheses around two arguments of a Sub", "Sub S(a, b)\nEnd Sub\nS(1, 2)", 1044, 3},
        {"undefined function", "x = Nope(1)", 13, 1},
        {"Exit Sub outside a procedure", "Exit Sub", 1039, 1},
    });
}

// An assignment in a procedure looks for a global when it runs. If one exists it is used;
// otherwise the name becomes a local and is gone after the call. A Dim further down counts,
// because Dim acts before the first statement, while z = 1 below the call has not happened yet and
// so z stays local. For counters, ReDim and code passed to Execute follow the same rule. In the
// last row t goes from 7 to 8 in Execute, and Eval doubles it to 16.
TEST(ScriptLanguage, NamesFirstAssignedInAProcedureAreItsLocals)
{
    checkCases({
        {"a new name is a local", "Sub S()\nn = 5\nWScript.Echo n\nEnd Sub\nS\nWScript.Echo IsEmpty(n)",
         "5|True"},
        {"fresh on every call", "Function F()\nc = c + 1\nF = c\nEnd Function\nWScript.Echo F(), F()", "1 1"},
        {"a global of that name is used", "x = 1\nSub S()\nx = 2\nEnd Sub\nS\nWScript.Echo x", "2"},
        {"a global declared later in the text counts", "Sub S()\ny = 3\nEnd Sub\nS\nWScript.Echo y\nDim y",
         "3"},
        {"a global first assigned after the call does not",
         "Sub S()\nz = 3\nEnd Sub\nS\nWScript.Echo IsEmpty(z)\nz = 1", "True"},
        {"For counters and ReDim make locals too",
         "Sub S()\nFor k = 1 To 2 : Next\nReDim arr(3)\nWScript.Echo k, UBound(arr)\nEnd Sub\nS\n"
         "WScript.Echo IsEmpty(k), IsEmpty(arr)",
         "3 3|True True"},
        {"such a local passes by reference and holds arrays",
         "Sub Inc(n)\nn = n + 1\nEnd Sub\nSub S()\nv = 1 : Inc v\nq = Array(4, 5)\nWScript.Echo v, q(1)\nEnd "
         "Sub\nS",
         "2 5"},
        {"in a method of a class",
         "Class C\nSub M()\nt = 1\nEnd Sub\nEnd Class\nSet c = New C : c.M\nWScript.Echo IsEmpty(t)", "True"},
        {"Dim in Execute inside a procedure makes a local",
         "Sub S()\nExecute \"Dim q : q = 4\"\nWScript.Echo q\nEnd Sub\nS\nWScript.Echo IsEmpty(q)", "4|True"},
        {"Eval and Execute see such locals",
         "Sub S()\nt = 7\nExecute \"t = t + 1\"\nWScript.Echo Eval(\"t * 2\")\nEnd Sub\nS", "16"},
    });
    // Option Explicit switches the implicit locals off: the error is 500, on the assignment inside
    // S and not on the call.
    checkErrors({
        {"Option Explicit refuses it", "Option Explicit\nSub S()\nz = 1\nEnd Sub\nS", 500, 3},
    });
}

// A procedure reference keeps the by-reference rules of a direct call, so r x and Call r(x) take x
// from 1 to 3. Methods of script classes do the same: k goes to 2 with c.Inc k, stays there with
// c.Inc (k), reaches 3 with Call, and Keep changes its own copy. A constant is handed over as a
// copy, so assigning to the parameter is allowed and leaves K at 1.
TEST(ScriptLanguage, GetRefAndByReferenceArgumentsOfObjects)
{
    checkCases({
        {"a reference calls the procedure, passing by reference",
         "Sub Inc(n) : n = n + 1 : End Sub\nSet r = GetRef(\"Inc\")\nx = 1 : r x : Call r(x) : WScript.Echo "
         "x",
         "3"},
        {"a function through its reference",
         "Function Add(a, b) : Add = a + b : End Function\nSet f = GetRef(\"ADD\")\n"
         "WScript.Echo f(1, 2), TypeName(f), IsObject(f)",
         "3 Object True"},
        {"a reference handed to a procedure",
         "Sub Go(f) : f 3 : End Sub\nSub Show(n) : WScript.Echo \"got \" & n : End Sub\nGo GetRef(\"Show\")",
         "got 3"},
        {"a method of an object writes back to a variable argument",
         "Class C\nSub Inc(n) : n = n + 1 : End Sub\nSub Keep(ByVal n) : n = 0 : End Sub\nEnd Class\n"
         "Set c = New C\nk = 1 : c.Inc k : c.Inc (k) : Call c.Inc(k) : c.Keep k : WScript.Echo k",
         "3"},
        {"a constant goes by value", "Const K = 1\nSub S(x) : x = 2 : End Sub\nS K\nWScript.Echo K", "1"},
    });
    // GetRef looks the name up at once and fails on its own line with 5; the argument count is
    // checked later, when the reference is called.
    checkErrors({
        {"GetRef of no procedure", "x = 1\nSet r = GetRef(\"Nope\")", 5, 2},
        {"a reference with the wrong arguments", "Sub S(a) : End Sub\nSet r = GetRef(\"S\")\nr 1, 2", 450, 3},
    });
}

// Bounds are highest indices, so Dim a(2) has three elements. Assigning an array copies it, but
// passing it or one of its elements by reference does not: Swap turns 3,1,2 into 1,3,2. An element
// passed by reference must outlive its array: after Erase and ReDim inside S, x = 9 goes to the
// old element and the new a(0) stays Empty. In Put m(1), m the copy is taken before m(1) changes,
// so m(1)(0) is 5, m(1)(1) is Empty, and the later m(0) = 6 does not reach it.
TEST(ScriptLanguage, Arrays)
{
    checkCases({
        {"fixed array", "Dim a(2)\na(0) = 1 : a(2) = 3\nWScript.Echo UBound(a), a(0) + a(2), IsEmpty(a(1))",
         "2 4 True"},
        {"multi-dimensional", "Dim m(1, 2)\nm(1, 2) = 7\nWScript.Echo UBound(m, 1), UBound(m, 2), m(1, 2)",
         "1 2 7"},
        {"ReDim and Preserve",
         "Dim a()\nReDim a(1)\na(1) = \"x\"\nReDim Preserve a(3)\nWScript.Echo UBound(a), a(1)\n"
         "ReDim a(2)\nWScript.Echo IsEmpty(a(1))",
         "3 x|True"},
        {"arrays are copied on assignment", "a = Array(1, 2)\nb = a\nb(0) = 9\nWScript.Echo a(0), b(0)",
         "1 9"},
        {"elements are passed ByRef",
         "Sub Swap(x, y)\nt = x : x = y : y = t\nEnd Sub\nSub Keep(ByVal x) : x = 0 : End Sub\n"
         "a = Array(3, 1, 2)\nSwap a(0), a(1) : Keep a(2) : WScript.Echo Join(a, \",\")\n"
         "Dim m(1, 1) : m(1, 0) = 7 : Swap m(1, 0), m(0, 1) : WScript.Echo m(0, 1), IsEmpty(m(1, 0))",
         "1,3,2|7 True"},
        {"an element stays when the procedure replaces its array",
         "Sub S(x)\nErase a : ReDim a(0) : x = 9\nEnd Sub\na = Array(1, 2)\nS a(1)\n"
         "WScript.Echo UBound(a), IsEmpty(a(0))",
         "0 True"},
        {"an array put into its own element by reference gets a copy of it",
         "Sub Put(x, y) : x = y : End Sub\nDim m(1) : m(0) = 5\nPut m(1), m\nm(0) = 6\n"
         "WScript.Echo m(0), UBound(m(1)), m(1)(0), IsEmpty(m(1)(1))",
         "6 1 5 True"},
        {"arrays are passed ByRef", "Sub S(x)\nx(0) = 5\nEnd Sub\na = Array(1)\nS a\nWScript.Echo a(0)", "5"},
        {"Erase clears a fixed array", "Dim a(2)\na(0) = 5\nErase a\nWScript.Echo UBound(a), IsEmpty(a(0))",
         "2 True"},
        {"Split and Join", "p = Split(\"a,b,,c\", \",\")\nWScript.Echo UBound(p), Join(p, \"-\")",
         "3 a-b--c"},
    });
    // An array made by Array() counts as dynamic, so Erase frees it and UBound then fails with 9.
    // An array given bounds by Dim keeps them: Erase just empties its elements, and ReDim is
    // refused with 10.
    checkErrors({
        {"subscript out of range", "Dim a(2)\nx = a(3)", 9, 2},
        {"ReDim of a fixed array", "Dim a(2)\nReDim a(5)", 10, 2},
        {"Erase frees a dynamic array", "a = Array(1, 2)\nErase a\nx = UBound(a)", 9, 3},
    });
}

// Resume Next belongs to the procedure that set it. S has no handler of its own, so its error ends
// S and the caller goes on after the call, with Err still filled. On Error GoTo 0 also clears Err,
// which is why 0 is echoed before the second division ends the script. vbObjectError is
// -2147221504, so adding 513 gives -2147220991. A raised number without a description gets the
// built-in text if it has one, as 6 does, or a general one, as 5000 does.
TEST(ScriptLanguage, ErrorHandling)
{
    checkCases({
        {"On Error Resume Next continues",
         "On Error Resume Next\nx = 1 / 0\nWScript.Echo Err.Number, Err.Description", "11 Division by zero"},
        {"Err.Clear",
         "On Error Resume Next\nx = CInt(\"a\")\nWScript.Echo Err.Number\nErr.Clear\nWScript.Echo Err.Number",
         "13|0"},
        {"Err.Raise with vbObjectError",
         "On Error Resume Next\nErr.Raise vbObjectError + 513, \"app\", \"custom\"\n"
         "WScript.Echo Err.Number - vbObjectError, Err.Number, Err.Source, Err.Description",
         "513 -2147220991 app custom"},
        {"Err.Raise of a number without a text of its own",
         "On Error Resume Next\nErr.Raise 6\nWScript.Echo Err.Number, Err.Description\nErr.Raise 5000\n"
         "WScript.Echo Err.Number, Err.Description",
         "6 Overflow|5000 Unknown runtime error"},
        {"Err.Raise 0 is an invalid call", "On Error Resume Next\nErr.Raise 0\nWScript.Echo Err.Number", "5"},
        {"Err.Raise with description",
         "On Error Resume Next\nErr.Raise 1000, \"mine\", \"boom\"\n"
         "WScript.Echo Err.Number, Err.Source, Err.Description",
         "1000 mine boom"},
        {"On Error GoTo 0 stops resuming",
         "On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nWScript.Echo Err.Number\n"
         "y = 1 / 0\nWScript.Echo \"not reached\"",
         "0|error 11 line 5: Division by zero"},
        {"an error inside a called procedure resumes in the caller",
         "Sub S()\nx = 1 / 0\nWScript.Echo \"not reached\"\nEnd Sub\nOn Error Resume Next\nS\nWScript.Echo "
         "Err.Number",
         "11"},
        {"runtime error reports its line", "x = 1\n\ny = Sqr(-1)",
         "error 5 line 3: Invalid procedure call or argument"},
        {"undefined variable names itself", "Option Explicit\nWScript.Echo foo",
         "error 500 line 2: Variable is undefined: 'foo'"},
    });
}

// The same text means different things: Eval reads x = 3 as a comparison, Execute reads y = 7 as
// an assignment. G is called by a statement compiled before ExecuteGlobal defines it, so the name
// must be looked up when the call runs. Execute works in the scope of its caller and can set the
// local a.
TEST(ScriptLanguage, EvalAndExecute)
{
    checkCases({
        {"Eval of a comparison", "x = 3 : WScript.Echo Eval(\"x = 3\"), Eval(\"x * 2\")", "True 6"},
        {"Execute assigns", "Execute \"y = 7\" : WScript.Echo y", "7"},
        {"ExecuteGlobal defines a function",
         "ExecuteGlobal \"Function G() : G = 42 : End Function\" : WScript.Echo G()", "42"},
        {"Execute inside a procedure sees locals",
         "Sub S()\nDim a\nExecute \"a = 5\"\nWScript.Echo a\nEnd Sub\nS", "5"},
    });
}

// Class_Initialize runs inside New, so the counter starts at 10 and Add 5 gives 15.
// Class_Terminate runs as soon as the last reference goes, before the next statement: "bye" comes
// ahead of "after". Exit Property returns what was assigned so far, here 1. An object followed
// directly by parentheses uses its default member, so p(4) reads Item(4) = 8. Assigning to a
// missing Dictionary key adds it, and For Each walks the keys in the order they were added.
TEST(ScriptLanguage, ClassesWithAndDictionary)
{
    checkCases({
        {"class with fields, methods and properties",
         "Class Counter\nPrivate m_n\nPublic Name\nPrivate Sub Class_Initialize\nm_n = 10\nEnd Sub\n"
         "Public Sub Add(k)\nm_n = m_n + k\nEnd Sub\nPublic Property Get Value\nValue = m_n\nEnd Property\n"
         "Public Property Let Value(v)\nm_n = v\nEnd Property\nEnd Class\n"
         "Set c = New Counter\nc.Add 5\nc.Name = \"n\"\nWScript.Echo c.Value, c.Name\nc.Value = "
         "1\nWScript.Echo c.Value, TypeName(c)",
         "15 n|1 Counter"},
        {"default property",
         "Class P\nPublic Default Property Get Item(i)\nItem = i * 2\nEnd Property\nEnd Class\n"
         "Set p = New P\nWScript.Echo p(4)",
         "8"},
        {"Property Set, Exit Property and Me",
         "Class C\nPrivate m\nPublic Property Get P\nP = 1\nExit Property\nP = 2\nEnd Property\n"
         "Public Property Set O(v) : Set m = v : End Property\nPublic Property Get O : Set O = m : End "
         "Property\n"
         "Public Function Self : Set Self = Me : End Function\nEnd Class\n"
         "Set c = New C\nSet c.O = New C\nWScript.Echo c.P, TypeName(c.O), c.Self Is c, c.O Is c",
         "1 C True False"},
        {"default method with an argument",
         "Class F\nPublic Default Function Run(x) : Run = x + 1 : End Function\nEnd Class\n"
         "Set f = New F\nWScript.Echo f(1), f.Run(2)",
         "2 3"},
        {"Class_Terminate runs when the last reference goes",
         "Class T\nSub Class_Terminate\nWScript.Echo \"bye\"\nEnd Sub\nEnd Class\nSet t = New T\nSet t = "
         "Nothing\nWScript.Echo \"after\"",
         "bye|after"},
        {"With",
         "Class P\nPublic A, B\nEnd Class\nSet p = New P\nWith p\n.A = 1\n.B = .A + 1\nEnd "
         "With\nWScript.Echo p.A, p.B",
         "1 2"},
        {"Dictionary",
         "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nd(\"b\") = 2\n"
         "WScript.Echo d.Count, d(\"a\") + d.Item(\"b\"), d.Exists(\"c\")\n"
         "For Each k In d : s = s & k : Next : WScript.Echo s",
         "2 3 False|ab"},
    });
    // Set refuses a plain value with 424 whatever the target: a variable, an array element or a
    // property. Using an object where a value is needed fails with 438 when it has no default
    // member, the same number as for a hidden member. A call on Nothing is a separate error, 91.
    checkErrors({
        {"private members are hidden", "Class C\nPrivate x\nEnd Class\nSet c = New C\nc.x = 1", 438, 5},
        {"Set needs an object", "Set x = 5", 424, 1},
        {"Set of a text to an element", "Dim a(1)\nSet a(0) = \"x\"", 424, 2},
        {"Set of a number to a property", "Class P\nPublic V\nEnd Class\nSet p = New P\nSet p.V = 1", 424, 5},
        {"an object without a default member as a value", "Class D\nEnd Class\nx = New D", 438, 3},
        {"member of Nothing", "Set x = Nothing\nx.Foo", 91, 2},
    });
}

// These limits protect the program that runs the script, so a script must not be able to switch
// them off: the endless loop ends with StepBudget even though On Error Resume Next is in force.
TEST(ScriptLanguage, LimitsEndRunawayScripts)
{
    Interpreter vbs;
    vbs.setStepBudget(10000);
    try {
        vbs.execute(u"On Error Resume Next\nDo\nLoop"_s);
        ADD_FAILURE() << "an endless loop ran to an end";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.number, err::StepBudget);
    }
    // The budget is per call: the next call runs again.
    vbs.execute(u"x = 1"_s);
    EXPECT_EQ(toLong(*vbs.global(u"x"_s)), 1);

    // The function calls itself without an end, so the depth limit stops it. Deep nesting found by
    // the compiler is reported with the same number, OutOfStack, so a caller handles both alike.
    vbs.setRecursionLimit(50);
    try {
        vbs.execute(u"Function F(n) : F = F(n + 1) : End Function\nx = F(1)"_s);
        ADD_FAILURE() << "endless recursion ran to an end";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.number, err::OutOfStack);
    }
    // Deep nesting in the text fails to compile instead of exhausting the stack.
    try {
        vbs.execute(u"x = "_s + QString(5000, u'(') + u'1' + QString(5000, u')'));
        ADD_FAILURE() << "deep nesting compiled";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.number, err::OutOfStack);
    }
}

// Loop While has its condition at the end, so the statement that follows is the one after the
// loop: n is 1. Do While fails anew in each round and enters the body each time until Exit Do. In
// the While Wend row Check() fails for k = 1 and 2 and returns False for 3, so the body runs
// twice. A failing For bound gives one round with i at its start value, 1, while a failing start
// leaves i at 7. A For Each over a number fails with 451 and also runs its body once.
TEST(ScriptLanguage, AnErrorInTheHeadOfABlockResumesIntoTheBlock)
{
    // "The statement immediately following the one that failed" is the first statement of the
    // block that the failing condition, Case or bound opens.
    checkCases({
        {"If condition",
         "On Error Resume Next\nIf 1 / 0 Then\nWScript.Echo \"then\"\nElse\n"
         "WScript.Echo \"else\"\nEnd If\nWScript.Echo Err.Number",
         "then|11"},
        {"ElseIf condition",
         "On Error Resume Next\nIf False Then\nWScript.Echo 1\nElseIf CInt(\"x\") Then\n"
         "WScript.Echo 2\nElse\nWScript.Echo 3\nEnd If\nWScript.Echo Err.Number",
         "2|13"},
        {"single-line If",
         "On Error Resume Next\nIf Sqr(-1) Then WScript.Echo \"then\" Else WScript.Echo \"else\"", "then"},
        {"Select Case subject",
         "On Error Resume Next\nSelect Case 1 / 0\nCase 5\nWScript.Echo \"first\"\nCase Else\n"
         "WScript.Echo \"else\"\nEnd Select\nWScript.Echo \"after\"",
         "first|after"},
        {"a Case item runs its own Case",
         "On Error Resume Next\nSelect Case 2\nCase 1 / 0\nWScript.Echo \"faulty\"\nCase 2\n"
         "WScript.Echo \"two\"\nEnd Select",
         "faulty"},
        {"Do While goes on into the body",
         "On Error Resume Next\nDo While 1 / 0\nn = n + 1\nIf n = 3 Then Exit Do\nLoop\nWScript.Echo n", "3"},
        {"Do Until too",
         "On Error Resume Next\nDo Until CLng(\"x\")\nn = n + 1\nIf n = 2 Then Exit Do\nLoop\n"
         "WScript.Echo n",
         "2"},
        {"While Wend too",
         "Dim k\nFunction Check()\nk = k + 1\nIf k < 3 Then Check = 1 / 0 Else Check = False\n"
         "End Function\nOn Error Resume Next\nWhile Check()\nn = n + 1\nWend\nWScript.Echo n",
         "2"},
        {"Loop While leaves the loop",
         "On Error Resume Next\nDo\nn = n + 1\nLoop While 1 / 0\nWScript.Echo n, Err.Number", "1 11"},
        {"a For bound runs the body once",
         "On Error Resume Next\nFor i = 1 To 1 / 0\nn = n + 1\nNext\nWScript.Echo n, i, Err.Number",
         "1 1 11"},
        {"a For start leaves the counter",
         "On Error Resume Next\ni = 7\nFor i = CInt(\"x\") To 3 Step 1\nn = n + 1\nNext\nWScript.Echo n, i",
         "1 7"},
        {"a For Each group runs the body once",
         "On Error Resume Next\nFor Each x In 1 / 0\nn = n + 1\nNext\nFor Each x In 5\nn = n + 1\nNext\n"
         "WScript.Echo n, Err.Number",
         "2 451"},
        {"a With object runs the body, whose uses of it fail",
         "On Error Resume Next\nWith CreateObject(\"No.Such\")\nWScript.Echo \"in\", Err.Number\nErr.Clear\n"
         ".Go\nWScript.Echo Err.Number\nEnd With",
         "in 429|424"},
        {"an error of a function called in the condition",
         "Function F() : F = 1 / 0 : End Function\nOn Error Resume Next\nIf F() Then WScript.Echo \"then\"\n"
         "WScript.Echo Err.Number",
         "then|11"},
    });
    checkErrors({
        {"without On Error the If fails on its line", "x = 1\nIf 1 / 0 Then\nx = 2\nEnd If", 11, 2},
        {"a Case item fails on its line", "Select Case 1\nCase 1 / 0\nEnd Select", 11, 2},
        {"a For bound fails on its line", "x = 1\nFor i = 1 To CInt(\"x\")\nNext", 13, 2},
        {"an ElseIf fails on its line", "If False Then\nElseIf 1 / 0 Then\nEnd If", 11, 2},
        {"a Loop While fails on its line", "Do\nx = 1\nLoop While 1 / 0", 11, 3},
    });
}

// After a procedure name the parser cannot tell at the parenthesis whether it closes the argument
// or begins a longer expression; what follows decides. F (1 + 2) * 3 passes 9, and F(4) / 2 passes
// 2, with or without the space. Both forms hand over a value, so Inc (x) + 0 and Inc (x) leave x
// at 1.
TEST(ScriptLanguage, ACallStatementWhoseFirstArgumentOpensWithAParenthesis)
{
    checkCases({
        {"an expression after the parenthesis", "x = 5 : WScript.Echo (x) & \"!\"", "5!"},
        {"the parenthesis as an operand",
         "Sub F(n) : WScript.Echo n : End Sub\nF (1 + 2) * 3\nF (2) - 1\nF(4) / 2", "9|1|2"},
        {"more arguments after it", "WScript.Echo (1) + 1, 3, (4)", "2 3 4"},
        {"a method of an object",
         "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add (\"a\") & \"b\", 1\n"
         "WScript.Echo d.Exists(\"ab\")",
         "True"},
        {"the first argument goes by value",
         "Sub Inc(n) : n = n + 1 : End Sub\nx = 1 : Inc (x) + 0 : Inc (x) : WScript.Echo x", "1"},
    });
    // A parenthesis used as an operand holds one expression, so the comma is refused with 1006.
    // After a complete argument a further name is neither an operator nor the end of the
    // statement, hence 1025.
    checkErrors({
        {"two arguments in the parenthesis", "Sub F(a) : End Sub\nF (1, 2) * 3", 1006, 2},
        {"a name after the parenthesis", "Sub F(a) : End Sub\nF (1) x", 1025, 2},
    });
}

// The links before the last are read and the last one is assigned. The object or array found on
// the way must be the stored one, not a copy: a(0)(1) = 9 has to show up in a. Assigning b = a
// still copies the inner arrays, so b(0)(0) = 7 leaves a(0)(0) at 1. In the class row t("a")
// returns the Row, whose Property Let receives index 3 and "x" and stores "3=x"; its getter
// returns that for the index 0 too.
TEST(ScriptLanguage, AssignmentThroughAChainOfDefaultMembersAndIndices)
{
    checkCases({
        {"a dictionary in a dictionary",
         "Set outer = CreateObject(\"Scripting.Dictionary\")\nSet outer(\"in\") = "
         "CreateObject(\"Scripting.Dictionary\")\nouter(\"in\")(\"y\") = 2\nouter(\"in\")(\"y\") = "
         "outer(\"in\")(\"y\") * 5\nWScript.Echo outer(\"in\")(\"y\"), outer(\"in\").Count",
         "10 1"},
        {"an array in an array element",
         "Dim a(1)\na(0) = Array(1, 2)\na(0)(1) = 9\nb = a\nb(0)(0) = 7\nWScript.Echo a(0)(0), a(0)(1), "
         "b(0)(0)",
         "1 9 7"},
        {"three levels", "a = Array(Array(Array(0)))\na(0)(0)(0) = \"deep\"\nWScript.Echo a(0)(0)(0)",
         "deep"},
        {"a default property of a class",
         "Class Row\nPrivate m\nPublic Default Property Get Cell(i) : Cell = m : End Property\n"
         "Public Property Let Cell(i, v) : m = i & \"=\" & v : End Property\nEnd Class\n"
         "Class Table\nPrivate r\nPrivate Sub Class_Initialize : Set r = New Row : End Sub\n"
         "Public Default Function Item(k) : Set Item = r : End Function\nEnd Class\n"
         "Set t = New Table\nt(\"a\")(3) = \"x\"\nWScript.Echo t(\"a\")(0)",
         "3=x"},
        {"Set through a chain",
         "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"k\", "
         "CreateObject(\"Scripting.Dictionary\")\n"
         "Set e = CreateObject(\"Scripting.Dictionary\")\nSet d(\"k\")(\"e\") = e\nWScript.Echo "
         "d(\"k\")(\"e\") Is e",
         "True"},
        {"a chain starting at a function",
         "Set g = CreateObject(\"Scripting.Dictionary\")\nFunction D(x) : Set D = g : End Function\n"
         "D(1)(\"z\") = 4\nWScript.Echo g(\"z\")",
         "4"},
    });
    // The error depends on what the chain meets: 13 for a value that cannot be indexed, 91 for
    // Nothing, 9 for an index beyond the inner array.
    checkErrors({
        {"a number in the chain", "a = Array(1)\na(0)(0) = 2", 13, 2},
        {"Nothing in the chain", "Dim a(0)\nSet a(0) = Nothing\na(0)(1) = 2", 91, 3},
        {"an index out of range", "a = Array(Array(1))\na(0)(5) = 2", 9, 2},
    });
}

// Two cases are easy to break here. After u = t both variables hold the same text, and the append
// must leave u at "ab". In t & G() the left side is read before G sets t to "zz", so the result is
// "a!". Null adds nothing, an object adds its default property, and an array fails with 13 before
// the text is touched.
TEST(ScriptLanguage, AppendingToAStringVariable)
{
    // Appends are made in place; what a script sees must stay as if a new string were made.
    checkCases({
        {"a loop of appends", "For i = 1 To 5 : t = t & i & \",\" : Next : WScript.Echo t", "1,2,3,4,5,"},
        {"a copy keeps its text", "t = \"ab\" : u = t : t = t & \"c\" : WScript.Echo u, t", "ab abc"},
        {"Null, numbers, dates and objects as pieces",
         "Class V : Public Default Property Get Value : Value = \"v\" : End Property : End Class\n"
         "t = \"a\" : t = t & Null & 1.5 & True & New V : WScript.Echo t",
         "a1.5Truev"},
        {"a piece that changes the variable",
         "Function G() : t = \"zz\" : G = \"!\" : End Function\nt = \"a\" : t = t & G() : WScript.Echo t",
         "a!"},
        {"through a by-reference parameter",
         "Sub Add(s, x) : s = s & x : End Sub\nt = \"a\" : Add t, \"b\" : Add t, \"c\" : WScript.Echo t",
         "abc"},
        {"in a method, to a field",
         "Class B\nPublic s\nSub Add(x) : s = s & x : End Sub\nEnd Class\nSet b = New B\nb.s = \"1\"\n"
         "b.Add 2 : b.Add 3 : WScript.Echo b.s",
         "123"},
        {"an array piece fails and leaves the text",
         "On Error Resume Next\nt = \"a\" : t = t & Array(1)\nWScript.Echo t, Err.Number", "a 13"},
    });
    // The constant has to be checked on the append path as well as in a plain assignment; both
    // give 501.
    checkErrors({
        {"a constant", "Const C = \"a\"\nC = C & \"b\"", 501, 2},
    });
}

// Objects in a cycle keep each other's reference counts above zero, so dropping the variables
// alone would not free them; the end of the interpreter has to break the cycle. Each script ties
// the host object `probe` to its cycle, and a weak pointer shows whether it was released.
TEST(ScriptLanguage, ObjectsThatOnlyHoldOneAnotherAreLetGoWhenTheScriptEnds)
{
    struct Case
    {
        const char* what;
        const char* script; // `probe` is a host object; `keep` is read back by the program
    };
    // The second script relies on a Dictionary adding a missing key when it is read: x = d(d)
    // makes d a key of itself. The others build the cycle through an item, two fields and an
    // array.
    const Case cycles[] = {
        {"a dictionary holding itself", "Set d = CreateObject(\"Scripting.Dictionary\")\n"
                                        "d.Add \"self\", d : d.Add \"probe\", probe"},
        {"a dictionary keyed by itself", "Set d = CreateObject(\"Scripting.Dictionary\")\n"
                                         "x = d(d) : Set d(\"p\") = probe"},
        {"two objects holding each other", "Class C : Public Other, P : End Class\n"
                                           "Set a = New C : Set b = New C\n"
                                           "Set a.Other = b : Set b.Other = a : Set b.P = probe"},
        {"an object in an array it holds", "Class C : Public A : End Class\n"
                                           "Set c = New C : c.A = Array(c, probe)"},
    };
    for (const Case& c : cycles) {
        auto probe = std::make_shared<HostObject>(u"Probe"_s);
        std::weak_ptr<ScriptObject> watched = probe;
        {
            Interpreter vbs;
            vbs.addObject(u"probe"_s, probe);
            // The test gives up its own reference, so from here on the script side alone keeps the
            // object alive. While the interpreter exists the object must still be there; once it
            // is gone, the weak pointer must have expired.
            probe.reset();
            vbs.execute(QString::fromUtf8(c.script));
            EXPECT_FALSE(watched.expired()) << c.what;
        }
        EXPECT_TRUE(watched.expired()) << c.what;
    }

    // What the program still holds keeps its values, cycle or not.
    auto probe = std::make_shared<HostObject>(u"Probe"_s);
    std::weak_ptr<ScriptObject> watched = probe;
    Variant kept;
    {
        Interpreter vbs;
        vbs.addObject(u"probe"_s, probe);
        probe.reset();
        vbs.execute(u"Set d = CreateObject(\"Scripting.Dictionary\")\n"
                    "d.Add \"self\", d : d.Add \"probe\", probe : d.Add \"n\", 7"_s);
        // This copy refers to the same dictionary and outlives the interpreter. Breaking cycles at
        // the end must therefore spare what can be reached from outside: `probe` stays alive, and
        // the item "n" still reads as 7.
        kept = vbs.global(u"d"_s).value();
    }
    EXPECT_FALSE(watched.expired());
    std::vector<Variant> key{Variant(u"n"_s)};
    // No member name is given, so the dictionary answers through its default member, the lookup by
    // key.
    EXPECT_EQ(toStr(kept.rawObject()->invoke({}, Invoke::Get, key)), u"7"_s);
    // The program's to let go of now, as a script's holder of such a cycle would.
    kept.rawObject()->invoke(u"RemoveAll"_s, Invoke::Call, {});
}
