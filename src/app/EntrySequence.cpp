#include "app/EntrySequence.h"

#include "app/Logger.h"
#include "app/ProgramFolder.h"
#include "app/SplashForm.h"
#include "controls/Prompter.h"
#include "data/Format.h"

#include <QApplication>

namespace kestrel {

namespace {

// Frees the splash window however the sequence leaves.
struct SplashGuard
{
    ~SplashGuard() { free(); }
    void free()
    {
        delete SplashForm;
        SplashForm = nullptr;
    }
};

} // namespace

EntrySequence::EntrySequence(Steps steps) : m_steps(std::move(steps)) {}

EntrySequence::~EntrySequence()
{
    release();
}

int EntrySequence::exec()
{
    try {
        runSteps();
        return m_exitCode;
    } catch (const std::exception& e) {
        showError(e);
        release();
        return 1;
    }
}

void EntrySequence::release()
{
    while (!m_owned.empty())
        m_owned.pop_back();
}

void EntrySequence::runSteps()
{
    SplashGuard splash;
    log_debug(QStringLiteral("Splash Create"));
    SplashForm = new TSplashForm;
    SplashForm->show();

    log_debug(QStringLiteral("NumbSpellLoading.fromFile"));
    if (m_steps.loadSpellingRules)
        m_steps.loadSpellingRules(programFile(QStringLiteral("Numb.ini")));
    setCurrencyDecimals(2);
    prepareApplication();

    create(QStringLiteral("TPropsForm.Create"), m_steps.createPropsForm);
    addSplashPos(40);
    create(QStringLiteral("Application.CreateForm(TDatabases, Databases);"), m_steps.createDatabases);
    create(QStringLiteral("Application.CreateForm(TMainForm, MainForm);"), m_steps.createMainForm);
    if (m_steps.createAutomation)
        m_owned.push_back(m_steps.createAutomation());
    create(QStringLiteral("Application.CreateForm(TEditTemplatesForm, EditTemplatesForm);"),
           m_steps.createEditTemplatesForm);
    addSplashPos(30);
    if (!m_steps.afterFirstPaint)
        createClassifierWindows();
    log_debug(QStringLiteral("addSplashPos(30);"));
    addSplashPos(30);

    log_debug(QStringLiteral("SplashForm.Free;"));
    splash.free();

    log_debug(QStringLiteral("Application.Run;"));
    if (m_steps.afterFirstPaint) {
        m_steps.afterFirstPaint([this] {
            try {
                createClassifierWindows();
            } catch (const std::exception& e) {
                // As a failing step before the loop: its message, then the program ends.
                m_laterStepFailed = true;
                showError(e);
                QCoreApplication::exit(1);
            }
        });
    }
    m_exitCode = m_steps.run ? m_steps.run() : 0;
    if (m_laterStepFailed) {
        release();
        m_exitCode = 1;
    }
}

void EntrySequence::createClassifierWindows()
{
    create(QStringLiteral("Application.CreateForm(TNaznPlatsForm, NaznPlatsForm);"),
           m_steps.createNaznPlatsForm);
    create(QStringLiteral("Application.CreateForm(TAuthorStatusesForm, AuthorStatusesForm);"),
           m_steps.createAuthorStatusesForm);
    create(QStringLiteral("Application.CreateForm(TPayBasesForm, PayBasesForm);"),
           m_steps.createPayBasesForm);
    create(QStringLiteral("Application.CreateForm(TPayTypesForm, PayTypesForm);"),
           m_steps.createPayTypesForm);
}

void EntrySequence::create(const QString& logText, const Factory& factory)
{
    log_debug(logText);
    if (factory)
        m_owned.push_back(factory());
}

void EntrySequence::prepareApplication()
{
    QCoreApplication::processEvents();
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrel"));
}

} // namespace kestrel
