// The lookup list over the payment purpose codes: twelve codes "01" … "12" shown as two columns
// (Code;Description), bound to the order's PlatNazn.

#include "LookupFixture.h"
#include "controls/TZFDBLookupList.h"

#include <QImage>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Each test works on two open tables: plat holds the one order whose field the list writes, codes
// supplies the rows it shows. Tests read the result back through code(), that is from the order's
// field and not from the list. Members are destroyed in reverse order, so window goes first and
// takes its child list with it while both tables still exist.
class LookupListTest : public LookupFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the inserts and the tables below need its database.
        LookupFixture::SetUp();
        // The code is padded to two digits, so text order and number order agree: 1 gives "01", 12
        // gives "12". The description takes the same number unpadded.
        for (int i = 1; i <= 12; ++i)
            exec(u"INSERT INTO PlatNazn (Code, Description) VALUES ('%1', 'Назначение номер %2')"_s
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i));
        // One order must exist for plat to have a record to edit. Its PlatNazn is left unset, so
        // every test starts with an empty key.
        addOrder(0);
        plat = std::make_unique<data::Table>(u"PLAT.DB"_s);
        plat->open();
        codes = std::make_unique<data::Table>(u"PlatNazn.db"_s);
        codes->open();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        list = new TZFDBLookupList(window.get());
        layout->addWidget(list);
        layout->addStretch();
        list->setDataSource(plat.get());
        list->setDataField(u"PlatNazn"_s);
        list->setLookupSource(codes.get());
        list->setLookupField(u"Code"_s);
        list->setLookupDisplay(u"Code;Description"_s);
        window->resize(400, 300);
        // The focus and keyboard tests need an active window, so this comes last, once the list is
        // fully bound.
        activate(*window);
    }

    // Changes the field through the table and not through the list, so the list has to follow its
    // data source. Posting takes plat out of Edit; a test that later finds it in Edit knows the
    // list put it there.
    void setCode(const QString& code)
    {
        plat->edit();
        plat->fieldByName(u"PlatNazn"_s).setValue(code);
        plat->post();
    }
    QString code() const { return plat->fieldByName(u"PlatNazn"_s).asString(); }
    // Rows count from the top of the box, not from the first record. With a client top of 2 and
    // rows 20 high, row 3 has its centre at 2 + 60 + 10 = 72.
    QPoint rowCentre(int row) const
    {
        return QPoint(10, list->clientRect().top() + row * list->rowHeight() + list->rowHeight() / 2);
    }
    QImage picture() const { return list->grab().toImage(); }

    std::unique_ptr<data::Table> plat, codes;
    std::unique_ptr<QWidget> window;
    TZFDBLookupList* list = nullptr;
};

TEST_F(LookupListTest, DisplayFieldComesFromLookupDisplay)
{
    // Addresses are compared: the list must hand out the field object of codes itself, not an
    // equal one.
    EXPECT_EQ(list->displayField(), &codes->fieldByName(u"Code"_s));
    EXPECT_EQ(list->listFields().size(), 2);
    list->setLookupDisplayIndex(1);
    EXPECT_EQ(list->displayField(), &codes->fieldByName(u"Description"_s));
    list->setLookupDisplayIndex(5);
    EXPECT_EQ(list->displayField(), &codes->fieldByName(u"Code"_s))
        << "an index out of range means the first";
    // With no display names the key field is the single column.
    list->setLookupDisplay(QString());
    EXPECT_EQ(list->listFields(), QList<data::Field*>{list->keyField()});
    EXPECT_EQ(list->displayField(), list->keyField());
    EXPECT_THROW(list->setLookupDisplay(u"Code;NoSuchField"_s), DatabaseError);
}

TEST_F(LookupListTest, ColumnsAreDrawnSideBySide)
{
    const QImage image = picture();
    const int m = list->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    // The Code column is as wide as its display width in letters "M", plus 4 pixels. With a width
    // of 2 and an "M" of 10 pixels the dividing line is 24 pixels from the left edge.
    const int line = list->clientRect().left() + codes->fieldByName(u"Code"_s).displayWidth() * m + 4;
    const int y = rowCentre(3).y();
    const QColor background = list->palette().color(QPalette::Base);
    EXPECT_EQ(image.pixelColor(line, y), list->palette().color(QPalette::Button)) << "the line after Code";
    EXPECT_EQ(image.pixelColor(line - 2, y), background) << "a short code leaves its column's end empty";
    // Where the glyphs fall depends on the font, so a band of seven pixel rows around the centre
    // is scanned until one pixel differs from the background.
    bool description = false;
    for (int x = line + 2; x < list->clientRect().right() && !description; ++x)
        for (int dy = -3; dy <= 3 && !description; ++dy)
            description = image.pixelColor(x, y + dy) != background;
    EXPECT_TRUE(description) << "Description fills the rest";
}

