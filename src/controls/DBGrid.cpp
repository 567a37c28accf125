/*
 * Shows a data set's records in a Qt table view and turns keys, clicks and cell edits into calls
 * on that data set. DBGridModel supplies the rows and reports the current one; followModel()
 * carries that to the view, while currentChanged() carries the user's moves back through moveTo().
 * The m_syncing flag and the model's reshaping() keep these two directions from feeding each
 * other. The open cell editor is tied to the data set by its own link, which writes or drops the
 * text as the data set stores or leaves its record. Calls that may fail on the data set mostly run
 * through guarded(), whose false result stops the step that would follow.
 */
#include "controls/DBGrid.h"

#include "controls/DBGridModel.h"
#include "controls/Prompter.h"
#include "controls/QuietCursor.h"
#include "controls/TypedText.h"
#include "data/Field.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <set>

using namespace Qt::StringLiterals;

namespace kestrel {

// Separate from the model's own link, because it deals with the open editor alone: a request for
// pending values writes it, a change of the active state drops it.
class DBGrid::EditorLink : public data::DataLink
{
public:
    explicit EditorLink(DBGrid& grid) : m_grid(grid) {}
    void updateData() override { m_grid.writeEditor(); }
    void editingChanged() override
    {
        // Leaving the edit state means the edit is over, so the text still in the editor must not
        // reach the field later. Changes during a quiet cursor move are passed over, otherwise
        // such a move would close the editor under the user.
        if (dataSet() && !dataSet()->inEditState() && !QuietCursor::moving(dataSet()))
            m_grid.cancelEditor();
    }
    void activeChanged() override { m_grid.cancelEditor(); }

private:
    DBGrid& m_grid;
};

// Supplies the standard editors and adds one thing: the grid hears of the user's first keystroke
// in a line edit, before any value is committed.
class DBGrid::CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(DBGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // textEdited fires for the user's typing but not for setText(), so filling the editor with
        // the cell's present text does not start an edit of the record.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            connect(line, &QLineEdit::textEdited, &m_grid, [grid = &m_grid] { grid->editorEdited(); });
        return editor;
    }

private:
    DBGrid& m_grid;
};

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_model(new DBGridModel(this)), m_editorLink(std::make_unique<EditorLink>(*this)),
      m_deleteQuestion(u"Удалить запись?"_s)
{
    setModel(m_model);
    setItemDelegate(new CellDelegate(*this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setDefaultAlignment(Qt::AlignCenter);
    // Room for a single character: the vertical header shows just the state mark that headerData()
    // gives for the current row.
    rows->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) + 6);
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    connect(titles, &QHeaderView::sectionClicked, this, [this](int column) {
        if (data::Field* f = columnField(column))
            emit titleClicked(f);
    });
    // Tells the model which rows are on screen, so that trimming its cache spares them. A pair of
    // -1 means nothing is shown, and the model then goes by the rows it has just read.
    m_model->setShownRows([this]() -> std::pair<int, int> {
        if (!isVisible() || m_model->rowCount() == 0)
            return {-1, -1};
        const int first = std::max(rowAt(0), 0);
        // rowAt() gives -1 where no row lies. With 5 rows of 20 pixels in a viewport 400 high,
        // rowAt(399) is -1 and the last shown row becomes 4.
        const int last = rowAt(viewport()->height() - 1);
        return {first, last < 0 ? m_model->rowCount() - 1 : last};
    });
    connect(m_model, &DBGridModel::currentRowChanged, this, &DBGrid::followModel);
    // A reset can bring other fields or none, so widths are worked out anew after each one; a
    // width dragged by hand lasts until then.
    connect(m_model, &DBGridModel::modelReset, this, &DBGrid::applyColumnWidths);
    applyEditTriggers();
}

// Defined here, where EditorLink is a complete type, because the unique_ptr in the header must be
// able to delete it.
DBGrid::~DBGrid() = default;

