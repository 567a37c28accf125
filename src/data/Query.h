#pragma once
// A data set over an SQL text. Named parameters (":Client") are bound, never spliced into the text;
// macros ("%ORDER", "%LIST") are replaced in the text before it is sent. Rows are fetched as the cursor
// moves, not all at once. A single-table query can be live (rows editable) and can hold its changes in
// a cache until applyUpdates() writes them with explicit statements.

#include "data/DataSet.h"

#include <QHash>
#include <QSqlQuery>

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
    // The table the live rows belong to (empty when the query is not a single-table one).
    const QString& updateTable() const { return m_updateTable; }

protected:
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

private:
    enum class Change { None, Inserted, Modified, Deleted };
    struct Cached
    {
        Row row;
        Row original;
        Change change = Change::None;
        bool gone = false; // removed from storage, or an inserted row dropped before it was written
    };
    bool fetchUpTo(qint64 pos);
    void fetchAll();
    void bindParams(QSqlQuery& q, const QString& text) const;
    Row makeRow(const QSqlQuery& q) const;
    Row reread(qint64 rowid, qint64 pos) const;
    QStringList writableColumns(const Row& row, bool forInsert) const;
    void runUpdate(const QString& sql, const Row& row, const Row& original);
    void requireLive() const;

    QString m_sql;
    QHash<QString, QString> m_macros;
    QHash<QString, QVariant> m_params;
    bool m_live = false;
    bool m_cached = false;
    QString m_insertSql, m_modifySql, m_deleteSql;
    QString m_updateTable;
    int m_rowidColumn = -1;
    QList<int> m_sourceColumns; // the result column of each data field
    std::unique_ptr<QSqlQuery> m_cursor;
    bool m_exhausted = false;
    std::vector<Cached> m_rows;
};

} // namespace kestrel::data
