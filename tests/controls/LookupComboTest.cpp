// The lookup combo box over one directory table whose display values are, in locate order,
// «Восток» and «Восход» (and «Альфа», an unrelated payer to start from).

#include "LookupFixture.h"
#include "controls/DateEdit.h"
#include "controls/TMyList.h"
#include "controls/TZfDBLookupComboBox.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Binds a combo box to the payer field of one order and lets the tests type, choose and leave. Two
// tables are involved: `plat` holds the order being edited, `src` the list searched. The tests
// compare the text, the key in `plat`, the record `src` stands on and the counted events.
class LookupComboTest : public LookupFixture
{
protected:
    void SetUp() override
    {
        LookupFixture::SetUp();
        vostok = addEnterprise(u"Восток"_s);
        voshod = addEnterprise(u"Восход"_s);
        alfa = addEnterprise(u"Альфа"_s);
        // Not a payer, so the list, filtered on IsSrc, does not hold it, although an order may
        // still refer to its ID.
        beta = addEnterprise(u"Бета, не плательщик"_s, {}, false);
    }

    // An order with payer `payer` (0: none) in browse state, the payer box bound to it.
    void open(int payer)
    {
        orderId = addOrder(payer);
        plat = std::make_unique<data::Table>(u"PLAT.DB"_s);
        plat->open();
        ASSERT_TRUE(plat->locate(u"ID"_s, orderId, {}));
        src = std::make_unique<data::Table>(u"Enterprise.DB"_s);
        // Restricts the list to payers: «Восток», «Восход» and «Альфа», but not «Бета, не
        // плательщик».
        src->setFilterField(u"IsSrc"_s);
        src->open();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // The window is the parent of both the combo box and the line edit and deletes them, so
        // the raw pointers are valid as long as `window` is.
        combo = new TZfDBLookupComboBox(window.get());
        next = new QLineEdit(window.get());
        layout->addWidget(combo);
        layout->addWidget(next);
        combo->setDataSource(plat.get());
        // The order's Src holds an enterprise ID; the box looks that ID up in the list and shows
        // the record's ShortName.
        combo->setDataField(u"Src"_s);
        combo->setLookupSource(src.get());
        combo->setLookupField(u"ID"_s);
        combo->setLookupDisplay(u"ShortName"_s);
        combo->OnFound = [this](TZfDBLookupComboBox* sender) {
            EXPECT_EQ(sender, combo);
            ++found;
        };
        combo->OnNotFound = [this](TZfDBLookupComboBox* sender) {
            EXPECT_EQ(sender, combo);
            ++notFound;
        };
        // The window has to be active before the box can take the focus, and the focus matters
        // because the tests check what happens on leaving.
        activate(*window);
        combo->setFocus();
        ASSERT_TRUE(combo->hasFocus());
    }

    // Selecting everything first makes the first typed character replace the old text, so the
    // search starts from that character alone.
    void retype(const QString& text)
    {
        combo->selectAll();
        typeText(combo, text);
    }
    // Tab moves the focus on to `next`; losing the focus is what makes the box check its text.
    void leave() { QTest::keyClick(combo, Qt::Key_Tab); }
    QVariant payer() const { return plat->fieldByName(u"Src"_s).value(); }