TEST_F(LookupListTest, KeysMoveFromTheKeysRecord)
{
    // setCode() posts, so the Edit state checked after the first key press comes from the list.
    setCode(u"03"_s);
    EXPECT_EQ(list->keyValue(), u"03"_s);
    list->KeyDown(Qt::Key_Down, {});
    EXPECT_EQ(code(), u"04"_s);
    EXPECT_EQ(plat->state(), data::DataSetState::Edit);
    // Seven rows are on display, so a page is six records: from "04" to "10".
    list->KeyDown(Qt::Key_PageDown, {});
    EXPECT_EQ(code(), u"10"_s) << "a page is the rows on display less one";
    list->KeyDown(Qt::Key_Home, {});
    EXPECT_EQ(code(), u"01"_s);
    list->KeyDown(Qt::Key_End, {});
    EXPECT_EQ(code(), u"12"_s);
    // Leaves Edit again, so that the last check shows a new write although the code does not
    // change.
    plat->post();
    list->KeyDown(Qt::Key_Down, {});
    EXPECT_EQ(code(), u"12"_s) << "nothing past the end: the same record again";
    EXPECT_EQ(plat->state(), data::DataSetState::Edit) << "and it is written again";
}

TEST_F(LookupListTest, AnEmptyKeyGoesToTheFirstRecord)
{
    ASSERT_TRUE(list->keyValue().isEmpty());
    // Leaves codes on its last record. Reaching "01" then shows that an empty key starts at the
    // top and not from the table's current record.
    codes->last();
    list->KeyDown(Qt::Key_Down, {});
    EXPECT_EQ(code(), u"01"_s);
}

TEST_F(LookupListTest, EmptyRowStandsForNoKey)
{
    list->setDisplayEmpty(u"нет"_s);
    EXPECT_EQ(list->recordCount(), list->rowCount() - 1) << "the empty row takes one row of the buffer";
    const QColor highlight = list->palette().color(QPalette::Highlight);
    // The pixel near the right edge is taken to show the row's background rather than its text.
    EXPECT_EQ(picture().pixelColor(list->clientRect().right() - 2, rowCentre(0).y()), highlight);

    // The empty row holds row 0, so the first record is drawn in row 1 and the highlight moves
    // there.
    setCode(u"01"_s);
    EXPECT_NE(picture().pixelColor(list->clientRect().right() - 2, rowCentre(0).y()), highlight);
    EXPECT_EQ(picture().pixelColor(list->clientRect().right() - 2, rowCentre(1).y()), highlight);
    list->KeyDown(Qt::Key_Up, {});
    EXPECT_TRUE(plat->fieldByName(u"PlatNazn"_s).isNull())
        << "Up from the first record chooses the empty row";
    EXPECT_TRUE(list->keyValue().isEmpty());
    // A second Up has nowhere to go, and the field stays null.
    list->KeyDown(Qt::Key_Up, {});
    EXPECT_TRUE(plat->fieldByName(u"PlatNazn"_s).isNull());
    list->KeyDown(Qt::Key_Down, {});
    EXPECT_EQ(code(), u"01"_s);
}

TEST_F(LookupListTest, RowCountIsClampedAndOnlyThoseRowsAreRead)
{
    struct Case
    {
        int asked, rows;
    };
    // The count is kept within 1 to 50. At 50 rows the buffer still holds just the 12 records
    // there are.
    for (const Case c : {Case{0, 1}, Case{80, 50}, Case{5, 5}}) {
        list->SetRowCount(c.asked);
        EXPECT_EQ(list->rowCount(), c.rows) << c.asked;
        EXPECT_EQ(list->height(), c.rows * list->rowHeight() + list->borderSize());
        EXPECT_EQ(list->recordCount(), std::min(c.rows, 12)) << "the buffer holds the rows on display";
    }
    // Three and a half rows of height are cut to three, and the list then shrinks to fit them
    // exactly.
    list->resize(list->width(), 3 * list->rowHeight() + list->borderSize() + list->rowHeight() / 2);
    EXPECT_EQ(list->rowCount(), 3) << "whole rows only";
    EXPECT_EQ(list->height(), 3 * list->rowHeight() + list->borderSize());
}

