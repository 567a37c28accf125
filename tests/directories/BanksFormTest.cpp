/*
 * Drives the bank list window and the dialog that adds a single bank through their own buttons,
 * grid and query, then compares what is on the screen with what the Bank table holds. A test
 * starts with three banks from SetUp and either creates the form itself or calls ChooseBank or
 * AddBank; before such a call it hands expectDialog a function that works the dialog while the
 * call is running. The window collects changes in a cache and OK writes them, so the checks keep
 * two views apart: `shown` and `gridNames` read the form, while `stored` and `rows` read the
 * database. The shared `prompter` must be given its answer before the step that asks, and it
 * records questions and messages for later checks.
 */
#include "DirectoriesFixture.h"
#include "controls/DBEdit.h"
#include "controls/DBGrid.h"
#include "controls/DBGridModel.h"
#include "controls/DBNavigator.h"
#include "controls/TZfDBSearchEdit.h"
#include "directories/DirectoryParts.h"
#include "directories/TAddBankForm.h"
#include "directories/TBanksForm.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace kestrel;
using kestrel::test::DirectoriesFixture;
using namespace Qt::StringLiterals;

namespace {

class BanksFormTest : public DirectoriesFixture
{
protected:
    void SetUp() override
    {
        DirectoriesFixture::SetUp();
        // The banks go in in an order that matches no sort order. By name they run Альфа, Восток,
        // Восход; by BIK and by KorAcc they run exactly the other way round. A missing or reversed
        // sort therefore shows in the rows, while BIK and KorAcc can be told apart only by the
        // ORDER macro and the titles.
        voskhod = addBank(u"Восход"_s, u"044"_s, u"301"_s);
        alfa = addBank(u"Альфа"_s, u"046"_s, u"303"_s);
        vostok = addBank(u"Восток"_s, u"045"_s, u"302"_s);
    }

