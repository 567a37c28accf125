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

namespace {

// Qt's Russian texts, except the names of keys: those it gives only for some keys ("Вверх" for Up,
// but "PgUp" as it is), so that shortcuts in one menu would read in two languages. Key names stay
// the toolkit's Latin ones everywhere.
class RussianTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QShortcut") == 0)
            return {};
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

} // namespace

bool installQtTranslations()
{
    auto* translator = new RussianTexts(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kestrel