// The editor is dropped first, while the current index still belongs to the old rows; setDataSet()
// resets the model and would take that index away.
void DBGrid::setDataSource(data::DataSet* dataSet)
{
    cancelEditor();
    m_model->setDataSet(dataSet);
    m_editorLink->follow(dataSet);
}

data::DataSet* DBGrid::dataSource() const
{
    return m_model->dataSet();
}

data::Field* DBGrid::columnField(int column) const
{
    return m_model->columnField(column);
}

// The flag is kept on both sides: the model's copy removes the editable flag from cells, the
// view's copy switches off the editing triggers and the keys that append or delete.
void DBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setReadOnly(readOnly);
    applyEditTriggers();
}

void DBGrid::applyEditTriggers()
{
    setEditTriggers(m_readOnly ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed);
}

// The behaviour set here covers selections Qt makes by itself. followModel() and
// selectionCommand() build their flags by hand and therefore read m_rowSelect too.
void DBGrid::setRowSelect(bool on)
{
    m_rowSelect = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

// The selection is emptied before the mode changes, so several rows chosen earlier do not survive
// into single selection.
void DBGrid::setMultiSelect(bool on)
{
    m_multiSelect = on;
    clearSelection();
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// A true result also proves that the data set exists, and callers rely on this when they use the
// pointer straight afterwards.
bool DBGrid::editable() const
{
    const data::DataSet* ds = dataSource();
    return !m_readOnly && ds && ds->active() && ds->canModify();
}

// Widths from the fields: their display width in digits, or the title when that is wider.
void DBGrid::applyColumnWidths()
{
    const QFontMetrics cells(font());
    const QFontMetrics title(horizontalHeader()->font());
    const int digit = cells.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const data::Field* f = m_model->columnField(c);
        // With a display width of 10, digits 7 pixels wide and a title of 50, this is max(74, 54)
        // = 74; a focus margin of 3 then makes the column 74 + 6 + 2 = 82.
        const int width =
            std::max(f->displayWidth() * digit + 4, title.horizontalAdvance(f->displayLabel()) + 4);
        setColumnWidth(c, width + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2);
    }
}

void DBGrid::updateTitles()
{
    // Without columns the last section would be -1, which is no valid range for the signal.
    if (m_model->columnCount() > 0)
        emit m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
}

void DBGrid::updateColumns()
{
    m_model->updateColumns();
    applyColumnWidths();
}

// ---------------------------------------------------------------- the cell editor

bool DBGrid::editorOpen() const
{
    // Both tests are needed: the view can be in the editing state without a widget at the current
    // index, and a widget can sit in a cell without any editing going on.
    return state() == QAbstractItemView::EditingState && indexWidget(currentIndex());
}

// Called when the data set wants pending values and by whoever needs the text stored now. Does
// nothing without an open editor, so callers need not check first.
void DBGrid::writeEditor()
{
    if (!editorOpen())
        return;
    QWidget* editor = indexWidget(currentIndex());
    const QModelIndex at = currentIndex();
    // The user property is the one an editor class declares as its value, for QLineEdit its text,
    // so this works for other editor kinds as well.
    const QMetaProperty user = editor->metaObject()->userProperty();
    const QVariant value = user.isValid() ? user.read(editor) : QVariant();
    // On the current row the write is unguarded, so a refusal leaves this method as an exception
    // and the closing line is not reached. On another row setData() first moves the data set there
    // and reports failure as false, which also keeps the editor open.
    if (at.row() == m_model->currentRow())
        m_model->writeCurrent(at.column(), value);
    else if (!m_model->setData(at, value, Qt::EditRole))
        return;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Harmless when no editor is open, which lets every notification call it without knowing the
// view's state.
void DBGrid::cancelEditor()
{
    if (editorOpen())
        QTableView::closeEditor(indexWidget(currentIndex()), QAbstractItemDelegate::NoHint);
}

// The first change in the editor is the record's first change, as in any edit box: the navigator's
// save and cancel then apply to it.
void DBGrid::editorEdited()
{
    data::DataSet* ds = dataSource();
    // Only a browsing data set needs edit(); later keystrokes find it in edit or insert state and
    // pass by. An empty one has no record to edit.
    if (ds && ds->active() && ds->state() == data::DataSetState::Browse && !ds->isEmpty())
        guarded([ds] { ds->edit(); }, this);
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Closing comes first: cancel() below changes the data set's state, which leads back to
    // cancelEditor(), and by then there must be no open editor to close a second time.
    QTableView::closeEditor(editor, hint);
    // Escape in the editor: an edit that has changed nothing yet is dropped with it.
    data::DataSet* ds = dataSource();
    if (hint == QAbstractItemDelegate::RevertModelCache && ds && ds->active() &&
        ds->state() == data::DataSetState::Edit && !ds->modified())
        guarded([ds] { ds->cancel(); }, this);
}

// ---------------------------------------------------------------- current row both ways

void DBGrid::followModel(int row)
{
    // The data set went to another row: what the editor held was written before it moved, if it
    // was to be.
    if (row != currentIndex().row())
        cancelEditor();
    // setCurrentIndex() calls currentChanged() before it returns. Without this flag that call
    // would be taken for the user's move and sent back to the data set.
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        // No current record, or a row the model has not counted: the view gets no current cell,
        // and its selection stays as it is.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        // The user's column is kept where possible. Column 5 in a grid that now has 3 columns
        // becomes 2, and an invalid index counts as column 0.
        const int column = std::max(currentIndex().column(), 0);
        const QModelIndex index =
            m_model->index(row, std::min(column, std::max(0, m_model->columnCount() - 1)));
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        // With multiple selection the chosen rows must outlive a move of the data set, so just the
        // current index changes; otherwise the selection follows the current row.
        if (!m_multiSelect)
            flags = QItemSelectionModel::ClearAndSelect |
                    (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        selectionModel()->setCurrentIndex(index, flags);
        scrollTo(index);
    }
    m_syncing = false;
}

// Passes a move to the data set only when the user changed the row. Moves made by followModel(),
// shifts while rows are inserted or removed, steps to another column and a row the model already
// holds as current all stop here.
void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || m_model->reshaping() || !current.isValid() || current.row() == previous.row() ||
        current.row() == m_model->currentRow())
        return;
    // If the data set refuses to move, the model announces its old row again and followModel()
    // brings the view back to it.
    m_model->moveTo(current.row());
}

