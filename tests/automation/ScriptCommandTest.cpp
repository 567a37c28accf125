// kestrel-cli script: a file or one expression, with WScript.Echo and --set.

#include "cli/ScriptCommand.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel::cli;

namespace {

struct Result
{
    int code;
    QString out, err;
};

// Runs the command inside the test process, with two strings standing in for standard output and
// standard error. QTextStream buffers what is written, so both streams are flushed before the
// strings are copied into the result.
Result runScript(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = scriptCommand(args, o, e);
    o.flush();
    e.flush();
    return {code, out, err};
}

// The name is fixed, so a second call with the same directory replaces the first script. The QFile
// closes on return, which puts the text on disk before the command opens it.
QString writeScript(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(u"t.vbs"_s);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace

// Echo puts one space between its arguments, and a bare Echo still ends a line, hence the second
// line break. Total is added as a number: 1180.5 + 1 gives 1181.5.
TEST(ScriptCommand, RunsAFileWithEchoAndSettings)
{
    QTemporaryDir dir;
    const QString path = writeScript(dir, "WScript.Echo \"sum\", Total + 1, Name\r\nWScript.Echo\r\n");
    const Result r = runScript({path, u"--set"_s, u"Total=1180.5"_s, u"--set"_s, u"Name=Ромашка"_s});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "sum 1181.5 Ромашка\n\n");
}

// Lines echoed before the error stay on standard output, and the statement after it does not run.
// The message starts with the path, then line and column counted from 1.
TEST(ScriptCommand, ScriptErrorGoesToStandardErrorWithTheLine)
{
    QTemporaryDir dir;
    const QString path = writeScript(dir, "WScript.Echo 1\nx = CInt(\"a\")\nWScript.Echo 2\n");
    const Result r = runScript({path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.toStdString(), "1\n");
    EXPECT_EQ(r.err.toStdString(),
              (path + u"(2, 1) Microsoft VBScript runtime error: Type mismatch\n"_s).toStdString());

    // A value Echo cannot write is an error of the script's line too.
    const QString second = writeScript(dir, "Class C\nEnd Class\nWScript.Echo 1, New C\n");
    const Result r2 = runScript({second});
    EXPECT_EQ(r2.code, 1);
    EXPECT_EQ(r2.err.toStdString(),
              (second + u"(3, 1) Microsoft VBScript runtime error: Object doesn't support this "
                        "property or method\n"_s)
                  .toStdString());
}

// The multiplication binds before &, so 21 * 2 gives 42 and "!" is appended. Quit ends the script
// at once with its own code, here 3; code 2 answers arguments the command cannot use.
TEST(ScriptCommand, EvalPrintsOneValueAndQuitSetsTheExitCode)
{
    Result r = runScript({u"--eval"_s, u"Total * 2 & \"!\""_s, u"--set"_s, u"Total=21"_s});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.toStdString(), "42!\n");

    QTemporaryDir dir;
    r = runScript({writeScript(dir, "WScript.Echo \"a\"\nWScript.Quit 3\nWScript.Echo \"b\"\n")});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out.toStdString(), "a\n");

    EXPECT_EQ(runScript({}).code, 2);
    EXPECT_EQ(runScript({u"--set"_s, u"novalue"_s}).code, 2);
}

// Echo and --eval write a Boolean as its number, -1 or 0, while CStr has already made a text and
// stays "True". The Echo of ScriptFixture.h differs: it writes True and False.
TEST(ScriptCommand, EchoWritesBooleansAsTheHostDoes)
{
    QTemporaryDir dir;
    const Result r = runScript({writeScript(dir, "WScript.Echo True, False, 1 < 2, CStr(True)\n")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "-1 0 -1 True\n");
    EXPECT_EQ(runScript({u"--eval"_s, u"1 = 1"_s}).out.toStdString(), "-1\n");
}

// The thousand rounds cost more than 500 steps and no more than 5000. Echo stands after the loop,
// so a run that is cut short prints nothing.
TEST(ScriptCommand, TheStepLimitIsSetOrLifted)
{
    QTemporaryDir dir;
    const QString loop = writeScript(dir, "For i = 1 To 1000 : n = n + 1 : Next\nWScript.Echo n\n");
    Result r = runScript({loop, u"--max-steps"_s, u"500"_s});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.toStdString(), "");
    EXPECT_NE(r.err.indexOf(u"--max-steps N"_s), -1) << r.err.toStdString();
    r = runScript({loop, u"--max-steps"_s, u"5000"_s});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "1000\n");
    r = runScript({loop, u"--no-limit"_s});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "1000\n");

    // Zero, a text, a missing number and a limit combined with --no-limit are refused with 2, not
    // with the 1 of a failing script.
    for (const QStringList& bad : {QStringList{loop, u"--max-steps"_s, u"0"_s},
                                   {loop, u"--max-steps"_s, u"x"_s},
                                   {loop, u"--max-steps"_s},
                                   {loop, u"--max-steps"_s, u"9"_s, u"--no-limit"_s}})
        EXPECT_EQ(runScript(bad).code, 2) << bad.join(u' ').toStdString();
}