TEST_F(LookupListTest, ScrollBarShowsWhereTheRowsAre)
{
    QScrollBar* bar = list->scrollBar();
    ASSERT_EQ(list->rowCount(), 7);
    EXPECT_TRUE(bar->isVisibleTo(list));
    // The maximum is not the number of hidden rows, which would be 12 - 7 = 5. The position reads
    // 0 at the first record, 2 for "06" in between and 4 at the last.
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 0);
    setCode(u"06"_s);
    EXPECT_EQ(bar->value(), 2);
    codes->last();
    EXPECT_EQ(bar->value(), 4);

    // Scrolling moves the rows, not the key.
    codes->first();
    // Rows "01" to "07" become "02" to "08", and the current record is the one that came into
    // view, at index 6.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(list->recordIndex(), list->rowCount() - 1);
    EXPECT_EQ(codes->fieldByName(u"Code"_s).asString(), u"08"_s) << "one record past the last row";
    EXPECT_EQ(list->keyValue(), u"06"_s);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(codes->fieldByName(u"Code"_s).asString(), u"01"_s);

    list->SetRowCount(20);
    EXPECT_EQ(bar->maximum(), 0) << "all records on display: no bar";
    EXPECT_FALSE(bar->isVisibleTo(list));
}

TEST_F(LookupListTest, MouseSelectsAndScrollsWhenDraggedOut)
{
    codes->first();
    QTest::mouseClick(list, Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(code(), u"03"_s);

    // Which code is in the top row depends on how the list has scrolled, so the test reads it
    // after the press and measures the drag against it.
    setCode(u"06"_s);
    QTest::mousePress(list, Qt::LeftButton, {}, rowCentre(0));
    const QString first = code();
    EXPECT_EQ(first, codes->fieldByName(u"Code"_s).asString());
    QTest::mouseMove(list, QPoint(10, list->clientRect().top() - 5));
    EXPECT_EQ(code().toInt(), first.toInt() - 1) << "above the box: one record up";
    // The further out the mouse is, the shorter the interval: 125 at 5 pixels above the box, 0 at
    // 20. Zero is still a running timer; -1 is the stopped one.
    EXPECT_EQ(list->autoScrollInterval(), 125);
    QTest::mouseMove(list, QPoint(10, list->clientRect().top() - 20));
    EXPECT_EQ(list->autoScrollInterval(), 0);
    QTest::mouseMove(list, rowCentre(1));
    EXPECT_EQ(list->autoScrollInterval(), -1) << "inside the box the timer stops";
    QTest::mouseRelease(list, Qt::LeftButton, {}, rowCentre(1));
    EXPECT_FALSE(list->tracking());
}

TEST_F(LookupListTest, TypedSearchWhenTheListHasTheFocus)
{
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    // Codes below ten begin with "0", so the first one starting with "1" is "10". The next
    // character is added to the text typed so far, giving "12".
    typeText(list, u"1"_s);
    EXPECT_EQ(code(), u"10"_s);
    typeText(list, u"2"_s);
    EXPECT_EQ(code(), u"12"_s);
    typeText(list, u"5"_s);
    EXPECT_EQ(code(), u"12"_s) << "«125» finds nothing and changes nothing";
}

TEST_F(LookupListTest, AnUnknownKeyIsNotFoundButAStorageFailureIsAnError)
{
    // Starting from "05" makes the fall back to "01" a visible move.
    setCode(u"05"_s);
    list->setKeyValue(u"99"_s);
    EXPECT_FALSE(list->LocateKey());
    EXPECT_EQ(codes->fieldByName(u"Code"_s).asString(), u"01"_s) << "an unknown key shows the first row";

    // The lookup table is gone under the open list: that is no "not found" to be shown as an empty box.
    exec(u"ALTER TABLE PlatNazn RENAME TO PlatNaznGone"_s);
    EXPECT_THROW(list->setKeyValue(u"07"_s), DatabaseError);
    exec(u"ALTER TABLE PlatNaznGone RENAME TO PlatNazn"_s);
}

TEST_F(LookupListTest, CircularLinksAreRefused)
{
    // plat is already the data source, so the list would be looking up its rows in the very table
    // it writes to.
    EXPECT_THROW(list->setLookupSource(plat.get()), DatabaseError);
}

} // namespace
