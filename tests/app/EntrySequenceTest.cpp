#include "app/EntrySequence.h"

#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "app/Logger.h"
#include "app/SplashForm.h"
#include "data/Error.h"
#include "data/Format.h"

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

const QStringList kStartLog = {
    u"Splash Create"_s,
    u"NumbSpellLoading.fromFile"_s,
    u"TPropsForm.Create"_s,
    u"Application.CreateForm(TDatabases, Databases);"_s,
    u"Application.CreateForm(TMainForm, MainForm);"_s,
    u"Application.CreateForm(TEditTemplatesForm, EditTemplatesForm);"_s,
    u"Application.CreateForm(TNaznPlatsForm, NaznPlatsForm);"_s,
    u"Application.CreateForm(TAuthorStatusesForm, AuthorStatusesForm);"_s,
    u"Application.CreateForm(TPayBasesForm, PayBasesForm);"_s,
    u"Application.CreateForm(TPayTypesForm, PayTypesForm);"_s,
    u"addSplashPos(30);"_s,
    u"SplashForm.Free;"_s,
    u"Application.Run;"_s,
};

// Fake steps that record what happened: the step, the splash bar and the splash state when called,
// and the destruction of the objects they made.
class EntrySequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::log_useFolder(m_dir.path());
    }
    void TearDown() override { test::log_useFolder(QString()); }

    void switchLogOn() { test::writeFile(m_dir.filePath(u"log.ini"_s), {}); }

    EntrySequence::Factory factory(const QString& name)
    {
        return [this, name]() -> EntrySequence::Owned {
            record(name);
            if (name == m_failAt)
                throw Error(u"Не удалось: "_s + name);
            return {new int(0), [this, name](int* p) {
                        delete p;
                        journal << u"~"_s + name;
                    }};
        };
    }

    void record(const QString& name)
    {
        journal << name;
        progressAt << (SplashForm ? SplashForm->Progress->value() : -1);
        if (SplashForm && !SplashForm->isVisible())
            journal << u"splash hidden"_s;
    }

    EntrySequence::Steps steps()
    {
        EntrySequence::Steps s;
        s.loadSpellingRules = [this](const QString& rulesFile) {
            record(u"rules"_s);
            rules = rulesFile;
            QObject::connect(SplashForm->Progress, &QProgressBar::valueChanged,
                             [this](int v) { barValues << v; });
        };
        s.createPropsForm = factory(u"PropsForm"_s);
        s.createDatabases = factory(u"Databases"_s);
        s.createMainForm = factory(u"MainForm"_s);
        s.createAutomation = factory(u"Automation"_s);
        s.createEditTemplatesForm = factory(u"EditTemplatesForm"_s);
        s.createNaznPlatsForm = factory(u"NaznPlatsForm"_s);
        s.createAuthorStatusesForm = factory(u"AuthorStatusesForm"_s);
        s.createPayBasesForm = factory(u"PayBasesForm"_s);
        s.createPayTypesForm = factory(u"PayTypesForm"_s);
        s.run = [this] {
            record(u"run"_s);
            // The loop's first paint of the main window.
            if (m_afterFirstPaint)
                std::exchange(m_afterFirstPaint, {})();
            decimalsAtRun = currencyDecimals();
            desktopEntryAtRun = QGuiApplication::desktopFileName();
            displayNameAtRun = QApplication::applicationDisplayName();
            if (m_failAt == u"run"_s)
                throw Error(u"Не удалось: run"_s);
            return 7;
        };
        return s;
    }

    QStringList logged() const
    {
        QStringList lines;
        const QString text = QString::fromLatin1(test::readFile(log_fileName()));
        for (const QString& line : text.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
            const qsizetype debug = line.indexOf(u"][debug]"_s);
            lines << (line.startsWith(QLatin1Char('[')) && debug > 0 ? line.mid(debug + 8) : u"?"_s + line);
        }
        return lines;
    }

    // Steps whose classifier windows wait for the main window's first paint, which run() then makes.
    EntrySequence::Steps laterSteps()
    {
        EntrySequence::Steps s = steps();
        s.afterFirstPaint = [this](std::function<void()> call) {
            journal << u"waits for the first paint"_s;
            m_afterFirstPaint = std::move(call);
        };
        return s;
    }

    QTemporaryDir m_dir;
    std::function<void()> m_afterFirstPaint;
    QString m_failAt;
    QStringList journal;
    QList<int> progressAt;
    QList<int> barValues;
    QString rules;
    int decimalsAtRun = -1;
    QString desktopEntryAtRun;
    QString displayNameAtRun;
};

const QStringList kCreated = {
    u"rules"_s,
    u"PropsForm"_s,
    u"Databases"_s,
    u"MainForm"_s,
    u"Automation"_s, // part of the main window's creation: no line of its own in the log
    u"EditTemplatesForm"_s,
    u"NaznPlatsForm"_s,
    u"AuthorStatusesForm"_s,
    u"PayBasesForm"_s,
    u"PayTypesForm"_s,
    u"run"_s,
};

