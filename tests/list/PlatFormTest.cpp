/*
 * Drives the order list TPlatForm through its controls and checks what Table1, the grid, the
 * settings file and the database hold afterwards. Title clicks set the ORDER macro of Table1,
 * while FromEd and ToEd give the period, which takes effect on a refresh, a sort or when the form
 * is shown. Two action lists are handed to the form to follow ExecExternal: one records the calls,
 * the other also changes the orders and looks through a second connection when the changes arrive
 * there. Where the form asks a question or for a file, the answer is given to prompter before the
 * call that asks.
 */
#include "ListFixture.h"
#include "controls/DBNavigator.h"
#include "controls/DateEdit.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/IniFile.h"
#include "data/Query.h"
#include "directories/GridUtil.h"
#include "list/PeriodFilter.h"
#include "list/PlatActions.h"
#include "list/TPlatForm.h"

#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <functional>

namespace kestrel::test {

namespace {

class PlatFormTest : public ListFixture
{
protected:
    // The values make each order of rows a different one: by ID 10, 20, 30, 40, by amount 40, 20,
    // 30, 10 and by payer 20, 30, 10, 40. The dates sit on the first, middle and last day of March
    // to test the period's bounds. The table must be empty before, or the IDs are not 1 to 4.
    void addFour()
    {
        // IDs 1..4; the one without a date is number 40.
        addOrder(10, QDate(2024, 3, 1), 300, u"Гамма"_s);
        addOrder(20, QDate(2024, 3, 15), 100, u"Альфа"_s);
        addOrder(30, QDate(2024, 3, 31), 200, u"Бета"_s);
        addOrder(40, QDate(), 50, u"Дельта"_s);
    }
    // Reads Table1 itself, not the grid, in its present order and period. The current row is put
    // back, so a test can call this between two steps.
    static QStringList numbers(TPlatForm& form) { return column(form.Table1, u"No"_s); }
};

// Records the calls of a run; Exec fails on the order number `failOn`.
class RecordingActions : public PlatActionList
{
public:
    // The form makes one entry of PlugMenu for each index below this count.
    int count() const override { return 2; }
    QString caption(int index) const override { return index == 0 ? u"Первое"_s : u"Второе"_s; }
    void Before(int index) override { calls << u"Before%1"_s.arg(index); }
    // The call is noted before the throw, so the failing order is still the last entry in calls.
    void Exec(int index, data::DataSet& order) override
    {
        const QString no = order.fieldByName(u"No"_s).asString();
        calls << u"Exec%1:%2"_s.arg(index).arg(no);
        if (no == failOn)
            throw DatabaseError(u"отказ"_s);
    }
    void After(int index) override { calls << u"After%1"_s.arg(index); }
    QStringList calls;
    // Empty by default, which matches none of the orders here, as they all have numbers.
    QString failOn;
};

} // namespace

TEST_F(PlatFormTest, ShowsEveryColumnTitleAndHint)
{
    // The orders are there before the form is built, so its first reading already finds them.
    addFour();
    TPlatForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), u"Платежки"_s);
    EXPECT_EQ(shownTitles(*form.RxDBGrid1), (QStringList{u"Номер"_s,
                                                         u"Дата"_s,
                                                         u"Сумма"_s,
                                                         u"Вид оп."_s,
                                                         u"Дата пл."_s,
                                                         u"Порядок пл."_s,
                                                         u"Плательщик"_s,
                                                         u"Имя плательщика"_s,
                                                         u"ИНН плательщика"_s,
                                                         u"Банк плательщика"_s,
                                                         u"Бик плательщика"_s,
                                                         u"Счет плательщ."_s,
                                                         u"Корсчет плательщ"_s,
                                                         u"Получатель"_s,
                                                         u"Имя получателя"_s,
                                                         u"ИНН получателя"_s,
                                                         u"Банк получателя"_s,
                                                         u"БИК получателя"_s,
                                                         u"Счет получателя"_s,
                                                         u"Корсчет получателя"_s,
                                                         u"Вид платежа"_s,
                                                         u"Назн пл."_s,
                                                         u"НДС"_s,
                                                         u"Строка НДС"_s,
                                                         u"КПП Плательщика"_s,
                                                         u"КПП получателя"_s,
                                                         u"Статус "_s,
                                                         u"OKATO"_s,
                                                         u"База оплаты"_s,
                                                         u"Нал. период"_s,
                                                         u"Номер документа"_s,
                                                         u"Дата документа"_s,
                                                         u"Тип оплаты"_s,
                                                         u"КБК"_s,
                                                         u"УИН"_s}));
    // These fields belong to the data set but have no title in the list above.
    for (const char* hidden : {"ID", "Rem", "Src", "SrcCode", "Dst", "DstCode"})
        EXPECT_FALSE(form.Table1.fieldByName(QString::fromLatin1(hidden)).visible()) << hidden;
    EXPECT_EQ(form.DBNavigator1->hints(),
              (QStringList{u"Перейти на первый"_s, u"Перейти на предыдущий"_s, u"Перейти на следующий"_s,
                           u"Перейти на последний"_s, u"Добавить"_s, u"Удалить"_s, u"Изменить"_s,
                           u"Подвердить изменения"_s, u"Отменить изменения"_s, u"Обновить содержимое"_s}));
    EXPECT_EQ(form.BitBtn4->toolTip(), u"Просмотр|Предварительный просмотр выбранных платежек"_s);
    EXPECT_EQ(form.BitBtn3->toolTip(), u"Печать|Вывод выбранных платежек на принтер"_s);
    EXPECT_EQ(form.RxSpeedButton3->toolTip(), u"Поиск|Поиск записи по первым буквам поля"_s);
    EXPECT_EQ(form.RxSpeedButton4->toolTip(), u"Экспорт в Excel"_s);
    EXPECT_EQ(form.PlugBut->toolTip(), u"Дополнительные действия"_s);
    EXPECT_EQ(form.OKBtn->toolTip(), u"Выйти с сохраниением изменений"_s);
    EXPECT_EQ(form.CancelBtn->toolTip(), u"Выйти без сохранения изменений"_s);
    EXPECT_EQ(form.FromEd->toolTip(), u"Начало периода за который просматривается список платежек"_s);
    EXPECT_EQ(form.ToEd->toolTip(), u"Конец периода за который просматривается список платежек."_s);
    EXPECT_FALSE(form.BitBtn4->isEnabled()) << "no print entry point yet";
    EXPECT_FALSE(form.BitBtn3->isEnabled());
    // This form was built without an action list, so there is nothing to put into the menu.
    EXPECT_TRUE(form.PlugMenu->actions().isEmpty());
    // The macro holds a quoted column name, here the starting order before a title is clicked.
    EXPECT_EQ(form.Table1.macro(u"ORDER"_s), u"\"ID\""_s);
    EXPECT_EQ(numbers(form), (QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s}));
}

