/*
 * Serves the rows of a data set by position. The public reading calls first drop stale knowledge
 * through sync(), settle the case of an inactive data set and bound the requested range, and then
 * pass the work to the do... methods that a kind of source supplies. The stepped source grows a
 * list of row identities only as far as a call needs, and reads the values again for each run.
 * Known positions hold until the data set's generation changes or forgetAll() is called.
 */
#include "data/RowSource.h"

#include <algorithm>
#include <limits>

namespace kestrel::data {

void RowSource::sync()
{
    if (m_generation == m_dataSet.rowsGeneration())
        return;
    // The generation is noted with the count and the source's own knowledge dropped together, so a
    // count from old rows is never paired with new positions.
    m_generation = m_dataSet.rowsGeneration();
    m_count.reset();
    forget();
}

void RowSource::forgetAll()
{
    m_count.reset();
    forget();
}

qint64 RowSource::count()
{
    sync();
    if (!m_dataSet.active())
        return 0;
    if (!m_count)
        m_count = doCount();
    return *m_count;
}

qint64 RowSource::reach(qint64 n)
{
    sync();
    if (!m_dataSet.active())
        return 0;
    if (m_count)
        return *m_count;
    // The result may be below n when the rows end early, or above it when more were already known.
    // Once the source has reached its end, the number becomes the count and later calls skip
    // doReach().
    const qint64 known = doReach(n);
    if (doComplete())
        m_count = known;
    return known;
}

bool RowSource::complete()
{
    sync();
    return !m_dataSet.active() || m_count || doComplete();
}

std::optional<qint64> RowSource::positionOf(const Row& row)
{
    sync();
    if (!m_dataSet.active() || (row.rowid == 0 && row.pos < 0))
        return std::nullopt;
    return doPositionOf(row);
}

std::vector<Row> RowSource::rows(qint64 first, int n)
{
    first = std::max<qint64>(first, 0);
    const qint64 total = reach(first + n);
    // With 50 rows, first 10 and n 100, this leaves 40. A first beyond the end gives a negative
    // number and so an empty result.
    n = int(std::min<qint64>({qint64(n), qint64(MaxRun), total - first}));
    if (n <= 0)
        return {};
    return doRows(first, n);
}

std::vector<Row> RowSource::around(const Row& row, int before, int count, int& at)
{
    sync();
    at = -1;
    if (!m_dataSet.active() || count <= 0 || (row.rowid == 0 && row.pos < 0))
        return {};
    return doAround(row, std::clamp(before, 0, count - 1), std::min(count, MaxRun), at);
}

std::vector<Row> RowSource::doAround(const Row& row, int before, int count, int& at)
{
    const std::optional<qint64> position = doPositionOf(row);
    if (!position)
        return {};
    // When the end comes early, the window slides back to stay full. With 100 rows, position 98,
    // before 5 and count 10, first is 93 and last 99, only 7 rows; first becomes 90 and the row's
    // index 8.
    qint64 first = std::max<qint64>(0, *position - before);
    const qint64 last = std::min(first + count, reach(first + count)) - 1;
    if (last - first + 1 < count)
        first = std::max<qint64>(0, last - count + 1);
    std::vector<Row> out = rows(first, int(last - first + 1));
    if (*position - first >= qint64(out.size()))
        return {};
    at = int(*position - first);
    return out;
}

std::vector<ColumnValue> RowSource::values(const Field& field, qint64 first, qint64 n)
{
    first = std::max<qint64>(first, 0);
    const qint64 total = reach(first + n);
    n = std::min(n, total - first);
    if (n <= 0)
        return {};
    return doValues(field, first, n);
}

std::vector<ColumnValue> RowSource::allValues(const Field& field)
{
    sync();
    if (!m_dataSet.active())
        return {};
    if (std::optional<std::vector<ColumnValue>> all = doAllValues(field))
        return std::move(*all);
    return values(field, 0, count());
}

std::vector<ColumnValue> RowSource::doValues(const Field& field, qint64 first, qint64 n)
{
    std::vector<ColumnValue> out;
    out.reserve(size_t(n));
    // A request for 10000 values is read as runs of 4096, 4096 and 1808. The step is the size
    // actually returned, and an empty run must end the loop, which would otherwise never advance.
    for (qint64 at = first; at < first + n;) {
        const std::vector<Row> run = doRows(at, int(std::min<qint64>(MaxRun, first + n - at)));
        if (run.empty())
            break;
        for (const Row& r : run)
            out.push_back(ColumnValue{r.rowid, r.pos, r.values.value(field.index())});
        at += qint64(run.size());
    }
    return out;
}

// ---------------------------------------------------------------- stepped

void SteppedRowSource::forget()
{
    // These go together: the positions index m_keys, and m_last is where reading resumes.
    m_complete = false;
    m_last.reset();
    m_keys.clear();
    m_positions.clear();
}

void SteppedRowSource::readUpTo(qint64 n)
{
    DataSet& ds = dataSet();
    while (!m_complete && qint64(m_keys.size()) < n) {
        Row r;
        if (!(m_last ? ds.acceptedNext(*m_last, r) : ds.acceptedFirst(r))) {
            m_complete = true;
            break;
        }
        Row key;
        key.rowid = r.rowid;
        key.pos = r.pos;
        // The list's size before the append is the new row's position, so this must come before
        // push_back.
        m_positions.emplace(std::make_pair(key.rowid, key.pos), qint64(m_keys.size()));
        m_keys.push_back(std::move(key));
        m_last = std::move(r);
    }
}

qint64 SteppedRowSource::doCount()
{
    readUpTo(std::numeric_limits<qint64>::max());
    return qint64(m_keys.size());
}

qint64 SteppedRowSource::doReach(qint64 n)
{
    readUpTo(n);
    return qint64(m_keys.size());
}

std::optional<qint64> SteppedRowSource::doPositionOf(const Row& row)
{
    const std::pair<qint64, qint64> key{row.rowid, row.pos};
    auto it = m_positions.find(key);
    // An identity not seen yet is sought by reading 256 more rows at a time. Only after the last
    // row is the answer none.
    while (it == m_positions.end() && !m_complete) {
        readUpTo(qint64(m_keys.size()) + 256);
        it = m_positions.find(key);
    }
    if (it == m_positions.end())
        return std::nullopt;
    return it->second;
}

std::vector<Row> SteppedRowSource::doRows(qint64 first, int n)
{
    readUpTo(first + n);
    std::vector<Row> out;
    out.reserve(size_t(n));
    DataSet& ds = dataSet();
    for (qint64 p = first; p < first + n && p < qint64(m_keys.size()); ++p) {
        // Works on a copy, so the values read here don't pile up in m_keys.
        Row r = m_keys[size_t(p)];
        // A row removed behind the data set's back shows as it was last known: empty values.
        if (!ds.refetch(r))
            r.values.resize(ds.fieldCount());
        ds.computeCalculated(r);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace kestrel::data
