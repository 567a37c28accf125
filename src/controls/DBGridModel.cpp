#include "controls/DBGridModel.h"

#include "controls/FieldText.h"
#include "controls/Prompter.h"
#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Table.h"

#include <QSet>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {
// While rows come and go the view moves its current index by itself; that is no user's move.
struct Reshaping
{
    explicit Reshaping(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Reshaping() { m_flag = m_was; }
    bool& m_flag;
    bool m_was;
};

constexpr int Chunk = 64;           // rows read at once for the grid
constexpr int Hop = 1024;           // rows passed per step on the way to rows far away
constexpr int ResolveBudget = 2048; // rows read each way to find where a jump landed
constexpr size_t CacheCap = 4096;   // rows whose values are kept
constexpr size_t KeyCap = 16384;    // rows whose identity is kept beyond one per AnchorSpan rows
constexpr int AnchorSpan = 256;     // far from the view, one identity is kept per so many rows
} // namespace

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

bool DBGridModel::countIsCheap() const
{
    // A table counts its rows with one statement, a list held by row id knows them; anything else
    // would be read whole.
    return dataSet()->countIsCheap();
}

bool DBGridModel::canRead() const
{
    const data::DataSet* ds = dataSet();
    return ds && ds->active() && !ds->isEmpty() && ds->state() == data::DataSetState::Browse;
}

RowKey DBGridModel::currentKey() const
{
    return keyOf(dataSet()->bookmark().row);
}

void DBGridModel::clearRows()
{
    m_keys.clear();
    m_indexOf.clear();
    m_rows.clear();
    m_oldRows.clear();
}

void DBGridModel::setCurrent(int row)
{
    const int old = m_current;
    m_current = row;
    if (old == row || m_resetting)
        return;
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
    emit currentRowChanged(row);
}

void DBGridModel::reload()
{
    const Reshaping reshaping(m_reshaping);
    beginResetModel();
    m_resetting = true;
    clearRows();
    m_columns.clear();
    m_count = 0;
    m_countKnown = true;
    m_exact = true;
    m_current = -1;
    m_inserting = false;
    m_needRecount = false;
    m_pending = Pending::None;
    m_conflict = false;
    data::DataSet* ds = dataSet();
    if (ds && ds->active()) {
        for (const auto& f : ds->fields())
            if (f->visible())
                m_columns << f.get();
        m_cheapCount = countIsCheap();
        if (m_cheapCount) {
            m_count = ds->recordCount();
        } else {
            m_countKnown = ds->isEmpty();
        }
        m_inserting = ds->state() == data::DataSetState::Insert;
        if (m_inserting)
            m_current = m_count;
        else if (!ds->isEmpty() && ds->state() == data::DataSetState::Browse)
            resolveCurrent();
        if (m_conflict) { // the rows changed while being read; the next look will tell
            clearRows();
            m_current = -1;
            m_conflict = false;
        }
    }
    m_resetting = false;
    endResetModel();
    emit currentRowChanged(m_current);
}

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
    leaveInsert();
    // Back on the first row: a filter, range or master change reads the rows anew from the top.
    if (!m_moving && m_cheapCount && ds->bof())
        m_needRecount = true;
    if (m_needRecount) {
        m_needRecount = false;
        if (!m_cheapCount || ds->recordCount() != m_count) {
            reload();
            readShown();
            return;
        }
    }
    syncCurrent();
    if (!m_moving) {
        softRefresh();
        readShown();
    }
}

void DBGridModel::readShown()
{
    if (!m_shownRows)
        return;
    const auto [first, last] = m_shownRows();
    if (first >= 0 && last >= first)
        ensureRows(first, last);
}

void DBGridModel::dataSetScrolled(int distance)
{
    data::DataSet* ds = dataSet();
    if (QuietCursor::moving(ds) || !ds || !ds->active())
        return;
    if (m_current < 0 || m_inserting || ds->state() != data::DataSetState::Browse) {
        syncCurrent();
        return;
    }
    const int row = m_current + distance;
    const auto known = m_keys.find(row);
    if (row >= 0 && row < m_count && (known == m_keys.end() || known->second == currentKey())) {
        recordKey(row, currentKey());
        setCurrent(row);
        return;
    }
    syncCurrent();
}