TEST_F(PlatFormTest, ThePeriodIncludesBothBoundsAndAnOrderWithoutDateOnlyWithoutFrom)
{
    addFour();
    // Order 40 has no date: it passes an upper bound alone, as in the third case, but drops out
    // once there is a lower one. A period with its bounds reversed, as in the last case, is empty;
    // the bounds are not swapped.
    const struct
    {
        QDate from, to;
        QStringList shown;
    } cases[] = {
        {{}, {}, {u"10"_s, u"20"_s, u"30"_s, u"40"_s}},
        {QDate(2024, 3, 15), {}, {u"20"_s, u"30"_s}},
        {{}, QDate(2024, 3, 15), {u"10"_s, u"20"_s, u"40"_s}},
        {QDate(2024, 3, 1), QDate(2024, 3, 31), {u"10"_s, u"20"_s, u"30"_s}},
        {QDate(2024, 3, 15), QDate(2024, 3, 15), {u"20"_s}},
        {QDate(2024, 4, 1), {}, {}},
        {QDate(2024, 3, 20), QDate(2024, 3, 10), {}},
    };
    TPlatForm form;
    form.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " - " +
                     c.to.toString(Qt::ISODate).toStdString());
        form.FromEd->setDate(c.from);
        form.ToEd->setDate(c.to);
        EXPECT_EQ(numbers(form), (QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s}))
            << "changing an edit does not filter by itself";
        // The refresh button is what reads the two edits and applies the period.
        form.DBNavigator1->BtnClick(DBNavigator::nbRefresh);
        EXPECT_EQ(numbers(form), c.shown);
        EXPECT_EQ(form.RxDBGrid1->model()->rowCount(), c.shown.size());
        // Both bounds are cleared and the list read again, because the next case first expects all
        // four orders to be shown.
        form.FromEd->clear();
        form.ToEd->clear();
        form.RefreshList();
    }
}

