// The data-aware controls on their own: following the record, writing the field, and the first
// change putting the record into edit state.

#include "EditorFixture.h"
#include "controls/CalculatorDialog.h"
#include "controls/DBDateEdit.h"
#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "data/BadValue.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace kestrel;
using namespace kestrel::test;
using data::DataSetState;

namespace {

// Binds single controls to an open table of payment orders and checks both directions: moving to
// another record changes what a control shows, and typing or picking writes the field and starts
// editing. SetUp stores two orders with different fields filled, so next and prior switch a
// control between a filled and an empty value. bound creates a control in a bare window and ties
// it to a field; the lookup tests wire their box by hand because it also needs a list table. Key
// presses need focus, so the window is made active before a test body runs.
class DBControlsTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // OpKind is filled only in the first order and NDS only in the second; the tests count on
        // the other order being empty there. Both are stored before plat opens, which then stands
        // on the first.
        storeOrder(1, 0, {{u"OpKind"_s, u"01"_s}, {u"Total"_s, 1500.25}, {u"Date"_s, QDate(2024, 3, 1)}});
        storeOrder(2, 0, {{u"NDS"_s, 18.0}});
        plat.open();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        plat.close();
        EditorFixture::TearDown();
    }

    // The window is the control's parent and deletes it, so callers keep a plain pointer.
    template <typename Control> Control* bound(const QString& field)
    {
        auto* c = new Control(&window);
        c->setDataSet(&plat);
        c->setDataField(field);
        c->show();
        return c;
    }

    // Declared before window and so destroyed after it: the controls the window owns never outlive
    // the table they point to.
    data::Table plat{u"PLAT.DB"_s};
    QWidget window;
};

