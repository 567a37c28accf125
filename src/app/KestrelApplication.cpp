#include "app/KestrelApplication.h"

#include "controls/Prompter.h"
#include "data/Error.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrel {

KestrelApplication::KestrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    useRussianLocale();
    installQtTranslations();
}

bool KestrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(e, activeWindow());
    } catch (...) {
        showError(Error(QStringLiteral("Неизвестная ошибка")), activeWindow());
    }
    return false;
}

void useRussianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The desktop's own file dialogs would speak the desktop's language; Qt's follow the locale.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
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