TEST_F(EntrySequenceTest, StartWithLoggingOnWritesThirteenLinesInOrder)
{
    switchLogOn();
    setCurrencyDecimals(0);
    EntrySequence sequence(steps());
    EXPECT_EQ(sequence.exec(), 7);

    EXPECT_EQ(logged(), kStartLog);
    EXPECT_EQ(journal, kCreated);
    EXPECT_EQ(rules, m_dir.filePath(u"Numb.ini"_s));
    EXPECT_EQ(decimalsAtRun, 2);
    // The task bar's name and icon come from the desktop entry; a display name would be appended to
    // every window's title by the toolkit, so none is set (it stays the test program's name).
    EXPECT_EQ(desktopEntryAtRun, u"ru.kestrel.kestrel"_s);
    EXPECT_EQ(displayNameAtRun, QCoreApplication::applicationName());
    EXPECT_NE(displayNameAtRun, u"Kestrel"_s);

    // The bar stands at 0 until the settings window exists, 40 until the templates window exists,
    // 70 for the classifier windows, reaches 100 and the splash is gone when the loop runs.
    EXPECT_EQ(progressAt, (QList<int>{0, 0, 40, 40, 40, 40, 70, 70, 70, 70, -1}));
    EXPECT_EQ(barValues, (QList<int>{40, 70, 100}));
    EXPECT_EQ(SplashForm, nullptr);

    journal.clear();
    sequence.release();
    EXPECT_EQ(journal, (QStringList{u"~PayTypesForm"_s, u"~PayBasesForm"_s, u"~AuthorStatusesForm"_s,
                                    u"~NaznPlatsForm"_s, u"~EditTemplatesForm"_s, u"~Automation"_s,
                                    u"~MainForm"_s, u"~Databases"_s, u"~PropsForm"_s}));
}

TEST_F(EntrySequenceTest, StartWithLoggingOffWritesNoFile)
{
    EntrySequence sequence(steps());
    EXPECT_EQ(sequence.exec(), 7);
    EXPECT_EQ(journal, kCreated);
    EXPECT_FALSE(QFile::exists(log_fileName()));
}

// A failing step shows its message, ends the program and the log with that step's line, and frees
// what was created before it.
TEST_F(EntrySequenceTest, FailingStepEndsLogAtThatStep)
{
    const struct
    {
        QString step;
        QString lastLine;
    } cases[] = {
        {u"PropsForm"_s, kStartLog[2]},    {u"Databases"_s, kStartLog[3]}, {u"MainForm"_s, kStartLog[4]},
        {u"PayTypesForm"_s, kStartLog[9]}, {u"run"_s, kStartLog[12]},
    };
    switchLogOn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.toStdString());
        QFile::remove(log_fileName());
        journal.clear();
        m_failAt = c.step;
        test::ScriptedPrompter prompter;
        {
            EntrySequence sequence(steps());
            EXPECT_NE(sequence.exec(), 0);
            EXPECT_EQ(SplashForm, nullptr);
            const QStringList lines = logged();
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.last(), c.lastLine);
            EXPECT_EQ(lines, kStartLog.mid(0, kStartLog.indexOf(c.lastLine) + 1));
            EXPECT_EQ(prompter.informed, QStringList{u"Не удалось: "_s + c.step});
            // Everything made before the failing step is already freed, nothing after it was made.
            const qsizetype failed = journal.indexOf(c.step);
            ASSERT_GE(failed, 0);
            for (qsizetype i = 1; i < failed; ++i)
                EXPECT_TRUE(journal.contains(u"~"_s + journal[i])) << journal[i].toStdString();
            for (qsizetype i = failed + 1; i < journal.size(); ++i)
                EXPECT_TRUE(journal[i].startsWith(QLatin1Char('~'))) << journal[i].toStdString();
        }
    }
}

// The templates and classifier windows, hidden until asked for, are made after the main window's
// first paint: each still announced before it is made, and a failure there still ends the program.
TEST_F(EntrySequenceTest, HiddenWindowsAfterTheFirstPaint)
{
    switchLogOn();
    {
        EntrySequence sequence(laterSteps());
        EXPECT_EQ(sequence.exec(), 7);
        QStringList log = kStartLog;
        const QStringList hidden = log.mid(5, 5);
        log.remove(5, 5);
        EXPECT_EQ(logged(), log + hidden);
        EXPECT_EQ(journal, (kCreated.mid(0, 5) + QStringList{u"waits for the first paint"_s, u"run"_s} +
                            kCreated.mid(5, 5)));
        // The bar reached 100 and the splash went before the loop ran.
        EXPECT_EQ(barValues, (QList<int>{40, 70, 100}));
        EXPECT_EQ(progressAt.mid(5), (QList<int>{-1, -1, -1, -1, -1, -1}));
    }

    QFile::remove(log_fileName());
    journal.clear();
    m_failAt = u"PayBasesForm"_s;
    test::ScriptedPrompter prompter;
    EntrySequence sequence(laterSteps());
    EXPECT_EQ(sequence.exec(), 1);
    EXPECT_EQ(logged().last(), u"Application.CreateForm(TPayBasesForm, PayBasesForm);"_s);
    EXPECT_EQ(prompter.informed, QStringList{u"Не удалось: PayBasesForm"_s});
    EXPECT_FALSE(journal.contains(u"PayTypesForm"_s));
    EXPECT_TRUE(journal.contains(u"~PropsForm"_s)) << "all made before is freed";
}

TEST_F(EntrySequenceTest, LogWriteErrorEndsStartAtFirstStep)
{
    switchLogOn();
    test::writeFile(m_dir.filePath(u"event.log.txt/x"_s), {});
    test::ScriptedPrompter prompter;
    EntrySequence sequence(steps());
    EXPECT_NE(sequence.exec(), 0);
    EXPECT_TRUE(journal.isEmpty());
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed[0].contains(log_fileName()));
}

} // namespace
