// Both executables answer --help and --version on standard output, without a display or a database.

#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Reply
{
    int code = -1;
    QString out;
};

Reply runProgram(const char* name, const QString& argument)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(display));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTREL_BIN_DIR "/") + QString::fromLatin1(name), {argument});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

TEST(CommandLine, HelpAndVersionOfBothExecutables)
{
    const struct
    {
        const char* program;
        const char* argument;
        QString expected;
    } cases[] = {
        {"kestrel", "--version", QStringLiteral("Kestrel " KESTREL_VERSION "\n")},
        {"kestrel", "-V", QStringLiteral("Kestrel " KESTREL_VERSION "\n")},
        {"kestrel", "--help", u"Использование: kestrel [ПАПКА]"_s},
        {"kestrel-cli", "--version", QStringLiteral("kestrel-cli " KESTREL_VERSION "\n")},
        {"kestrel-cli", "--help", u"kestrel-cli init FOLDER"_s},
        {"kestrel-cli", "-h", u"--version"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.argument);
        const Reply r = runProgram(c.program, QString::fromLatin1(c.argument));
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out.contains(c.expected)) << r.out.toStdString();
    }
}

} // namespace