    // The form's rows from the first: "Name BIK".
    static QStringList shown(TBanksForm& form)
    {
        // Walks the form's own query, so the caller loses its current row: afterwards the query
        // stands on the first one. Locate a row again before editing it.
        QStringList out;
        data::Query& q = form.Qry;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(u"Name"_s).asString() + u' ' + q.fieldByName(u"BIK"_s).asString();
        q.first();
        return out;
    }
    static QStringList titles(TBanksForm& form)
    {
        QStringList out;
        for (int c = 0; c < form.Grid->model()->columnCount(); ++c)
            out << form.Grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    // A mouse click on the title of the column of `field`.
    static void clickTitle(TBanksForm& form, const QString& field)
    {
        QHeaderView* header = form.Grid->horizontalHeader();
        for (int c = 0; c < form.Grid->model()->columnCount(); ++c) {
            // The column is found by its field name because the title text changes when a sort
            // marker is put before it.
            if (form.Grid->columnField(c)->fieldName() != field)
                continue;
            // The click goes to the middle of the title, away from the borders where a drag
            // resizes the column. A section that begins at 100 and is 60 wide is clicked at x =
            // 130. The position is asked for by logical column, so it also holds for columns that
            // were moved.
            const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        // This records a failure but does not stop the caller, which goes on without the click.
        ADD_FAILURE() << "no column " << field.toStdString();
    }
    // Fields are joined with "|" and an empty one leaves nothing between the bars. The ID only
    // orders the rows and is not part of the text, so the same banks added again under new IDs
    // still compare equal.
    QStringList stored() { return rows(u"SELECT Name, BIK, KorAcc FROM Bank ORDER BY ID"_s); }

    // IDs of the three banks in the table. Code that deletes and adds the banks again must assign
    // them anew, or comparisons by ID would use rows that are gone.
    int voskhod = 0, alfa = 0, vostok = 0;
};

TEST_F(BanksFormTest, OpensSortedByNameWithTheBankColumnsAndHints)
{
    TBanksForm form;
    EXPECT_EQ(form.windowTitle(), u"Банки"_s);
    EXPECT_EQ(form.OKBtn->text(), u"ОК"_s);
    EXPECT_EQ(form.OKBtn->toolTip(), u"Записать изменения и выйти"_s);
    EXPECT_EQ(form.CancelBtn->toolTip(), u"Отменить изменения и выйти"_s);
    EXPECT_EQ(form.Navigator->hints(), directoryNavigatorHints());
    EXPECT_EQ(form.Navigator->hints().at(7), u"Подвердить изменения"_s);
    EXPECT_EQ(form.SearchEd->toolTip(), u"Набирайте первые буквы имени банка для его быстрого поиска"_s);
    // No title carries a marker yet, although the query is already sorted by Name as the ORDER
    // macro below shows. Markers appear with the first click.
    EXPECT_EQ(titles(form), (QStringList{u"Название"_s, u"БИК"_s, u"Корсчет"_s}));
    EXPECT_EQ(shown(form), (QStringList{u"Альфа 046"_s, u"Восток 045"_s, u"Восход 044"_s}));
    EXPECT_EQ(form.Qry.macro(u"ORDER"_s), u"\"Name\""_s);
}

TEST_F(BanksFormTest, TitleClicksSortAndMarkTheColumn)
{
    // A click on a column other than the current sort column sorts it ascending and marks it "+";
    // a click on the current one turns the direction round. Three clicks on BIK thus give
    // ascending, descending, ascending, and BIK followed by KorAcc leaves the marker on KorAcc
    // alone.
    const struct
    {
        QStringList clicks;
        QString order;
        QStringList titles;
        QStringList rows;
    } cases[] = {
        // The list starts sorted by name, so the first click on "Название" sorts descending.
        {{u"Name"_s},
         u"\"Name\" DESC"_s,
         {u"-Название"_s, u"БИК"_s, u"Корсчет"_s},
         {u"Восход 044"_s, u"Восток 045"_s, u"Альфа 046"_s}},
        {{u"BIK"_s},
         u"\"BIK\""_s,
         {u"Название"_s, u"+БИК"_s, u"Корсчет"_s},
         {u"Восход 044"_s, u"Восток 045"_s, u"Альфа 046"_s}},
        {{u"BIK"_s, u"BIK"_s},
         u"\"BIK\" DESC"_s,
         {u"Название"_s, u"-БИК"_s, u"Корсчет"_s},
         {u"Альфа 046"_s, u"Восток 045"_s, u"Восход 044"_s}},
        {{u"BIK"_s, u"BIK"_s, u"BIK"_s},
         u"\"BIK\""_s,
         {u"Название"_s, u"+БИК"_s, u"Корсчет"_s},
         {u"Восход 044"_s, u"Восток 045"_s, u"Альфа 046"_s}},
        {{u"BIK"_s, u"KorAcc"_s},
         u"\"KorAcc\""_s,
         {u"Название"_s, u"БИК"_s, u"+Корсчет"_s},
         {u"Восход 044"_s, u"Восток 045"_s, u"Альфа 046"_s}},
        {{u"Name"_s, u"Name"_s},
         u"\"Name\""_s,
         {u"+Название"_s, u"БИК"_s, u"Корсчет"_s},
         {u"Альфа 046"_s, u"Восток 045"_s, u"Восход 044"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks.join(u',').toStdString());
        // Each case needs a fresh window, since the sort left by one case would change what the
        // first click of the next one does.
        TBanksForm form;
        form.show();
        for (const QString& field : c.clicks)
            clickTitle(form, field);
        EXPECT_EQ(form.Qry.macro(u"ORDER"_s), c.order);
        EXPECT_EQ(titles(form), c.titles);
        EXPECT_EQ(shown(form), c.rows);
        // Sorting opens the query again, and the key column must still be hidden after that.
        EXPECT_FALSE(form.Qry.fieldByName(u"ID"_s).visible());
    }
}

TEST_F(BanksFormTest, ATitleThatBeginsWithAMarkerLosesItOnTheNextClick)
{
    TBanksForm form;
    form.show();
    // The "-" is put into the label by hand, not by a sort. The click on BIK takes it off all the
    // same, because clearing the old marker goes by the leading character of a title and not by
    // which column was sorted before.
    form.Qry.fieldByName(u"KorAcc"_s).setDisplayLabel(u"-Корсчет"_s);
    clickTitle(form, u"BIK"_s);
    EXPECT_EQ(titles(form), (QStringList{u"Название"_s, u"+БИК"_s, u"Корсчет"_s}));
}

TEST_F(BanksFormTest, TheQuickSearchLooksInTheChosenColumn)
{
    TBanksForm form;
    ASSERT_EQ(form.FieldCombo->count(), 3);
    // The two lists run in parallel: the index chosen in the combo box picks the label the user
    // sees and the field that is searched. Index 1 is "БИК" and BIK.
    EXPECT_EQ(form.FieldLabels, (QStringList{u"Название"_s, u"БИК"_s, u"Корсчет"_s}));
    EXPECT_EQ(form.FieldNames, (QStringList{u"Name"_s, u"BIK"_s, u"KorAcc"_s}));
    EXPECT_EQ(form.FieldCombo->currentText(), u"Название"_s);
    EXPECT_EQ(form.SearchEd->dataField(), u"Name"_s);

    // Four letters are needed, as "вос" begins both Восток and Восход. The lower-case "в" also
    // shows that the search ignores case.
    kestrel::test::typeText(form.SearchEd, u"вост"_s);
    EXPECT_EQ(form.Qry.fieldByName(u"Name"_s).asString(), u"Восток"_s);

    form.FieldCombo->setCurrentIndex(1);
    EXPECT_EQ(form.SearchEd->dataField(), u"BIK"_s);
    // Choosing another column is followed by clearing the box, so that "044" is the whole search
    // text and not a continuation of "вост".
    form.SearchEd->clear();
    kestrel::test::typeText(form.SearchEd, u"044"_s);
    EXPECT_EQ(form.Qry.fieldByName(u"Name"_s).asString(), u"Восход"_s);
}

// Rows added, changed and deleted stay in the window until OK; a re-sort in between keeps them.
TEST_F(BanksFormTest, ChangesReachTheTableOnlyThroughOk)
{
    const QStringList before = stored();
    // Rows in ID order: Восход untouched, Альфа with its new BIK, Восток deleted, and Дельта last
    // because it gets the newest ID.
    const QStringList after = {u"Восход|044|301"_s, u"Альфа|999|303"_s, u"Дельта|047|304"_s};
    const struct
    {
        bool resort;
        bool ok;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.resort ? "re-sorted, " : "") << (c.ok ? "OK" : "Cancel"));
        TBanksForm form;
        form.show();
        data::Query& q = form.Qry;
        ASSERT_TRUE(q.locate(u"Name"_s, u"Альфа"_s));
        q.edit();
        q.fieldByName(u"BIK"_s).setValue(u"999"_s);
        q.post();
        ASSERT_TRUE(q.locate(u"Name"_s, u"Восток"_s));
        // The delete button asks for confirmation at once, so the answer has to be waiting before
        // the click.
        prompter.answer(QMessageBox::Yes);
        form.Navigator->BtnClick(DBNavigator::nbDelete);
        // The row begun here is deliberately not posted. Either the re-sort or OK has to finish
        // it, and Cancel has to drop it.
        form.Navigator->BtnClick(DBNavigator::nbInsert);
        q.fieldByName(u"Name"_s).setValue(u"Дельта"_s);
        q.fieldByName(u"BIK"_s).setValue(u"047"_s);
        q.fieldByName(u"KorAcc"_s).setValue(u"304"_s);
        if (c.resort) {
            // the edit in progress is stored in the cache before the query is reopened
            clickTitle(form, u"BIK"_s);
            // The order follows the BIKs in the table and not the cached ones: Альфа is stored
            // with 046, so it comes after 044 although it shows 999, and Дельта, which the table
            // does not have yet, stands at the end. Sorting by the shown values would give 044,
            // 047, 999.
            EXPECT_EQ(shown(form), (QStringList{u"Восход 044"_s, u"Альфа 999"_s, u"Дельта 047"_s}));
        }
        // Up to this point the edit, the delete, the insert and the re-sort have all stayed in the
        // cache.
        EXPECT_EQ(stored(), before);
        if (c.ok)
            form.OKBtn->click();
        else
            form.CancelBtn->click();
        EXPECT_EQ(form.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(stored(), c.ok ? after : before);
        if (c.ok) { // back to the three banks of the fixture for the next case
            data::Query reset;
            reset.setSql(u"DELETE FROM Bank"_s);
            reset.execSql();
            voskhod = addBank(u"Восход"_s, u"044"_s, u"301"_s);
            alfa = addBank(u"Альфа"_s, u"046"_s, u"303"_s);
            vostok = addBank(u"Восток"_s, u"045"_s, u"302"_s);
        }
    }
    // `value(0)` gives an empty string when nothing was asked, so the check fails plainly instead
    // of reading past the end of the list.
    EXPECT_EQ(prompter.asked.value(0), u"Удалить запись?"_s);
}

// A refused change is reported and keeps the window open with its changes, so that they can be
// corrected and stored.
TEST_F(BanksFormTest, ARefusedChangeKeepsTheWindowOpenWithItsChanges)
{
    if (test::onServer())
        GTEST_SKIP() << "the refusal comes from an SQLite trigger";
    // The trigger refuses inserts only. The update of Альфа would succeed by itself, so finding it
    // unwritten later shows that the changes are stored as one unit.
    exec(u"CREATE TRIGGER refuse BEFORE INSERT ON BANK BEGIN SELECT RAISE(ABORT, 'no new banks'); END"_s);
    const QStringList before = stored();

    TBanksForm form;
    form.Qry.locate(u"Name"_s, u"Альфа"_s);
    form.Qry.edit();
    form.Qry.fieldByName(u"BIK"_s).setValue(u"999"_s);
    form.Qry.append();
    form.Qry.fieldByName(u"Name"_s).setValue(u"Дельта"_s);
    // The result is set as it stands at the start of a modal run, so the check after the click can
    // tell that the failed OK did not accept the dialog.
    form.setResult(QDialog::Rejected);
    form.OKBtn->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed.at(0).contains(u"no new banks"_s)) << prompter.informed.at(0).toStdString();
    EXPECT_EQ(stored(), before); // all or nothing: the change of Альфа is not written either

    // With the trigger gone the same window is told OK again. Both changes must still be in its
    // cache, as nothing is entered a second time. Дельта has only a name, hence "Дельта||".
    exec(u"DROP TRIGGER refuse"_s);
    form.OKBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(stored(),
              (QStringList{u"Восход|044|301"_s, u"Альфа|999|303"_s, u"Восток|045|302"_s, u"Дельта||"_s}));

    // The dialog for a single bank handles a refusal in the same way: one more message, making two
    // in all, and -1 in place of an ID.
    exec(u"CREATE TRIGGER refuse BEFORE INSERT ON BANK BEGIN SELECT RAISE(ABORT, 'no new banks'); END"_s);
    expectDialog<TAddBankForm>([](TAddBankForm& f) { return clickAndResult(f, f.OKBtn); });
    EXPECT_EQ(AddBank(u"Омега"_s), -1);
    EXPECT_EQ(prompter.informed.size(), 2);
}

TEST_F(BanksFormTest, AsAPickerItGivesTheCurrentBankEvenOneAddedInTheWindow)
{
    const struct
    {
        const char* name;
        bool add;
        bool ok;
    } cases[] = {{"existing", false, true}, {"added", true, true}, {"cancelled", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function runs inside ChooseBank, while the window is open; what it returns is taken
        // as the result of the dialog.
        expectDialog<TBanksForm>([&](TBanksForm& form) {
            if (c.add) {
                form.Qry.append();
                form.Qry.fieldByName(u"Name"_s).setValue(u"Гамма"_s);
            } else {
                form.Qry.locate(u"Name"_s, u"Восток"_s);
            }
            return clickAndResult(form, c.ok ? form.OKBtn : form.CancelBtn);
        });
        const int id = ChooseBank();
        if (!c.ok)
            EXPECT_EQ(id, -1);
        else if (c.add)
            EXPECT_EQ(QString::number(id), rows(u"SELECT ID FROM Bank WHERE Name = 'Гамма'"_s).value(0));
        else
            EXPECT_EQ(id, vostok);
    }
}

TEST_F(BanksFormTest, PlacementAndColumnLayoutAreKeptInTheIniFile)
{
    {
        TBanksForm form;
        form.show();
        form.setGeometry(100, 120, 700, 400);
        // `resizeSection` takes the logical column, so 1 is BIK. `moveSection` takes places on the
        // screen: the third title goes to the front, giving KorAcc, Name, BIK.
        form.Grid->horizontalHeader()->resizeSection(1, 155);
        form.Grid->horizontalHeader()->moveSection(2, 0);
        form.CancelBtn->click();
    }
    const IniFile ini(iniPath());
    const QString columns = ini.readString(u"BanksForm"_s, u"Columns"_s);
    // The entry lists columns from left to right as field:width. Only the width set above is
    // known; the other two depend on the font and style, so any number is accepted.
    EXPECT_TRUE(QRegularExpression(u"^KorAcc:\\d+,Name:\\d+,BIK:155$"_s).match(columns).hasMatch())
        << columns.toStdString();
    ASSERT_TRUE(ini.readPlacement(u"BanksForm"_s).has_value());
    EXPECT_EQ(ini.readPlacement(u"BanksForm"_s)->geometry.size(), QSize(700, 400));

    TBanksForm again;
    QHeaderView* header = again.Grid->horizontalHeader();
    EXPECT_EQ(header->sectionSize(1), 155);
    // Place 0 on the screen holds logical column 2, KorAcc. The second window was not shown, so
    // the layout is already back when its constructor ends.
    EXPECT_EQ(header->logicalIndex(0), 2);
    EXPECT_EQ(again.size(), QSize(700, 400));
}

TEST_F(BanksFormTest, AddBankStoresTheNewBankOnlyOnOk)
{
    const struct
    {
        bool ok;
    } cases[] = {{false}, {true}};
    // Cancel goes first, while the table has no Омега, so its check for an empty result is not
    // upset by the row that the OK case stores.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        // Filled from within the dialog. It starts empty in each case, so a dialog that did not
        // open would fail the comparison after the call.
        QString shownName;
        expectDialog<TAddBankForm>([&](TAddBankForm& form) {
            shownName = form.NameEd->text();
            EXPECT_EQ(form.windowTitle(), u"Добавление банка"_s);
            form.BIKEd->setFocus();
            kestrel::test::typeText(form.BIKEd, u"048"_s);
            return clickAndResult(form, c.ok ? form.OKBtn : form.CancelBtn);
        });
        const int id = AddBank(u"Омега"_s);
        EXPECT_EQ(shownName, u"Омега"_s);
        const QStringList omega = rows(u"SELECT ID, Name, BIK FROM Bank WHERE Name = 'Омега'"_s);
        if (c.ok) {
            EXPECT_EQ(omega, QStringList{u"%1|Омега|048"_s.arg(id)});
        } else {
            EXPECT_EQ(id, -1);
            EXPECT_TRUE(omega.isEmpty());
        }
    }
}

} // namespace

namespace {

QStringList gridNames(TBanksForm& form)
{
    QAbstractItemModel* model = form.Grid->model();
    // The model hands out rows in portions, and `rowCount` counts only those fetched so far. All
    // are fetched first, or the list could come out short. Reading through the model leaves the
    // query's current row and any open edit alone, which `shown` would not.
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList out;
    for (int r = 0; r < form.Grid->model()->rowCount(); ++r)
        out << form.Grid->model()->index(r, 0).data().toString();
    return out;
}

} // namespace

// After an edit is stored by adding a row, the other rows keep showing until the new one is stored.
TEST_F(BanksFormTest, RowsStayVisibleWhileANewBankIsAdded)
{
    TBanksForm form;
    form.show();
    EXPECT_EQ(gridNames(form), (QStringList{u"Альфа"_s, u"Восток"_s, u"Восход"_s}));
    form.Qry.locate(u"Name"_s, u"Восток"_s);
    gridNames(form); // as painting reads the rows around the current one
    form.Qry.edit();
    form.Qry.fieldByName(u"Name"_s).setValue(u"Восток-2"_s);
    // Insert first posts the open edit and then begins a new row. The grid must show the changed
    // name in its old place and, below the three banks, one empty line for the row being added.
    form.Navigator->BtnClick(DBNavigator::nbInsert);
    ASSERT_EQ(form.Qry.state(), data::DataSetState::Insert);
    EXPECT_EQ(gridNames(form), (QStringList{u"Альфа"_s, u"Восток-2"_s, u"Восход"_s, QString()}));

    form.Qry.fieldByName(u"Name"_s).setValue(u"Гамма"_s);
    form.Qry.post();
    // Only the number of rows and the presence of Гамма are checked, as its place in the list is
    // not what matters here. No empty line may remain once the row is posted.
    EXPECT_EQ(gridNames(form).size(), 4);
    EXPECT_TRUE(gridNames(form).contains(u"Гамма"_s));
    EXPECT_FALSE(gridNames(form).contains(QString()));
}

// Enter in the quick search looks the text up; it does not press OK, which would write the cache.
TEST_F(BanksFormTest, EnterInTheQuickSearchSearchesAndKeepsTheWindowOpen)
{
    const QStringList before = stored();
    TBanksForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // This posted row sits in the cache. If Enter pressed OK, it would reach the table and the
    // last comparison would fail.
    form.Qry.append();
    form.Qry.fieldByName(u"Name"_s).setValue(u"Гамма"_s);
    form.Qry.post();
    form.FieldCombo->setCurrentIndex(1); // БИК
    form.SearchEd->setFocus();
    form.SearchEd->setText(u"045"_s);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Going back to Альфа before each key means that only the key press can bring the query to
        // Восток, for the second key as well as the first.
        form.Qry.first();
        QTest::keyClick(form.SearchEd, key);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.result(), 0);
        EXPECT_EQ(form.Qry.fieldByName(u"Name"_s).asString(), u"Восток"_s);
    }
    EXPECT_EQ(stored(), before);
}

