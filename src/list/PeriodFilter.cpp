#include "list/PeriodFilter.h"

#include "data/Query.h"

namespace kestrel {

using namespace Qt::StringLiterals;

QString periodCondition(const QDate& from, const QDate& to)
{
    if (from.isValid() && to.isValid())
        return u"WHERE Date >= :FromDate AND Date <= :ToDate"_s;
    if (from.isValid())
        return u"WHERE Date >= :FromDate"_s;
    if (to.isValid())
        return u"WHERE (Date <= :ToDate OR Date IS NULL)"_s;
    return {};
}

void applyPeriod(data::Query& query, const QDate& from, const QDate& to)
{
    query.setMacro(u"PERIOD"_s, periodCondition(from, to));
    query.setParam(u"FromDate"_s, from.isValid() ? QVariant(from) : QVariant());
    query.setParam(u"ToDate"_s, to.isValid() ? QVariant(to) : QVariant());
}

} // namespace kestrel
