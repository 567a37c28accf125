#include "controls/SearchProbe.h"

#include "data/Field.h"
#include "data/Format.h"
#include "data/Schema.h"

namespace kestrel {

namespace {

// Two rows as the table orders them by a text field: empty first, then by folded letters, then
// by row id.
bool before(const QVariant& a, qint64 rowA, const QVariant& b, qint64 rowB)
{
    const bool nullA = isNullValue(a), nullB = isNullValue(b);
    if (nullA != nullB)
        return nullA;
    if (!nullA) {
        const QString fa = foldCase(a.toString()), fb = foldCase(b.toString());
        if (fa != fb)
            return fa.toUcs4() < fb.toUcs4();
    }
    return rowA < rowB;
}

} // namespace

bool SearchProbe::prepare(data::Table* table, const QString& fieldName)
{
    if (!table || !table->active() || table->filtered() || table->masterSource() || !table->definition())
        return false;
    const data::IndexDef* index = table->definition()->indexOn(fieldName);
    const data::Field* field = table->findField(fieldName);
    if (!index || !index->caseInsensitive || !field || field->kind() != data::FieldKind::Data ||
        !field->isString())
        return false;
    if (m_probe && m_for == table && m_field == fieldName && m_filterField == table->filterField() &&
        m_probe->active())
        return true;
    m_probe = std::make_unique<data::Table>(table->tableName(), table->databaseName());
    m_probe->setIndexFieldNames(fieldName);
    m_probe->setFilterField(table->filterField());
    m_probe->open();
    m_for = table;
    m_field = fieldName;
    m_filterField = table->filterField();
    return true;
}

SearchProbe::Answer SearchProbe::probe(data::DataSet* dataSet, const QString& fieldName, const QString& text)
{
    m_first.reset();
    auto* table = dynamic_cast<data::Table*>(dataSet);
    if (text.isEmpty() || !prepare(table, fieldName))
        return Answer::Unknown;
    data::LocateOptions options;
    options.caseInsensitive = true;
    options.partial = true;
    // From the first row, so that the row found is the first of the matches, not one it stood on.
    m_probe->first();
    if (!m_probe->locate(fieldName, text, options))
        return Answer::None;

    // The matches follow one another in the probe's order; with few of them, the first in the data
    // set's order is known (for an order by a text field or by row id).
    const data::Field& field = m_probe->fieldByName(fieldName);
    const QString order = table->indexFieldNames();
    const data::Field* orderField = order.isEmpty() ? nullptr : m_probe->findField(order);
    if (!order.isEmpty() && (!orderField || !orderField->isString()))
        return Answer::Found;
    const QString wanted = foldCase(text);
    std::optional<std::pair<QVariant, qint64>> best;
    for (int n = 0; n < FewRows; ++n) {
        const qint64 rowid = m_probe->bookmark().row.rowid;
        const QVariant key = orderField ? orderField->value() : QVariant();
        if (!best || before(key, rowid, best->first, best->second))
            best = std::make_pair(key, rowid);
        m_probe->next();
        if (m_probe->eof() || foldCase(field.asString().left(text.size())) != wanted) {
            m_first = best->second;
            return Answer::Found;
        }
    }
    return Answer::Found;
}

} // namespace kestrel
