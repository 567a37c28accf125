/*
 * Presents a data set as a table model that reads its rows in blocks when they are painted.
 * m_count is the number of rows counted so far and m_complete tells whether that is all of them; a
 * record being inserted is one extra row at index m_count. m_rows caches values by row and
 * m_indexOf leads from a record's key back to its row, so the two change together. Notifications
 * arrive through Link and either move m_current, re-read the values or reload everything, with
 * m_generation telling whether the rows themselves changed. currentRowChanged then brings the view
 * along, and moveTo() goes the other way.
 */
#include "controls/DBGridModel.h"

#include "controls/FieldText.h"
#include "controls/Prompter.h"
#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/RowSource.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {
// While rows come and go the view moves its current index by itself; that is no user's move.
struct Reshaping
{
    // Keeps the former value, so when one such guard lives inside another, the inner one does not
    // lower the flag while the outer change is still going on.
    explicit Reshaping(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Reshaping() { m_flag = m_was; }
    bool& m_flag;
    bool m_was;
};

constexpr int Chunk = 64;         // rows read at once for the grid
constexpr size_t CacheCap = 4096; // rows whose values are kept
} // namespace

// Hands the data set's notifications to the model. The field named by recordChanged() is dropped,
// because the whole current row is repainted in any case.
class DBGridModel::Link : public data::DataLink
{
public:
    explicit Link(DBGridModel& model) : m_model(model) {}
    void activeChanged() override { m_model.activeChanged(); }
    void layoutChanged() override { m_model.updateColumns(); }
    void recordChanged(data::Field*) override { m_model.recordChanged(); }
    void dataSetChanged() override { m_model.dataSetChanged(); }
    void dataSetScrolled(int distance) override { m_model.dataSetScrolled(distance); }
    void editingChanged() override { m_model.editingChanged(); }

private:
    DBGridModel& m_model;
};

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent), m_link(std::make_unique<Link>(*this))
{
}

DBGridModel::~DBGridModel() = default;

// follow() has to come first, since reload() finds the data set through the link.
void DBGridModel::setDataSet(data::DataSet* dataSet)
{
    m_link->follow(dataSet);
    reload();
}

data::DataSet* DBGridModel::dataSet() const
{
    return m_link->dataSet();
}

// ---------------------------------------------------------------- state

bool DBGridModel::readable() const
{
    const data::DataSet* ds = dataSet();
    return ds && ds->active();
}

// Needs a data set that stands on a record; the callers check for that.
RowKey DBGridModel::currentKey() const
{
    return keyOf(dataSet()->bookmark().row);
}

// Both maps are emptied together: a key left in m_indexOf would give a position for a row whose
// values are gone.
void DBGridModel::clearRows()
{
    m_rows.clear();
    m_indexOf.clear();
}

void DBGridModel::setCurrent(int row)
{
    // m_current is changed before the signals, because headerData() compares with it: the old row
    // must already have lost its mark when the view asks again.
    const int old = m_current;
    m_current = row;
    // During a reset nothing is announced here; reload() does so once at its end.
    if (old == row || m_resetting)
        return;
    // The old row may have been removed meanwhile, so it is checked against the present row count.
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
    emit currentRowChanged(row);
}

// Starts from an empty, complete model and fills it from the data set. Without an active data set,
// or if counting the rows fails, it stays at zero rows with no current one.
void DBGridModel::reload()
{
    const Reshaping reshaping(m_reshaping);
    beginResetModel();
    m_resetting = true;
    clearRows();
    m_columns.clear();
    m_count = 0;
    m_complete = true;
    m_current = -1;
    m_inserting = false;
    data::DataSet* ds = dataSet();
    if (ds && ds->active()) {
        for (const auto& f : ds->fields())
            if (f->visible())
                m_columns << f.get();
        guarded([&] {
            data::RowSource& source = ds->rowSource();
            // Remembered so that later notifications can tell a mere move from a change of the
            // rows.
            m_generation = ds->rowsGeneration();
            // A source that reads as it goes is counted as far as a screen; it grows as the grid
            // scrolls.
            m_count = int(source.reach(Chunk));
            m_complete = source.complete();
            m_inserting = ds->state() == data::DataSetState::Insert;
            // The new record comes after the counted rows: with 64 counted it is row 64, and
            // rowCount() gives 65.
            if (m_inserting)
                m_current = m_count;
            else if (const std::optional<int> at = positionOfCurrent())
                m_current = *at;
        });
    }
    m_resetting = false;
    endResetModel();
    // Sent even when the number is the same as before, because a reset makes the view forget its
    // current index.
    emit currentRowChanged(m_current);
}

