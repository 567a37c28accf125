#pragma once
// A data set over an SQL text. Named parameters (":Client") are bound, never spliced into the text;
// macros ("%ORDER", "%LIST") are replaced in the text before it is sent. Rows are fetched as the cursor
// moves, not all at once. A single-table query can be live (rows editable) and can hold its changes in
// a cache until applyUpdates() writes them with explicit statements.
//
// The macro "ORDER" holds a sort clause: one column of the query's result, optionally followed by
// " DESC" or " ASC". It is quoted as a name; any other text, or a name that is no column of the
// result, fails to open.
//
// An unfinished read keeps no snapshot across a write on the connection: the statement is reset
// before the write and the rows not yet read are read again on demand (the statement is run again and
// the rows already read are passed over).
//
// A live query of every column of one table ("SELECT * FROM t ... ORDER BY %ORDER") holds only the
// row id of each position: the storage sorts the keys and row ids alone (ties by row id) or, where no
// index gives the order and it would sort every row, they are sorted here (KeySort.h); the values are
// read by row id when a row is asked for, and only a bounded window of them is kept. Sorted here,
// the first screen's ids are picked in one read and the rest are sorted when first wanted; in an
// index's order, a move to the end counts the rows and reads the last ones from the end, the rows
// between being read when wanted. Other queries keep every row they have read. Lists read the rows
// by position through rowSource().

#include "data/DataSet.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestrel::data {

class Query : public DataSet
{
public:
    explicit Query(QString databaseName = QString::fromLatin1("aKestrel"));
    ~Query() override;

    void setSql(const QString& text);
    void setSql(const QStringList& lines) { setSql(lines.join(QLatin1Char('\n'))); }
    const QString& sql() const { return m_sql; }

    // Macros: "%NAME" in the text is replaced by its value; "ORDER" defaults to "ID", "LIST" to "0".
    // A bad sort clause throws.
    void setMacro(const QString& name, const QString& value);
    QString macro(const QString& name) const;
    QString expandedSql() const;

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    void setLive(bool live) { m_live = live; }
    bool live() const { return m_live; }
    // Runs a statement that returns no rows; returns the number of rows it touched.
    int execSql();

    // Cached updates: edits stay in the query until applyUpdates().
    void setCachedUpdates(bool on) { m_cached = on; }
    bool cachedUpdates() const { return m_cached; }
    // Statements with :Field for new values and :OLD_Field for values as read.
    void setUpdateSql(const QString& insertSql, const QString& modifySql, const QString& deleteSql);
    bool updatesPending() const;
    void applyUpdates(); // one transaction; on failure nothing is written and the cache is kept
    void cancelUpdates();