    int vostok = 0, voshod = 0, alfa = 0, beta = 0, orderId = 0;
    int found = 0, notFound = 0;
    // The tables are declared before `window`, so the combo box is destroyed first, while both of
    // its sources still exist.
    std::unique_ptr<data::Table> plat, src;
    std::unique_ptr<QWidget> window;
    TZfDBLookupComboBox* combo = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(LookupComboTest, TypingCompletesFromTheRecordReached)
{
    open(vostok);
    EXPECT_EQ(combo->text(), u"Восток"_s) << "the text follows the data field's key";

    // Traced: «В» reaches «Восток» and adds «осток» as a selection. Typing «ос» replaces the
    // selection, giving «Вос», which completes with «ток». Then «х» makes «Восх», which moves the
    // list on to «Восход».
    combo->clear();
    typeText(combo, u"В"_s);
    EXPECT_EQ(combo->text(), u"Восток"_s);
    EXPECT_EQ(combo->selectedText(), u"осток"_s);
    EXPECT_EQ(combo->cursorPosition(), 1) << "the caret stays after the typed part";
    typeText(combo, u"ос"_s);
    EXPECT_EQ(combo->selectedText(), u"ток"_s);
    EXPECT_EQ(shortName(*src), u"Восток"_s);

    typeText(combo, u"х"_s);
    EXPECT_EQ(combo->text(), u"Восход"_s);
    EXPECT_EQ(combo->selectedText(), u"од"_s);
    EXPECT_EQ(shortName(*src), u"Восход"_s);
    EXPECT_EQ(payer().toInt(), vostok) << "typing does not write the data field";
    EXPECT_EQ(found + notFound, 0);
}

TEST_F(LookupComboTest, LowerCaseLocatesWithoutCompleting)
{
    open(alfa);
    retype(u"в"_s);
    // The search ignores letter case and reaches «Восток», but completing «в» would join the typed
    // small letter to the rest of a capitalised name, so the text is left alone.
    EXPECT_EQ(shortName(*src), u"Восток"_s);
    EXPECT_EQ(combo->text(), u"в"_s);
    EXPECT_FALSE(combo->hasSelectedText());
}

TEST_F(LookupComboTest, BackspaceTakesTheCompletionAndOneCharacterWithoutSearching)
{
    open(0);
    typeText(combo, u"Восх"_s);
    ASSERT_EQ(combo->text(), u"Восход"_s);
    // After «Восх» the completion «од» is selected. Backspace removes it together with the «х»,
    // which leaves «Вос».
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->text(), u"Вос"_s) << "a search would have completed «Вос» again";
    // The list still stands on «Восход»; a search for «Вос» would have moved it back to «Восток».
    EXPECT_EQ(shortName(*src), u"Восход"_s);

    combo->clear();
    typeText(combo, u"В"_s);
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->text(), QString());
}

TEST_F(LookupComboTest, LeavingWithTheWholeNameFindsIt)
{
    open(alfa);
    retype(u"Восход"_s);
    leave();
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(found, 1);
    EXPECT_EQ(notFound, 0);
    EXPECT_EQ(payer().toInt(), voshod);
    // The key is written but not posted: saving the order is left to whoever owns the data set.
    EXPECT_EQ(plat->state(), data::DataSetState::Edit);
    EXPECT_EQ(combo->text(), u"Восход"_s);
}

TEST_F(LookupComboTest, APrefixIsNotFoundAndKeepsTheOldKey)
{
    open(alfa);
    retype(u"Вос"_s);
    ASSERT_EQ(combo->selectedText(), u"ток"_s);
    // Removes the selected «ток», so the box is left with the bare prefix and not with a whole
    // name.
    QTest::keyClick(combo, Qt::Key_Delete);
    ASSERT_EQ(combo->text(), u"Вос"_s);
    leave();
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(combo->text(), u"Вос"_s);
    EXPECT_EQ(payer().toInt(), alfa);
    // The list stays on the record the search reached, while the order keeps its old key; the two
    // may differ after a failed check.
    EXPECT_EQ(shortName(*src), u"Восток"_s);
    EXPECT_EQ(plat->state(), data::DataSetState::Edit) << "edit state is entered on every check";
}

TEST_F(LookupComboTest, TextThatIsNoWholeNameIsNotFound)
{
    struct Case
    {
        const char* typed;
        const char* why;
    };
    const Case cases[] = {
        {"", "an empty text"}, {"восход", "another letter case"}, {"Восходы", "a longer text"}};
    open(vostok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        combo->setFocus();
        // setText() is used in place of typing, so no completion is added and exactly this text is
        // judged.
        combo->setText(QString::fromUtf8(c.typed));
        // Reset on each pass, because the counters would otherwise carry over from the case
        // before.
        found = notFound = 0;
        leave();
        EXPECT_EQ(notFound, 1);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(payer().toInt(), vostok);
    }
}