// Decides what a click or key does to the selection when several rows may be chosen; single
// selection and calls without an event are left to Qt.
QItemSelectionModel::SelectionFlags DBGrid::selectionCommand(const QModelIndex& index,
                                                             const QEvent* event) const
{
    if (!m_multiSelect || !event)
        return QTableView::selectionCommand(index, event);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const bool mouse = event->type() == QEvent::MouseButtonPress;
    if (mouse)
        modifiers = static_cast<const QMouseEvent*>(event)->modifiers();
    else if (event->type() == QEvent::KeyPress)
        modifiers = static_cast<const QKeyEvent*>(event)->modifiers();
    else
        return QTableView::selectionCommand(index, event);
    const QItemSelectionModel::SelectionFlags rows =
        m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    // Tested before Ctrl, so Ctrl+Shift also goes to Qt's own range extension.
    if (modifiers & Qt::ShiftModifier)
        return QTableView::selectionCommand(index, event);
    // Ctrl+click toggles the row or cell, while Ctrl with a movement key moves the current cell
    // and leaves the selection alone.
    if (modifiers & Qt::ControlModifier)
        return mouse ? (QItemSelectionModel::Toggle | rows) : QItemSelectionModel::NoUpdate;
    // A plain click or move makes the row current; only Ctrl and Shift select.
    return QItemSelectionModel::Clear;
}

// ---------------------------------------------------------------- selection and deleting