void DBGridModel::recordChanged()
{
    if (QuietCursor::moving(dataSet()) || m_current < 0 || m_current >= rowCount() || m_columns.isEmpty())
        return;
    emit dataChanged(index(m_current, 0), index(m_current, int(m_columns.size()) - 1));
}

void DBGridModel::editingChanged()
{
    data::DataSet* ds = dataSet();
    if (QuietCursor::moving(ds) || !ds)
        return;
    if (ds->state() == data::DataSetState::Insert) {
        enterInsert();
    } else if (m_inserting) {
        leaveInsert();
        m_needRecount = true;
    }
    if (m_current >= 0 && m_current < rowCount())
        emit headerDataChanged(Qt::Vertical, m_current, m_current);
}

void DBGridModel::enterInsert()
{
    if (m_inserting)
        return;
    const Reshaping reshaping(m_reshaping);
    beginInsertRows({}, m_count, m_count);
    m_inserting = true;
    endInsertRows();
    setCurrent(m_count);
}

void DBGridModel::leaveInsert()
{
    if (!m_inserting)
        return;
    if (m_current == m_count)
        m_current = -1;
    const Reshaping reshaping(m_reshaping);
    beginRemoveRows({}, m_count, m_count);
    m_inserting = false;
    endRemoveRows();
}

// The values read before may be old: the grid reads what it shows again. Until it can (a row being
// edited or added holds the cursor), it keeps showing them.
void DBGridModel::softRefresh()
{
    if (m_oldRows.size() + m_rows.size() > CacheCap)
        m_oldRows.clear();
    for (auto& [row, values] : m_rows)
        m_oldRows[row] = std::move(values);
    m_rows.clear();
    if (m_current >= 0 && canRead())
        m_oldRows[m_current] = dataSet()->bookmark().row; // the row just stored, as it is now
    if (rowCount() > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, int(m_columns.size()) - 1));
}

void DBGridModel::syncCurrent()
{
    data::DataSet* ds = dataSet();
    if (ds->isEmpty()) {
        if (m_count != 0)
            reload();
        else
            setCurrent(-1);
        return;
    }
    if (ds->state() != data::DataSetState::Browse) {
        recordChanged(); // the row being edited stays where it is
        return;
    }
    const auto known = m_indexOf.constFind(currentKey());
    if (known == m_indexOf.constEnd()) {
        resolveCurrent();
        if (m_conflict)
            reload();
        return;
    }
    const int row = *known;
    if (!neighboursAgree(row)) {
        reload();
        return;
    }
    setCurrent(row);
}

// The rows next to the current one are where the model remembers them, or the rows changed.
bool DBGridModel::neighboursAgree(int row)
{
    data::DataSet& ds = *dataSet();
    const std::vector<data::Row> before = ds.rowsBefore(1);
    const std::vector<data::Row> after = ds.rowsFrom(1);
    m_rowsRead += qint64(before.size() + after.size());
    // A table's rows read ahead may still hold a row deleted just now.
    if ((!before.empty() && !ds.bookmarkValid(bookmarkOf(keyOf(before.front())))) ||
        (after.size() > 1 && !ds.bookmarkValid(bookmarkOf(keyOf(after[1])))))
        return false;
    if (before.empty()) {
        if (row != 0) {
            if (m_exact)
                return false;
            later(Pending::Shift, -row, true);
        } else {
            m_exact = true;
        }
    } else if (row == 0) {
        if (m_exact)
            return false;
        checkEdge(row, true);
    } else {
        const auto prior = m_keys.find(row - 1);
        if (prior != m_keys.end() && prior->second != keyOf(before.front()))
            return false;
        record(row - 1, before.front(), false);
    }
    if (after.size() < 2) {
        if (!m_countKnown) {
            if (row + 1 < m_count)
                return false;
            m_countKnown = true;
        } else if (row != m_count - 1) {
            if (m_exact)
                return false;
            later(Pending::Shift, m_count - 1 - row, true);
        } else {
            m_exact = true;
        }
    } else if (m_countKnown && row == m_count - 1) {
        if (m_exact)
            return false;
        checkEdge(row, false);
    } else {
        const auto next = m_keys.find(row + 1);
        if (next != m_keys.end() && next->second != keyOf(after[1]))
            return false;
        record(row + 1, after[1], false);
        if (!m_countKnown)
            growTo(row + 2);
    }
    return !m_conflict;
}