// Only the columns are rebuilt. The cached rows stay, as they hold a record's values and not the
// cells of particular columns.
void DBGridModel::updateColumns()
{
    beginResetModel();
    m_columns.clear();
    if (dataSet() && dataSet()->active())
        for (const auto& f : dataSet()->fields())
            if (f->visible())
                m_columns << f.get();
    endResetModel();
    emit currentRowChanged(m_current);
}

// ---------------------------------------------------------------- following the data set

void DBGridModel::activeChanged()
{
    reload();
}

void DBGridModel::dataSetChanged()
{
    data::DataSet* ds = dataSet();
    if (QuietCursor::moving(ds) || !ds || !ds->active())
        return;
    if (ds->state() == data::DataSetState::Insert) {
        enterInsert();
        return;
    }
    // The extra row goes before anything is compared, so that what follows deals with counted rows
    // alone.
    leaveInsert();
    // An unchanged generation means the same rows in the same places, so finding the current one
    // is enough.
    if (ds->rowsGeneration() != m_generation) {
        rowsChangedBehind(false);
        return;
    }
    syncCurrent();
}

// The rows changed (a post, a delete, a refresh, a new order or range; or, `behind`, by another copy
// of the program, seen when a move lands elsewhere than the rows read tell): counted again; the
// values shown are read again.
void DBGridModel::rowsChangedBehind(bool behind)
{
    data::DataSet& ds = *dataSet();
    m_generation = ds.rowsGeneration();
    int count = m_count;
    bool complete = m_complete;
    if (!guarded([&] {
            data::RowSource& source = ds.rowSource();
            if (behind)
                source.forgetAll();
            // Asks for at least as many rows as before, so a grid scrolled down to 300 rows does
            // not shrink to the first 64.
            count = int(source.reach(std::max(m_count, Chunk)));
            complete = source.complete();
        }))
        return;
    // A different count needs a full reset. With an equal count the view keeps its scroll position
    // and selection and merely paints the new values.
    if (count != m_count || complete != m_complete) {
        reload();
        return;
    }
    // Dropped before dataChanged is sent, otherwise the repaint would find the old values in the
    // cache.
    clearRows();
    if (rowCount() > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, int(m_columns.size()) - 1));
    syncCurrent();
}

void DBGridModel::dataSetScrolled(int distance)
{
    data::DataSet* ds = dataSet();
    if (QuietCursor::moving(ds) || !ds || !ds->active())
        return;
    if (ds->rowsGeneration() != m_generation) {
        rowsChangedBehind(false);
        return;
    }
    // A shortcut that spares the source a search: from row 10 a move by 3 should land on row 13.
    // If row 13 is cached and its key is the current record's, that settles it; another key there
    // means the rows read are out of date. A row that is not cached goes to syncCurrent().
    if (m_current >= 0 && !m_inserting && ds->state() == data::DataSetState::Browse) {
        const int row = m_current + distance;
        const auto known = m_rows.find(row);
        if (known != m_rows.end()) {
            if (keyOf(known->second) == currentKey())
                setCurrent(row);
            else
                rowsChangedBehind(true);
            return;
        }
    }
    syncCurrent();
}

void DBGridModel::recordChanged()
{
    if (QuietCursor::moving(dataSet()) || m_current < 0 || m_current >= rowCount() || m_columns.isEmpty())
        return;
    // The cache needs no change here, since data() takes the current row from the fields
    // themselves.
    emit dataChanged(index(m_current, 0), index(m_current, int(m_columns.size()) - 1));
}