TEST_F(PlatFormTest, TheIdListHoldsTheSelectedRowsTopToBottomOrElseTheCurrentOne)
{
    {
        // Built while the table is still empty: with neither a selection nor a current row the
        // list is an empty string. The block ends this form before orders are added.
        TPlatForm empty;
        empty.show();
        EXPECT_EQ(empty.IDList(), QString());
    }
    addOrder(12, QDate(2024, 1, 1)); // IDs 1..4, numbers shown top to bottom 12, 7, 30, 5
    addOrder(7, QDate(2024, 1, 2));
    addOrder(30, QDate(2024, 1, 3));
    addOrder(5, QDate(2024, 1, 4));
    TPlatForm form;
    // The clicks land at the centre of a row's rectangle in the viewport, so the rows have to be
    // in view.
    form.resize(900, 600);
    form.show();
    form.Table1.last();
    EXPECT_EQ(form.IDList(), u"4"_s) << "no selection: the current row";

    // Clicked as rows 2, 0, 1, that is IDs 3, 1, 2. The expected "1,2,3" shows that the place in
    // the grid counts, not the order of the clicks.
    ctrlClickRow(*form.RxDBGrid1, 2);
    ctrlClickRow(*form.RxDBGrid1, 0);
    ctrlClickRow(*form.RxDBGrid1, 1);
    form.Table1.last(); // the current row is not one of the selected
    EXPECT_EQ(form.IDList(), u"1,2,3"_s);
    // Collecting the IDs must not leave Table1 on a selected row: it still stands on number 5, the
    // fourth row.
    EXPECT_EQ(form.Table1.fieldByName(u"No"_s).asInteger(), 5) << "the current row stays";
    EXPECT_EQ(form.RxDBGrid1->selectedRowCount(), 3) << "and so does the selection";
}

TEST_F(PlatFormTest, TitleClicksSortAllButNumberAndDate)
{
    addFour();
    TPlatForm form;
    form.resize(1600, 600);
    form.show();
    // Clicks on these two titles are ignored, so the order stays by ID.
    clickTitle(*form.RxDBGrid1, u"No"_s);
    clickTitle(*form.RxDBGrid1, u"Date"_s);
    EXPECT_EQ(form.Table1.macro(u"ORDER"_s), u"\"ID\""_s);
    EXPECT_EQ(numbers(form), (QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s}));

    // The first click sorts upwards and marks the title with "+": the amounts 50, 100, 200, 300
    // belong to 40, 20, 30, 10.
    clickTitle(*form.RxDBGrid1, u"Total"_s);
    EXPECT_EQ(form.Table1.macro(u"ORDER"_s), u"\"Total\""_s);
    EXPECT_EQ(form.Table1.fieldByName(u"Total"_s).displayLabel(), u"+Сумма"_s);
    EXPECT_EQ(numbers(form), (QStringList{u"40"_s, u"20"_s, u"30"_s, u"10"_s}));

    // A second click on the same title turns the order round and changes the sign to "-".
    clickTitle(*form.RxDBGrid1, u"Total"_s);
    EXPECT_EQ(form.Table1.macro(u"ORDER"_s), u"\"Total\" DESC"_s);
    EXPECT_EQ(form.Table1.fieldByName(u"Total"_s).displayLabel(), u"-Сумма"_s);
    EXPECT_EQ(numbers(form), (QStringList{u"10"_s, u"30"_s, u"20"_s, u"40"_s}));

    // Another column starts upwards again, and the column sorted before loses its sign.
    clickTitle(*form.RxDBGrid1, u"SrcShortName"_s);
    EXPECT_EQ(form.Table1.macro(u"ORDER"_s), u"\"SrcShortName\""_s);
    EXPECT_EQ(form.Table1.fieldByName(u"SrcShortName"_s).displayLabel(), u"+Плательщик"_s);
    EXPECT_EQ(form.Table1.fieldByName(u"Total"_s).displayLabel(), u"Сумма"_s);
    EXPECT_EQ(numbers(form), (QStringList{u"20"_s, u"30"_s, u"10"_s, u"40"_s}));
    EXPECT_EQ(shownTitles(*form.RxDBGrid1).mid(0, 3), (QStringList{u"Номер"_s, u"Дата"_s, u"Сумма"_s}))
        << "the columns keep their places";

    // Sorting keeps the period.
    form.FromEd->setDate(QDate(2024, 3, 15));
    // No refresh comes between the new bound and this click, so the sort itself applies the
    // period. Order 10 is too early and 40 has no date; 20 and 30 remain, with amounts 100 and
    // 200. The order is upwards again because the last sort was by payer.
    clickTitle(*form.RxDBGrid1, u"Total"_s);
    EXPECT_EQ(numbers(form), (QStringList{u"20"_s, u"30"_s}));
}