// Where the current record stands: read outwards from it until a row of known position, the first
// or the last row is met; after too long a way, estimate.
void DBGridModel::resolveCurrent()
{
    data::DataSet& ds = *dataSet();
    const RowKey key = currentKey();
    // A list that has since come to know its count (one held by row id, read to its end by a search
    // or a far jump) is counted from now on, as if it had known it from the start.
    if (!m_cheapCount && countIsCheap()) {
        m_cheapCount = true;
        growTo(ds.recordCount());
        m_countKnown = true;
    }
    // A storage that counts the rows before the current one in its index tells at once where a jump
    // landed; the rows known before may stand anywhere now, so positions start afresh from it.
    if (m_cheapCount && m_countKnown) {
        if (const std::optional<int> at = ds.rowsBeforeCurrent(); at && *at < m_count) {
            changeFrame([&] {
                clearRows();
                m_exact = true;
                recordKey(*at, key);
            });
            setCurrent(*at);
            return;
        }
    }
    const size_t budget = m_cheapCount ? ResolveBudget : std::numeric_limits<size_t>::max();
    std::vector<RowKey> back;  // rows before the current one, nearest first
    std::vector<RowKey> ahead; // rows after it, nearest first
    std::optional<int> row;
    bool fromEdge = false;
    bool backDone = false;
    bool aheadDone = false;
    bool sawEnd = false;
    {
        QuietCursor quiet(ds);
        ds.first(); // reads afresh: rows read ahead before may be gone
        while (!row && (!backDone || !aheadDone)) {
            if (!backDone) {
                ds.gotoBookmark(bookmarkOf(back.empty() ? key : back.back()));
                const std::vector<data::Row> rows = ds.rowsBefore(Hop);
                m_rowsRead += qint64(rows.size());
                for (auto it = rows.rbegin(); it != rows.rend() && !row; ++it) {
                    back.push_back(keyOf(*it));
                    if (const auto known = m_indexOf.constFind(back.back()); known != m_indexOf.constEnd())
                        row = *known + int(back.size());
                }
                if (!row && int(rows.size()) < Hop) {
                    row = int(back.size());
                    fromEdge = true;
                }
                backDone = int(rows.size()) < Hop || back.size() >= budget;
            }
            if (!row && !aheadDone) {
                ds.gotoBookmark(bookmarkOf(ahead.empty() ? key : ahead.back()));
                const std::vector<data::Row> rows = ds.rowsFrom(Hop);
                m_rowsRead += qint64(rows.size()) - 1;
                for (size_t i = 1; i < rows.size() && !row; ++i) {
                    ahead.push_back(keyOf(rows[i]));
                    if (const auto known = m_indexOf.constFind(ahead.back()); known != m_indexOf.constEnd())
                        row = *known - int(ahead.size());
                }
                sawEnd = !row && int(rows.size()) < Hop + 1;
                if (sawEnd && m_countKnown) {
                    row = m_count - 1 - int(ahead.size());
                    fromEdge = true;
                }
                aheadDone = sawEnd || ahead.size() >= budget;
            }
        }
    }
    const int total = int(back.size() + ahead.size()) + 1;
    if (m_countKnown && total > m_count) {
        m_conflict = true;
        return;
    }
    auto recordAround = [&](int at) {
        recordKey(at, key);
        for (size_t i = 0; i < back.size(); ++i)
            recordKey(at - 1 - int(i), back[i]);
        for (size_t i = 0; i < ahead.size(); ++i)
            recordKey(at + 1 + int(i), ahead[i]);
    };
    if (!row || (fromEdge && !m_exact)) {
        // A new frame of positions: what was known belongs to the old one.
        const bool estimated = !row;
        int at = row.value_or(m_current >= 0 ? m_current : m_count / 2);
        if (estimated)
            at = std::clamp(at, int(back.size()), m_count - 1 - int(ahead.size()));
        changeFrame([&] {
            clearRows();
            m_exact = !estimated;
            recordAround(at);
        });
        setCurrent(at);
        return;
    }
    const int at = *row;
    const int lastRead = at + int(ahead.size());
    if (at < 0 || (m_countKnown && (lastRead >= m_count || (sawEnd && lastRead != m_count - 1)))) {
        m_conflict = true;
        return;
    }
    recordAround(at);
    if (!m_countKnown) {
        growTo(std::max(m_count, lastRead + 1));
        m_countKnown = sawEnd;
    }
    setCurrent(at);
}