TEST_F(LookupComboTest, DeleteDeletesAndNeverTypes)
{
    open(alfa);
    retype(u"Вос"_s);
    ASSERT_EQ(combo->selectedText(), u"ток"_s);
    pressDelete(combo);
    EXPECT_EQ(combo->text(), u"Вос"_s) << "the selected completion goes, nothing comes instead";
    combo->setCursorPosition(1);
    pressDelete(combo);
    // With the caret after «В», Delete takes the «о» that follows: «Вос» becomes «Вс».
    EXPECT_EQ(combo->text(), u"Вс"_s) << "the character after the caret";
    leave();
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(payer().toInt(), alfa);
}

TEST_F(LookupComboTest, APasteBringsNoControlCharacters)
{
    open(alfa);
    combo->selectAll();
    // Dropping the delete character, the tab and the line break leaves «Восход», which is a whole
    // name and so is found on leaving.
    QApplication::clipboard()->setText(u"Вос\x7f\tход\n"_s);
    combo->paste();
    EXPECT_EQ(combo->text(), u"Восход"_s);
    leave();
    EXPECT_EQ(found, 1);
    EXPECT_EQ(payer().toInt(), voshod);
}

TEST_F(LookupComboTest, PassingThroughChangesNothing)
{
    open(voshod);
    ASSERT_EQ(plat->state(), data::DataSetState::Browse);
    leave();
    EXPECT_EQ(found + notFound, 0);
    EXPECT_EQ(plat->state(), data::DataSetState::Browse) << "not even edit state";
    EXPECT_EQ(payer().toInt(), voshod);

    // A text that was not accepted is judged again on the next leaving.
    combo->setFocus();
    retype(u"Вос"_s);
    pressDelete(combo);
    leave();
    combo->setFocus();
    leave();
    // One count for each leaving: the second time nothing was typed, yet the refused text «Вос» is
    // still in the box.
    EXPECT_EQ(notFound, 2);
    // Typed back to the whole name, it is found and written.
    combo->setFocus();
    retype(u"Восход"_s);
    leave();
    EXPECT_EQ(found, 1);
}

TEST_F(LookupComboTest, AKeyTheListDoesNotHoldIsNotShownAsAnotherRecord)
{
    open(beta); // not a payer: the list stands on its first record
    EXPECT_EQ(combo->text(), QString()) << "an ID key is not the display text";
    // A handler may supply the text for a key the list lacks. PopupChanged() makes the box work
    // out its text again, and a text got this way is not checked on leaving.
    combo->UnlistedText = [](TZfDBLookupComboBox*) { return u"Бета"_s; };
    combo->PopupChanged();
    EXPECT_EQ(combo->text(), u"Бета"_s);
    leave();
    EXPECT_EQ(found + notFound, 0);
    EXPECT_EQ(payer().toInt(), beta);
    EXPECT_EQ(plat->state(), data::DataSetState::Browse);
}

TEST_F(LookupComboTest, CheckRunByTheHostFindsTextPutInByCode)
{
    open(0);
    // The order is put in edit state first, and Check() is then called directly, without the focus
    // moving.
    plat->edit();
    combo->setText(u"Восток"_s);
    combo->Check();
    EXPECT_EQ(found, 1);
    EXPECT_EQ(payer().toInt(), vostok);
}

TEST_F(LookupComboTest, ARecordThatCannotBeEditedRaisesNoEvent)
{
    open(vostok);
    // Stands in for a data set that refuses edit(): leaving the box tries to enter edit state,
    // fails, and must stop before either event.
    data::Query readOnly;
    readOnly.setSql(u"SELECT * FROM PLAT"_s);
    readOnly.open();
    combo->setDataSource(&readOnly);
    combo->setText(u"Восход"_s);
    leave();
    EXPECT_EQ(found + notFound, 0);
    ASSERT_EQ(prompter.informed.size(), 1) << "the engine's refusal reaches the error display";
    // The query is local, so the box is bound to the order's table again before the query is
    // destroyed.
    combo->setDataSource(plat.get());
}