// The picker starts on the bank the enterprise has; with none (or one gone) on the first row.
TEST_F(BanksFormTest, ThePickerOpensOnTheGivenBank)
{
    const struct
    {
        const char* name;
        int current;
        QString shown;
    } cases[] = {{"Восток", vostok, u"Восток"_s}, {"none", -1, u"Альфа"_s}, {"gone", 9999, u"Альфа"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString opened;
        expectDialog<TBanksForm>([&](TBanksForm& form) {
            // The row is read while the window is open. The grid's own current cell is checked
            // beside it, because the query and the grid each keep a position and the two must
            // agree.
            opened = form.Qry.fieldByName(u"Name"_s).asString();
            EXPECT_TRUE(form.Grid->currentIndex().isValid());
            EXPECT_EQ(form.Grid->currentIndex().data().toString(), opened);
            return clickAndResult(form, form.CancelBtn);
        });
        ChooseBank(nullptr, c.current);
        EXPECT_EQ(opened, c.shown);
    }
}

namespace {

// At the window's default size every column, the last ("Корсчет") too, is whole in the grid.
TEST_F(BanksFormTest, AtItsDefaultSizeTheGridShowsEveryColumnWhole)
{
    addBank(u"ПАО банк «Промышленный» г. Санкт-Петербург"_s, u"044030001"_s, u"30101810299615858997"_s);
    TBanksForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    DBGrid* grid = form.Grid;
    const int last = grid->model()->columnCount() - 1;
    ASSERT_EQ(grid->columnField(last)->fieldName(), u"KorAcc"_s);
    // The right edge of the last column has to lie inside the visible area: one that begins at 500
    // and is 180 wide fits in 700. The next check is needed too, since a column squeezed too
    // narrow for a twenty-digit account would also pass this one.
    EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
    EXPECT_GE(grid->columnWidth(last), grid->fontMetrics().horizontalAdvance(u"30101810299615858997"_s));
}

} // namespace

namespace {

// Typed keys go to the focus widget, and a window has one only while it is active. The ASSERT
// leaves just this helper, so a caller continues even if activation failed.
void showActive(QDialog& form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

} // namespace

// A name typed in the grid and left open goes into the list with OK, and not with Cancel.
TEST_F(BanksFormTest, OkTakesTheOpenCellAndCancelDropsIt)
{
    // Cancel goes first because it leaves the name Альфа in the table, and the second pass has to
    // find the bank by that name.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TBanksForm form;
        showActive(form);
        ASSERT_TRUE(form.Qry.locate(u"Name"_s, u"Альфа"_s));
        form.Grid->setFocus();
        // Typing goes into the current cell, so the current column is set to the name while the
        // row found above is kept.
        form.Grid->setCurrentIndex(form.Grid->model()->index(form.Grid->currentIndex().row(), 0));
        kestrel::test::typeWhereFocused(u"Альфа-Прим"_s);
        ASSERT_TRUE(form.Grid->editorOpen());
        (ok ? form.OKBtn : form.CancelBtn)->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(rows(u"SELECT Name FROM Bank WHERE ID = %1"_s.arg(alfa)),
                  QStringList{ok ? u"Альфа-Прим"_s : u"Альфа"_s});
        EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
    }
}
