#pragma once
// A cursor over one table of the database. Reading never loads the whole table: rows are read in
// small batches around the current one, in the order of the primary key or of a single-field index.

#include "data/DataSet.h"
#include "data/Statement.h"

#include <QHash>
#include <map>
#include <optional>
#include <utility>

namespace kestrel::data {

class Table : public DataSet
{
public:
    explicit Table(QString tableName = {}, QString databaseName = QString::fromLatin1("aKestrel"));
    ~Table() override;

    // "PLAT.DB", "Plat.DB" and "plat" name one table.
    void setTableName(const QString& name);
    const QString& tableName() const { return m_tableName; }
    const TableDef* definition() const { return m_def; }

    // Ordering: by a named index ("indEnterprise"), or by index field names ("Name"); empty = primary key.
    void setIndexName(const QString& name);
    void setIndexFieldNames(const QString& fields);
    const QString& indexFieldNames() const { return m_orderField; }

    // Only rows whose boolean field is true ("IsSrc").
    void setFilterField(const QString& booleanField);
    const QString& filterField() const { return m_filterField; }
    // Master-detail: only rows whose first index field equals the master's field, following the
    // master's current row. Rows appended here get the master's value.
    void setMasterSource(DataSet* master, const QString& masterField = QString::fromLatin1("ID"));
    DataSet* masterSource() const { return m_master; }

    // Runs inside a post's write transaction, before the row is written: what must be decided with
    // the other writers held off (a number that follows the last stored one) may change the row's
    // values there. Not run when an edit changed nothing.
    std::function<void(Row& row)> whileStoring;

    // Moves to the row with this primary-key value; false (and no move) when there is none.
    bool findKey(const QVariant& key);

    int recordCount() override;
    QVariant lookup(const QString& keyFields, const QVariant& keyValue, const QString& resultFields) override;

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
    bool locateRow(const Field& f, const QString& text, const LocateOptions& o, Row& out) override;
    void initNewRow(Row& row) override;
    void invalidateCache() override;

private:
    class MasterLink;
    class Source;
    friend class Source;
    struct Batch;
    QString rangeCondition(QList<QVariant>& binds) const;
    struct Segment
    {
        QString where;
        QList<QVariant> binds;
        QString order;
    };
    std::vector<Segment> beyond(const Row& from, bool forward) const;
    int countRows(const Segment& part);
    QString orderExpr(bool descending) const;
    bool fetchBatch(const Row* from, bool forward, Row& out);
    std::vector<Row> runSelect(const QString& where, const QList<QVariant>& binds, const QString& order,
                               int limit);
    Row readRow(const Statement& st) const;
    // The statement of this SQL text, prepared once.
    Statement& prepared(const QString& sql);
    std::optional<bool> locateInIndexes(const QString& where, const QList<QVariant>& binds, bool fromCurrent,
                                        Row& out);
    bool readByRowid(qint64 rowid, Row& row);
    // The folded key column of a field, when the table has one (see FoldedKeys.h).
    QString keyColumn(const QString& field) const;
    // What the current order sorts by in SQL, and a row's value of it as SQL binds it.
    QString orderColumn() const;
    QVariant orderValue(const Row& row) const;
    void masterChanged();
    bool locateValue(const Field& f, const QString& text, Row& out);
    bool firstAccepted(const QString& where, const QList<QVariant>& binds, const QString& order, Row& out);
    QVariant masterValue() const;

    QString m_tableName;
    const TableDef* m_def = nullptr;
    QString m_storage;    // the table's storage name
    QString m_orderField; // empty: primary key (rowid)
    QString m_filterField;
    DataSet* m_master = nullptr;
    QString m_masterField;
    QString m_detailField;
    std::unique_ptr<MasterLink> m_masterLink;
    QVariant m_lastMasterValue;
    QString m_selectList;
    QHash<QString, QString> m_keyColumns;    // folded field name -> its key column
    std::map<QString, Statement> m_prepared; // prepared statements by SQL text
    std::vector<Row> m_window;               // rows read ahead, in order, around the current row
    int m_batch = 2;
    bool m_lastForward = true;
};

} // namespace kestrel::data
