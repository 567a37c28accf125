#pragma once
// The program's entry sequence: splash window, spelling rules, currency format, then the long-lived
// objects in their fixed order, each step announced in the event log before it is taken. The wiring
// code supplies how each object is made (and sets its global reference); the sequence owns what the
// factories return and destroys it, newest first, when the message loop has returned.
//
// The templates window and the four classifier windows stay hidden until asked for, so when the
// wiring says how to wait for the main window's first paint (`afterFirstPaint`), they are made then,
// inside the message loop: the window is on screen sooner, and the templates window fills the
// template menus before the user can open them. Their log lines then follow "Application.Run;".

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

class EntrySequence
{
public:
    // An owned long-lived object of any type (nullptr when the factory keeps it elsewhere).
    using Owned = std::shared_ptr<void>;
    using Factory = std::function<Owned()>;

    struct Steps
    {
        std::function<void(const QString& rulesFile)> loadSpellingRules;
        Factory createPropsForm;
        Factory createDatabases;
        Factory createMainForm;
        // The main window's automation objects, plugins and plugin menu: part of the window's
        // creation (no step of its own in the log); a failure there is shown and the start goes on.
        Factory createAutomation;
        Factory createEditTemplatesForm;
        Factory createNaznPlatsForm;
        Factory createAuthorStatusesForm;
        Factory createPayBasesForm;
        Factory createPayTypesForm;
        // Shows the main window and runs the message loop; returns the program's exit code.
        std::function<int()> run;
        // Calls its argument once from the message loop after the main window has first painted.
        // Unset: the templates and classifier windows are made before the loop runs.
        std::function<void(std::function<void()>)> afterFirstPaint;
    };

    explicit EntrySequence(Steps steps);
    ~EntrySequence();
    EntrySequence(const EntrySequence&) = delete;
    EntrySequence& operator=(const EntrySequence&) = delete;

    // Runs every step. An error in a step is shown in a message box and ends the sequence with a
    // non-zero exit code; the objects created so far are destroyed.
    int exec();

    // Destroys the long-lived objects, newest first (also done by the destructor).
    void release();

private:
    void runSteps();
    void createTemplatesWindow();
    void createClassifierWindows();
    void create(const QString& logText, const Factory& factory);
    static void prepareApplication();

    Steps m_steps;
    std::vector<Owned> m_owned;
    int m_exitCode = 0;
    bool m_laterStepFailed = false;
};

} // namespace kestrel
