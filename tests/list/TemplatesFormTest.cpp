#include "ListFixture.h"
#include "controls/DBNavigator.h"
#include "directories/GridUtil.h"
#include "list/TEditTemplatesForm.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace kestrel::test {

namespace {

class TemplatesFormTest : public ListFixture
{
protected:
    // The names of the grid's rows as it shows them, top to bottom.
    static QStringList shownNames(TEditTemplatesForm& form)
    {
        QStringList out;
        const QAbstractItemModel* m = form.Grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString();
        return out;
    }
    static void showActive(TEditTemplatesForm& form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Grid->setFocus();
    }
    static QStringList captions(const QMenu& menu)
    {
        QStringList out;
        for (const QAction* a : menu.actions())
            out << a->text() + u'=' + a->data().toString();
        return out;
    }
};

} // namespace

TEST_F(TemplatesFormTest, ATemplatePointsToTheShownOrderAndShowsItsNumber)
{
    const int order = addOrder(77, QDate(2024, 5, 1));
    TEditTemplatesForm form;
    form.currentOrderId = [order] { return order; };
    int changes = 0;
    form.templatesChanged = [&] { ++changes; };
    form.show();
    EXPECT_EQ(form.windowTitle(), u"Шаблоны платежек"_s);
    EXPECT_FALSE(form.Table1.fieldByName(u"Id"_s).visible());
    EXPECT_FALSE(form.Table1.fieldByName(u"Order"_s).visible());
    EXPECT_EQ(form.Table1.fieldByName(u"Name"_s).displayLabel(), u"Имя"_s);
    EXPECT_EQ(form.Table1.fieldByName(u"PlatNo"_s).displayLabel(), u"Номер платежки"_s);
    EXPECT_LE(columnsWidth(*form.Grid), form.Grid->width()) << "the number column is shown whole";

    form.Table1.append();
    EXPECT_EQ(form.Table1.fieldByName(u"Order"_s).asInteger(), order);
    changes = 0;
    form.Table1.fieldByName(u"Name"_s).setValue(u"Аренда"_s);
    EXPECT_GT(changes, 0) << "a field change is a data change";
    form.Table1.post();
    EXPECT_EQ(form.Table1.fieldByName(u"PlatNo"_s).asString(), u"77"_s);
    EXPECT_EQ(rows(u"SELECT Name, \"Order\" FROM TTemplates"_s), QStringList{u"Аренда|%1"_s.arg(order)});
}

TEST_F(TemplatesFormTest, TheMenuHoldsTheStoredTemplatesAndCallsWithTheOrder)
{
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Аренда"_s}, {u"Order"_s, 5}});
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Связь"_s}, {u"Order"_s, 0}});
    QMenu menu;
    menu.addAction(u"старое"_s);
    QList<int> called;
    TEditTemplatesForm::TemplatesToMenu(menu, [&](int order) { called << order; });
    EXPECT_EQ(captions(menu), (QStringList{u"Аренда=5"_s, u"Связь=0"_s}));
    menu.actions().at(1)->trigger();
    EXPECT_EQ(called, QList<int>{0});

    // Renaming in the window and moving on rebuilds the menu with the new name.
    TEditTemplatesForm form;
    form.templatesChanged = [&] { TEditTemplatesForm::TemplatesToMenu(menu, [](int) {}); };
    form.Table1.first();
    form.Table1.edit();
    form.Table1.fieldByName(u"Name"_s).setValue(u"Аренда офиса"_s);
    form.Table1.next();
    EXPECT_EQ(captions(menu), (QStringList{u"Аренда офиса=5"_s, u"Связь=0"_s}));
}