    int recordCount() override;
    bool canModify() const override;
    void releaseSnapshot() override;
    // Whether the rows are held by row id (see above), and how many rows' values are held then.
    bool keyed() const { return m_keyed; }
    size_t heldValues() const { return m_window.size(); }
    // The table the live rows belong to (empty when the query is not a single-table one).
    const QString& updateTable() const { return m_updateTable; }

protected:
    std::unique_ptr<RowSource> makeRowSource() override;
    void doOpen() override;
    void doClose() override;
    bool fetchFirst(Row& out) override;
    bool fetchLast(Row& out) override;
    bool fetchNext(const Row& from, Row& out) override;
    bool fetchPrior(const Row& from, Row& out) override;
    bool refetch(Row& row) override;
    void insertRow(Row& row) override;
    void updateRow(const Row& old, Row& row) override;
    void deleteRow(const Row& row) override;
    // Keyed rows: the searched column is read once instead of every row by its id.
    bool locateRow(const Field& f, const QString& text, const LocateOptions& o, Row& out) override;
    void invalidateCache() override;

private:
    class Source;
    friend class Source;
    enum class Change { None, Inserted, Modified, Deleted };
    struct Cached
    {
        Row row;
        Row original;
        Change change = Change::None;
        bool gone = false; // removed from storage, or an inserted row dropped before it was written
    };
    bool fetchUpTo(qint64 pos);
    bool stepStored();
    void fetchAll();
    void countKeys();
    void sortAll();
    enum class FillFrom { Nearer, Start, End };
    bool fillKeys(qint64 pos, FillFrom from = FillFrom::Nearer);
    // Keyed rows in row id order: every id of the list, read by another scan, taken as the ids
    // when it agrees with those known; false (nothing changed) when it does not.
    bool adoptIds(const std::vector<qint64>& ids);
    // Keyed rows counted: the first position after `after` whose id is a candidate and whose row
    // matches, ids read from both ends of the order only until it is known.
    bool locateCounted(const Field& f, const QString& text, const LocateOptions& o, qint64 after,
                       const QSet<qint64>& candidates, Row& out);
    qint64 heldRows() const { return m_keyed ? qint64(m_ids.size()) : qint64(m_rows.size()); }
    bool sortsByMacro() const;
    // The text with "%ORDER" replaced by `order` (the macro's clause when null).
    QString expand(const QString* order) const;
    // Keyed rows: the text with its select list replaced by `columns` and "%ORDER" by `order`.
    QString keyedSql(const QString& order, const QString& columns) const;
    bool keyedFits(const Statement& st, const QString& selectList) const;
    void openKeys();
    bool sortsWhole(const QString& text) const;
    bool readById(qint64 rowid, qint64 pos, Row& out);
    bool keyedRow(qint64 pos, Row& out);
    void hold(qint64 pos, const Row& row);
    // The statement of `text` with its parameters bound (their values in `binds`).
    std::unique_ptr<Statement> prepare(const QString& text, const QString& purpose,
                                       QList<QVariant>& binds) const;
    Row makeRow(const Statement& st) const;
    Row reread(qint64 rowid, qint64 pos) const;
    // The columns a post writes: an edited row (old given) only the fields that changed.
    QList<FieldValue> writableColumns(const Row& row, bool forInsert, const Row* old) const;
    void runUpdate(const QString& sql, const Row& row, const Row& original);
    void requireLive() const;
    // Keyed rows: the row ids of the table whose field equals `text` as an exact locate of a number,
    // an amount or a date compares it; none when the locate is of another kind.
    std::optional<QSet<qint64>> equalRowids(const Field& f, const QString& text, const LocateOptions& o);

    QString m_sql;
    QHash<QString, QString> m_macros;
    QHash<QString, QVariant> m_params;
    bool m_live = false;
    bool m_cached = false;
    QString m_insertSql, m_modifySql, m_deleteSql;
    QString m_updateTable;
    int m_rowidColumn = -1;
    std::unique_ptr<Statement> m_cursor;
    QList<QVariant> m_binds;
    QList<FieldType> m_readTypes; // per data field: how its column is read
    QList<int> m_sourceColumns;   // per data field: its result column
    qint64 m_storageRows = 0;     // rows taken from the statement
    bool m_pending = false;       // the statement stands on a row not yet taken
    bool m_released = false;      // the statement was reset before a write
    bool m_exhausted = false;
    std::vector<Cached> m_rows;

    // Keyed rows: the row id of each position, whether it was removed, and the window of values.
    struct Held
    {
        Row row;
        quint64 used = 0;
    };
    static constexpr size_t WindowRows = 1024;
    bool m_keyed = false;
    std::vector<qint64> m_ids;
    std::vector<bool> m_gone;
    std::unordered_map<qint64, Held> m_window; // by position
    quint64 m_uses = 0;
    std::unique_ptr<Statement> m_byId;
    // Keyed rows in an index's order, once counted (a move to the end): m_ids holds every position,
    // known from the start up to m_streamed and from the end for m_tailKnown rows; read on demand.
    bool m_counted = false;
    qint64 m_streamed = 0;
    qint64 m_tailKnown = 0;
    QString m_keyOrder, m_reverseOrder;
    bool m_rowidOrder = false; // ascending by the table's row id
    std::unique_ptr<Statement> m_tailCursor;
    // Keyed rows sorted here: the first screen's rows are picked first, the rest sorted when wanted.
    static constexpr size_t FirstSorted = 128;
    bool m_sortPending = false;
    QString m_sortColumn;
    bool m_sortDescending = false;
};

} // namespace kestrel::data
