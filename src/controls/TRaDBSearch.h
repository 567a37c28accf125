#pragma once
// Searching a data set for a record by the value of one of its fields. TRaDBSearch is the piece a
// window keeps and configures (data set, starting kind, fields); DBSearch runs the dialog
// (TSearchForm) and gives true when the user confirmed, with the data set on the record found.
// Plain search wants the field's whole value (any letter case); extended search lists the field's
// values of all records, sorted, and follows the selected one; context search narrows that list to
// the values containing the typed text.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace kestrel::data {
class DataSet;
class Field;
} // namespace kestrel::data

namespace kestrel {

enum class TSearchKind { skNormal, skExtended, skContext };

class TFieldItem
{
public:
    QString FieldName;
    // The field of that name in `dataSet`; nullptr when there is no data set or no such field.
    data::Field* field(const data::DataSet* dataSet) const;
};

using TFields = QList<TFieldItem>;

class TRaDBSearch : public QObject
{
    Q_OBJECT
public:
    explicit TRaDBSearch(QObject* owner = nullptr);

    data::DataSet* DataSet() const { return m_dataSet; }
    void setDataSet(data::DataSet* dataSet) { m_dataSet = dataSet; }
    TSearchKind SearchKind() const { return m_searchKind; }
    void setSearchKind(TSearchKind kind) { m_searchKind = kind; }
    TFields& Fields() { return m_fields; }
    const TFields& Fields() const { return m_fields; }
    // The collection as stored with the window's layout ("Fields"): reading clears it first.
    QStringList storedFields() const;
    void loadFields(const QStringList& names);

    // Runs the dialog over the fields of the collection that resolve (every eligible field of the
    // data set when none does), starting on `field`.
    bool Execute(data::Field* field);

private:
    data::DataSet* m_dataSet = nullptr;
    TSearchKind m_searchKind = TSearchKind::skNormal;
    TFields m_fields;
};

// Runs the search dialog; false without a data set, without an eligible field or on Cancel.
bool DBSearch(data::DataSet* dataSet, const QList<data::Field*>& fields, data::Field* field, QWidget* owner,
              TSearchKind kind);

// The looked-up text of a lookup field in the current record of its data set.
void GetLookUpText(data::Field* field, QString& text);

struct TSender
{
    // Has the shape of a field's get-text event.
    static void GetFieldText(data::Field* field, QString& text, bool displayText);
};

} // namespace kestrel