// What a navigator button does comes after the open cell is settled as the button implies: the
// storing ones (save, refresh, a move, add) take the typed text into the row and store it, the
// dropping ones (cancel, delete) close the cell unwritten. The grid then shows what is stored.
TEST_F(TemplatesFormTest, EveryNavigatorButtonSettlesTheOpenCellFirst)
{
    using B = DBNavigator::Button;
    using S = data::DataSetState;
    struct Case
    {
        const char* name;
        int row; // the row typed in; -1: a new row begun with "+"
        B button;
        QStringList stored;
        S after;
    };
    const QStringList before{u"Аренда"_s, u"Связь"_s};
    const QStringList renamed{u"Налоги"_s, u"Связь"_s};
    const QStringList added{u"Аренда"_s, u"Связь"_s, u"Налоги"_s};
    const Case cases[] = {
        {"save a new row", -1, B::nbPost, added, S::Browse},
        {"save a renamed row", 0, B::nbPost, renamed, S::Browse},
        {"refresh", 0, B::nbRefresh, renamed, S::Browse},
        {"next", 0, B::nbNext, renamed, S::Browse},
        {"prior", 1, B::nbPrior, {u"Аренда"_s, u"Налоги"_s}, S::Browse},
        {"first from a new row", -1, B::nbFirst, added, S::Browse},
        {"add after a renamed row", 0, B::nbInsert, renamed, S::Insert},
        {"add after a new row", -1, B::nbInsert, added, S::Insert},
        {"cancel a renamed row", 0, B::nbCancel, before, S::Browse},
        {"cancel a new row", -1, B::nbCancel, before, S::Browse},
        {"delete a renamed row", 0, B::nbDelete, {u"Связь"_s}, S::Browse},
        {"delete a new row", -1, B::nbDelete, before, S::Browse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::Query clear;
        clear.setSql(u"DELETE FROM TTemplates"_s);
        clear.execSql();
        addRow(u"TTemplates"_s, {{u"Name"_s, u"Аренда"_s}, {u"Order"_s, 5}});
        addRow(u"TTemplates"_s, {{u"Name"_s, u"Связь"_s}, {u"Order"_s, 6}});
        TEditTemplatesForm form;
        showActive(form);
        if (c.row < 0)
            form.Navigator->button(B::nbInsert)->click();
        else
            form.Grid->setCurrentIndex(form.Grid->model()->index(c.row, 0));
        typeWhereFocused(u"Налоги"_s);
        ASSERT_TRUE(form.Grid->editorOpen());
        EXPECT_TRUE(form.Navigator->button(B::nbPost)->isEnabled()) << "the typing is the row's edit";
        EXPECT_TRUE(form.Navigator->button(B::nbCancel)->isEnabled());
        if (c.button == B::nbDelete)
            prompter.answer(QMessageBox::Yes);
        form.Navigator->button(c.button)->click();
        EXPECT_FALSE(form.Grid->editorOpen());
        EXPECT_EQ(rows(u"SELECT Name FROM TTemplates ORDER BY Id"_s), c.stored);
        EXPECT_EQ(form.Table1.state(), c.after);
        // Nothing of the dropped text comes back when the focus leaves the grid later.
        form.Navigator->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.Table1.state(), c.after);
        if (c.after == S::Insert)
            form.Table1.cancel();
        EXPECT_EQ(shownNames(form), c.stored) << "the grid shows what is stored";
        EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
    }
}

// Closing the window keeps what the open cell holds: the window only hides, the edit stays pending
// in the row and is stored when the row is left.
TEST_F(TemplatesFormTest, ClosingKeepsTheTypedNameForTheRow)
{
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Аренда"_s}, {u"Order"_s, 5}});
    TEditTemplatesForm form;
    showActive(form);
    form.Navigator->button(DBNavigator::nbInsert)->click();
    typeWhereFocused(u"Налоги"_s);
    ASSERT_TRUE(form.Grid->editorOpen());
    form.close();
    EXPECT_FALSE(form.Grid->editorOpen());
    EXPECT_EQ(form.Table1.state(), data::DataSetState::Insert);
    EXPECT_EQ(form.Table1.fieldByName(u"Name"_s).asString(), u"Налоги"_s);
    form.Table1.first();
    EXPECT_EQ(rows(u"SELECT Name FROM TTemplates ORDER BY Id"_s), (QStringList{u"Аренда"_s, u"Налоги"_s}));
}

