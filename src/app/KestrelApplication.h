#pragma once
// The application object. Every failure that reaches the event loop is shown by the general error
// display: the action stops there and the window stays open. Qt's own texts (the standard buttons of
// message boxes and dialogs), its file dialogs and calendars, month names and numbers follow the
// Russian locale whatever the system's locale is.

#include <QApplication>

namespace kestrel {

class KestrelApplication : public QApplication
{
    Q_OBJECT
public:
    KestrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Makes Russian (Russia) the default locale and Qt's own file dialogs the ones used.
void useRussianLocale();

// Makes the system's dates Russian for this process (LC_TIME; Qt's file dialogs write the dates of
// files by the system's locale). Takes effect when called before the application object exists.
void useRussianSystemDates();

// Installs Qt's Russian translations, and Russian for the few texts of its file dialogs that they
// lack, into the running application; false when they are not found.
bool installQtTranslations();

} // namespace kestrel