// ---------------------------------------------------------------- reading rows

void DBGridModel::recordKey(int row, const RowKey& key)
{
    const auto there = m_keys.find(row);
    if (there != m_keys.end() && there->second != key) {
        m_conflict = true;
        return;
    }
    const auto known = m_indexOf.constFind(key);
    if (known != m_indexOf.constEnd() && *known != row) {
        m_conflict = true;
        return;
    }
    m_keys[row] = key;
    m_indexOf.insert(key, row);
}

bool DBGridModel::record(int row, const data::Row& values, bool keep)
{
    recordKey(row, keyOf(values));
    if (m_conflict)
        return false;
    if (keep)
        m_rows[row] = values;
    return true;
}

const data::Row* DBGridModel::cachedRow(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : &it->second;
}

void DBGridModel::ensureRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_count - 1);
    if (first > last || m_pending != Pending::None)
        return;
    if (!canRead()) {
        readHeld(first, last);
        return;
    }
    bool missing = false;
    for (int r = first; r <= last && !missing; ++r)
        missing = !m_rows.count(r);
    if (!missing)
        return;

    // The nearest row of known position; the first and the last rows when positions are exact.
    int anchor = -1;
    std::optional<RowKey> anchorKey;
    auto consider = [&](int row, std::optional<RowKey> key) {
        const auto distance = [&](int r) { return r < first ? first - r : r > last ? r - last : 0; };
        if (anchor < 0 || distance(row) < distance(anchor)) {
            anchor = row;
            anchorKey = key;
        }
    };
    const auto above = m_keys.lower_bound(first);
    if (above != m_keys.end())
        consider(above->first, above->second);
    if (above != m_keys.begin())
        consider(std::prev(above)->first, std::prev(above)->second);
    if (m_exact) {
        consider(0, std::nullopt);
        if (m_countKnown && m_count > 0)
            consider(m_count - 1, std::nullopt);
    }
    if (anchor < 0)
        return;
    try {
        QuietCursor quiet(*dataSet());
        readFrom(anchor, anchorKey, first, last);
    } catch (const std::exception&) {
        later(Pending::Reload); // a row went away under us
    }
    if (m_conflict)
        later(Pending::Reload);
    trimCache(first, last);
}

// A row in editing holds the cursor: read what can be reached from it without moving, the rows
// next to the edited row, or the last rows before an appended one. Positions must be exact.
void DBGridModel::readHeld(int first, int last)
{
    data::DataSet* ds = dataSet();
    if (!ds || !ds->active() || !ds->inEditState() || !m_countKnown || !m_exact || m_current < 0)
        return;
    bool missing = false;
    for (int r = first; r <= last && !missing; ++r)
        missing = !m_rows.count(r) && r != m_current;
    if (!missing)
        return;
    const int at = m_current;
    std::vector<data::Row> before;
    std::vector<data::Row> after;
    if (first < at)
        before = m_inserting ? ds->lastRows(at - first) : ds->rowsBefore(at - first);
    if (last > at && !m_inserting)
        after = ds->rowsFrom(last - at);
    m_rowsRead += qint64(before.size() + after.size());
    const int top = at - int(before.size());
    for (size_t i = 0; i < before.size() && !m_conflict; ++i)
        record(top + int(i), before[i], true);
    for (size_t i = 1; i < after.size() && !m_conflict; ++i)
        record(at + int(i), after[i], true);
    if (m_conflict)
        later(Pending::Reload);
    trimCache(first, last);
}

