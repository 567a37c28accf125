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

using namespace kestrel;

namespace {

const QStringList kStartLog = {
    QStringLiteral("Splash Create"),
    QStringLiteral("NumbSpellLoading.fromFile"),
    QStringLiteral("TPropsForm.Create"),
    QStringLiteral("Application.CreateForm(TDatabases, Databases);"),
    QStringLiteral("Application.CreateForm(TMainForm, MainForm);"),
    QStringLiteral("Application.CreateForm(TEditTemplatesForm, EditTemplatesForm);"),
    QStringLiteral("Application.CreateForm(TNaznPlatsForm, NaznPlatsForm);"),
    QStringLiteral("Application.CreateForm(TAuthorStatusesForm, AuthorStatusesForm);"),
    QStringLiteral("Application.CreateForm(TPayBasesForm, PayBasesForm);"),
    QStringLiteral("Application.CreateForm(TPayTypesForm, PayTypesForm);"),
    QStringLiteral("addSplashPos(30);"),
    QStringLiteral("SplashForm.Free;"),
    QStringLiteral("Application.Run;"),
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

    void switchLogOn() { test::writeFile(m_dir.filePath(QStringLiteral("log.ini")), {}); }

    EntrySequence::Factory factory(const QString& name)
    {
        return [this, name]() -> EntrySequence::Owned {
            record(name);
            if (name == m_failAt)
                throw Error(QStringLiteral("Не удалось: ") + name);
            return {new int(0), [this, name](int* p) {
                        delete p;
                        journal << QStringLiteral("~") + name;
                    }};
        };
    }

    void record(const QString& name)
    {
        journal << name;
        progressAt << (SplashForm ? SplashForm->Progress->value() : -1);
        if (SplashForm && !SplashForm->isVisible())
            journal << QStringLiteral("splash hidden");
    }

    EntrySequence::Steps steps()
    {
        EntrySequence::Steps s;
        s.loadSpellingRules = [this](const QString& rulesFile) {
            record(QStringLiteral("rules"));
            rules = rulesFile;
            QObject::connect(SplashForm->Progress, &QProgressBar::valueChanged,
                             [this](int v) { barValues << v; });
        };
        s.createPropsForm = factory(QStringLiteral("PropsForm"));
        s.createDatabases = factory(QStringLiteral("Databases"));
        s.createMainForm = factory(QStringLiteral("MainForm"));
        s.createAutomation = factory(QStringLiteral("Automation"));
        s.createEditTemplatesForm = factory(QStringLiteral("EditTemplatesForm"));
        s.createNaznPlatsForm = factory(QStringLiteral("NaznPlatsForm"));
        s.createAuthorStatusesForm = factory(QStringLiteral("AuthorStatusesForm"));
        s.createPayBasesForm = factory(QStringLiteral("PayBasesForm"));
        s.createPayTypesForm = factory(QStringLiteral("PayTypesForm"));
        s.run = [this] {
            record(QStringLiteral("run"));
            // The loop's first paint of the main window.
            if (m_afterFirstPaint)
                std::exchange(m_afterFirstPaint, {})();
            decimalsAtRun = currencyDecimals();
            titleAtRun = QApplication::applicationDisplayName();
            if (m_failAt == QStringLiteral("run"))
                throw Error(QStringLiteral("Не удалось: run"));
            return 7;
        };
        return s;
    }

    QStringList logged() const
    {
        QStringList lines;
        const QString text = QString::fromLatin1(test::readFile(log_fileName()));
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype debug = line.indexOf(QStringLiteral("][debug]"));
            lines << (line.startsWith(QLatin1Char('[')) && debug > 0 ? line.mid(debug + 8)
                                                                     : QStringLiteral("?") + line);
        }
        return lines;
    }

