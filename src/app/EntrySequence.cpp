/*
 * Runs the start-up steps in a fixed order, keeps what the factories return in one list and tears
 * that list down from its end. exec() turns an exception from a step into a message and exit code
 * 1. Steps put off until the first paint run inside the message loop, so they report failure
 * through a flag that is read once the loop has returned.
 */
#include "app/EntrySequence.h"

#include "app/Logger.h"
#include "app/ProgramFolder.h"
#include "app/SplashForm.h"
#include "controls/Prompter.h"
#include "data/Format.h"

#include <QApplication>

using namespace Qt::StringLiterals;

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
        // Unwinding has already freed the splash window when the message is shown.
        showError(e);
        release();
        return 1;
    }
}

void EntrySequence::release()
{
    // One at a time from the back, because the vector's own destructor promises no order.
    while (!m_owned.empty())
        m_owned.pop_back();
}

void EntrySequence::runSteps()
{
    SplashGuard splash;
    log_debug(u"Splash Create"_s);
    SplashForm = new TSplashForm;
    SplashForm->show();

    log_debug(u"NumbSpellLoading.fromFile"_s);
    if (m_steps.loadSpellingRules)
        m_steps.loadSpellingRules(programFile(u"Numb.ini"_s));
    setCurrencyDecimals(2);
    prepareApplication();

    create(u"TPropsForm.Create"_s, m_steps.createPropsForm);
    addSplashPos(40);
    create(u"Application.CreateForm(TDatabases, Databases);"_s, m_steps.createDatabases);
    create(u"Application.CreateForm(TMainForm, MainForm);"_s, m_steps.createMainForm);
    // Stored after the main window, so it is destroyed before it.
    if (m_steps.createAutomation)
        m_owned.push_back(m_steps.createAutomation());
    if (!m_steps.afterFirstPaint)
        createTemplatesWindow();
    addSplashPos(30);
    if (!m_steps.afterFirstPaint)
        createClassifierWindows();
    log_debug(u"addSplashPos(30);"_s);
    addSplashPos(30);

    log_debug(u"SplashForm.Free;"_s);
    // Gone before the loop runs; the guard's own later call then deletes a null pointer, which
    // does nothing.
    splash.free();

    log_debug(u"Application.Run;"_s);
    if (m_steps.afterFirstPaint) {
        // Errors are caught inside the callback because it runs under the message loop, where
        // KestrelApplication::notify would show them and let the program run on.
        m_steps.afterFirstPaint([this] {
            try {
                createTemplatesWindow();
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
    // A late failure ends with 1 whatever code the loop returned.
    if (m_laterStepFailed) {
        release();
        m_exitCode = 1;
    }
}

void EntrySequence::createTemplatesWindow()
{
    create(u"Application.CreateForm(TEditTemplatesForm, EditTemplatesForm);"_s,
           m_steps.createEditTemplatesForm);
}

void EntrySequence::createClassifierWindows()
{
    create(u"Application.CreateForm(TNaznPlatsForm, NaznPlatsForm);"_s, m_steps.createNaznPlatsForm);
    create(u"Application.CreateForm(TAuthorStatusesForm, AuthorStatusesForm);"_s,
           m_steps.createAuthorStatusesForm);
    create(u"Application.CreateForm(TPayBasesForm, PayBasesForm);"_s, m_steps.createPayBasesForm);
    create(u"Application.CreateForm(TPayTypesForm, PayTypesForm);"_s, m_steps.createPayTypesForm);
}

void EntrySequence::create(const QString& logText, const Factory& factory)
{
    // Logged first, so a step that fails already has its line in the log. An empty factory is
    // logged too, but adds nothing to the list.
    log_debug(logText);
    if (factory)
        m_owned.push_back(factory());
}

void EntrySequence::prepareApplication()
{
    QCoreApplication::processEvents();
    // The task bar takes the program's name and icon from its desktop entry. A display name is
    // not set: the toolkit would append it to every window's title.
    QGuiApplication::setDesktopFileName(u"ru.kestrel.kestrel"_s);
}

} // namespace kestrel