bool DBGridModel::readFrom(int anchor, const std::optional<RowKey>& key, int first, int last)
{
    data::DataSet& ds = *dataSet();
    if (key)
        ds.gotoBookmark(bookmarkOf(*key));
    else if (anchor == 0)
        ds.first();
    else
        ds.last();
    int at = anchor;
    if (!key && !record(at, ds.bookmark().row, false))
        return false;
    // Far away: pass the rows between in steps, remembering where each step landed.
    while (at + Hop < first) {
        const int moved = ds.moveBy(Hop);
        m_rowsRead += moved;
        at += moved;
        if (moved < Hop) {
            endsAt(at);
            return false;
        }
        recordKey(at, currentKey());
    }
    while (at - Hop > last) {
        const int moved = -ds.moveBy(-Hop);
        m_rowsRead += moved;
        at -= moved;
        if (moved < Hop) {
            startsAt(at);
            return false;
        }
        recordKey(at, currentKey());
    }
    if (at >= first && at <= last)
        m_rows[at] = ds.bookmark().row;
    if (at > first) {
        const int wanted = at - first;
        const std::vector<data::Row> rows = ds.rowsBefore(wanted);
        m_rowsRead += qint64(rows.size());
        const int top = at - int(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const int r = top + int(i);
            if (!record(r, rows[i], r >= first && r <= last))
                return false;
        }
        if (int(rows.size()) < wanted) {
            startsAt(top);
            return false;
        }
    }
    if (at < last) {
        const int wanted = last - at;
        const std::vector<data::Row> rows = ds.rowsFrom(wanted);
        m_rowsRead += qint64(rows.size()) - 1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int r = at + int(i);
            if (!record(r, rows[i], r >= first && r <= last))
                return false;
        }
        if (int(rows.size()) < wanted + 1) {
            endsAt(at + int(rows.size()) - 1);
            return false;
        }
    }
    if (!m_exact && first == 0)
        checkEdge(0, true);
    if (!m_exact && last == m_count - 1 && m_countKnown)
        checkEdge(last, false);
    return true;
}

// With estimated positions, the first (last) row of the grid is the first (last) row of the data
// set, or the estimate was off by the rows beyond it, which are counted once.
void DBGridModel::checkEdge(int row, bool top)
{
    data::DataSet& ds = *dataSet();
    QuietCursor quiet(ds);
    ds.gotoBookmark(bookmarkOf(m_keys.at(row)));
    int beyond = 0;
    for (;;) {
        const int moved = top ? -ds.moveBy(-Hop) : ds.moveBy(Hop);
        m_rowsRead += moved;
        beyond += moved;
        if (moved < Hop)
            break;
    }
    if (beyond == 0)
        m_exact = true;
    else
        later(Pending::Shift, top ? beyond : -beyond, true);
}

void DBGridModel::startsAt(int row)
{
    if (row == 0) {
        m_exact = true;
    } else if (!m_exact) {
        later(Pending::Shift, -row, true);
    } else {
        later(Pending::Reload);
    }
}

void DBGridModel::endsAt(int row)
{
    if (!m_countKnown) {
        if (row + 1 < m_count)
            later(Pending::Reload);
        else
            m_countKnown = true;
        return;
    }
    if (row == m_count - 1) {
        m_exact = true;
    } else if (!m_exact) {
        later(Pending::Shift, m_count - 1 - row, true);
    } else {
        later(Pending::Reload);
    }
}

