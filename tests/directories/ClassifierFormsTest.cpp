/*
 * Puts six classifier windows, all built on TSimpleTableForm, through the same checks of display,
 * keyboard entry, storing and closing. The `Windows` table holds what differs between them, and
 * most tests loop over it, making a new form for each pass and emptying the database table so that
 * passes do not affect one another. Unlike a cached list, a row here reaches the database as soon
 * as it is posted; OK, Cancel and closing decide only about the row or cell still in editing.
 * Keyboard tests first wait until the window is active, then send keys to whichever widget has the
 * focus, since that changes between the grid and its cell editor.
 */
#include "DirectoriesFixture.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "directories/DirectoryParts.h"
#include "directories/TNaznPlatsForm.h"
#include "directories/TPlatKindForm.h"
#include "directories/TPlatNaznEdForm.h"
#include "directories/TSimpleTableForm.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kestrel;
using kestrel::test::DirectoriesFixture;
using kestrel::test::typeWhereFocused;
using namespace Qt::StringLiterals;

namespace {

class ClassifierFormsTest : public DirectoriesFixture
{
protected:
    // Takes the titles from the grid's model, where hidden fields have no column. A key that
    // became visible would therefore show up as an extra title.
    static QStringList titles(DBGrid* grid)
    {
        QStringList out;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            out << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
};

// One window with the values expected of it. `okHint` is empty for a window whose OK button has no
// hint, and `ownHints` tells whether the navigator has the directory hints or ten empty ones.
struct Window
{
    const char* name;
    std::function<std::unique_ptr<TSimpleTableForm>()> make;
    QString caption;
    QString table;
    QStringList titles;
    QString okHint;
    // Also the key that must be filled before a row can be stored.
    QString firstField; // written to add a row
    bool ownHints;
};

// Wraps the creation of one window type so that different types fit in one table. The caller sees
// only the base class and needs a cast for anything that belongs to a single window, such as a
// Cancel button.
template <typename T> std::function<std::unique_ptr<TSimpleTableForm>()> maker()
{
    return [] { return std::make_unique<T>(); };
}

// The table is built before main runs, when no widget can exist yet because there is no
// QApplication. That is why it holds functions that make windows and not the windows themselves.
const Window Windows[] = {
    {"payer statuses",
     maker<TAuthorStatusesForm>(),
     u"Статусы составителя платежного документа"_s,
     u"TAuthorStatus.db"_s,
     {u"Код"_s, u"Описание"_s},
     {},
     u"FCode"_s,
     true},
    {"payment bases",
     maker<TPayBasesForm>(),
     u"Основания платежа"_s,
     u"TPayBase.DB"_s,
     {u"Код"_s, u"Описание"_s},
     {},
     u"FCode"_s,
     true},
    {"payment types",
     maker<TPayTypesForm>(),
     u"Типы платежа"_s,
     u"TPayType.DB"_s,
     {u"Код"_s, u"Описание"_s},
     {},
     u"FCode"_s,
     true},
    {"payment kinds",
     maker<TPlatKindForm>(),
     u"Справочник видов платежа - Kestrel"_s,
     u"PlatKind.db"_s,
     {u"Название"_s},
     u"Подтвердить изменения"_s,
     u"PK_Name"_s,
     false},
    {"purpose codes",
     maker<TPlatNaznEdForm>(),
     u"Справочник назначений платежа"_s,
     u"PlatNazn.db"_s,
     {u"Код"_s, u"Описание"_s},
     u"Подтвердить изменения"_s,
     u"Code"_s,
     true},
    {"purpose texts",
     maker<TNaznPlatsForm>(),
     u"Назначения платежа"_s,
     u"NaznPlat.db"_s,
     {u"Назначение платежа"_s},
     u"Выбрать назначение платежа"_s,
     u"Descr"_s,
     true},
};

TEST_F(ClassifierFormsTest, EachWindowShowsItsTableAndAsksBeforeDeletingARow)
{
    for (const Window& w : Windows) {
        SCOPED_TRACE(w.name);
        addRow(w.table, {{w.firstField, u"01"_s}});
        const auto form = w.make();
        EXPECT_EQ(form->windowTitle(), w.caption);
        EXPECT_EQ(form->Table.tableName(), w.table);
        EXPECT_EQ(titles(form->Grid), w.titles);
        EXPECT_EQ(form->OKBtn->toolTip(), w.okHint);
        EXPECT_EQ(form->Navigator->hints(),
                  w.ownHints ? directoryNavigatorHints() : QStringList(10, QString()));
        EXPECT_TRUE(form->Grid->multiSelect());
        EXPECT_FALSE(form->Grid->isReadOnly());

        // Both answers are tried on the same row: No must leave the one record in place, so that
        // the Yes that follows has something to delete.
        prompter.answer(QMessageBox::No);
        EXPECT_FALSE(form->Grid->deleteCurrent());
        EXPECT_EQ(form->Table.recordCount(), 1);
        prompter.answer(QMessageBox::Yes);
        EXPECT_TRUE(form->Grid->deleteCurrent());
        EXPECT_EQ(rows(u"SELECT * FROM "_s + data::storageName(w.table)), QStringList());
        // One question for each of the two attempts. The list is emptied afterwards because the
        // prompter outlives the pass and the count would grow to four with the next window.
        EXPECT_EQ(prompter.asked.size(), 2);
        prompter.asked.clear();
    }
}

TEST_F(ClassifierFormsTest, TheKeysOfKindsAndTextsAreHiddenAndReadOnly)
{
    // Both windows must stay alive through the loop, which holds pointers to fields of their
    // tables.
    TPlatKindForm kinds;
    TNaznPlatsForm texts;
    for (const data::Field* f : {&kinds.Table.fieldByName(u"PK_ID"_s), &texts.Table.fieldByName(u"ID"_s)}) {
        EXPECT_FALSE(f->visible()) << f->fieldName().toStdString();
        EXPECT_TRUE(f->readOnly()) << f->fieldName().toStdString();
    }
}

// A kept window is only hidden by closing: its pending edit waits for the next showing.
TEST_F(ClassifierFormsTest, AKeptWindowKeepsItsPendingEditBetweenShowings)
{
    TAuthorStatusesForm form;
    form.ShowBeside();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    form.Navigator->BtnClick(DBNavigator::nbInsert);
    form.Table.fieldByName(u"FCode"_s).setValue(u"01"_s);
    form.Table.fieldByName(u"FDesc"_s).setValue(u"руководитель"_s);
    // Closing neither posts nor cancels the row: the table in the database is still empty, and the
    // next showing finds the form in Insert with the text typed before.
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(rows(u"SELECT * FROM TAuthorStatus"_s).isEmpty());

    form.ShowBeside();
    EXPECT_EQ(form.Table.state(), data::DataSetState::Insert);
    EXPECT_EQ(form.Table.fieldByName(u"FDesc"_s).asString(), u"руководитель"_s);
    form.Navigator->BtnClick(DBNavigator::nbFirst); // leaving the row stores it
    EXPECT_EQ(rows(u"SELECT FCode, FDesc FROM TAuthorStatus"_s), QStringList{u"01|руководитель"_s});

    // The second half changes the key of a stored row. OK posts the edit and hides the window, and
    // the single row now reads "02", so the row was updated and not added again.
    form.Table.edit();
    form.Table.fieldByName(u"FCode"_s).setValue(u"02"_s);
    form.OKBtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(rows(u"SELECT FCode FROM TAuthorStatus"_s), QStringList{u"02"_s});
}

TEST_F(ClassifierFormsTest, OkStoresThePendingEditAndCancelDropsIt)
{
    const struct
    {
        const char* name;
        // Opens the window and returns after it is closed, so the function given to expectDialog
        // has to be in place before this is called.
        std::function<void()> open;
        QString table;
        QString field;
        bool ok;
    } cases[] = {
        {"kinds, OK", [] { EditPlatKinds(); }, u"PlatKind"_s, u"PK_Name"_s, true},
        {"kinds, Cancel", [] { EditPlatKinds(); }, u"PlatKind"_s, u"PK_Name"_s, false},
        {"purpose codes, OK", [] { EditPlatNazns(); }, u"PlatNazn"_s, u"Code"_s, true},
        {"purpose codes, close box", [] { EditPlatNazns(); }, u"PlatNazn"_s, u"Code"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One function serves both window types and so takes their common base. The row is left
        // unposted, which makes the way of closing decide its fate.
        expectDialog<TSimpleTableForm>([&](TSimpleTableForm& f) {
            f.Table.append();
            f.Table.fieldByName(c.field).setValue(u"Срочно"_s);
            if (c.ok)
                return clickAndResult(f, f.OKBtn);
            // The payment-kind window is dismissed with its Cancel button. The other window is
            // closed by its close box, and its result is set beforehand so that a leftover value
            // is not taken for the answer.
            if (auto* kinds = dynamic_cast<TPlatKindForm*>(&f))
                return clickAndResult(f, kinds->CancelBtn);
            f.setResult(QDialog::Rejected); // as a modal run starts
            f.close();
            return f.result();
        });
        c.open();
        EXPECT_EQ(rows(u"SELECT %1 FROM %2"_s.arg(c.field, c.table)),
                  c.ok ? QStringList{u"Срочно"_s} : QStringList());
        // Cases come in pairs on one table, and the one that follows OK expects no rows at all.
        data::Query clear;
        clear.setSql(u"DELETE FROM "_s + c.table);
        clear.execSql();
    }
}

TEST_F(ClassifierFormsTest, ThePurposeTextWindowGivesTheChosenTextOnlyAfterOk)
{
    addRow(u"NaznPlat.db"_s, {{u"Descr"_s, u"Оплата по счету 1"_s}});
    addRow(u"NaznPlat.db"_s, {{u"Descr"_s, u"Оплата по счету 2"_s}});
    // One window serves both cases. After the first has chosen a text, the second must still give
    // no value, so an earlier choice may not linger in the form.
    TNaznPlatsForm form;
    const struct
    {
        const char* name;
        bool ok;
        std::optional<QString> chosen;
    } cases[] = {{"OK", true, u"Оплата по счету 2"_s}, {"close box", false, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDialog<TNaznPlatsForm>([&](TNaznPlatsForm& f) {
            // Moves off the first row, so a window that merely gave the row it opened on would
            // return "счету 1" and fail.
            f.Table.last();
            if (c.ok)
                return clickAndResult(f, f.OKBtn);
            f.setResult(QDialog::Rejected); // as a modal run starts
            f.close();
            return f.result();
        });
        EXPECT_EQ(form.Choose(), c.chosen);
    }
}

} // namespace

namespace {

void pressWhereFocused(Qt::Key key)
{
    // The focus is looked up for each key: with a cell open it is the cell's editor, and after
    // Return it is the grid again.
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, key);
    QCoreApplication::processEvents(); // the cell editor hands its text over queued
}

} // namespace

// The keyboard starts in the grid, "+" leaves it there, and what is typed (a space too) fills the
// new row instead of reaching OK.
TEST_F(ClassifierFormsTest, TypingAfterPlusFillsTheNewRow)
{
    for (const Window& w : Windows) {
        SCOPED_TRACE(w.name);
        addRow(w.table, {{w.firstField, u"05"_s}});
        const auto form = w.make();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        EXPECT_EQ(QApplication::focusWidget(), form->Grid);

        // Standing in the last column, "+" still starts the new row in its first.
        const int last = form->Grid->model()->columnCount() - 1;
        // The current cell is put in the last column on purpose. If "+" kept that column, the code
        // typed next would land in the description.
        form->Grid->setCurrentIndex(form->Grid->model()->index(0, last));
        QToolButton* plus = form->Navigator->button(DBNavigator::nbInsert);
        // A real mouse click is used because it could move the focus to the button, and the
        // following text would then miss the grid.
        QTest::mouseClick(plus, Qt::LeftButton);
        EXPECT_EQ(form->Table.state(), data::DataSetState::Insert);
        EXPECT_EQ(QApplication::focusWidget(), form->Grid);

        const QString textField =
            form->Grid->columnField(form->Grid->model()->columnCount() - 1)->fieldName();
        // In a window with one column the last column is the key itself. There is then no code to
        // type first and no Tab, and the text goes straight into the key.
        const bool twoColumns = textField != w.firstField;
        if (twoColumns) {
            typeWhereFocused(u"01"_s);
            pressWhereFocused(Qt::Key_Tab);
        }
        typeWhereFocused(u"Почтой срочно"_s);
        // The first Return only closes the cell, so the row is still in Insert and the window
        // open. The second one, pressed in the grid, acts as OK.
        pressWhereFocused(Qt::Key_Return); // the cell's text goes to the row
        EXPECT_TRUE(form->isVisible()) << "the space did not press OK";
        EXPECT_EQ(form->Table.fieldByName(textField).asString(), u"Почтой срочно"_s);
        EXPECT_EQ(form->Table.state(), data::DataSetState::Insert);

        pressWhereFocused(Qt::Key_Return); // outside the cell Enter is OK, never Cancel
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Accepted);
        // The row added beforehand has a key and no description, hence "05|" with nothing after
        // the bar.
        const QStringList expected = twoColumns ? QStringList{u"05|"_s, u"01|Почтой срочно"_s}
                                                : QStringList{u"05"_s, u"Почтой срочно"_s};
        const QString fields = twoColumns ? w.firstField + u", "_s + textField : textField;
        EXPECT_EQ(rows(u"SELECT %1 FROM %2"_s.arg(fields, data::storageName(w.table))), expected);
        EXPECT_TRUE(prompter.informed.isEmpty());
        data::Query clear;
        clear.setSql(u"DELETE FROM "_s + data::storageName(w.table));
        clear.execSql();
    }
}

// In an empty table (a new database) typing in the grid begins the first row with what was typed.
TEST_F(ClassifierFormsTest, TypingIntoAnEmptyGridBeginsTheFirstRow)
{
    for (const Window& w : Windows) {
        SCOPED_TRACE(w.name);
        const auto form = w.make();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The test depends on having no row at all: with one present, typing would change it and
        // the state would not be Insert.
        ASSERT_TRUE(form->Table.isEmpty());
        ASSERT_EQ(QApplication::focusWidget(), form->Grid);
        const QString firstColumn = form->Grid->columnField(0)->fieldName();
        typeWhereFocused(u"05"_s);         // fits a two-character code as well as a name
        pressWhereFocused(Qt::Key_Return); // the cell's text goes to the row
        EXPECT_EQ(form->Table.state(), data::DataSetState::Insert);
        EXPECT_EQ(form->Table.fieldByName(firstColumn).asString(), u"05"_s);
        // The row is posted directly and not through OK, which keeps the check to what typing in
        // the grid has put into it.
        form->Table.post();
        EXPECT_EQ(rows(u"SELECT %1 FROM %2"_s.arg(firstColumn, data::storageName(w.table))),
                  QStringList{u"05"_s});
        form->hide();
        data::Query clear;
        clear.setSql(u"DELETE FROM "_s + data::storageName(w.table));
        clear.execSql();
    }
}

// Down below a new row stores it and begins the next; below an untouched new row it does nothing.
TEST_F(ClassifierFormsTest, DownBelowANewRowStoresItAndBeginsTheNext)
{
    for (const Window& w : Windows) {
        SCOPED_TRACE(w.name);
        const auto form = w.make();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        const QString firstColumn = form->Grid->columnField(0)->fieldName();
        // Each round types a key, closes the cell with Return and presses Down, which posts the
        // row and begins another. After "05" and "06" two rows are stored and a third is waiting;
        // the first round also begins its own row, as the table is empty.
        for (const QString& value : {u"05"_s, u"06"_s}) {
            typeWhereFocused(value);
            pressWhereFocused(Qt::Key_Return);
            pressWhereFocused(Qt::Key_Down);
        }
        pressWhereFocused(Qt::Key_Down); // the third row is untouched: it stays the only new one
        EXPECT_EQ(form->Table.state(), data::DataSetState::Insert);
        EXPECT_EQ(rows(u"SELECT %1 FROM %2 ORDER BY 1"_s.arg(firstColumn, data::storageName(w.table))),
                  (QStringList{u"05"_s, u"06"_s}));
        // The third row is still in Insert and has no key. It is dropped here so that nothing is
        // left pending when the window is hidden.
        form->Table.cancel();
        form->hide();
        data::Query clear;
        clear.setSql(u"DELETE FROM "_s + data::storageName(w.table));
        clear.execSql();
    }
}

// A row without its key is not stored: an untouched new row is dropped without a word, one that
// holds other text is refused with a message and stays in editing.
TEST_F(ClassifierFormsTest, ARowWithAnEmptyKeyIsNotStored)
{
    const struct
    {
        const char* name;
        QString key;   // written to the key field
        QString other; // written to the description, when the window has one
        bool message;
    } cases[] = {
        {"untouched", {}, {}, false},
        {"blank key", u"  "_s, {}, true},
        {"only a description", {}, u"руководитель"_s, true},
    };
    for (const Window& w : Windows) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            const auto form = w.make();
            const QString table = data::storageName(w.table);
            form->Table.append();
            if (!c.key.isEmpty())
                form->Table.fieldByName(w.firstField).setValue(c.key);
            // The description goes by one of two field names, depending on the table. When neither
            // is found the pointer is null, and the case that needs a description is skipped for
            // that window.
            data::Field* desc = form->Table.findField(u"FDesc"_s) ? form->Table.findField(u"FDesc"_s)
                                                                  : form->Table.findField(u"Description"_s);
            if (!c.other.isEmpty()) {
                if (!desc)
                    continue; // the window has its key only
                desc->setValue(c.other);
            }
            form->OKBtn->click();
            EXPECT_EQ(rows(u"SELECT * FROM "_s + table), QStringList());
            if (c.message) {
                ASSERT_EQ(prompter.informed.size(), 1);
                // The message names the field by its label on the screen. For a key titled "Код"
                // it reads "Не заполнено поле «Код». Запись не сохранена."
                EXPECT_EQ(prompter.informed.front(),
                          u"Не заполнено поле «%1». Запись не сохранена."_s.arg(
                              form->Table.fieldByName(w.firstField).displayLabel()));
                EXPECT_EQ(form->Table.state(), data::DataSetState::Insert) << "the row stays in editing";
            } else {
                EXPECT_TRUE(prompter.informed.isEmpty());
                // Browse shows that the untouched row was cancelled, whereas a refused row stays
                // in Insert for the user to complete.
                EXPECT_EQ(form->Table.state(), data::DataSetState::Browse);
            }
            // The refusal cases expect exactly one message, so those of an earlier case have to
            // go.
            prompter.informed.clear();
        }
    }
}