void DBGridModel::editingChanged()
{
    data::DataSet* ds = dataSet();
    if (QuietCursor::moving(ds) || !ds)
        return;
    // Both calls do nothing when the model is already in the state asked for, so repeated
    // notifications do not add or remove a second row.
    if (ds->state() == data::DataSetState::Insert)
        enterInsert();
    else
        leaveInsert();
    // The mark in the row header depends on the data set's state and has to be drawn anew even
    // though the row stayed the same.
    if (m_current >= 0 && m_current < rowCount())
        emit headerDataChanged(Qt::Vertical, m_current, m_current);
}

void DBGridModel::enterInsert()
{
    if (m_inserting)
        return;
    const Reshaping reshaping(m_reshaping);
    // rowCount() is worked out from m_inserting, so the flag changes between the begin and end
    // calls. The current row is set after them, when the view already knows the new row.
    beginInsertRows({}, m_count, m_count);
    m_inserting = true;
    endInsertRows();
    setCurrent(m_count);
}

void DBGridModel::leaveInsert()
{
    if (!m_inserting)
        return;
    // The current row is about to vanish. It is forgotten without a signal, and syncCurrent() or a
    // reload finds the real one later.
    if (m_current == m_count)
        m_current = -1;
    // When the last row goes, the view picks a neighbour as its current index; the guard keeps
    // that from moving the data set.
    const Reshaping reshaping(m_reshaping);
    beginRemoveRows({}, m_count, m_count);
    m_inserting = false;
    endRemoveRows();
}

// Gives nothing for an empty data set, a record being inserted or one the source does not find.
// The source may throw, so callers wrap this in guarded().
std::optional<int> DBGridModel::positionOfCurrent()
{
    data::DataSet& ds = *dataSet();
    if (ds.isEmpty() || ds.state() == data::DataSetState::Insert)
        return std::nullopt;
    const RowKey key = currentKey();
    // Cached rows answer at once; only a record outside them has to be searched for in the source.
    if (const auto cached = m_indexOf.constFind(key); cached != m_indexOf.constEnd())
        return *cached;
    const std::optional<qint64> at = ds.rowSource().positionOf(ds.bookmark().row);
    if (!at)
        return std::nullopt;
    return int(*at);
}

void DBGridModel::syncCurrent()
{
    data::DataSet* ds = dataSet();
    if (ds->isEmpty()) {
        // The data set is empty but rows are still shown, so the model is built anew; if there
        // were none, clearing the current row is enough.
        if (m_count != 0)
            reload();
        else
            setCurrent(-1);
        return;
    }
    // The new record keeps its place at the end, so there is no position to look up and just its
    // values are repainted.
    if (ds->state() == data::DataSetState::Insert) {
        recordChanged();
        return;
    }
    std::optional<int> at;
    // If the search fails, the old current row stays.
    if (!guarded([&] { at = positionOfCurrent(); }))
        return;
    // The search may have made the source count further, and the model must catch up before the
    // position is judged. With 64 rows counted and the record at 90, growing to 128 makes 90 a
    // valid row and avoids a reload.
    followKnownCount();
    // Not among the source's rows (outside a range it was read in): counted again.
    if (!at || *at >= m_count) {
        reload();
        return;
    }
    // setCurrent() is silent when the row is unchanged, so the values are repainted separately.
    setCurrent(*at);
    recordChanged();
}

// ---------------------------------------------------------------- reading rows

const data::Row* DBGridModel::cachedRow(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : &it->second;
}

