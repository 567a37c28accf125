// The users' read-me names only what the program has: every «…» in it is a menu path of the main
// window («Меню → Пункт») or a caption of one of its windows (a button, check box, tab, label,
// action, grid column or window title).

#include "EditorFixture.h"
#include "TestSupport.h"
#include "directories/TBanksForm.h"
#include "directories/TClientForm.h"
#include "directories/TNotFoundForm.h"
#include "directories/TPlatKindForm.h"
#include "directories/TPlatNaznEdForm.h"
#include "directories/TSimpleTableForm.h"
#include "list/TEditTemplatesForm.h"
#include "list/TPlatForm.h"
#include "list/TQueryForm.h"
#include "print/preview/TPreviewForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <set>

namespace kestrel::test {
namespace {

// A caption as the user reads it: no mnemonic marks, no colon at the end, "..." as "…", and the
// Latin letters that look Cyrillic ("Вы&xод") as the Cyrillic ones.
QString readable(QString s)
{
    s.remove(u'&');
    s.replace(u"..."_s, u"…"_s);
    s = s.trimmed();
    if (s.endsWith(u':'))
        s.chop(1);
    static const std::pair<char16_t, char16_t> alike[] = {
        {u'x', u'х'}, {u'a', u'а'}, {u'o', u'о'}, {u'e', u'е'}, {u'c', u'с'}, {u'p', u'р'}, {u'y', u'у'}};
    for (const auto& [latin, cyrillic] : alike)
        s.replace(QChar(latin), QChar(cyrillic));
    return s.trimmed();
}

// Every caption a window shows.
void collect(const QWidget& window, std::set<QString>& out)
{
    out.insert(readable(window.windowTitle()));
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        out.insert(readable(b->text()));
    for (const QAction* a : window.findChildren<QAction*>()) {
        out.insert(readable(a->text()));
        out.insert(readable(a->toolTip().section(u'|', 0, 0)));
    }
    for (const QLabel* l : window.findChildren<QLabel*>())
        out.insert(readable(l->text()));
    for (const QGroupBox* g : window.findChildren<QGroupBox*>())
        out.insert(readable(g->title()));
    for (const QAbstractItemView* v : window.findChildren<QAbstractItemView*>())
        if (const QAbstractItemModel* m = v->model())
            for (int c = 0; c < m->columnCount(); ++c)
                out.insert(readable(m->headerData(c, Qt::Horizontal).toString()));
    for (const QTabWidget* t : window.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            out.insert(readable(t->tabText(i)));
    // The navigators' buttons are known by their hints ("Добавить").
    for (const QWidget* w : window.findChildren<QWidget*>())
        out.insert(readable(w->toolTip().section(u'|', 0, 0)));
}

// The item at `path` of the main window's menus, or nullptr.
const QAction* menuItem(const QMainWindow& window, const QStringList& path)
{
    const QList<QAction*> top = window.menuBar()->actions();
    const QMenu* menu = nullptr;
    for (const QAction* a : top)
        if (readable(a->text()) == path.front())
            menu = a->menu();
    for (qsizetype i = 1; menu && i < path.size(); ++i) {
        const QAction* found = nullptr;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator() && readable(a->text()) == path[i])
                found = a;
        if (!found || i == path.size() - 1)
            return found;
        menu = found->menu();
    }
    return nullptr;
}

class ReadmeTest : public EditorFixture
{
};

TEST_F(ReadmeTest, EveryMenuPathAndCaptionItNamesIsThere)
{
    QString text = QString::fromUtf8(readFile(QStringLiteral(KESTREL_SOURCE_DIR "/src/app/Readme.txt")));
    QStringList named;
    // A path may also be written as a chain of names: «Настройка» → «Предприятия».
    static const QRegularExpression chain(u"«[^«»]+»(?:\\s*→\\s*«[^«»]+»)+"_s);
    for (auto m = chain.globalMatch(text); m.hasNext();) {
        QString path = m.next().captured(0);
        path.remove(u'«');
        path.remove(u'»');
        named << path.simplified();
    }
    text.replace(chain, QString());
    static const QRegularExpression quoted(u"«([^«»]+)»"_s);
    for (auto m = quoted.globalMatch(text); m.hasNext();)
        named << m.next().captured(1).simplified();
    EXPECT_GT(named.size(), 80) << "the read-me marks what it names";

    TMainForm& main = openForm();
    std::set<QString> captions;
    collect(main, captions);
    collect(*props, captions);
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TClientForm>());
    windows.push_back(std::make_unique<TBanksForm>());
    windows.push_back(std::make_unique<TPlatForm>());
    windows.push_back(std::make_unique<TEditTemplatesForm>());
    windows.push_back(std::make_unique<TQueryForm>());
    windows.push_back(std::make_unique<TNotFoundForm>());
    windows.push_back(std::make_unique<TPlatKindForm>());
    windows.push_back(std::make_unique<TPlatNaznEdForm>());
    windows.push_back(std::make_unique<TAuthorStatusesForm>());
    report::ReportTemplate empty;
    windows.push_back(std::make_unique<print::TPreviewForm>(
        std::make_unique<report::ReportLayout>(empty, std::vector<report::ReportDataSet*>{}), u"Платежка"_s));
    for (const auto& w : windows)
        collect(*w, captions);

    int paths = 0;
    for (const QString& name : named) {
        if (name.contains(u'→')) {
            ++paths;
            QStringList path = name.split(u'→');
            for (QString& p : path)
                p = readable(p);
            EXPECT_NE(menuItem(main, path), nullptr) << "no menu item «" << name.toStdString() << "»";
        } else if (name != u"…"_s) {
            EXPECT_TRUE(captions.count(readable(name))) << "nothing is called «" << name.toStdString() << "»";
        }
    }
    EXPECT_GT(paths, 30);
}

// It tells how to load the bank directory, keep templates, find orders in the list and hand them to
// the bank.
TEST_F(ReadmeTest, TellsOfTheBankDirectoryTemplatesTheListAndTheBank)
{
    const QString text =
        QString::fromUtf8(readFile(QStringLiteral(KESTREL_SOURCE_DIR "/src/app/Readme.txt")));
    for (const QString& told : {u"«Загрузить справочник БИК...»"_s, u"«Настройка → Шаблоны»"_s,
                                u"«Платежки → Просмотр всех»"_s, u"«Платежки → Выгрузить в банк»"_s})
        EXPECT_TRUE(text.contains(told)) << told.toStdString();
}

} // namespace
} // namespace kestrel::test