int DBGrid::selectedRowCount() const
{
    // A set, because one row can appear in several ranges: cells in columns 0 and 3 of row 2 are
    // two ranges but one row.
    std::set<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.insert(r);
    return int(rows.size());
}

std::vector<data::Bookmark> DBGrid::selectedBookmarks()
{
    // The set also sorts the rows, which gives the bookmarks their top-to-bottom order whatever
    // order the user picked them in.
    std::set<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.insert(r);
    std::vector<data::Bookmark> marks;
    // A row that is being inserted, or one that cannot be read, has no bookmark and is left out,
    // so the result may be shorter than selectedRowCount(). Rows outside the cache are read here.
    for (int r : rows)
        if (auto b = m_model->bookmarkAt(r))
            marks.push_back(*b);
    return marks;
}

bool DBGrid::deleteCurrent()
{
    data::DataSet* ds = dataSource();
    // editable() stands first because it rules out a null data set before isEmpty() is called on
    // it.
    if (!editable() || ds->isEmpty())
        return false;
    // Any answer other than Yes keeps the record, and the false result does not tell a refusal
    // from a failure.
    if (m_confirmDelete && Prompter::instance().ask(this, m_deleteQuestion,
                                                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    return guarded([ds] { ds->deleteRecord(); }, this);
}

// Needs a data set: the callers in keyPressEvent() have tested for one. Success shows in the data
// set's state, not in a result.
void DBGrid::append()
{
    data::DataSet* ds = dataSource();
    guarded([ds] { ds->append(); }, this);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    data::DataSet* ds = dataSource();
    // Only these three modifiers count, so arrows and Insert pressed on the numeric keypad, which
    // carry a modifier of their own, are still plain.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    // While an editor is open, keys skip all of this, so Escape or Down there cannot cancel or
    // append a record from here.
    if (ds && ds->active() && state() != QAbstractItemView::EditingState) {
        // Accepted even if nothing was deleted, so that a declined question does not hand the key
        // on to the view.
        if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
            deleteCurrent();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Insert && plain && editable()) {
            append();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape && ds->inEditState()) {
            guarded([ds] { ds->cancel(); }, this);
            event->accept();
            return;
        }
        // Typing into an empty grid begins its first row with what was typed, as in a filled one
        // typing begins editing the current cell.
        if (ds->isEmpty() && ds->state() == data::DataSetState::Browse && editable() &&
            !typedText(event).isEmpty()) {
            // If the append failed the key is dropped. Otherwise the new row is made current,
            // since the base class at the end opens the editor on the current cell and passes it
            // this same keystroke.
            append();
            if (ds->state() != data::DataSetState::Insert)
                return;
            if (!currentIndex().isValid() && m_model->rowCount() > 0)
                setCurrentIndex(m_model->index(0, 0));
        }
        // In an empty grid both sides are -1, so Down there begins the first record too.
        const bool onLast = currentIndex().row() == m_model->rowCount() - 1;
        if (event->key() == Qt::Key_Down && plain && onLast && editable()) {
            // Below a new row that holds something, that row is stored and the next one begun;
            // below an untouched one nothing happens.
            const bool inserting = ds->state() == data::DataSetState::Insert;
            // The order matters: a new record is begun only after the previous new one has been
            // posted, and a failed post leaves the user on the row to correct it.
            if (!inserting || (ds->modified() && guarded([ds] { ds->post(); }, this)))
                append();
            event->accept();
            return;
        }
        // Up from a new row that is still untouched takes the row back instead of trying to store
        // it.
        if (event->key() == Qt::Key_Up && plain && ds->state() == data::DataSetState::Insert &&
            !ds->modified()) {
            guarded([ds] { ds->cancel(); }, this);
            event->accept();
            return;
        }
    }
    // Everything else goes to Qt: moving about, and opening an editor as the edit triggers allow.
    QTableView::keyPressEvent(event);
}

} // namespace kestrel
