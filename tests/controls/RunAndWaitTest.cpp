/*
 * Checks running an external program to its end while the application stays responsive, and the
 * archive command built on top of it. Small shell scripts in a temporary folder play the program;
 * one of them records its arguments in a file that the test reads back. Turning a parameter text
 * and a folder into arguments is tested separately, without starting anything. At the lower level
 * a failed start raises an exception, while the archive command turns it into a message, which the
 * scripted prompter collects.
 */
#include "controls/RunAndWait.h"

#include "ScriptedPrompter.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

// Each test has a folder of its own, so the arguments file does not exist until a recorder script
// has run.
class RunAndWaitTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A shell script in the temporary folder; returns its full name.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.filePath(name);
        test::writeFile(path, "#!/bin/sh\n" + body + "\n");
        // Without the execute permission the script could not be started.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString argsFile() const { return m_dir.filePath(u"args.txt"_s); }
    // A script that reads its input to the end, writes each argument on its own line and exits with
    // `code`.
    QString recorder(int code)
    {
        // The script gets past its first command only when its input ends, so a caller that left
        // the input open would wait forever. Quoting "$@" keeps an argument with blanks in one
        // piece. Lines are appended, so two runs in one test would add up.
        return script(u"recorder.sh"_s, "cat > /dev/null\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                            argsFile().toUtf8() + "'; done\nexit " +
                                            QByteArray::number(code));
    }
    // Skipping empty parts drops the piece after the last line end. An empty argument would be
    // lost too, so the tests pass none.
    QStringList recordedArgs() const
    {
        return QString::fromUtf8(test::readFile(argsFile())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
};

TEST(ArchiveArguments, ParametersSplitThenFolderPutIn)
{
    // The text is split at blanks outside quotes before the folder is put in, so a folder with
    // blanks, quotes or semicolons stays one argument. Widths and precisions apply to the folder:
    // for "/db", %-5s pads on the right, %5s on the left, and .2 cuts it to "/d".
    const struct
    {
        QString params;
        QString folder;
        QStringList args;
    } cases[] = {
        {QStringLiteral(R"(a A:\platdb %s\*.*)"),
         QStringLiteral(R"(C:\Orders\DB)"),
         {u"a"_s, QStringLiteral(R"(A:\platdb)"), QStringLiteral(R"(C:\Orders\DB\*.*)")}},
        {u"a -r  backup.rar %s/"_s,
         u"/home/buh/My Orders; rm -rf ~ \"$HOME\""_s,
         {u"a"_s, u"-r"_s, u"backup.rar"_s, u"/home/buh/My Orders; rm -rf ~ \"$HOME\"/"_s}},
        {QStringLiteral(R"(a "my archive.rar" "%s" 100%%)"),
         u"/db"_s,
         {u"a"_s, u"my archive.rar"_s, u"/db"_s, u"100%"_s}},
        {u"%0:s=%0:s [%0:-5s] [%0:5s] [%0:.2S]"_s,
         u"/db"_s,
         {u"/db=/db"_s, u"[/db  ]"_s, u"[  /db]"_s, u"[/d]"_s}},
        {u"  "_s, u"/db"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.toStdString());
        EXPECT_EQ(archiveArguments(c.params, c.folder), c.args);
    }
}

TEST(ArchiveArguments, DirectivesNotFittingOneTextAreErrors)
{
    // The folder is the one value on offer, and it is text. "%d" wants a number, a second "%s" or
    // index 1 finds no value, "a %" breaks off, and "%*s" would take its width from a value.
    for (const char* params : {"a %d", "a %s %s", "%0:s %s", "%1:s", "a %", "%5", "%f", "%*s"}) {
        SCOPED_TRACE(params);
        EXPECT_THROW(archiveArguments(QString::fromLatin1(params), u"/db"_s), ConvertError);
    }
}

TEST_F(RunAndWaitTest, ReturnsExitCodeAndPassesArgumentsAsGiven)
{
    // A shell would split, substitute or cut these texts; they must arrive unchanged. An exit code
    // of 3 is a result and raises nothing.
    const QStringList args = {u"a b"_s, u"$(touch pwned)"_s, u"x;y"_s};
    EXPECT_EQ(RunAndWait(recorder(3), args), std::optional<int>(3));
    EXPECT_EQ(recordedArgs(), args);
    EXPECT_FALSE(QFile::exists(u"pwned"_s));
}

TEST_F(RunAndWaitTest, EventsAreProcessedWhileWaiting)
{
    bool fired = false;
    // This timer can fire only if events are handled inside RunAndWait, since nothing else runs
    // the event loop before the check.
    QTimer::singleShot(50, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunAndWait(script(u"slow.sh"_s, "sleep 0.4\nexit 0"), {}), std::optional<int>(0));
    EXPECT_TRUE(fired);
    // The script sleeps 400 ms; the limit leaves 50 ms for inexact timing.
    EXPECT_GE(clock.elapsed(), 350);
}

TEST_F(RunAndWaitTest, FailuresRaise)
{
    EXPECT_THROW(RunAndWait(m_dir.filePath(u"no-such-archiver"_s), {}), StartError);
    const QString notExecutable = m_dir.filePath(u"plain.txt"_s);
    test::writeFile(notExecutable, "text");
    EXPECT_THROW(RunAndWait(notExecutable, {}), StartError);
    // The shell kills itself, so there is no exit code to return. StartError is caught ahead of
    // the general Error: the crash must raise an Error of some other kind.
    try {
        RunAndWait(script(u"crash.sh"_s, "kill -KILL $$"), {});
        ADD_FAILURE() << "a crash passed for an exit";
    } catch (const StartError&) {
        ADD_FAILURE() << "a crash reported as a failure to start";
    } catch (const Error&) {
    }
}

// Quitting the application ends the wait; the program is left to finish its work.
TEST_F(RunAndWaitTest, QuittingEndsWaitAndLeavesProgramRunning)
{
    const QString done = m_dir.filePath(u"done"_s);
    const QString program = script(u"slow.sh"_s, "sleep 1\ntouch '" + done.toUtf8() + "'");
    // The 42 makes sure that the empty result was assigned by RunAndWait.
    std::optional<int> result = 42;
    QElapsedTimer clock;
    // quit() has an effect only on a running loop, so the call is made from a timer that fires
    // once exec() has begun.
    QTimer::singleShot(0, [&] {
        clock.start();
        QTimer::singleShot(100, &QCoreApplication::quit);
        result = RunAndWait(program, {});
    });
    QCoreApplication::exec();
    EXPECT_EQ(result, std::nullopt);
    // The script sleeps a full second, so less than 900 ms means that the quit ended the wait.
    EXPECT_LT(clock.elapsed(), 900);
    QElapsedTimer wait;
    wait.start();
    // The file appears only if the script lives on after the wait; up to 5 seconds are allowed for
    // it.
    while (!QFile::exists(done) && wait.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_TRUE(QFile::exists(done));
}

TEST_F(RunAndWaitTest, ArchiveCommandReportsHowItWent)
{
    test::ScriptedPrompter prompter;
    // The exit code 3 is still reported as a completed run. The star reaches the program as it is,
    // because no shell expands it.
    runArchive(recorder(3), u"a backup %s/*"_s, u"/data/My DB"_s);
    EXPECT_EQ(recordedArgs(), (QStringList{u"a"_s, u"backup"_s, u"/data/My DB/*"_s}));
    runArchive(u"kestrel-no-such-archiver"_s, u"a %s"_s, u"/db"_s);
    EXPECT_EQ(prompter.informed,
              (QStringList{u"Архивация выполнена. Код завершения = 3"_s, u"Ошибка запуска файла"_s}));
}

TEST_F(RunAndWaitTest, ArchiveFormatErrorStartsNothing)
{
    test::ScriptedPrompter prompter;
    // The format is checked before the start: the recorder would have left its file, and no
    // message is shown either.
    EXPECT_THROW(runArchive(recorder(0), u"a %d"_s, u"/db"_s), ConvertError);
    EXPECT_FALSE(QFile::exists(argsFile()));
    EXPECT_TRUE(prompter.informed.isEmpty());
}

} // namespace