TEST_F(PlatFormTest, AnActionRunsOnTheSelectedRowsAndStopsAtAFailure)
{
    addFour();
    // Without a selection the run takes the current row, which is 40. With rows 2, 0, 1 selected
    // it goes from top to bottom: 10, 20, 30. If 20 fails, neither Exec for 30 nor After is
    // called.
    const struct
    {
        QList<int> select;
        QString failOn;
        QStringList calls;
        // The number of the current order after the run: the old row comes back after a success,
        // while a failure stays on the order that caused it.
        QString endsOn;
    } cases[] = {
        {{}, {}, {u"Before1"_s, u"Exec1:40"_s, u"After1"_s}, u"40"_s},
        {{2, 0, 1}, {}, {u"Before1"_s, u"Exec1:10"_s, u"Exec1:20"_s, u"Exec1:30"_s, u"After1"_s}, u"40"_s},
        {{2, 0, 1}, u"20"_s, {u"Before1"_s, u"Exec1:10"_s, u"Exec1:20"_s}, u"20"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failOn.toStdString() + " " + std::to_string(c.select.size()));
        // Declared before the form, which gets a pointer to it, and so destroyed after the form.
        RecordingActions actions;
        actions.failOn = c.failOn;
        TPlatForm form(nullptr, &actions);
        form.resize(900, 600);
        form.show();
        ASSERT_EQ(form.PlugMenu->actions().size(), 2);
        EXPECT_EQ(form.PlugMenu->actions().at(1)->text(), u"Второе"_s);
        for (int row : c.select)
            ctrlClickRow(*form.RxDBGrid1, row);
        // Puts the current row on 40, outside the selection, so that returning to it can be told
        // from staying on the last order worked on.
        form.Table1.last();
        if (c.failOn.isEmpty())
            form.ExecExternal(1);
        else
            EXPECT_THROW(form.ExecExternal(1), DatabaseError);
        EXPECT_EQ(actions.calls, c.calls);
        EXPECT_EQ(form.Table1.fieldByName(u"No"_s).asString(), c.endsOn);
    }
}

// Stores each order it runs on (its payment kind), and looks, after each, at what another copy of
// the program reads of them.
class StoringActions : public RecordingActions
{
public:
    // The base call comes first: when it throws, the order is not edited, so the failing one is
    // never among the changed orders.
    void Exec(int index, data::DataSet& order) override
    {
        RecordingActions::Exec(index, order);
        order.edit();
        order.fieldByName(u"PlatKind"_s).setValue(3);
        order.post();
        // Asked after the post, so a change that became visible at once would be counted here.
        seenElsewhere << storedElsewhere();
    }
    // To be set before a run, since calling an empty std::function throws.
    std::function<int()> storedElsewhere;
    QList<int> seenElsewhere;
};

TEST_F(PlatFormTest, AnActionOverTheSelectedRowsStoresThemTogetherAndKeepsThemOnAFailure)
{
    addFour();
    // A second connection to the same folder sees only what has really been stored, not the
    // changes pending in the form's own connection.
    data::Database other(u"other"_s);
    other.setPath(folder);
    other.open();
    // Opens a new query at each call, so the answer is not rows read earlier.
    const auto stored = [] {
        data::Query q(u"other"_s);
        q.setSql(u"SELECT No FROM PLAT WHERE PlatKind = 3 ORDER BY No"_s);
        q.open();
        QStringList numbers;
        for (; !q.eof(); q.next())
            numbers << q.fieldByNumber(0).asString();
        return numbers;
    };
    // When 30 fails, 10 and 20 have already been posted and are to be kept; 30 threw before its
    // edit.
    const struct
    {
        QString failOn;
        QStringList stored;
    } cases[] = {{{}, {u"10"_s, u"20"_s, u"30"_s}}, {u"30"_s, {u"10"_s, u"20"_s}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failOn.toStdString());
        // Both cases use the same four orders, so the marks of the one before are taken off first.
        data::Query reset;
        reset.setSql(u"UPDATE PLAT SET PlatKind = NULL"_s);
        reset.execSql();
        StoringActions actions;
        actions.failOn = c.failOn;
        // Run from inside Exec, between two orders; it gives the number of orders the other
        // connection finds marked.
        actions.storedElsewhere = [&] { return int(stored().size()); };
        TPlatForm form(nullptr, &actions);
        form.resize(900, 600);
        form.show();
        for (int row : {2, 0, 1})
            ctrlClickRow(*form.RxDBGrid1, row);
        if (c.failOn.isEmpty())
            form.ExecExternal(0);
        else
            EXPECT_THROW(form.ExecExternal(0), DatabaseError);
        // One zero for each order posted: three in a full run, two when 30 fails. A store after
        // each order would give 1, 2, 3 instead.
        EXPECT_EQ(actions.seenElsewhere, QList<int>(c.stored.size(), 0)) << "nothing stored during the run";
        // Read while the form still exists, so it is the end of ExecExternal that stores the
        // orders, not the closing of the form.
        EXPECT_EQ(stored(), c.stored) << "stored at its end, also when it stopped";
    }
}

