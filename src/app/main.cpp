// The kestrel executable: wires the long-lived objects into the entry sequence.

#include "app/AboutBox.h"
#include "app/Automation.h"
#include "app/CommandLine.h"
#include "app/Datab.h"
#include "app/EntrySequence.h"
#include "app/FirstPaintProbe.h"
#include "app/KestrelApplication.h"
#include "app/ProgramFolder.h"
#include "app/SettingsInForce.h"
#include "app/WebLinks.h"
#include "controls/Prompter.h"
#include "directories/TNaznPlatsForm.h"
#include "directories/TSimpleTableForm.h"
#include "editor/TMainForm.h"
#include "settings/window/PropsForm.h"
#include "words/NumbSpellLoading.h"

#include <QApplication>
#include <QLabel>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

// A window owned by the main window: the global reference is set here and cleared when it goes.
template <typename Window> std::shared_ptr<void> kept(Window*& global, Window* window)
{
    global = window;
    QObject::connect(window, &QObject::destroyed, [&global] { global = nullptr; });
    return nullptr;
}

SettingsInForce* g_settings = nullptr;

} // namespace

int main(int argc, char** argv)
{
    {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QTextStream out(stdout);
        if (const std::optional<int> code = answerCommandLine(arguments, out))
            return *code;
    }
    KestrelApplication app(argc, argv);

    EntrySequence::Steps s;
    s.loadSpellingRules = [](const QString& file) { NumbSpellLoading::fromFile(file); };
    s.createPropsForm = [] {
        auto settings = std::make_shared<SettingsInForce>();
        g_settings = settings.get();
        return std::shared_ptr<void>(settings, settings.get());
    };
    s.createDatabases = [] {
        auto d = std::make_shared<TDatabases>(QCoreApplication::arguments().mid(1));
        Databases = d.get();
        return std::shared_ptr<void>(d, d.get());
    };
    s.createMainForm = [] {
        auto w = std::make_shared<TMainForm>();
        MainForm = w.get();
        w->setOrderById([](int id) { return Databases->getPlatByID(id); });
        QObject::connect(w.get(), &TMainForm::aboutRequested, w.get(),
                         [] { TAboutBox::showAbout(MainForm); });
        QObject::connect(w.get(), &TMainForm::readMeRequested, w.get(), [] { openReadMe(); });
        QObject::connect(w.get(), &TMainForm::mailMeRequested, w.get(), [] { openMailLink(); });
        w->setRestingHint([] { return Databases->firstStepHint(); });
        w->updateRestingHint();
        return std::shared_ptr<void>(w, w.get());
    };
    s.createAutomation = [] {
        auto a = std::make_shared<MainAutomation>(*MainForm);
        guarded([&] { a->start(programFolders(u"plugins"_s)); });
        return std::shared_ptr<void>(a, a.get());
    };
    s.createEditTemplatesForm = [] {
        createEditTemplatesForm(*MainForm);
        return nullptr;
    };
    // The classifier windows belong to the main window, so closing it ends the program.
    s.createNaznPlatsForm = [] { return kept(NaznPlatsForm, new TNaznPlatsForm(MainForm)); };
    s.createAuthorStatusesForm = [] { return kept(AuthorStatusesForm, new TAuthorStatusesForm(MainForm)); };
    s.createPayBasesForm = [] { return kept(PayBasesForm, new TPayBasesForm(MainForm)); };
    s.createPayTypesForm = [] { return kept(PayTypesForm, new TPayTypesForm(MainForm)); };
    // Made once the main window is on screen: a second turn of the loop, so that whatever the first
    // paint queued (the start-up benchmark's probe among it) comes first.
    s.afterFirstPaint = [](std::function<void()> call) {
        FirstPaint::then(MainForm, [call = std::move(call)] { QTimer::singleShot(0, call); });
    };
    s.run = [] {
        MainForm->show();
        FirstPaintProbe::watch(MainForm);
        const int code = QApplication::exec();
        if (g_settings->hasWindow())
            g_settings->window().storeSettings();
        return code;
    };
    EntrySequence sequence(std::move(s));
    return sequence.exec();
}
