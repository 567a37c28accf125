/*
 * Fills one side of an order from an enterprise row, driven by a table of column pairs, and looks
 * up single values of enterprises and orders. A prefix plus a suffix names the target field, so
 * one table serves payer and recipient alike. The order is changed only in its current row and is
 * not posted here.
 */
#include "editor/core/PlatUtils.h"

#include "data/DataSet.h"
#include "data/Query.h"

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

struct CopyItem
{
    const char* suffix;
    const char* source;
};

// Fixed, in this order; the bank's name is the join's second "Name".
constexpr CopyItem CopyMap[] = {
    {"Code", "Code"}, {"ShortName", "ShortName"}, {"Name", "Name"}, {"INN", "INN"}, {"Bank", "Name_1"},
    {"BIK", "BIK"},   {"KorAcc", "KorAcc"},       {"KPP", "KPP"}};

QVariant sourceValue(data::DataSet& query, const char* column)
{
    if (query.isEmpty())
        return {};
    // A column the query lacks yields an empty value, so the target is cleared and keeps nothing
    // of the previous enterprise.
    const data::Field* f = query.findField(QString::fromLatin1(column));
    return f ? f->value() : QVariant();
}

} // namespace

void SetPlatClient(data::DataSet& table, data::DataSet& query, const QString& prefix)
{
    // With prefix "Dst" the pair Bank and Name_1 fills DstBank; a target field the table lacks is
    // skipped.
    for (const CopyItem& item : CopyMap)
        if (data::Field* f = table.findField(prefix + QString::fromLatin1(item.suffix)))
            f->setValue(sourceValue(query, item.source));
    if (prefix.compare(u"Dst"_s, Qt::CaseInsensitive) == 0) {
        data::Field& rem = table.fieldByName(u"REM"_s);
        if (rem.asString().isEmpty())
            rem.setValue(sourceValue(query, "PlatAIM"));
    }
}

std::optional<QString> enterpriseColumn(const QVariant& id, const QString& column)
{
    if (id.isNull())
        return std::nullopt;
    data::Query q;
    q.setSql(u"SELECT * FROM Enterprise WHERE ID=:Client"_s);
    q.setParam(u"Client"_s, id);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return q.fieldByName(column).asString();
}

bool IsBlankPlat(data::DataSet& table)
{
    return table.fieldByName(u"DstName"_s).asString().isEmpty();
}

} // namespace kestrel