TEST_F(DBControlsTest, EditFollowsTheRecordAndTheFirstKeyStartsEditing)
{
    auto* edit = bound<DBEdit>(u"OpKind"_s);
    // A second box on the same field shows that a typed change reaches other controls at once,
    // without a post or a move.
    auto* twin = bound<DBEdit>(u"OpKind"_s);
    EXPECT_EQ(edit->text(), u"01"_s);
    // The test sets no length itself, so the limit of 4 comes with the binding.
    EXPECT_EQ(edit->maxLength(), 4);
    plat.next();
    EXPECT_EQ(edit->text(), QString());

    edit->setFocus();
    typeText(edit, u"5"_s);
    EXPECT_EQ(plat.state(), DataSetState::Edit);
    EXPECT_EQ(plat.fieldByName(u"OpKind"_s).asString(), u"5"_s);
    EXPECT_EQ(twin->text(), u"5"_s);
    // Cancelling drops the typed 5, and the box returns to the second order's empty value.
    plat.cancel();
    EXPECT_EQ(edit->text(), QString());

    auto* no = bound<DBEdit>(u"No"_s);
    no->setFocus();
    no->selectAll();
    typeText(no, u"7x"_s); // not a digit: refused
    EXPECT_EQ(no->text(), u"7"_s);
    EXPECT_EQ(plat.fieldByName(u"No"_s).asInteger(), 7);
    // A minus is refused after the 7, leaving both the text and the number as they were.
    typeText(no, u"-"_s);
    EXPECT_EQ(no->text(), u"7"_s);

    plat.close();
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(DBControlsTest, AStoredValueThatDoesNotFitShowsAsAnErrorMarker)
{
    // The statement below depends on SQLite accepting text in a number column and on its X'..'
    // blob literal.
    KESTREL_SQLITE_ONLY();
    plat.close();
    // Plain SQL puts in values the fields cannot hold. 4294967297 is 2^32 + 1, so cutting it to 32
    // bits would give 1, a believable order number, instead of an error. The others are a word as
    // an amount, 30 February and raw bytes as text.
    exec(
        u"UPDATE PLAT SET No = 4294967297, Total = 'много', Date = '2024-02-30', Rem = X'00FF' WHERE No = 1"_s);
    plat.open();
    auto* no = bound<DBEdit>(u"No"_s);
    auto* total = bound<DBNumberEdit>(u"Total"_s);
    auto* rem = bound<DBMemo>(u"Rem"_s);
    auto* date = bound<DBDateEdit>(u"Date"_s);
    EXPECT_EQ(no->text(), data::errorMarker());
    EXPECT_EQ(total->text(), data::errorMarker());
    EXPECT_EQ(rem->toPlainText(), data::errorMarker());
    // The date box differs from the other three: it is checked for having no valid date, not for
    // the marker text.
    EXPECT_FALSE(date->date().isValid());
    // The second order was not altered, so moving to it must replace the markers with ordinary
    // values.
    plat.next();
    EXPECT_EQ(no->text(), u"2"_s);
    EXPECT_EQ(rem->toPlainText(), QString());
}

TEST_F(DBControlsTest, MemoWritesWhatIsTyped)
{
    auto* memo = bound<DBMemo>(u"Rem"_s);
    memo->setFocus();
    typeText(memo, u"Оплата"_s);
    QTest::keyClick(memo, Qt::Key_Return);
    typeText(memo, u"счета"_s);
    EXPECT_EQ(plat.state(), DataSetState::Edit);
    EXPECT_EQ(plat.fieldByName(u"Rem"_s).asString(), u"Оплата\nсчета"_s);
    plat.post();
    // Leaving the record and coming back shows that the text with its line break comes from the
    // stored order, not from what was left in the box.
    plat.next();
    EXPECT_EQ(memo->toPlainText(), QString());
    plat.prior();
    EXPECT_EQ(memo->toPlainText(), u"Оплата\nсчета"_s);

    auto* line = bound<DBMemo>(u"NDSSTR"_s);
    line->setOneLine(true);
    // Less than two text lines plus 10 pixels of slack means that there is room for one line only.
    EXPECT_LT(line->height(), 2 * line->fontMetrics().lineSpacing() + 10);
}

TEST_F(DBControlsTest, APasteBringsNoControlCharactersButAMemoKeepsItsLines)
{
    // The text holds a tab, a delete character (0x7f) and a line break. The single-line box must
    // drop all three, which joins the words; the memo must drop the first two and keep the break.
    QApplication::clipboard()->setText(u"Оплата\t\x7fсчета\nот 1 марта"_s);
    auto* edit = bound<DBEdit>(u"SrcBank"_s);
    edit->setFocus();
    edit->paste();
    EXPECT_EQ(plat.fieldByName(u"SrcBank"_s).asString(), u"Оплатасчетаот 1 марта"_s);
    auto* memo = bound<DBMemo>(u"Rem"_s);
    memo->setFocus();
    memo->paste();
    EXPECT_EQ(plat.fieldByName(u"Rem"_s).asString(), u"Оплатасчета\nот 1 марта"_s);
}

TEST_F(DBControlsTest, NumberEditShowsItsFormatAndTellsValueChanges)
{
    auto* total = bound<DBNumberEdit>(u"Total"_s);
    total->setDisplayFormat(u",0.00"_s);
    auto* nds = bound<DBNumberEdit>(u"NDS"_s);
    nds->setDecimals(15);
    EXPECT_EQ(total->text(), QLocale().toString(1500.25, 'f', 2));
    // Focus swaps the formatted text for a plain one to edit: no grouping, only the locale's
    // decimal point.
    total->setFocus();
    EXPECT_EQ(total->text(), u"1500.25"_s.replace(u'.', QLocale().decimalPoint()));

    // Attached after binding, so the first value shown is not counted.
    QSignalSpy changes(nds, &DBNumberEdit::valueChanged);
    plat.next();  // empty -> 18
    plat.prior(); // 18 -> empty
    EXPECT_EQ(changes.count(), 2);
    plat.append(); // empty -> empty
    EXPECT_EQ(changes.count(), 2);
    plat.cancel(); // back on the last order: 18
    EXPECT_EQ(changes.count(), 3);

    // Stands in for the user at the calculator: it must open with the field's 18, and accepting it
    // with 12.5 must write the field, start editing and count as one more change.
    prompter.onExec = [](QDialog& d) {
        auto& calc = dynamic_cast<CalculatorDialog&>(d);
        EXPECT_EQ(calc.value(), 18.0);
        calc.setValue(12.5);
        return int(QDialog::Accepted);
    };
    nds->calculatorAction()->trigger();
    EXPECT_EQ(plat.state(), DataSetState::Edit);
    EXPECT_EQ(plat.fieldByName(u"NDS"_s).asFloat(), 12.5);
    EXPECT_EQ(changes.count(), 4);

    nds->setFocus();
    nds->selectAll();
    // The comma is taken as the decimal separator, giving 1.5, and the box keeps the text as typed
    // while it has focus.
    typeText(nds, u"1,5"_s);
    EXPECT_EQ(plat.fieldByName(u"NDS"_s).asFloat(), 1.5);
    typeText(nds, u"x"_s);
    EXPECT_EQ(nds->text(), u"1,5"_s);
}

TEST_F(DBControlsTest, LookupBoxStoresTheKeyAndShowsTheColumns)
{
    addRow(u"TPayType.DB"_s, {{u"FCode"_s, u"НС"_s}, {u"FDesc"_s, u"налог"_s}});
    addRow(u"TPayType.DB"_s, {{u"FCode"_s, u"ПЕ"_s}, {u"FDesc"_s, u"пени"_s}});
    data::Table types(u"TPayType.DB"_s);
    types.open();
    auto* box = new DBLookupBox(&window);
    box->show();
    box->setLookupField(u"FCode"_s);
    box->setLookupDisplay(u"FCode;FDesc"_s);
    box->setEmptyText(u"<нет>"_s);
    box->setLookupSource(&types);
    box->setDataSet(&plat);
    box->setDataField(u"PayType"_s);

    // Two codes plus the empty row make 3: row 0 is the empty one, row 1 is НС and row 2 is ПЕ.
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), u"<нет>"_s);
    EXPECT_EQ(box->model()->columnCount(), 2);
    box->selectRow(2);
    EXPECT_EQ(plat.state(), DataSetState::Edit);
    EXPECT_EQ(plat.fieldByName(u"PayType"_s).asString(), u"ПЕ"_s);
    EXPECT_EQ(box->currentText(), u"ПЕ"_s);
    EXPECT_EQ(types.fieldByName(u"FCode"_s).asString(), u"ПЕ"_s); // the list follows the key
    // Only the column shown in the closed box changes, from the code to its description; the
    // stored key stays ПЕ.
    box->setDisplayIndex(1);
    EXPECT_EQ(box->currentText(), u"пени"_s);
    // The empty row stores null, not an empty string or its own caption.
    box->selectRow(0);
    EXPECT_TRUE(plat.fieldByName(u"PayType"_s).isNull());
    EXPECT_EQ(box->currentText(), u"<нет>"_s);
    // Delete and Backspace choose the empty row, as they empty an edit box.
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        box->selectRow(1);
        ASSERT_EQ(plat.fieldByName(u"PayType"_s).asString(), u"НС"_s);
        QTest::keyClick(box, key);
        EXPECT_TRUE(plat.fieldByName(u"PayType"_s).isNull()) << key;
        EXPECT_EQ(box->currentText(), u"<нет>"_s);
    }

    addRow(u"TPayType.DB"_s, {{u"FCode"_s, u"ШТ"_s}, {u"FDesc"_s, u"штраф"_s}});
    // The row was added through another table object, so the open list needs a refresh to reach 3
    // + 1 = 4 rows.
    types.refresh();
    EXPECT_EQ(box->count(), 4);
    plat.post();
    plat.next();
    EXPECT_EQ(box->currentText(), u"<нет>"_s);
}