TEST_F(PlatFormTest, OkAndCancelGiveTheResultAndLeaveTheCurrentRow)
{
    addFour();
    for (const bool ok : {true, false}) {
        TPlatForm form;
        form.resize(900, 600);
        form.show();
        // The click selects order 10 and makes it current; the two steps then lead to 30. Neither
        // button may take the current row back to the selected one.
        ctrlClickRow(*form.RxDBGrid1, 0);
        form.Table1.next();
        form.Table1.next();
        (ok ? form.OKBtn : form.CancelBtn)->click();
        EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(form.Table1.fieldByName(u"No"_s).asInteger(), 30);
    }
}

TEST_F(PlatFormTest, PeriodSearchKindAndColumnsAreKeptBetweenUses)
{
    addFour();
    {
        // This form is gone at the end of the block, so what the next one shows can only have come
        // through the stored settings.
        TPlatForm form;
        form.show();
        form.FromEd->setDate(QDate(2024, 3, 15));
        form.ToEd->setDate(QDate(2024, 3, 31));
        form.dbSearcher.setSearchKind(TSearchKind::skContext);
        // moveSection takes places as shown, not column indexes: the third title goes to the front
        // and "Номер" becomes second.
        form.RxDBGrid1->horizontalHeader()->moveSection(2, 0); // "Сумма" first
        form.reject();
    }
    const IniFile ini(iniPath());
    EXPECT_TRUE(ini.hasSection(u"platist"_s));
    TPlatForm again;
    // The constructor does not restore the search kind; show() does, as the checks after it tell.
    EXPECT_EQ(again.dbSearcher.SearchKind(), TSearchKind::skExtended) << "extended until shown";
    again.show();
    EXPECT_EQ(again.FromEd->date(), QDate(2024, 3, 15));
    EXPECT_EQ(again.ToEd->date(), QDate(2024, 3, 31));
    EXPECT_EQ(again.dbSearcher.SearchKind(), TSearchKind::skContext);
    EXPECT_EQ(shownTitles(*again.RxDBGrid1).mid(0, 2), (QStringList{u"Сумма"_s, u"Номер"_s}));
    // No refresh is called here: show() has put the stored bounds into the edits and filtered by
    // them.
    EXPECT_EQ(numbers(again), (QStringList{u"20"_s, u"30"_s})) << "shown filtered by the stored period";
}

TEST_F(PlatFormTest, DeletingFromTheNavigatorRemovesTheOrderAfterTheQuestion)
{
    addFour();
    TPlatForm form;
    form.show();
    form.Table1.first();
    // The answer has to be ready first, because the question comes up inside BtnClick.
    prompter.answer(QMessageBox::Yes);
    form.DBNavigator1->BtnClick(DBNavigator::nbDelete);
    EXPECT_EQ(prompter.asked.size(), 1);
    // Read by a query of its own, so the order is gone from the table and not just from the list.
    EXPECT_EQ(rows(u"SELECT No FROM Plat ORDER BY ID"_s), (QStringList{u"20"_s, u"30"_s, u"40"_s}));
}

} // namespace kestrel::test

namespace kestrel::test {

TEST_F(PlatFormTest, ExportsTheListAsFilteredAndSortedToTheOrdersSheet)
{
    addFour();
    TPlatForm form;
    form.show();
    form.FromEd->setDate(QDate(2024, 3, 15));
    form.RefreshList();
    const QString path = tempPath(u"list.xlsx"_s);
    // The file name must be waiting before the click, which asks for it.
    prompter.answerFile(path);
    form.RxSpeedButton4Click();
    EXPECT_EQ(form.Export.worksheetName(), u"Платежки"_s);
    // The period from 15 March leaves 20 and 30; order 10 is earlier and 40 has no date.
    EXPECT_EQ(form.Export.rowsWritten(), 2);
    EXPECT_TRUE(QFileInfo::exists(path));
}

} // namespace kestrel::test

