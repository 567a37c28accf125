#pragma once
// The records of a data set as rows of a table model, for the grid of records. Rows are read by
// position from the data set's row source, a chunk at a time, and only those the grid shows and
// their neighbourhood are kept; the data set's cursor is never moved to read them, so rows can be
// read while a record is being edited. A row's index is its position in the source, exact at every
// moment; the data set's current record is the model's current row and follows the data set (a move
// elsewhere, a post, a delete) as the data set tells its links. A source that reads as it goes (a
// query whose rows are not yet all read) grows as the grid scrolls down.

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
    // Tells which rows the view shows (first, last; -1 for none): the rows kept are those near them.
    void setShownRows(std::function<std::pair<int, int>()> shown) { m_shownRows = std::move(shown); }

    // Rows read from the data set so far.
    qint64 rowsRead() const { return m_rowsRead; }
    int cachedRows() const { return int(m_rows.size()); }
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

private:
    class Link;
    friend class Link;

    void activeChanged();
    void dataSetChanged();
    void dataSetScrolled(int distance);
    void recordChanged();
    void editingChanged();

    bool readable() const;
    RowKey currentKey() const;
    void setCurrent(int row);
    void clearRows();
    void syncCurrent();
    std::optional<int> positionOfCurrent();
    void enterInsert();
    void leaveInsert();
    void rowsChangedBehind(bool behind);

    // Reading rows [first, last]; called while painting, so the model's shape is only changed later.
    void ensureRows(int first, int last);
    std::optional<RowKey> keyAt(int row);
    void trimCache(int first, int last);
    const data::Row* cachedRow(int row) const;
    // The rows known to a source that reads as it goes, once it has read further.
    void followKnownCount();
    void growTo(int count);

    std::unique_ptr<Link> m_link;
    QList<data::Field*> m_columns;
    std::map<int, data::Row> m_rows; // row -> values, a bounded cache
    QHash<RowKey, int> m_indexOf;    // identity -> row, for the rows cached
    int m_count = 0;                 // the source's rows (an appended row comes after them)
    bool m_complete = true;          // every row of the source is counted
    int m_current = -1;
    bool m_inserting = false;
    bool m_readOnly = false;
    bool m_resetting = false;
    bool m_reshaping = false;
    bool m_growPending = false;
    quint64 m_generation = 0; // of the data set's rows when they were counted
    qint64 m_rowsRead = 0;
    std::function<std::pair<int, int>()> m_shownRows;
};

} // namespace kestrel
