#pragma once
// A cursor over rows: the common behaviour of tables and queries. It is in browse, edit or insert
// state; "edit state" below means edit or insert. The modified flag tells whether a field was written
// since the row entered edit state, which is not the same thing. Controls attach through DataLink.

#include "data/DataLink.h"
#include "data/Field.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;

namespace kestrel::data {

class Database;
class RowSource;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// One row as the data set holds it: values of every field (data fields first), plus the identity
// the subclass needs to find it again.
struct Row
{
    QList<QVariant> values;
    qint64 rowid = 0; // storage row id, 0 for an unsaved row
    qint64 pos = -1;  // position in a query's fetched rows
};

struct Bookmark
{
    Row row;
    bool valid = false;
};

// One row's value of a field with the row's identity, as a row source reads a column.
struct ColumnValue
{
    qint64 rowid = 0;
    qint64 pos = -1;
    QVariant value;
};

struct LocateOptions
{
    bool caseInsensitive = false;
    bool partial = false;
    // The locator may order by an index of the searched field other than the current one.
    bool indexSwitch = true;
    // Only the current row and the rows after it in the current order are searched.
    bool fromCurrent = false;
};

class DataSet
{
public:
    explicit DataSet(QString databaseName);
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // --- opening
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    const QString& databaseName() const { return m_databaseName; }
    Database& database() const;

    // --- state
    DataSetState state() const { return m_state; }
    bool inEditState() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool modified() const { return m_modified; }
    // False for a read-only result (a query that is not live).
    virtual bool canModify() const { return true; }
    // Whether the database can only be read (Database::readOnly()).
    bool storageReadOnly() const;

    // --- navigation
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns how far it moved (signed)
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_empty; }
    virtual int recordCount();

    // --- editing
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void refresh();
    // Posts a modified edit, drops an unmodified one (what moving away from a row does).
    void checkBrowseMode();

    // The rows in the current order by position, for lists that show many of them; owned here.
    RowSource& rowSource();
    // Counts changes of the rows a source sees (a post, a delete, a refresh, a new order or range).
    quint64 rowsGeneration() const { return m_rowsGeneration; }

    // Lets go of the read snapshot that an unfinished read keeps in the storage; later rows are read
    // again on demand. Called before a write on the data set's connection.
    virtual void releaseSnapshot() {}

    // --- fields
    const std::vector<std::unique_ptr<Field>>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    Field& fieldByNumber(int i) const;
    Field& fieldByName(const QString& name) const; // throws when absent
    Field* findField(const QString& name) const;   // nullptr when absent
    // ";"-separated names
    QList<Field*> fieldsByNames(const QString& names) const;
    // Declares a calculated field, before opening.
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0);
    // Declares a lookup field, before opening.
    Field& addLookupField(const QString& name, FieldType type, const LookupDef& def, int size = 0);

    // --- searching
    // Moves to a matching row (current row first); on no match stays where it was.
    bool locate(const QString& fieldName, const QVariant& value, LocateOptions options = {});
    // The result field(s) of the first row whose key fields equal `keyValue`, without moving.
    virtual QVariant lookup(const QString& keyFields, const QVariant& keyValue, const QString& resultFields);

    // --- bookmarks
    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& b);
    bool bookmarkValid(const Bookmark& b);

    // --- filter: a per-row callback (true keeps the row)
    void setFilter(std::function<bool(DataSet&)> accept);
    bool filtered() const { return bool(m_filter); }

    // --- controls
    void attach(DataLink* link);
    void detach(DataLink* link);
    void disableControls() { ++m_disabled; }
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }
    void notifyFocus(Field* field);

    // --- hooks
    std::function<void(DataSet&)> afterOpen, beforeClose, beforeInsert, afterInsert, beforeEdit, afterEdit,
        beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete, afterScroll,
        onCalcFields;

    // --- used by Field
    const QVariant& activeValue(int index) const;
    // "ID=5": how messages about field f name the active row (its table's key, else the row id).
    QString activeRowIdentity(const Field& f) const;
    void setFieldValue(Field& f, const QVariant& v);

    // The value of field `index` in a row read through the row source.
    static QVariant rowValue(const Row& r, int index) { return r.values.value(index); }

