#include "controls/RunAndWait.h"

#include "ScriptedPrompter.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrel;

namespace {

class RunAndWaitTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A shell script in the temporary folder; returns its full name.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.filePath(name);
        test::writeFile(path, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString argsFile() const { return m_dir.filePath(QStringLiteral("args.txt")); }
    // A script that reads its input to the end, writes each argument on its own line and exits with
    // `code`.
    QString recorder(int code)
    {
        return script(QStringLiteral("recorder.sh"),
                      "cat > /dev/null\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                          argsFile().toUtf8() + "'; done\nexit " + QByteArray::number(code));
    }
    QStringList recordedArgs() const
    {
        return QString::fromUtf8(test::readFile(argsFile())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
};

TEST(ArchiveArguments, ParametersSplitThenFolderPutIn)
{
    const struct
    {
        QString params;
        QString folder;
        QStringList args;
    } cases[] = {
        {QStringLiteral(R"(a A:\platdb %s\*.*)"),
         QStringLiteral(R"(C:\Orders\DB)"),
         {QStringLiteral("a"), QStringLiteral(R"(A:\platdb)"), QStringLiteral(R"(C:\Orders\DB\*.*)")}},
        {QStringLiteral("a -r  backup.rar %s/"),
         QStringLiteral("/home/buh/My Orders; rm -rf ~ \"$HOME\""),
         {QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("backup.rar"),
          QStringLiteral("/home/buh/My Orders; rm -rf ~ \"$HOME\"/")}},
        {QStringLiteral(R"(a "my archive.rar" "%s" 100%%)"),
         QStringLiteral("/db"),
         {QStringLiteral("a"), QStringLiteral("my archive.rar"), QStringLiteral("/db"),
          QStringLiteral("100%")}},
        {QStringLiteral("%0:s=%0:s [%0:-5s] [%0:5s] [%0:.2S]"),
         QStringLiteral("/db"),
         {QStringLiteral("/db=/db"), QStringLiteral("[/db  ]"), QStringLiteral("[  /db]"),
          QStringLiteral("[/d]")}},
        {QStringLiteral("  "), QStringLiteral("/db"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.toStdString());
        EXPECT_EQ(archiveArguments(c.params, c.folder), c.args);
    }
}

TEST(ArchiveArguments, DirectivesNotFittingOneTextAreErrors)
{
    for (const char* params : {"a %d", "a %s %s", "%0:s %s", "%1:s", "a %", "%5", "%f", "%*s"}) {
        SCOPED_TRACE(params);
        EXPECT_THROW(archiveArguments(QString::fromLatin1(params), QStringLiteral("/db")), ConvertError);
    }
}

TEST_F(RunAndWaitTest, ReturnsExitCodeAndPassesArgumentsAsGiven)
{
    const QStringList args = {QStringLiteral("a b"), QStringLiteral("$(touch pwned)"), QStringLiteral("x;y")};
    EXPECT_EQ(RunAndWait(recorder(3), args), std::optional<int>(3));
    EXPECT_EQ(recordedArgs(), args);
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST_F(RunAndWaitTest, EventsAreProcessedWhileWaiting)
{
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunAndWait(script(QStringLiteral("slow.sh"), "sleep 0.4\nexit 0"), {}), std::optional<int>(0));
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.elapsed(), 350);
}

TEST_F(RunAndWaitTest, FailuresRaise)
{
    EXPECT_THROW(RunAndWait(m_dir.filePath(QStringLiteral("no-such-archiver")), {}), StartError);
    const QString notExecutable = m_dir.filePath(QStringLiteral("plain.txt"));
    test::writeFile(notExecutable, "text");
    EXPECT_THROW(RunAndWait(notExecutable, {}), StartError);
    try {
        RunAndWait(script(QStringLiteral("crash.sh"), "kill -KILL $$"), {});
        ADD_FAILURE() << "a crash passed for an exit";
    } catch (const StartError&) {
        ADD_FAILURE() << "a crash reported as a failure to start";
    } catch (const Error&) {
    }
}

// Quitting the application ends the wait; the program is left to finish its work.
TEST_F(RunAndWaitTest, QuittingEndsWaitAndLeavesProgramRunning)
{
    const QString done = m_dir.filePath(QStringLiteral("done"));
    const QString program = script(QStringLiteral("slow.sh"), "sleep 1\ntouch '" + done.toUtf8() + "'");
    std::optional<int> result = 42;
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        clock.start();
        QTimer::singleShot(100, &QCoreApplication::quit);
        result = RunAndWait(program, {});
    });
    QCoreApplication::exec();
    EXPECT_EQ(result, std::nullopt);
    EXPECT_LT(clock.elapsed(), 900);
    QElapsedTimer wait;
    wait.start();
    while (!QFile::exists(done) && wait.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_TRUE(QFile::exists(done));
}

TEST_F(RunAndWaitTest, ArchiveCommandReportsHowItWent)
{
    test::ScriptedPrompter prompter;
    runArchive(recorder(3), QStringLiteral("a backup %s/*"), QStringLiteral("/data/My DB"));
    EXPECT_EQ(recordedArgs(),
              (QStringList{QStringLiteral("a"), QStringLiteral("backup"), QStringLiteral("/data/My DB/*")}));
    runArchive(QStringLiteral("kestrel-no-such-archiver"), QStringLiteral("a %s"), QStringLiteral("/db"));
    EXPECT_EQ(prompter.informed, (QStringList{QStringLiteral("Архивация выполнена. Код завершения = 3"),
                                              QStringLiteral("Ошибка запуска файла")}));
}

TEST_F(RunAndWaitTest, ArchiveFormatErrorStartsNothing)
{
    test::ScriptedPrompter prompter;
    EXPECT_THROW(runArchive(recorder(0), QStringLiteral("a %d"), QStringLiteral("/db")), ConvertError);
    EXPECT_FALSE(QFile::exists(argsFile()));
    EXPECT_TRUE(prompter.informed.isEmpty());
}

} // namespace