TEST_F(LookupComboTest, ChoosingInThePopupWritesAtOnceAndFindsOnLeaving)
{
    open(alfa);
    combo->ButtonCLick();
    ASSERT_TRUE(combo->listVisible());
    TMyList* list = combo->popupList();
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(combo->hasFocus()) << "the popup never takes the focus";
    // Rows in table order: Восток, Восход, Альфа.
    const QPoint second(10, list->clientRect().top() + list->rowHeight() + list->rowHeight() / 2);
    QTest::mouseClick(list, Qt::LeftButton, {}, second);
    EXPECT_FALSE(combo->listVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(payer().toInt(), voshod);
    EXPECT_EQ(combo->text(), u"Восход"_s);
    EXPECT_EQ(found + notFound, 0) << "a selection raises no event";
    EXPECT_TRUE(combo->hasFocus());
    leave();
    // Choosing wrote the key without an event; the check on leaving then finds the chosen text and
    // raises the one event.
    EXPECT_EQ(found, 1);
}

TEST_F(LookupComboTest, ArrowKeysMoveThePopupSelection)
{
    open(0);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_FALSE(combo->listVisible());
    EXPECT_TRUE(payer().isNull()) << "with the list hidden the arrows do nothing";

    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->listVisible()) << "Alt+Down opens the list";
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(payer().toInt(), vostok) << "an empty key: the first record";
    EXPECT_EQ(combo->text(), u"Восток"_s);
    EXPECT_FALSE(combo->listVisible());

    // Each choice closes the list, so it is opened again before the next arrow key.
    combo->ButtonCLick();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(payer().toInt(), voshod) << "the record after the key's";
    combo->ButtonCLick();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(payer().toInt(), vostok);
    EXPECT_EQ(found + notFound, 0);
}

TEST_F(LookupComboTest, PopupWidthRule)
{
    // A short name as long as the field holds, in the widest capital letter.
    const QString longest(40, u'M');
    // Added before open(), so the list already holds the long name when its columns are measured.
    addEnterprise(longest);
    open(vostok);
    combo->setFixedWidth(105);
    TMyList* list = combo->popupList();
    // Closes the list before setting the width and then opens it again, so each width is applied
    // by a fresh opening.
    const auto drop = [&](int width) {
        combo->wrListVisible(false);
        combo->setDropDownWith(width);
        combo->wrListVisible(true);
        EXPECT_EQ(list->pos(), combo->mapToGlobal(QPoint(0, combo->height()))) << "just under the box";
    };
    drop(300);
    EXPECT_EQ(list->width(), 300) << "the width asked for";
    drop(0);
    EXPECT_EQ(list->width(), 105) << "0: the box's own width";

    // -1: as wide as the columns need, so that the longest name is shown whole beside the scroll bar.
    drop(-1);
    EXPECT_GT(list->width(), 105);
    // The client width leaves out the scroll bar, so this is the room the name really has.
    EXPECT_GE(list->clientRect().width(), list->fontMetrics().horizontalAdvance(longest));

    // A second column gets room of its own, within the screen.
    const int oneColumn = list->width();
    combo->wrListVisible(false);
    combo->setLookupDisplay(u"ShortName;Name"_s);
    drop(-1);
    EXPECT_GT(list->width(), oneColumn);
    EXPECT_LE(list->width(), combo->screen()->geometry().width());
    combo->wrListVisible(false);
}