void DBGridModel::trimCache(int first, int last)
{
    trimKeys(first, last);
    if (m_rows.size() <= CacheCap)
        return;
    // Keep the rows nearest to what is shown.
    while (m_rows.size() > CacheCap * 3 / 4) {
        auto low = m_rows.begin();
        auto high = std::prev(m_rows.end());
        if (first - low->first > high->first - last)
            m_rows.erase(low);
        else
            m_rows.erase(high);
    }
}

// Far from the view one row's identity per AnchorSpan rows is enough to read from: the rows between
// are found again by moving from it. Kept whole: the rows near the view, the first and the last,
// the current one and those the view holds indexes of (its selection).
void DBGridModel::trimKeys(int first, int last)
{
    if (m_keys.size() <= KeyCap)
        return;
    QSet<int> held{0, m_count - 1, m_current};
    for (const QModelIndex& i : persistentIndexList())
        held.insert(i.row());
    const int low = first - int(CacheCap), high = last + int(CacheCap);
    int block = -1;
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        const int row = it->first;
        if ((row >= low && row <= high) || held.contains(row) || row / AnchorSpan != block) {
            block = row / AnchorSpan;
            ++it;
            continue;
        }
        m_indexOf.remove(it->second);
        it = m_keys.erase(it);
    }
}

void DBGridModel::later(Pending what, int shift, bool exactAfter)
{
    if (m_pending == Pending::Reload)
        return;
    if (what == Pending::Shift && m_pending == Pending::Shift)
        return; // one correction at a time; reading goes on after it
    m_pending = what;
    m_pendingShift = shift;
    m_pendingExact = exactAfter;
    QTimer::singleShot(0, this, [this] { applyPending(); });
}

void DBGridModel::applyPending()
{
    const Pending what = std::exchange(m_pending, Pending::None);
    m_conflict = false;
    if (what == Pending::Reload)
        guarded([this] { reload(); });
    else if (what == Pending::Shift)
        shift(m_pendingShift, m_pendingExact);
}

