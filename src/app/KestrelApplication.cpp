#include "app/KestrelApplication.h"

#include "controls/Prompter.h"
#include "data/Error.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace kestrel {

KestrelApplication::KestrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    installQtTranslations();
}

bool KestrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(e, activeWindow());
    } catch (...) {
        showError(Error(QStringLiteral("Unknown error")), activeWindow());
    }
    return false;
}

bool installQtTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kestrel