TEST_F(LookupComboTest, TheTextFollowsTheEditedRecord)
{
    const int second = addOrder(voshod);
    open(vostok);
    const int third = addOrder(0);
    // The third order was added after `plat` was opened, so the table is refreshed before that
    // order is sought.
    plat->refresh();
    // Leaves a half-typed text in the box; moving to another order must replace it with that
    // order's payer.
    retype(u"Аль"_s);
    ASSERT_TRUE(plat->locate(u"ID"_s, second, {}));
    EXPECT_EQ(combo->text(), u"Восход"_s);
    ASSERT_TRUE(plat->locate(u"ID"_s, third, {}));
    EXPECT_EQ(combo->text(), QString()) << "a null key shows an empty text";
}

TEST_F(LookupComboTest, AFocusRequestForTheFieldFocusesTheCombo)
{
    open(vostok);
    next->setFocus();
    found = 0;
    // The request is made to the field, which knows nothing of the box; the box bound to that
    // field has to answer it.
    plat->fieldByName(u"Src"_s).focusControl();
    EXPECT_TRUE(combo->hasFocus());
}

TEST_F(LookupComboTest, LeavingClosesTheList)
{
    open(vostok);
    combo->ButtonCLick();
    ASSERT_TRUE(combo->listVisible());
    combo->ButtonCLick();
    EXPECT_FALSE(combo->listVisible()) << "the button toggles";
    // The second click closed the list, so this one opens it again for leave() to close.
    combo->ButtonCLick();
    leave();
    EXPECT_FALSE(combo->listVisible());
    EXPECT_FALSE(combo->popupList()->isVisible());
    EXPECT_EQ(found + notFound, 0) << "nothing chosen, nothing typed";
}

// Drop-downs near the screen's edges open where they can be seen whole: above a box at the bottom,
// moved left from the right edge; one far from the edges opens under its box.
TEST_F(LookupComboTest, DropDownsOpenWithinTheScreen)
{
    open(alfa);
    combo->setDropDownWith(300);
    auto* date = new DateEdit(window.get());
    window->layout()->addWidget(date);
    // The window is 160 pixels wide and the list 300, so at the right edge the list fits just by
    // moving left of its box.
    window->resize(160, window->sizeHint().height());
    const QRect area = window->screen()->availableGeometry();
    const auto popupOf = [&](bool calendar) -> QWidget* {
        // The calendar widget sits inside a popup window of its own, and it is that window whose
        // position counts.
        return calendar ? date->findChild<QCalendarWidget*>()->window() : combo->popupList();
    };
    const auto dropDown = [&](bool calendar) {
        if (calendar)
            date->calendarButton()->click();
        else
            combo->ButtonCLick();
        QApplication::processEvents();
    };
    for (const bool calendar : {false, true}) {
        SCOPED_TRACE(calendar ? "calendar" : "lookup list");
        const QWidget* box = calendar ? static_cast<QWidget*>(date) : combo;
        // QRect::right() is the last column inside the rectangle, hence the + 1: with right() 1919
        // and a width of 160 the window starts at 1760 and ends at 1919. The bottom works the same
        // way.
        window->move(area.right() - window->width() + 1, area.bottom() - window->height() + 1);
        QApplication::processEvents();
        dropDown(calendar);
        QWidget* popup = popupOf(calendar);
        ASSERT_TRUE(popup->isVisible());
        EXPECT_TRUE(area.contains(popup->geometry())) << "at the bottom right corner";
        EXPECT_LE(popup->geometry().bottom(), box->mapToGlobal(QPoint(0, 0)).y()) << "above the box";
        popup->hide();
        // The popup was hidden directly, not through the box. The lookup button toggles, so it is
        // clicked once more to bring the box back to closed before the next dropDown().
        if (!calendar)
            combo->ButtonCLick();

        // Near the top left corner there is room below and to the right, so the popup must open
        // exactly under its box.
        window->move(area.topLeft() + QPoint(20, 20));
        QApplication::processEvents();
        dropDown(calendar);
        EXPECT_EQ(popup->geometry().topLeft(), box->mapToGlobal(QPoint(0, box->height()))) << "under the box";
        popup->hide();
        if (!calendar)
            combo->ButtonCLick();
    }
}

} // namespace