// A row just stored and "+" again: the grid still shows every stored row while the new one waits.
TEST_F(ClassifierFormsTest, RowsStayVisibleWhileTheNextRowIsAdded)
{
    for (const char* code : {"01", "02", "03"})
        addRow(u"TAuthorStatus.db"_s, {{u"FCode"_s, QString::fromLatin1(code)}});
    TAuthorStatusesForm form;
    form.ShowBeside();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Reads the cells through the model, which leaves the current row where it is; moving the
    // table would end the insert being looked at.
    const auto shown = [&] {
        QStringList out;
        for (int r = 0; r < form.Grid->model()->rowCount(); ++r)
            out << form.Grid->model()->index(r, 0).data().toString();
        return out;
    };
    EXPECT_EQ(shown(), (QStringList{u"01"_s, u"02"_s, u"03"_s}));
    form.Navigator->BtnClick(DBNavigator::nbInsert);
    form.Table.fieldByName(u"FCode"_s).setValue(u"04"_s);
    form.Navigator->BtnClick(DBNavigator::nbInsert); // stores "04", starts the next row
    ASSERT_EQ(form.Table.state(), data::DataSetState::Insert);
    // Four stored rows and a last empty one. "04" was posted by the second insert and must show at
    // once, although the table was not opened again.
    EXPECT_EQ(shown(), (QStringList{u"01"_s, u"02"_s, u"03"_s, u"04"_s, QString()}));
}