    // Steps whose classifier windows wait for the main window's first paint, which run() then makes.
    EntrySequence::Steps laterSteps()
    {
        EntrySequence::Steps s = steps();
        s.afterFirstPaint = [this](std::function<void()> call) {
            journal << QStringLiteral("waits for the first paint");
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
    QString titleAtRun;
};

const QStringList kCreated = {
    QStringLiteral("rules"),
    QStringLiteral("PropsForm"),
    QStringLiteral("Databases"),
    QStringLiteral("MainForm"),
    QStringLiteral("Automation"), // part of the main window's creation: no line of its own in the log
    QStringLiteral("EditTemplatesForm"),
    QStringLiteral("NaznPlatsForm"),
    QStringLiteral("AuthorStatusesForm"),
    QStringLiteral("PayBasesForm"),
    QStringLiteral("PayTypesForm"),
    QStringLiteral("run"),
};

TEST_F(EntrySequenceTest, StartWithLoggingOnWritesThirteenLinesInOrder)
{
    switchLogOn();
    setCurrencyDecimals(0);
    EntrySequence sequence(steps());
    EXPECT_EQ(sequence.exec(), 7);

    EXPECT_EQ(logged(), kStartLog);
    EXPECT_EQ(journal, kCreated);
    EXPECT_EQ(rules, m_dir.filePath(QStringLiteral("Numb.ini")));
    EXPECT_EQ(decimalsAtRun, 2);
    EXPECT_EQ(titleAtRun, QStringLiteral("Kestrel"));

    // The bar stands at 0 until the settings window exists, 40 until the templates window exists,
    // 70 for the classifier windows, reaches 100 and the splash is gone when the loop runs.
    EXPECT_EQ(progressAt, (QList<int>{0, 0, 40, 40, 40, 40, 70, 70, 70, 70, -1}));
    EXPECT_EQ(barValues, (QList<int>{40, 70, 100}));
    EXPECT_EQ(SplashForm, nullptr);

    journal.clear();
    sequence.release();
    EXPECT_EQ(journal, (QStringList{QStringLiteral("~PayTypesForm"), QStringLiteral("~PayBasesForm"),
                                    QStringLiteral("~AuthorStatusesForm"), QStringLiteral("~NaznPlatsForm"),
                                    QStringLiteral("~EditTemplatesForm"), QStringLiteral("~Automation"),
                                    QStringLiteral("~MainForm"), QStringLiteral("~Databases"),
                                    QStringLiteral("~PropsForm")}));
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
        {QStringLiteral("PropsForm"), kStartLog[2]}, {QStringLiteral("Databases"), kStartLog[3]},
        {QStringLiteral("MainForm"), kStartLog[4]},  {QStringLiteral("PayTypesForm"), kStartLog[9]},
        {QStringLiteral("run"), kStartLog[12]},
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
            EXPECT_EQ(prompter.informed, QStringList{QStringLiteral("Не удалось: ") + c.step});
            // Everything made before the failing step is already freed, nothing after it was made.
            const qsizetype failed = journal.indexOf(c.step);
            ASSERT_GE(failed, 0);
            for (qsizetype i = 1; i < failed; ++i)
                EXPECT_TRUE(journal.contains(QStringLiteral("~") + journal[i])) << journal[i].toStdString();
            for (qsizetype i = failed + 1; i < journal.size(); ++i)
                EXPECT_TRUE(journal[i].startsWith(QLatin1Char('~'))) << journal[i].toStdString();
        }
    }
}

// The classifier windows, hidden until asked for, are made after the main window's first paint:
// each still announced before it is made, and a failure there still ends the program.
TEST_F(EntrySequenceTest, ClassifierWindowsAfterTheFirstPaint)
{
    switchLogOn();
    {
        EntrySequence sequence(laterSteps());
        EXPECT_EQ(sequence.exec(), 7);
        QStringList log = kStartLog;
        const QStringList classifiers = log.mid(6, 4);
        log.remove(6, 4);
        EXPECT_EQ(logged(), log + classifiers);
        EXPECT_EQ(journal, (kCreated.mid(0, 6) +
                            QStringList{QStringLiteral("waits for the first paint"), QStringLiteral("run")} +
                            kCreated.mid(6, 4)));
        // The bar reached 100 and the splash went before the loop ran.
        EXPECT_EQ(barValues, (QList<int>{40, 70, 100}));
        EXPECT_EQ(progressAt.mid(6), (QList<int>{-1, -1, -1, -1, -1}));
    }

    QFile::remove(log_fileName());
    journal.clear();
    m_failAt = QStringLiteral("PayBasesForm");
    test::ScriptedPrompter prompter;
    EntrySequence sequence(laterSteps());
    EXPECT_EQ(sequence.exec(), 1);
    EXPECT_EQ(logged().last(), QStringLiteral("Application.CreateForm(TPayBasesForm, PayBasesForm);"));
    EXPECT_EQ(prompter.informed, QStringList{QStringLiteral("Не удалось: PayBasesForm")});
    EXPECT_FALSE(journal.contains(QStringLiteral("PayTypesForm")));
    EXPECT_TRUE(journal.contains(QStringLiteral("~PropsForm"))) << "all made before is freed";
}

TEST_F(EntrySequenceTest, LogWriteErrorEndsStartAtFirstStep)
{
    switchLogOn();
    test::writeFile(m_dir.filePath(QStringLiteral("event.log.txt/x")), {});
    test::ScriptedPrompter prompter;
    EntrySequence sequence(steps());
    EXPECT_NE(sequence.exec(), 0);
    EXPECT_TRUE(journal.isEmpty());
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed[0].contains(log_fileName()));
}

} // namespace
