// Both executables answer --help and --version on standard output, without a display or a database.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A default-constructed Reply means no usable answer. Its code of -1 fails the callers'
// comparisons with 0, so a program that did not start or crashed cannot pass for a good one.
struct Reply
{
    int code = -1;
    QString out;
};

// Starts the named program from the build's binary folder with a single argument, waits for it to
// end and returns its exit code with the text of its standard output. Standard error is not part
// of the reply, so help printed there would fail the checks of the callers.
Reply runProgram(const char* name, const QString& argument)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the test's own display settings. QT_QPA_PLATFORM goes too,
    // because a value such as offscreen would let a windowed program start without a display and
    // hide that it needs one.
    for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(display));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTREL_BIN_DIR "/") + QString::fromLatin1(name), {argument});
    // waitForFinished returns false both when the program could not be started and when 30 seconds
    // have passed; after a crash the exit code means nothing. All these cases give the default
    // Reply, and the destructor of QProcess kills a child that is still running.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

TEST(CommandLine, HelpAndVersionOfBothExecutables)
{
    // The expected text is looked for inside the output, so a row names one telling fragment and
    // not the whole answer. The version rows include the line end, which proves that nothing
    // follows the number on its line.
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

// An unreadable file gives an empty string, not an error, so a caller has to notice emptiness
// itself, as the assertion on the manual page does.
QString sourceText(const QString& relative)
{
    QFile f(QStringLiteral(KESTREL_SOURCE_DIR "/") + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every command kestrel-cli dispatches and every option its commands read are in its --help and its
// manual page: the lists are read from the sources, so a new command or option cannot be missed.
TEST(CommandLine, HelpAndManualPageNameEveryCommandAndOption)
{
    QSet<QString> commands, options;
    const QStringList sources = QDir(QStringLiteral(KESTREL_SOURCE_DIR "/src/cli")).entryList({u"*.cpp"_s});
    ASSERT_FALSE(sources.isEmpty());
    // Source text that compares cmd with u"seed-classifiers"_s yields seed-classifiers. A command
    // dispatched in another way, through a table for instance, would not be collected.
    static const QRegularExpression dispatched(u"cmd == u\"([a-z][a-z-]*)\"_s"_s);
    // The closing quote must follow the name directly: a literal "--pdf" is collected, while a
    // usage text with words after the option is not.
    static const QRegularExpression option(u"\"(--[a-z][a-z-]*)\""_s);
    for (const QString& file : sources) {
        const QString text = sourceText(u"src/cli/"_s + file);
        for (auto it = dispatched.globalMatch(text); it.hasNext();)
            commands.insert(it.next().captured(1));
        for (auto it = option.globalMatch(text); it.hasNext();)
            options.insert(it.next().captured(1));
    }
    // Guards the scan itself. If the patterns stopped matching the sources, the sets would be
    // empty and the loops below would pass without checking anything.
    for (const char* expected : {"init", "seed-classifiers", "check", "generate", "spell", "print", "script",
                                 "export", "import", "check-orders", "import-banks"})
        EXPECT_TRUE(commands.contains(QString::fromLatin1(expected)))
            << expected << " is not found in the sources";
    for (const char* expected : {"--empty", "--pdf", "--png", "--html", "--csv", "--text", "--dos", "--eval"})
        EXPECT_TRUE(options.contains(QString::fromLatin1(expected)))
            << expected << " is not found in the sources";

    const Reply help = runProgram("kestrel-cli", u"--help"_s);
    ASSERT_EQ(help.code, 0);
    // Manual page sources write a hyphen as \-, so \-\-pdf has to become --pdf before names can be
    // looked up in it.
    const QString manual = sourceText(u"dist/kestrel-cli.1"_s).replace(u"\\-"_s, u"-"_s);
    ASSERT_FALSE(manual.isEmpty());
    for (const QString& c : commands) {
        // The line start and the trailing space make this match a whole entry: without the space,
        // check would be satisfied by the line of check-orders, and import by that of
        // import-banks.
        EXPECT_TRUE(help.out.contains(u"\n  "_s + c + u' '))
            << "--help lacks the command " << c.toStdString();
        EXPECT_TRUE(manual.contains(u"\n.B kestrel-cli "_s + c)) << "the synopsis lacks " << c.toStdString();
        EXPECT_TRUE(manual.contains(u"\n.BI "_s + c + u' ')) << "the commands lack " << c.toStdString();
    }
    for (const QString& o : options) {
        EXPECT_TRUE(help.out.contains(o)) << "--help lacks the option " << o.toStdString();
        EXPECT_TRUE(manual.contains(o)) << "the manual page lacks the option " << o.toStdString();
    }
    EXPECT_TRUE(help.out.contains(u"exit 0 when every document was stored, 3 when some were skipped"_s));
}

} // namespace