// Reads the missing part of a range into the cache. Called from data() while the view paints, so
// failures leave rows unread and the model's row count is not changed here.
void DBGridModel::ensureRows(int first, int last)
{
    first = std::max(first, 0);
    // The limit is the counted rows, which leaves out a record being inserted, as it has no values
    // in the source.
    last = std::min(last, m_count - 1);
    if (first > last || !readable())
        return;
    // Rows already cached are cut from both ends, so one unbroken block is read: asked for 64 to
    // 127 with 64 to 99 cached, it reads 100 to 127. Cached rows in the middle are read again.
    while (first <= last && m_rows.count(first))
        ++first;
    while (last >= first && m_rows.count(last))
        --last;
    if (first > last)
        return;
    std::vector<data::Row> rows;
    try {
        rows = dataSet()->rowSource().rows(first, last - first + 1);
    } catch (const std::exception&) {
        return; // shown empty now; read again at the next paint
    }
    m_rowsRead += qint64(rows.size());
    // Goes by what was delivered, which may be fewer rows than asked for.
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = first + int(i);
        // A row that is replaced may now hold another record, so its old key is taken out first,
        // or two keys would point to one row.
        if (const auto old = m_rows.find(row); old != m_rows.end())
            m_indexOf.remove(keyOf(old->second));
        // The key is taken before the next line moves the values away.
        m_indexOf.insert(keyOf(rows[i]), row);
        m_rows[row] = std::move(rows[i]);
    }
    const auto [shownFirst, shownLast] = m_shownRows ? m_shownRows() : std::pair<int, int>(-1, -1);
    // The rows just read are protected along with those on screen. Shown 200 to 230 and read 192
    // to 255 gives 192 to 255.
    if (shownFirst >= 0 && shownLast >= shownFirst)
        trimCache(std::min(shownFirst, first), std::max(shownLast, last));
    else
        trimCache(first, last);
    // Reading may have counted further; the model grows after the paint.
    if (!m_complete && !m_growPending) {
        // Rows must not be inserted while the view is painting, so growth waits for the event
        // loop. The flag turns many reads in one paint into a single check.
        m_growPending = true;
        QTimer::singleShot(0, this, [this] {
            m_growPending = false;
            followKnownCount();
        });
    }
}

// Empty for a row outside the counted ones or one that could not be read; otherwise the row is in
// the cache afterwards.
std::optional<RowKey> DBGridModel::keyAt(int row)
{
    if (!cachedRow(row))
        ensureRows(row, row);
    const data::Row* values = cachedRow(row);
    if (!values)
        return std::nullopt;
    return keyOf(*values);
}

// Trims from the cap of 4096 down to 3072, which leaves room for 16 blocks of 64 before the next
// trimming.
void DBGridModel::trimCache(int first, int last)
{
    if (m_rows.size() <= CacheCap)
        return;
    // Keep the rows nearest to what is shown, the current one too.
    while (m_rows.size() > CacheCap * 3 / 4) {
        auto low = m_rows.begin();
        auto high = std::prev(m_rows.end());
        // The rows are ordered, so the farthest one is at either end. With 5000 to 5030 shown and
        // 900 to 5063 cached, the distances are 4100 and 33, and row 900 goes. If the chosen end
        // is the current row, the other end goes instead.
        auto gone = first - low->first > high->first - last ? low : high;
        if (gone->first == m_current)
            gone = gone == low ? high : low;
        m_indexOf.remove(keyOf(gone->second));
        m_rows.erase(gone);
    }
}

void DBGridModel::followKnownCount()
{
    data::DataSet* ds = dataSet();
    // With another generation the present count refers to rows that are no longer the source's, so
    // growing has to wait for the recount.
    if (m_complete || !ds || !ds->active() || ds->rowsGeneration() != m_generation)
        return;
    data::RowSource& source = ds->rowSource();
    // A reach of 0 asks for no further rows and gives what has been counted already.
    const int known = int(source.reach(0));
    m_complete = source.complete();
    growTo(known);
}

void DBGridModel::growTo(int count)
{
    // Growing is all this does; fewer rows are dealt with by a reload.
    if (count <= m_count)
        return;
    // Inside a reset the end of the reset announces the rows, so the number alone is changed.
    if (m_resetting) {
        m_count = count;
        return;
    }
    const int insertAt = m_count;
    const Reshaping reshaping(m_reshaping);
    beginInsertRows({}, insertAt, count - 1);
    // The rows go in before the record being inserted, which moves down with them: growing from 64
    // to 128 turns its row 64 into 128. The test needs the old m_count and so stands before the
    // assignment.
    if (m_inserting && m_current == m_count)
        m_current = count;
    m_count = count;
    endInsertRows();
}

// ---------------------------------------------------------------- moving and bookmarks