// The open list is as wide as its longest texts need, however narrow the box and its set width.
TEST_F(DBControlsTest, LookupListShowsWholeTextsAndTheBoxKeepsItsWidth)
{
    const QString longest = u"Организация, перечисляющая налог за третье лицо"_s;
    addRow(u"TAuthorStatus.DB"_s, {{u"FCode"_s, u"01"_s}, {u"FDesc"_s, u"налогоплательщик"_s}});
    addRow(u"TAuthorStatus.DB"_s, {{u"FCode"_s, u"02"_s}, {u"FDesc"_s, longest}});
    data::Table statuses(u"TAuthorStatus.DB"_s);
    statuses.open();
    auto* box = new DBLookupBox(&window);
    box->setLookupField(u"FCode"_s);
    box->setLookupDisplay(u"FCode;FDesc"_s);
    box->setLookupSource(&statuses);
    box->setDataSet(&plat);
    box->setDataField(u"PayerStatus"_s);
    // The list is told 200 pixels and the box 60, so neither figure may limit the popup's columns.
    box->setDropDownWidth(200);
    box->setFixedWidth(60);
    box->show();

    box->showPopup();
    auto* list = qobject_cast<QTreeView*>(box->view());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(box->width(), 60);
    EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance(longest));
    // Compares the visible area with the summed column widths; a smaller area would mean scrolling
    // sideways. The next check sets the upper limit, allowing 80 pixels beyond the texts.
    EXPECT_GE(list->viewport()->width(), list->header()->length()) << "no column is cut";
    EXPECT_LE(list->window()->width(), list->fontMetrics().horizontalAdvance(u"01 "_s + longest) + 80)
        << "no wider than its texts need";
    box->hidePopup();
}

TEST_F(DBControlsTest, DateEditWritesWholeDatesAndRefusesPartOfOne)
{
    auto* date = bound<DBDateEdit>(u"Date"_s);
    EXPECT_EQ(date->date(), QDate(2024, 3, 1));
    date->lineEdit()->setFocus();
    date->lineEdit()->selectAll();
    // Read as day, month, year: 02.04.2024 is 2 April, not 4 February.
    typeText(date->lineEdit(), u"02.04.2024"_s);
    EXPECT_EQ(plat.state(), DataSetState::Edit);
    EXPECT_EQ(plat.fieldByName(u"Date"_s).asDate(), QDate(2024, 4, 2));
    plat.post();

    date->lineEdit()->selectAll();
    typeText(date->lineEdit(), u"31.02"_s);
    // 31.02 has no year, so the post fails instead of storing a guess or the previous date, and
    // the record stays in edit state with nothing saved.
    EXPECT_THROW(plat.post(), ConvertError);
    EXPECT_EQ(plat.state(), DataSetState::Edit);
    plat.cancel();
    EXPECT_EQ(date->date(), QDate(2024, 4, 2));
    // The text is checked besides the date because the unfinished 31.02 could otherwise stay
    // visible over a correct value.
    EXPECT_EQ(date->text(), DateEdit::formatDate(QDate(2024, 4, 2)));
}

} // namespace