namespace kestrel::test {

// However the storage is asked to read a period, the period holds the same orders.
TEST_F(PlatFormTest, EveryWayOfReadingAPeriodGivesTheSameOrders)
{
    addFour();
    // The earliest date but the highest ID, so order by date and order by ID disagree. In the case
    // ending on 1 March the result must be 10, 50, by ID, though 50 is dated first.
    addOrder(50, QDate(2024, 2, 1));
    const struct
    {
        QDate from, to;
        QStringList shown;
    } cases[] = {
        {QDate(2024, 3, 15), {}, {u"20"_s, u"30"_s}},
        {QDate(2024, 3, 1), QDate(2024, 3, 15), {u"10"_s, u"20"_s}},
        {QDate(2024, 1, 1), QDate(2024, 3, 1), {u"10"_s, u"50"_s}},
        {QDate(2025, 1, 1), QDate(2025, 1, 1), {}},
    };
    // On a server only the plain form of the condition is tried; otherwise each case runs once for
    // each of the four plans.
    for (const auto& c : cases)
        for (const PeriodPlan plan : test::onServer()
                                         ? QList<PeriodPlan>{PeriodPlan::Plain}
                                         : QList<PeriodPlan>{PeriodPlan::ByIndex, PeriodPlan::InOrder,
                                                             PeriodPlan::FromFirstRowid, PeriodPlan::Plain}) {
            SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " plan " + std::to_string(int(plan)));
            data::Query q;
            q.setSql(u"SELECT * FROM Plat %PERIOD ORDER BY %ORDER"_s);
            q.setMacro(u"ORDER"_s, u"\"ID\""_s);
            // The condition goes into the statement as text, while the dates follow as parameters;
            // all must be set before open().
            q.setMacro(u"PERIOD"_s, periodCondition(c.from, c.to, plan));
            q.setParam(u"FromDate"_s, c.from);
            // An open upper end is passed as a null value, not as an invalid date.
            q.setParam(u"ToDate"_s, c.to.isValid() ? QVariant(c.to) : QVariant());
            q.open();
            EXPECT_EQ(column(q, u"No"_s), c.shown);
        }
}

} // namespace kestrel::test

namespace kestrel::test {

// A title click on a column scrolled into view sorts and leaves the columns where they were: the
// next click at the same place hits the same column (and sorts it the other way).
TEST_F(PlatFormTest, ATitleClickKeepsTheHorizontalPosition)
{
    addFour();
    TPlatForm form;
    // Narrow on purpose: without a horizontal scroll range there would be no position to lose.
    form.resize(700, 500);
    form.show();
    DBGrid& grid = *form.RxDBGrid1;
    QScrollBar* bar = grid.horizontalScrollBar();
    grid.scrollTo(grid.model()->index(0, grid.model()->columnCount() - 1));
    const int position = bar->value();
    ASSERT_GT(position, 0) << "the window is narrower than its columns";
    QHeaderView* header = grid.horizontalHeader();
    // The same point serves both clicks. clickTitle is no use here, as it scrolls to the column
    // and would move the bar itself.
    const QPoint at(header->viewport()->width() / 2, header->height() / 2);
    const int column = header->logicalIndexAt(at);
    const QString field = grid.columnField(column)->fieldName();
    // A click on the number or the date does not sort, so the checks below need another column
    // under the point.
    ASSERT_NE(field, u"No"_s);
    ASSERT_NE(field, u"Date"_s);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(form.Table1.macro(u"ORDER"_s), sortColumn(field));
    EXPECT_EQ(bar->value(), position);
    // The bar's value alone would not show a change in the columns' order or widths, so the column
    // under the point is compared too.
    EXPECT_EQ(header->logicalIndexAt(at), column);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(form.Table1.macro(u"ORDER"_s), sortColumn(field) + u" DESC"_s);
    EXPECT_EQ(bar->value(), position);

    // Refreshing the list keeps it too.
    form.DBNavigator1->button(DBNavigator::nbRefresh)->click();
    EXPECT_EQ(bar->value(), position);
}

} // namespace kestrel::test