// The grid shows what is stored: a name changed in the grid and left by the keyboard or the mouse,
// and the number of an order deleted while the window was hidden.
TEST_F(TemplatesFormTest, TheGridShowsWhatIsStored)
{
    const int kept = addOrder(11, QDate(2024, 5, 1));
    const int gone = addOrder(12, QDate(2024, 5, 2));
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Аренда"_s}, {u"Order"_s, kept}});
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Связь"_s}, {u"Order"_s, gone}});
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Налоги"_s}, {u"Order"_s, kept}});
    TEditTemplatesForm form;
    showActive(form);
    const auto numbers = [&form] {
        QStringList out;
        for (int r = 0; r < form.Grid->model()->rowCount(); ++r)
            out << form.Grid->model()->index(r, 1).data().toString();
        return out;
    };
    EXPECT_EQ(numbers(), (QStringList{u"11"_s, u"12"_s, u"11"_s}));

    form.Grid->setCurrentIndex(form.Grid->model()->index(0, 0));
    typeWhereFocused(u"Аренда офиса"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(form.Grid->currentIndex().row(), 1);
    EXPECT_EQ(shownNames(form), (QStringList{u"Аренда офиса"_s, u"Связь"_s, u"Налоги"_s}));

    typeWhereFocused(u"Связь и почта"_s);
    QTest::mouseClick(form.Grid->viewport(), Qt::LeftButton, {}, rowCentre(*form.Grid, 2));
    EXPECT_EQ(form.Grid->currentIndex().row(), 2);
    EXPECT_EQ(shownNames(form), (QStringList{u"Аренда офиса"_s, u"Связь и почта"_s, u"Налоги"_s}));
    EXPECT_EQ(rows(u"SELECT Name FROM TTemplates ORDER BY Id"_s),
              (QStringList{u"Аренда офиса"_s, u"Связь и почта"_s, u"Налоги"_s}));

    form.hide();
    data::Query del;
    del.setSql(u"DELETE FROM PLAT WHERE ID = %1"_s.arg(gone));
    del.execSql();
    showActive(form);
    form.Grid->grab();
    EXPECT_EQ(numbers(), (QStringList{u"11"_s, QString(), u"11"_s}));
}

} // namespace kestrel::test

namespace kestrel::test {

// The window says under its grid which order "+" makes a template of, and that a new order is to be
// saved first.
TEST_F(TemplatesFormTest, TheWindowSaysWhichOrderPlusTakes)
{
    const int order = addOrder(77, QDate(2024, 5, 1));
    int shown = order;
    TEditTemplatesForm form;
    form.currentOrderId = [&shown] { return shown; };
    showActive(form);
    auto* hint = form.findChild<QLabel*>(u"OrderHint"_s);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), u"«+» добавляет шаблон по платежке № 77, открытой в главном окне; наберите имя "
                            u"шаблона и подтвердите изменения (✓)."_s);
    EXPECT_GT(hint->geometry().top(), form.Grid->geometry().bottom()) << "under the grid";
    EXPECT_EQ(form.Navigator->button(DBNavigator::nbInsert)->toolTip(),
              u"Добавить шаблон по платежке, открытой в главном окне"_s);

    // The main window went to another order meanwhile: the line follows as the mouse comes in.
    shown = addOrder(78, QDate(2024, 5, 2));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(hint->text().contains(u"№ 78,"_s)) << hint->text().toStdString();

    form.hide();
    shown = 0;
    showActive(form);
    EXPECT_EQ(hint->text(), u"«+» добавляет шаблон по платежке, открытой в главном окне. Сейчас там новая "
                            u"платежка: запишите ее, прежде чем делать из нее шаблон."_s);
}

} // namespace kestrel::test