// "+" on a long table: the grid goes to its end, where no row was read yet; those rows show.
TEST_F(ClassifierFormsTest, TheRowsBeforeANewRowShowAtTheEndOfALongTable)
{
    {
        data::Table kinds(u"PlatKind.db"_s);
        kinds.open();
        for (int i = 0; i < 300; ++i) {
            kinds.append();
            // Numbers are padded to three digits, "Вид 000" to "Вид 299", so that order by name
            // and order of adding agree and row r can be expected to hold number r.
            kinds.fieldByName(u"PK_Name"_s).setValue(u"Вид %1"_s.arg(i, 3, 10, QLatin1Char('0')));
            kinds.post();
        }
    }
    TPlatKindForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    QTest::mouseClick(form.Navigator->button(DBNavigator::nbInsert), Qt::LeftButton);
    ASSERT_EQ(form.Table.state(), data::DataSetState::Insert);
    QCoreApplication::processEvents();
    QAbstractItemModel* model = form.Grid->model();
    // The 300 stored rows and the new one, which has index 300.
    ASSERT_EQ(model->rowCount(), 301);
    // `rowAt(0)` is the row at the upper edge of the visible area. It must be far down the table,
    // or the loop would check rows that were read when the window opened and not those reached by
    // the jump to the end.
    const int first = form.Grid->rowAt(0);
    ASSERT_GT(first, 200) << "the grid shows its end";
    for (int r = first; r < 300; ++r)
        EXPECT_EQ(model->index(r, 0).data().toString(), u"Вид %1"_s.arg(r, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(model->index(300, 0).data().toString(), QString());
}

// Closing settles the open cell as the close implies: OK stores it with its row; the close box of
// the payment-kind window (which has Cancel) drops it; the kept windows only hide, and the cell's
// text stays in the row's pending edit.
TEST_F(ClassifierFormsTest, ClosingSettlesTheOpenCell)
{
    for (const Window& w : Windows) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (ok ? ", OK" : ", close box"));
            // Cleared at the start because both ways of closing use the same table, and the pass
            // before leaves its row there.
            data::Query clear;
            clear.setSql(u"DELETE FROM "_s + data::storageName(w.table));
            clear.execSql();
            addRow(w.table, {{w.firstField, u"01"_s}});
            const auto form = w.make();
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            const QString first = form->Grid->columnField(0)->fieldName();
            form->Grid->setCurrentIndex(form->Grid->model()->index(0, 0));
            // Typing over the current cell opens the editor and replaces "01". The text is in the
            // editor only, not yet in the row, when the window is closed.
            typeWhereFocused(u"07"_s);
            ASSERT_TRUE(form->Grid->editorOpen());
            if (ok)
                form->OKBtn->click();
            else
                form->close();
            EXPECT_FALSE(form->isVisible());
            EXPECT_FALSE(form->Grid->editorOpen());
            // Of these windows only the one for payment kinds drops the text on its close box.
            const bool kept = w.table != u"PlatKind.db"_s;
            const QString stored = ok ? u"07"_s : u"01"_s;
            EXPECT_EQ(rows(u"SELECT %1 FROM %2"_s.arg(first, data::storageName(w.table))),
                      QStringList{stored});
            // The row in the form and the row in the database are checked apart. OK gives "07" in
            // both. The close box gives "01" in both for payment kinds, but for the others "07" in
            // the form and "01" in the database, since their edit is still pending.
            EXPECT_EQ(form->Table.fieldByName(first).asString(), ok || kept ? u"07"_s : u"01"_s);
            EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
        }
    }
}
