/*
 * Resolves stored field names against a data set, runs the search dialog over the fields found and
 * reads the text of lookup fields. Execute resolves the names anew on each run, so they may be
 * loaded before the data set is assigned, and passes the result to DBSearch, which sets up the
 * form and shows it.
 */
#include "controls/TRaDBSearch.h"

#include "controls/Prompter.h"
#include "controls/TSearchForm.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Format.h"

#include <QCheckBox>
#include <QWidget>

namespace kestrel {

data::Field* TFieldItem::field(const data::DataSet* dataSet) const
{
    return dataSet ? dataSet->findField(FieldName) : nullptr;
}

TRaDBSearch::TRaDBSearch(QObject* owner) : QObject(owner) {}

QStringList TRaDBSearch::storedFields() const
{
    QStringList names;
    for (const TFieldItem& item : m_fields)
        names << item.FieldName;
    return names;
}

void TRaDBSearch::loadFields(const QStringList& names)
{
    m_fields.clear();
    for (const QString& name : names)
        m_fields.append(TFieldItem{name});
}

bool TRaDBSearch::Execute(data::Field* field)
{
    QList<data::Field*> fields;
    for (const TFieldItem& item : m_fields)
        if (data::Field* f = item.field(m_dataSet))
            fields << f;
    // An owner that is not a widget gives the dialog a null owner.
    return DBSearch(m_dataSet, fields, field, qobject_cast<QWidget*>(parent()), m_searchKind);
}

bool DBSearch(data::DataSet* dataSet, const QList<data::Field*>& fields, data::Field* field, QWidget* owner,
              TSearchKind kind)
{
    if (!dataSet)
        return false;
    std::unique_ptr<TSearchForm> form = TSearchForm::CreateWithDataSet(owner, dataSet, fields, field);
    if (!form)
        return false;
    if (kind != TSearchKind::skNormal)
        form->ckExtendedSearch->setChecked(true);
    // skContext passes both tests: extended is ticked first, then context, which narrows the
    // extended list.
    if (kind == TSearchKind::skContext)
        form->ckContext->setChecked(true);
    return Prompter::instance().exec(*form) == QDialog::Accepted;
}

void GetLookUpText(data::Field* field, QString& text)
{
    const data::LookupDef& def = field->lookup();
    const data::Field* keyField = field->dataSet().findField(def.keyFields);
    // Without the key field, text keeps what the caller passed in.
    if (!keyField)
        return;
    QVariant value = keyField->value();
    // With no open lookup data set the key itself becomes the text: key 7 gives "7".
    if (def.dataSet && def.dataSet->active())
        value = def.dataSet->lookup(def.lookupKeyFields, value, def.resultField);
    text = isNullValue(value) ? QString() : value.toString();
}

void TSender::GetFieldText(data::Field* field, QString& text, bool)
{
    GetLookUpText(field, text);
}

} // namespace kestrel
