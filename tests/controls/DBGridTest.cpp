// The grid of records: a 100,000-row table read on demand, and the grid's own behaviour over a
// small one.

#include "controls/DBGrid.h"

#include "LookupFixture.h"
#include "controls/DBGridModel.h"
#include "controls/DBNavigator.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Names pad the number to six digits, so this may grow to 999,999 at most; beyond that the text
// order of Name would no longer match the numeric order that nameOf() relies on.
constexpr int BigRows = 100000;

// Gives the name expected at a zero-based grid row: row 0 is «Предприятие 000001», row 99999 is
// «Предприятие 100000». The padding must agree with the printf pattern in SetUpTestSuite(),
// because the tests compare the two texts.
QString nameOf(int row)
{
    return u"Предприятие %1"_s.arg(row + 1, 6, 10, QLatin1Char('0'));
}

// One database for the suite: filling 100,000 rows takes a while.
class BigGridTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The tests share these rows and just read and
    // move over them; one that inserted, renamed or deleted a row would shift the positions the
    // others expect.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        data::Database::create(s_dir->path() + u"/DB"_s);
        s_db = new data::Database;
        s_db->setPath(s_dir->path() + u"/DB"_s);
        s_db->open();
        // Stored in reverse order of names, so that the grid's order is the index's, not storage's.
        data::Query fill;
        // The recursion counts down from BigRows to 1, so x = 100000 is inserted first and x = 1
        // last. IsSrc is 1 in every row, which lets a range on that field keep all of them. The
        // arg() call fills in %1 and leaves %06d for the SQL printf.
        fill.setSql(u"WITH RECURSIVE n(x) AS (SELECT %1 UNION ALL SELECT x - 1 FROM n WHERE x > 1) "
                    "INSERT INTO Enterprise (ShortName, Name, IsSrc, IsDst) "
                    "SELECT 'П' || x, printf('Предприятие %06d', x), 1, 1 FROM n"_s.arg(BigRows));
        fill.execSql();
    }
    static void TearDownTestSuite()
    {
        // QTemporaryDir removes its directory when destroyed, so the database object goes first,
        // while its files are still there.
        delete s_db;
        delete s_dir;
    }
    // Each test gets a fresh table and grid over the shared rows, so the position and the read
    // counters start anew.
    void SetUp() override
    {
        table = openTable();
        grid = std::make_unique<DBGrid>();
        grid->resize(700, 400);
        grid->setDataSource(table.get());
        grid->show();
        grid->grab(); // paints, as the screen would
        // The column can be looked up only once the grid has its data source, since the columns
        // come from that source's fields.
        nameColumn = columnOf(u"Name"_s);
    }
    // Opens the Enterprise rows in Name order. With a filter field the table shows a range of the
    // rows; the empty default asks for none. Index and filter are set before open(), so the first
    // read already uses them.
    static std::unique_ptr<data::Table> openTable(const QString& filterField = {})
    {
        auto t = std::make_unique<data::Table>(u"Enterprise.DB"_s);
        t->setIndexFieldNames(u"Name"_s);
        t->setFilterField(filterField);
        t->open();
        return t;
    }
    // The grid over another table of the same rows.
    void showTable(std::unique_ptr<data::Table> other)
    {
        // The grid is moved to the new table before `table` is reassigned. The assignment destroys
        // the old table, and in the other order the grid would still be pointing at it.
        grid->setDataSource(other.get());
        table = std::move(other);
        grid->grab();
    }
    // Finds the grid column that shows a field, or gives -1 when no column does.
    int columnOf(const QString& field) const
    {
        for (int c = 0; c < grid->recordModel()->columnCount(); ++c)
            if (grid->columnField(c)->fieldName() == field)
                return c;
        return -1;
    }
    // Asks the model and not the painted picture, which may itself make the model read rows. Tests
    // that put a bound on rowsRead() therefore check the count before they call this.
    QString cell(int row) const { return grid->recordModel()->index(row, nameColumn).data().toString(); }
    void showRow(int row)
    {
        // Near the end of the table the view cannot scroll far enough to put the row at the top;
        // it is then shown lower down. The grab() that follows paints, so the model is asked for
        // the rows now in view.
        grid->scrollTo(grid->recordModel()->index(row, nameColumn), QAbstractItemView::PositionAtTop);
        grid->grab();
    }
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            grid->grab();
        }
    }

    static QTemporaryDir* s_dir;
    static data::Database* s_db;
    // Declared before `grid`: members are destroyed in reverse order, so the grid goes while its
    // table still exists.
    std::unique_ptr<data::Table> table;
    std::unique_ptr<DBGrid> grid;
    int nameColumn = -1;
};

