#pragma once
// The application object. Every failure that reaches the event loop is shown by the general error
// display: the action stops there and the window stays open. Qt's own texts (the standard buttons of
// message boxes and dialogs) are shown in Russian.

#include <QApplication>

namespace kestrel {

class KestrelApplication : public QApplication
{
    Q_OBJECT
public:
    KestrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs Qt's Russian translations into the running application; false when they are not found.
// Key names in shortcut labels stay Latin ("Ctrl+PgUp", "Ctrl+Up"), one language for every key.
bool installQtTranslations();

} // namespace kestrel