protected:
    friend class SteppedRowSource;
    // The source of this data set's rows; the default steps through them.
    virtual std::unique_ptr<RowSource> makeRowSource();
    // The rows a source sees changed.
    void rowsChanged() { ++m_rowsGeneration; }

    // --- what a subclass provides
    virtual void doOpen() = 0; // builds the data fields (addDataField) and prepares reading
    virtual void doClose() = 0;
    virtual bool fetchFirst(Row& out) = 0;
    virtual bool fetchLast(Row& out) = 0;
    virtual bool fetchNext(const Row& from, Row& out) = 0;
    virtual bool fetchPrior(const Row& from, Row& out) = 0;
    virtual bool refetch(Row& row) = 0;   // re-reads a row by its identity; false when it is gone
    virtual void insertRow(Row& row) = 0; // stores; sets the identity and re-reads the values
    virtual void updateRow(const Row& old, Row& row) = 0;
    virtual void deleteRow(const Row& row) = 0;
    // A locate in storage order; the default scans with fetchNext.
    virtual bool locateRow(const Field& f, const QString& text, const LocateOptions& o, Row& out);
    // A longer move goes by position in the row source.
    static constexpr int LongMove = 16;
    // Called when a new row is appended (a detail table puts the master's value in).
    virtual void initNewRow(Row&) {}
    // The data set's rows changed under it (filter, range): forget cached rows.
    virtual void invalidateCache() {}

    Field& addDataField(const FieldDef& def, const QString& originTable = {});
    int dataFieldCount() const { return m_dataFieldCount; }
    void setBrowseRow(const Row& r); // makes r current in browse state
    void setEmpty();
    void reloadFirst(); // re-reads from the first row, notifying the controls
    bool matches(const Field& f, const QVariant& fieldValue, const QString& text,
                 const LocateOptions& o) const;
    void computeCalculated(Row& row);
    bool acceptRow(Row& row); // runs calc fields and the filter on row
    QSqlDatabase& sqlDb() const;
    void notifyDataSetChanged();
    void notifyRecordChanged(Field* f);
    void notifyEditingChanged();
    void notifyScrolled(int distance);
    void requireActive() const;
    void requireModifiable() const;
    // Whether the field at `index` was written since the row entered edit state (a post stores only
    // such fields of an edited row).
    bool fieldChanged(int index) const { return index < int(m_changed.size()) && m_changed[size_t(index)]; }

private:
    bool acceptedNext(const Row& from, Row& out);
    bool acceptedPrior(const Row& from, Row& out);
    bool acceptedFirst(Row& out);
    bool acceptedLast(Row& out);
    void afterMove();
    // Tells each attached control; a control detached by an earlier one's call is skipped.
    template <typename Notify> void notifyLinks(Notify notify);
    // The same, but while the controls are disabled only marks the change for enableControls().
    template <typename Notify> void notifyLinksUnlessDisabled(Notify notify);

    QString m_databaseName;
    DataSetState m_state = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<std::unique_ptr<Field>> m_declared; // calculated and lookup fields declared before opening
    int m_dataFieldCount = 0;
    Row m_current;
    Row m_old; // the row as it was before editing
    Row* m_calcRow = nullptr;
    bool m_bof = true;
    bool m_eof = true;
    bool m_empty = true;
    bool m_modified = false;
    int m_disabled = 0;
    bool m_pendingChange = false;
    std::function<bool(DataSet&)> m_filter;
    QList<DataLink*> m_links;
    std::vector<bool> m_changed;    // per field, since the row entered edit state
    Database* m_database = nullptr; // where the open data set is registered
    std::unique_ptr<RowSource> m_rowSource;
    quint64 m_rowsGeneration = 0;
};

} // namespace kestrel::data