bool DBGridModel::moveTo(int row)
{
    // True when the row is already current, false when it does not exist.
    if (row == m_current || row < 0 || row >= rowCount())
        return row == m_current;
    // The record being inserted has no bookmark to go to, and the data set is on it already.
    if (m_inserting && row == m_count)
        return true;
    const std::optional<RowKey> key = keyAt(row);
    if (!key)
        return false;
    // m_current is not set here: the data set's own notification of the move does that, just as
    // for a move begun elsewhere.
    const bool moved = guarded([&] { dataSet()->gotoBookmark(bookmarkOf(*key)); });
    // Announcing the unchanged row makes the grid put its current cell back where the data set
    // still is.
    if (!moved)
        emit currentRowChanged(m_current);
    return moved;
}

std::optional<data::Bookmark> DBGridModel::bookmarkAt(int row)
{
    // A record being inserted is not among the source's rows yet and has nothing to return to.
    if (m_inserting && row == m_count)
        return std::nullopt;
    const std::optional<RowKey> key = keyAt(row);
    if (!key)
        return std::nullopt;
    return bookmarkOf(*key);
}

// ---------------------------------------------------------------- the model

int DBGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count + (m_inserting ? 1 : 0);
}

int DBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const data::Field* field = m_columns[index.column()];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(field->alignment() | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int row = index.row();
    const data::DataSet* ds = dataSet();
    // The current row comes from the fields and not from the cache, so changes that are typed but
    // not yet stored are seen.
    if (row == m_current && ds && ds->active() && (!ds->isEmpty() || m_inserting))
        return role == Qt::EditRole ? field->editText() : field->displayText();
    const data::Row* values = cachedRow(row);
    if (!values) {
        // Reads start at a multiple of 64: row 150 gives 150 / 64 * 64 = 128, so 128 to 191 are
        // read. Painting neighbouring rows then finds them cached.
        const int first = row / Chunk * Chunk;
        const_cast<DBGridModel*>(this)->ensureRows(first, first + Chunk - 1);
        values = cachedRow(row);
    }
    // The read failed or the row has no values; the cell stays blank.
    if (!values)
        return {};
    return role == Qt::EditRole ? rowText(*field, *values) : rowDisplayText(*field, *values);
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section < m_columns.size() ? QVariant(m_columns[section]->displayLabel()) : QVariant();
    // An empty string instead of the base class's answer, which would number the rows.
    if (section != m_current || !dataSet())
        return QString();
    switch (dataSet()->state()) {
    case data::DataSetState::Insert:
        return u"*"_s;
    case data::DataSetState::Edit:
        return u"I"_s;
    default:
        return u"\u25B8"_s;
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const data::Field* field = m_columns.value(index.column());
    // Grid, field and data set must all allow a change. value() gives null for a column out of
    // range, so such an index is not editable.
    if (!m_readOnly && field && field->canModify() && dataSet() && dataSet()->canModify())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // writeCurrent() writes into the data set's current record, so the data set must reach this
    // row first; if it cannot, nothing is written.
    if (index.row() != m_current && !moveTo(index.row()))
        return false;
    // Here a refused value becomes false. A caller that needs the exception itself uses
    // writeCurrent() directly.
    return guarded([&] { writeCurrent(index.column(), value); });
}

void DBGridModel::writeCurrent(int column, const QVariant& value)
{
    data::Field* field = m_columns.value(column);
    if (!field || !dataSet())
        return;
    // The record has to be in edit or insert state before a field is set; a failure here is thrown
    // on to the caller.
    if (!dataSet()->inEditState())
        dataSet()->edit();
    const QString text = withoutControlCharacters(value.toString()); // what a paste may bring
    // Equal text is not assigned again, so an editor closed without a change does not touch the
    // field's value.
    if (field->asString() != text)
        field->setAsString(text);
}

bool DBGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_complete && readable();
}

// Called by the view as it scrolls towards the end. The checks repeat those of canFetchMore(),
// since the state may differ by the time of this call.
void DBGridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_complete || !readable())
        return;
    data::DataSet& ds = *dataSet();
    // The rows have changed and the notification will have them counted again, so nothing is added
    // to the old count.
    if (ds.rowsGeneration() != m_generation)
        return;
    guarded([&] {
        data::RowSource& source = ds.rowSource();
        // One block further at a time, for example from 64 to 128. If the source ends earlier,
        // m_complete becomes true and the view stops asking.
        const int known = int(source.reach(qint64(m_count) + Chunk));
        m_complete = source.complete();
        growTo(known);
    });
}

} // namespace kestrel
