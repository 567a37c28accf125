#pragma once
// The rows of a data set in its current order, by position: how many there are, where a row stands,
// and the values of a bounded run of them. Lists of many rows (the grid, the search dialog, the
// lookup lists) read through it and never move the data set's cursor; the data set keeps the row it
// edits and posts. A source forgets what it knows when its data set's rows change (a post, a delete,
// a refresh, a new order, filter or range).

#include "data/DataSet.h"

#include <QtGlobal>
#include <map>
#include <optional>
#include <vector>

namespace kestrel::data {

class RowSource
{
public:
    // The most rows one call reads; larger runs are read in several calls.
    static constexpr int MaxRun = 4096;

    explicit RowSource(DataSet& dataSet) : m_dataSet(dataSet) {}
    virtual ~RowSource() = default;
    RowSource(const RowSource&) = delete;
    RowSource& operator=(const RowSource&) = delete;

    DataSet& dataSet() const { return m_dataSet; }
    // Every row counted (a source that reads its rows as it goes reads them to the end).
    qint64 count();
    // The rows known so far, read on until there are at least n when there are so many.
    qint64 reach(qint64 n);
    // Whether every row is known, so that count() reads nothing more.
    bool complete();
    // Forgets what is known: the rows changed behind the data set (another copy of the program).
    void forgetAll();
    // Where the row with this identity stands; none when the data set has no such row.
    std::optional<qint64> positionOf(const Row& row);
    // The rows at positions [first, first + n), fewer at the end; n is at most MaxRun. Calculated
    // fields are computed, the rows carry their identity (row id, position in the data set).
    std::vector<Row> rows(qint64 first, int n);
    // Up to `count` consecutive rows around `row`: `before` of those before it when there are so
    // many, then it and those after it, then more before when the end came first. `at` is set to
    // the row's index among them. None when the source has no such row. No counting is needed.
    std::vector<Row> around(const Row& row, int before, int count, int& at);
    // One field's values at [first, first + n), with the rows' identities; any n.
    std::vector<ColumnValue> values(const Field& field, qint64 first, qint64 n);
    // One field's values of every row, counted as they are read where the source can.
    std::vector<ColumnValue> allValues(const Field& field);

protected:
    virtual qint64 doCount() = 0;
    // A source that reads as it goes: the rows known, at least n when there are so many.
    virtual qint64 doReach(qint64 n)
    {
        (void)n;
        return doCount();
    }
    virtual bool doComplete() { return true; }
    virtual std::optional<qint64> doPositionOf(const Row& row) = 0;
    // first is within the rows; n ≥ 1 and first + n ≤ count().
    virtual std::vector<Row> doRows(qint64 first, int n) = 0;
    // The default places the row by its position.
    virtual std::vector<Row> doAround(const Row& row, int before, int count, int& at);
    // A data field of the data set itself; the default reads whole rows.
    virtual std::vector<ColumnValue> doValues(const Field& field, qint64 first, qint64 n);
    // Every row's value read with the rows themselves; none when the source cannot, and
    // values(field, 0, count()) is read instead.
    virtual std::optional<std::vector<ColumnValue>> doAllValues(const Field& field)
    {
        (void)field;
        return std::nullopt;
    }
    // Everything known is stale.
    virtual void forget() {}

private:
    void sync();

    DataSet& m_dataSet;
    quint64 m_generation = 0;
    std::optional<qint64> m_count;
};

// Any data set: its rows' identities read by stepping through them (the filter applied) as far as
// they are asked for, each row read again by its identity when asked for. What a filtered data set, or a
// query that holds every row anyway, offers.
class SteppedRowSource : public RowSource
{
public:
    using RowSource::RowSource;

protected:
    qint64 doCount() override;
    qint64 doReach(qint64 n) override;
    bool doComplete() override { return m_complete; }
    std::optional<qint64> doPositionOf(const Row& row) override;
    std::vector<Row> doRows(qint64 first, int n) override;
    void forget() override;

private:
    void readUpTo(qint64 n);
    bool m_complete = false;
    std::optional<Row> m_last; // the last row read, whole: where reading goes on
    std::vector<Row> m_keys;   // identity only: rowid and pos, no values
    std::map<std::pair<qint64, qint64>, qint64> m_positions;
};

} // namespace kestrel::data
