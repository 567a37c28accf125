#include "app/KestrelApplication.h"

#include "controls/Prompter.h"
#include "controls/ScreenFit.h"
#include "data/Error.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// Texts of Qt's file dialogs that its Russian translations lack.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const std::pair<const char*, const char*> texts[] = {
            {"Folder", "Папка"},   {"File", "Файл"},       {"%1 File", "Файл %1"},    {"Drive", "Диск"},
            {"Shortcut", "Ярлык"}, {"Alias", "Псевдоним"}, {"Unknown", "Неизвестно"},
        };
        for (const auto& [english, russian] : texts) {
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(russian);
        }
        return QString();
    }
};

// Before the application object exists, so the first look at the system's locale sees it.
int& withRussianSystemDates(int& argc)
{
    useRussianSystemDates();
    return argc;
}

} // namespace

KestrelApplication::KestrelApplication(int& argc, char** argv)
    : QApplication(withRussianSystemDates(argc), argv)
{
    useRussianLocale();
    installQtTranslations();
    fitWindowsAsShown(*this);
}

bool KestrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(e, activeWindow());
    } catch (...) {
        showError(Error(u"Неизвестная ошибка"_s), activeWindow());
    }
    return false;
}

void useRussianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The desktop's own file dialogs would speak the desktop's language; Qt's follow the locale.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void useRussianSystemDates()
{
    if (const QByteArray all = qgetenv("LC_ALL"); !all.isEmpty()) {
        // LC_ALL would win over LC_TIME: the other categories keep its value.
        for (const char* category : {"LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES"}) {
            if (!qEnvironmentVariableIsSet(category))
                qputenv(category, all);
        }
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "ru_RU.UTF-8");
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
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    auto* translator = new RussianTexts(QCoreApplication::instance());
    if (!translator->load(u"qtbase_ru"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kestrel