QTemporaryDir* BigGridTest::s_dir = nullptr;
data::Database* BigGridTest::s_db = nullptr;

TEST_F(BigGridTest, OpensAtOnceReadingOnlyWhatItShows)
{
    DBGridModel* model = grid->recordModel();
    // The full count must be known although fewer than 200 rows were read, so the model cannot
    // have got it by stepping through the table.
    EXPECT_EQ(model->rowCount(), BigRows);
    EXPECT_LT(model->rowsRead(), 200) << "a screenful and its chunk, not the table";
    EXPECT_EQ(cell(0), nameOf(0));
    EXPECT_EQ(model->currentRow(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(BigGridTest, ScrollingShowsTheRowsOfThatPosition)
{
    // Mixes far jumps with short ones: 50064 and 49990 lie just after and just before 50000, then
    // come the very last row and a jump back into the middle.
    for (int row : {40, 500, 50000, 50064, 49990, BigRows - 1, 12345}) {
        showRow(row);
        EXPECT_EQ(cell(row), nameOf(row)) << row;
        // The last row has no successor, so there the row itself is compared a second time.
        EXPECT_EQ(cell(row + 1 < BigRows ? row + 1 : row), nameOf(row + 1 < BigRows ? row + 1 : row));
    }
    EXPECT_LE(grid->recordModel()->cachedRows(), 4096) << "values are kept for the rows near the view only";
    EXPECT_EQ(table->fieldByName(u"Name"_s).asString(), nameOf(0)) << "reading does not move the data set";
    EXPECT_TRUE(table->bof());
}

TEST_F(BigGridTest, TheCurrentRowFollowsTheDataSetAndTheGrid)
{
    // First direction: the data set moves and the grid follows. Row 9 plus moveBy(3) gives row 12.
    ASSERT_TRUE(table->locate(u"Name"_s, nameOf(9), {}));
    EXPECT_EQ(grid->recordModel()->currentRow(), 9);
    EXPECT_EQ(grid->currentIndex().row(), 9);
    table->moveBy(3);
    EXPECT_EQ(grid->currentIndex().row(), 12);

    // Second direction: choosing a cell in the grid moves the data set to that record.
    grid->setCurrentIndex(grid->recordModel()->index(4, nameColumn));
    EXPECT_EQ(table->fieldByName(u"Name"_s).asString(), nameOf(4));
    table->last();
    EXPECT_EQ(grid->currentIndex().row(), BigRows - 1);
}

TEST_F(BigGridTest, ALongJumpInAnIndexedOrderLandsOnItsPosition)
{
    // Zero-based, so the record sought is «Предприятие 070001».
    const int target = 70000;
    // The counter runs on from the first paint, so the bound applies to the difference.
    const qint64 before = grid->recordModel()->rowsRead();
    ASSERT_TRUE(table->locate(u"Name"_s, nameOf(target), {}));
    DBGridModel* model = grid->recordModel();
    EXPECT_EQ(model->currentRow(), target);
    // Painting comes before the count is checked, so the bound covers both finding the position
    // and reading the rows shown there.
    grid->grab();
    EXPECT_LT(model->rowsRead() - before, 200) << "the rows shown, not the rows around";
    EXPECT_EQ(cell(target - 1), nameOf(target - 1));
    EXPECT_EQ(cell(target + 1), nameOf(target + 1));
    showRow(0);
    EXPECT_EQ(cell(0), nameOf(0));
}

// A range of the table (payers only) and a filter of the program's own: a jump lands on its exact
// position either way; the filtered rows are stepped through once to count them.
TEST_F(BigGridTest, ALongJumpInARangeOrFilterLandsOnItsPosition)
{
    // The first pass has just the range on IsSrc, which holds all 100,000 rows; the second adds a
    // filter function on top of the same range.
    for (const bool filter : {false, true}) {
        SCOPED_TRACE(filter ? "filtered" : "range");
        auto t = openTable(u"IsSrc"_s);
        if (filter)
            t->setFilter([](data::DataSet& ds) { return ds.fieldByName(u"Name"_s).asString() != nameOf(3); });
        showTable(std::move(t));
        const int target = 70000;
        // The filter drops nameOf(3), so every later record moves up by one: nameOf(70000) stands
        // at row 69999.
        const int at = filter ? target - 1 : target;
        // Taken after showTable(), so the rows read for the first paint of the new table are not
        // in the difference.
        const qint64 before = grid->recordModel()->rowsRead();
        ASSERT_TRUE(table->locate(u"Name"_s, nameOf(target), {}));
        DBGridModel* model = grid->recordModel();
        EXPECT_EQ(model->currentRow(), at);
        EXPECT_EQ(grid->currentIndex().row(), at);
        grid->grab();
        EXPECT_LT(model->rowsRead() - before, 200) << "the rows shown, not the rows around";
        EXPECT_EQ(cell(at), nameOf(target));
        EXPECT_EQ(cell(at - 1), nameOf(target - 1));
        EXPECT_EQ(cell(at + 1), nameOf(target + 1));
        showRow(0);
        // Row 2 lies before the dropped name and is the same in both passes. Row 3 shows nameOf(4)
        // when filtered, and the row count falls to 99,999.
        EXPECT_EQ(cell(2), nameOf(2));
        EXPECT_EQ(cell(3), nameOf(filter ? 4 : 3));
        EXPECT_EQ(model->rowCount(), filter ? BigRows - 1 : BigRows);
    }
}

TEST_F(BigGridTest, AQueryGrowsAsTheGridScrolls)
{
    data::Query query;
    query.setSql(u"SELECT * FROM Enterprise ORDER BY Name"_s);
    query.open();
    grid->setDataSource(&query);
    DBGridModel* model = grid->recordModel();
    grid->grab();
    // For a query the row count is the number of rows known so far, so it is a lower bound that
    // grows and not the size of the result.
    const int first = model->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 1000) << "a query is not counted by reading it whole";
    EXPECT_EQ(cell(0), nameOf(0));
    // Going to the end of the known rows is what asks for more; the events are processed so that
    // the growth has happened before the count is compared.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_GT(model->rowCount(), first);
    EXPECT_EQ(cell(model->rowCount() - 1), nameOf(model->rowCount() - 1));
    // The query is local and ends with this function, while the grid lives on until the fixture is
    // destroyed. The grid must be given back its table first.
    grid->setDataSource(table.get());
}

// Scrolled on and on, the grid keeps the values of the rows near the view; rows left behind are read
// again when shown.
TEST_F(BigGridTest, AGrowingQueryKeepsWhatItHoldsBounded)
{
    data::Query query;
    query.setSql(u"SELECT * FROM Enterprise ORDER BY Name"_s);
    query.open();
    grid->setDataSource(&query);
    DBGridModel* model = grid->recordModel();
    QScrollBar* bar = grid->verticalScrollBar();
    grid->grab();
    // Each turn adds rows and scrolls to the new end, so the view leaves the earlier rows behind.
    // canFetchMore() ends the loop should the query run out before 40,000 rows.
    while (model->rowCount() < 40000 && model->canFetchMore({})) {
        model->fetchMore({});
        bar->setValue(bar->maximum());
    }
    grid->grab();
    EXPECT_LE(model->cachedRows(), 4096);
    // The first four rows were left behind long ago and are visited forwards and backwards; the
    // last one is still at the end of what was fetched.
    for (int row : {100, 25000, 25300, 7, model->rowCount() - 1}) {
        showRow(row);
        EXPECT_EQ(cell(row), nameOf(row)) << row;
    }
    // As above, the grid must let go of the local query before it is destroyed.
    grid->setDataSource(table.get());
}

// A grid over five enterprises whose names are already in alphabetical order, so rows 0 to 4 are
// «Альфа», «Бета», «Гамма», «Дельта», «Эпсилон». The tests name rows by these numbers, and another
// name in SetUp() would shift them.
class GridTest : public LookupFixture
{
protected:
    void SetUp() override
    {
        LookupFixture::SetUp();
        for (const char* n : {"Альфа", "Бета", "Гамма", "Дельта", "Эпсилон"})
            addEnterprise(QString::fromUtf8(n));
        table = std::make_unique<data::Table>(u"Enterprise.DB"_s);
        table->setIndexFieldNames(u"ShortName"_s);
        table->open();
        // Leaves two visible fields, which makes ShortName column 0 and INN column 1; the calls of
        // at(row, 1) depend on this.
        for (const auto& f : table->fields())
            f->setVisible(f->fieldName() == u"ShortName"_s || f->fieldName() == u"INN"_s);
        table->fieldByName(u"ShortName"_s).setDisplayLabel(u"Краткое название"_s);
        grid = std::make_unique<DBGrid>();
        grid->resize(500, 300);
        grid->setDataSource(table.get());
        // Fatal mode ends the test program at the first inconsistency in the model, at the moment
        // it happens.
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->recordModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        activate(*grid);
    }
    // Makes a new index at each call. An index kept from before an insert or delete could mean
    // another row.
    QModelIndex at(int row, int column = 0) const { return grid->recordModel()->index(row, column); }
    // Reads the data set's current record, not the grid's, so comparing it with currentIndex()
    // shows whether the two agree.
    QString current() const { return shortName(*table); }
    QPoint centre(int row) const { return grid->visualRect(at(row)).center(); }

    std::unique_ptr<data::Table> table;
    std::unique_ptr<DBGrid> grid;
    // Checks every signal and answer of the model while the tests move, edit, insert and delete.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(GridTest, ColumnsAreTheVisibleFieldsWithTheirLabelsAndWidths)
{
    DBGridModel* model = grid->recordModel();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"Краткое название"_s);
    // INN has been given no display label, so its header falls back to the field name.
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"INN"_s);
    const int digit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    EXPECT_GE(grid->columnWidth(0), 40 * digit) << "ShortName is 40 characters wide";

    table->fieldByName(u"INN"_s).setDisplayLabel(u"ИНН"_s);
    // The changed label is looked for in the header after this call, and the hidden field in the
    // column count after updateColumns().
    grid->updateTitles();
    EXPECT_EQ(grid->horizontalHeader()->model()->headerData(1, Qt::Horizontal).toString(), u"ИНН"_s);
    table->fieldByName(u"INN"_s).setVisible(false);
    grid->updateColumns();
    EXPECT_EQ(model->columnCount(), 1);

    QSignalSpy clicked(grid.get(), &DBGrid::titleClicked);
    // The click goes to the header's viewport, which is where its mouse events arrive, 5 pixels
    // inside the first section.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    ASSERT_EQ(clicked.count(), 1);
    // Compares addresses: the signal must carry the table's own field object, not one that merely
    // has the same name.
    EXPECT_EQ(clicked.first().first().value<data::Field*>(), &table->fieldByName(u"ShortName"_s));
}

TEST_F(GridTest, EditsInPlaceAndPostsWhenTheRowIsLeft)
{
    // The text is «77», a tab, «0», a delete character and «1», which is stored as «7701». The
    // literal is split because \x takes every hex digit that follows, so \x7f1 would be read as
    // one character.
    ASSERT_TRUE(grid->recordModel()->setData(at(1, 1),
                                             u"77\t0\x7f"
                                             u"1"_s,
                                             Qt::EditRole));
    EXPECT_EQ(current(), u"Бета"_s) << "editing a row makes it current";
    EXPECT_EQ(table->state(), data::DataSetState::Edit);
    EXPECT_EQ(at(1, 1).data().toString(), u"7701"_s) << "a pasted control character is not stored";
    // Leaving the row is what posts the edit: the state goes from Edit back to Browse, and the
    // lookup then finds the value under «Бета».
    grid->setCurrentIndex(at(3));
    EXPECT_EQ(table->state(), data::DataSetState::Browse);
    EXPECT_EQ(table->lookup(u"ShortName"_s, u"Бета"_s, u"INN"_s).toString(), u"7701"_s);

    // Read-only has to hold in both places: the flags keep an editor from opening, and setData()
    // refuses a value that comes from code.
    grid->setReadOnly(true);
    EXPECT_FALSE(grid->recordModel()->flags(at(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->recordModel()->setData(at(1, 1), u"1"_s, Qt::EditRole));
}

TEST_F(GridTest, DeletingAsksFirst)
{
    grid->setCurrentIndex(at(2));
    // The answer is set beforehand because the question is asked while the key press is being
    // handled.
    prompter.answer(QMessageBox::No);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(prompter.asked, QStringList{u"Удалить запись?"_s});
    EXPECT_EQ(table->recordCount(), 5);

    prompter.answer(QMessageBox::Yes);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table->recordCount(), 4);
    EXPECT_EQ(grid->recordModel()->rowCount(), 4);
    // «Гамма» is gone from row 2 and the next record has moved up into its place, so the row
    // number stays and the record changes.
    EXPECT_EQ(current(), u"Дельта"_s);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(at(2).data().toString(), u"Дельта"_s);

    grid->setDeleteQuestion(u"Удалить клиента?"_s);
    prompter.answer(QMessageBox::No);
    grid->deleteCurrent();
    // The prompter keeps all questions asked so far, so the newest one is the last.
    EXPECT_EQ(prompter.asked.last(), u"Удалить клиента?"_s);
}

TEST_F(GridTest, AppendingShowsANewRowUntilItIsStored)
{
    grid->setCurrentIndex(at(4));
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(table->state(), data::DataSetState::Insert) << "Down on the last row appends";
    EXPECT_EQ(grid->recordModel()->rowCount(), 6);
    // The new row stands at the end, after rows 0 to 4, whatever name it will get.
    EXPECT_EQ(grid->currentIndex().row(), 5);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(table->state(), data::DataSetState::Browse) << "leaving an untouched new row drops it";
    EXPECT_EQ(grid->recordModel()->rowCount(), 5);

    QTest::keyClick(grid.get(), Qt::Key_Insert);
    ASSERT_EQ(table->state(), data::DataSetState::Insert);
    // Giving the new row a value is what keeps it; the untouched one above was dropped on leaving.
    ASSERT_TRUE(grid->recordModel()->setData(at(5), u"Бис"_s, Qt::EditRole));
    table->post();
    EXPECT_EQ(grid->recordModel()->rowCount(), 6);
    // «Бис» sorts between «Бета» (row 1) and «Гамма», so posting moves it from row 5 to row 2.
    EXPECT_EQ(grid->currentIndex().row(), 2) << "the stored row takes its place in the order";
    EXPECT_EQ(at(2).data().toString(), u"Бис"_s);
}

TEST_F(GridTest, SeveralRowsAreSelectedWithCtrlAndGivenTopToBottom)
{
    grid->setRowSelect(true);
    grid->setMultiSelect(true);
    // The lower row is clicked first, so bookmarks given in the order of clicking would come out
    // as «Дельта», «Бета» and fail below.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(1));
    EXPECT_EQ(grid->selectedRowCount(), 2);
    EXPECT_EQ(current(), u"Бета"_s);
    QStringList names;
    for (const data::Bookmark& b : grid->selectedBookmarks()) {
        // A bookmark has to be visited for its name to be read, so this loop moves the data set;
        // the selection must outlast that too.
        table->gotoBookmark(b);
        names << current();
    }
    EXPECT_EQ(names, (QStringList{u"Бета"_s, u"Дельта"_s}));

    table->first();
    EXPECT_EQ(grid->selectedRowCount(), 2) << "moving the data set keeps the selection";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(4));
    EXPECT_EQ(grid->selectedRowCount(), 0) << "a plain click only makes the row current";
    EXPECT_EQ(current(), u"Эпсилон"_s);
}

TEST_F(GridTest, NavigatorActsOnTheDataSetWithTheCallersHints)
{
    DBNavigator nav;
    nav.setDataSource(table.get());
    // One hint for each button, in button order. The last one belongs to nbRefresh, so checking
    // that tool tip shows that the whole list was matched up.
    const QStringList hints{u"Перейти на первый"_s,
                            u"Перейти на предыдущий"_s,
                            u"Перейти на следующий"_s,
                            u"Перейти на последний"_s,
                            u"Добавить"_s,
                            u"Удалить"_s,
                            u"Изменить"_s,
                            u"Подвердить изменения"_s,
                            u"Отменить изменения"_s,
                            u"Обновить содержимое"_s};
    nav.setHints(hints);
    EXPECT_EQ(nav.button(DBNavigator::nbRefresh)->toolTip(), u"Обновить содержимое"_s);
    EXPECT_EQ(nav.hints(), hints);

    EXPECT_FALSE(nav.button(DBNavigator::nbFirst)->isEnabled()) << "at the beginning";
    EXPECT_FALSE(nav.button(DBNavigator::nbPost)->isEnabled());
    nav.button(DBNavigator::nbNext)->click();
    EXPECT_EQ(current(), u"Бета"_s);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // The buttons follow the data set: away from the first record nbFirst comes on, and on the
    // last one nbNext goes off.
    EXPECT_TRUE(nav.button(DBNavigator::nbFirst)->isEnabled());
    nav.button(DBNavigator::nbLast)->click();
    EXPECT_FALSE(nav.button(DBNavigator::nbNext)->isEnabled());
    EXPECT_EQ(grid->currentIndex().row(), 4);

    // While a record is being edited nbPost is enabled and nbEdit is not; nbCancel takes the data
    // set back to Browse.
    nav.button(DBNavigator::nbEdit)->click();
    EXPECT_TRUE(nav.button(DBNavigator::nbPost)->isEnabled());
    EXPECT_FALSE(nav.button(DBNavigator::nbEdit)->isEnabled());
    nav.button(DBNavigator::nbCancel)->click();
    EXPECT_EQ(table->state(), data::DataSetState::Browse);

    prompter.answer(QMessageBox::No);
    nav.button(DBNavigator::nbDelete)->click();
    EXPECT_EQ(prompter.asked, QStringList{u"Удалить запись?"_s});
    EXPECT_EQ(table->recordCount(), 5);
    prompter.answer(QMessageBox::Yes);
    nav.button(DBNavigator::nbDelete)->click();
    EXPECT_EQ(table->recordCount(), 4);
    EXPECT_EQ(grid->recordModel()->rowCount(), 4);
}

TEST_F(GridTest, AFilterShowsItsRows)
{
    table->setFilterField(u"IsDst"_s);
    // The UPDATE goes past the open table, so the filter field is set again afterwards. «Альфа»,
    // «Бета» and «Дельта» remain, which puts «Дельта» at row 2.
    exec(u"UPDATE Enterprise SET IsDst = 0 WHERE ShortName IN ('Гамма', 'Эпсилон')"_s);
    table->setFilterField(u"IsDst"_s);
    grid->grab();
    EXPECT_EQ(grid->recordModel()->rowCount(), 3);
    EXPECT_EQ(at(2).data().toString(), u"Дельта"_s);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(GridTest, ChangesBehindTheGridAreShownAfterARefresh)
{
    exec(u"UPDATE Enterprise SET INN = 'новый' WHERE ShortName = 'Гамма'"_s);
    DBNavigator nav;
    nav.setDataSource(table.get());
    nav.button(DBNavigator::nbRefresh)->click();
    grid->grab();
    EXPECT_EQ(at(2, 1).data().toString(), u"новый"_s);
    // No refresh follows this time. Stepping from «Альфа» lands on «Гамма» instead of the deleted
    // «Бета», and from that the grid must work out that its rows have changed.
    exec(u"DELETE FROM Enterprise WHERE ShortName = 'Бета'"_s);
    table->first();
    table->next();
    EXPECT_EQ(current(), u"Гамма"_s);
    EXPECT_EQ(grid->recordModel()->rowCount(), 4) << "the neighbours told the rows changed";
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

} // namespace
