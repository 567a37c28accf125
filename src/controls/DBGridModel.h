#pragma once
// The records of a data set as rows of a table model, for the grid of records. A data set is a
// cursor, not an array, so rows are read on demand: in chunks next to rows already known, with the
// cursor moved quietly (QuietCursor) and put back; nothing but what the grid shows and its
// neighbourhood is read, and a table of any size opens at once. The model remembers which row is
// where by row identity; the data set's current record is the model's current row and follows the
// data set (a move elsewhere, a post, a delete) as the data set tells its links.
//
// Positions: a row's index counts from the first row. After a long jump of the data set (a search
// far away) the way to the first row is not read at once; the rows around the new current one get
// estimated indices, and the model corrects them (rowsShifted) as soon as reading reaches the
// first or the last row. A table's row count is asked once when the model is reset; for other
// data sets, whose count would mean reading them whole, the rows grow as the grid scrolls down.

#include "controls/QuietCursor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestrel::data {
class DataSet;
class Field;
} // namespace kestrel::data

namespace kestrel {

class DBGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DBGridModel(QObject* parent = nullptr);
    ~DBGridModel() override;

    void setDataSet(data::DataSet* dataSet);
    data::DataSet* dataSet() const;
    // Columns: the data set's visible fields, in field order.
    const QList<data::Field*>& columns() const { return m_columns; }
    data::Field* columnField(int column) const { return m_columns.value(column); }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool readOnly() const { return m_readOnly; }

    // The row of the data set's current record; -1 when there is none.
    int currentRow() const { return m_current; }
    // Makes `row` the data set's current record (a real move: a pending edit is posted first).
    bool moveTo(int row);
    std::optional<data::Bookmark> bookmarkAt(int row);
    // Forgets what was read and starts again (after the data set was changed behind its links).
    void reload();
    // The fields' visibility or titles changed.
    void updateColumns();
    // Tells which rows the view shows (first, last; -1 for none). They are read again as soon as the
    // rows change, while the cursor is still free: a row then going into editing holds the cursor,
    // and rows not read by then could not be shown until it is stored.
    void setShownRows(std::function<std::pair<int, int>()> shown) { m_shownRows = std::move(shown); }

    // Rows read from the data set so far, rows passed on the way included.
    qint64 rowsRead() const { return m_rowsRead; }
    int cachedRows() const { return int(m_rows.size()); }
    int knownRows() const { return int(m_keys.size()); }
    bool positionsExact() const { return m_exact; }
    // Rows are being added, removed or rearranged; the view's own index moves are no user's.
    bool reshaping() const { return m_reshaping; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Writes `value` as typed into the field of `column` of the current record; a value the field
    // refuses throws.
    void writeCurrent(int column, const QVariant& value);
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void currentRowChanged(int row);
    // Every row moved by `delta` (the estimated positions were corrected).
    void rowsShifted(int delta);

private:
    class Link;
    friend class Link;
    enum class Pending { None, Shift, Reload };

    void activeChanged();
    void dataSetChanged();
    void dataSetScrolled(int distance);
    void recordChanged();
    void editingChanged();

    bool canRead() const;
    bool countIsCheap() const;
    RowKey currentKey() const;
    void setCurrent(int row);
    void clearRows();
    void syncCurrent();
    bool neighboursAgree(int row);
    void resolveCurrent();
    void enterInsert();
    void leaveInsert();
    void softRefresh();
    void readShown();

    // Reading rows [first, last]; called while painting, so the model's shape is only changed later.
    void ensureRows(int first, int last);
    void readHeld(int first, int last);
    bool readFrom(int anchor, const std::optional<RowKey>& key, int first, int last);
    void checkEdge(int row, bool top);
    void trimCache(int first, int last);
    void trimKeys(int first, int last);
    const data::Row* cachedRow(int row) const;
    bool record(int row, const data::Row& values, bool keep);
    void recordKey(int row, const RowKey& key);
    void startsAt(int row);
    void endsAt(int row);
    void later(Pending what, int shift = 0, bool exactAfter = false);
    void applyPending();
    void changeFrame(const std::function<void()>& change);
    void shift(int delta, bool exactAfter);
    void growTo(int count);

    std::unique_ptr<Link> m_link;
    QList<data::Field*> m_columns;
    std::map<int, RowKey> m_keys;       // row -> identity, for every row seen
    QHash<RowKey, int> m_indexOf;       // identity -> row
    std::map<int, data::Row> m_rows;    // row -> values, a bounded cache
    std::map<int, data::Row> m_oldRows; // values shown before a refresh, until read again
    int m_count = 0;
    bool m_countKnown = true;
    bool m_cheapCount = true;
    bool m_exact = true;
    int m_current = -1;
    bool m_inserting = false;
    bool m_moving = false;      // our own move to a row the user chose
    bool m_needRecount = false; // an appended row was stored or dropped
    bool m_readOnly = false;
    bool m_conflict = false;
    bool m_resetting = false;
    bool m_reshaping = false;
    Pending m_pending = Pending::None;
    int m_pendingShift = 0;
    bool m_pendingExact = false;
    qint64 m_rowsRead = 0;
    std::function<std::pair<int, int>()> m_shownRows;
};

} // namespace kestrel