// Changes which row is where; the grid's current row and selection follow their records.
void DBGridModel::changeFrame(const std::function<void()>& change)
{
    if (m_resetting) {
        change();
        return;
    }
    const Reshaping reshaping(m_reshaping);
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::optional<RowKey>> keys;
    keys.reserve(size_t(before.size()));
    for (const QModelIndex& i : before) {
        const auto k = m_keys.find(i.row());
        keys.push_back(k == m_keys.end() ? std::nullopt : std::optional<RowKey>(k->second));
    }
    change();
    QModelIndexList after;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto to = keys[i] ? m_indexOf.constFind(*keys[i]) : m_indexOf.constEnd();
        after << (to == m_indexOf.constEnd() ? QModelIndex() : index(*to, before[int(i)].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void DBGridModel::shift(int delta, bool exactAfter)
{
    if (delta == 0)
        return;
    if (!m_keys.empty() && (m_keys.begin()->first + delta < 0 ||
                            (m_countKnown && m_keys.rbegin()->first + delta > m_count - 1))) {
        reload(); // the rows do not fit: the count changed meanwhile
        return;
    }
    changeFrame([&] {
        std::map<int, RowKey> keys;
        std::map<int, data::Row> rows;
        m_indexOf.clear();
        for (const auto& [row, key] : m_keys) {
            keys.emplace(row + delta, key);
            m_indexOf.insert(key, row + delta);
        }
        for (auto& [row, values] : m_rows)
            rows.emplace(row + delta, std::move(values));
        m_keys = std::move(keys);
        m_rows = std::move(rows);
        m_oldRows.clear();
        if (m_current >= 0 && !(m_inserting && m_current == m_count))
            m_current += delta;
        m_exact = m_exact || exactAfter;
    });
    emit rowsShifted(delta);
    emit currentRowChanged(m_current);
}

void DBGridModel::growTo(int count)
{
    if (count <= m_count)
        return;
    if (m_resetting) {
        m_count = count;
        return;
    }
    const int insertAt = m_count;
    const Reshaping reshaping(m_reshaping);
    beginInsertRows({}, insertAt, count - 1);
    if (m_inserting && m_current == m_count)
        m_current = count;
    m_count = count;
    endInsertRows();
}

// ---------------------------------------------------------------- moving and bookmarks

bool DBGridModel::moveTo(int row)
{
    if (row == m_current || row < 0 || row >= rowCount())
        return row == m_current;
    if (m_inserting && row == m_count)
        return true;
    if (!m_keys.count(row))
        ensureRows(row, row);
    const auto key = m_keys.find(row);
    if (key == m_keys.end())
        return false;
    const bool storing = dataSet()->inEditState();
    m_moving = true;
    const bool moved = guarded([&] { dataSet()->gotoBookmark(bookmarkOf(key->second)); });
    m_moving = false;
    if (!moved)
        emit currentRowChanged(m_current);
    else if (storing) { // the row left was stored on the way: the rows shown are read again
        softRefresh();
        readShown();
    }
    return moved;
}

std::optional<data::Bookmark> DBGridModel::bookmarkAt(int row)
{
    if (m_inserting && row == m_count)
        return std::nullopt;
    if (!m_keys.count(row))
        ensureRows(row, row);
    const auto key = m_keys.find(row);
    if (key == m_keys.end())
        return std::nullopt;
    return bookmarkOf(key->second);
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
    if (row == m_current && ds && ds->active() && (!ds->isEmpty() || m_inserting))
        return role == Qt::EditRole ? field->editText() : field->displayText();
    const data::Row* values = cachedRow(row);
    if (!values) {
        const int first = row / Chunk * Chunk;
        const_cast<DBGridModel*>(this)->ensureRows(first, first + Chunk - 1);
        values = cachedRow(row);
    }
    if (!values) { // the cursor is held: what was shown before is shown still
        const auto old = m_oldRows.find(row);
        if (old == m_oldRows.end())
            return {};
        values = &old->second;
    }
    return role == Qt::EditRole ? rowText(*field, *values) : rowDisplayText(*field, *values);
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section < m_columns.size() ? QVariant(m_columns[section]->displayLabel()) : QVariant();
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
    if (!m_readOnly && field && field->canModify() && dataSet() && dataSet()->canModify())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (index.row() != m_current && !moveTo(index.row()))
        return false;
    return guarded([&] { writeCurrent(index.column(), value); });
}

void DBGridModel::writeCurrent(int column, const QVariant& value)
{
    data::Field* field = m_columns.value(column);
    if (!field || !dataSet())
        return;
    if (!dataSet()->inEditState())
        dataSet()->edit();
    const QString text = withoutControlCharacters(value.toString()); // what a paste may bring
    if (field->asString() != text)
        field->setAsString(text);
}

bool DBGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_countKnown && canRead();
}

void DBGridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_countKnown || !canRead())
        return;
    data::DataSet& ds = *dataSet();
    std::vector<data::Row> rows;
    const bool fromTop = m_count == 0 || !m_keys.count(m_count - 1);
    guarded([&] {
        QuietCursor quiet(ds);
        if (fromTop) {
            ds.first();
            rows = ds.rowsFrom(std::max(Chunk, m_count) - 1);
        } else {
            ds.gotoBookmark(bookmarkOf(m_keys.at(m_count - 1)));
            rows = ds.rowsFrom(Chunk);
            rows.erase(rows.begin());
        }
    });
    m_rowsRead += qint64(rows.size());
    const int start = fromTop ? 0 : m_count;
    const int end = start + int(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        record(start + int(i), rows[i], true);
    if (m_conflict) {
        later(Pending::Reload);
        return;
    }
    if (int(rows.size()) < (fromTop ? std::max(Chunk, m_count) : Chunk))
        m_countKnown = true;
    growTo(end);
    // What was fetched before is kept as anywhere else: the rows near the view.
    const auto [shownFirst, shownLast] = m_shownRows ? m_shownRows() : std::pair<int, int>(-1, -1);
    if (shownFirst >= 0 && shownLast >= shownFirst)
        trimCache(shownFirst, shownLast);
    else
        trimCache(start, end - 1);
}

} // namespace kestrel
