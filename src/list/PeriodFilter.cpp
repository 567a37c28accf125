#include "list/PeriodFilter.h"

#include "data/Database.h"
#include "data/Field.h"
#include "data/Query.h"

namespace kestrel {

using namespace Qt::StringLiterals;

namespace {

QVariant dateParam(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

QString periodCondition(const QDate& from, const QDate& to, PeriodPlan plan)
{
    if (!from.isValid() && !to.isValid())
        return {};
    if (!from.isValid())
        // Orders without a date may be anywhere: no range of row ids holds them.
        return u"WHERE (Date <= :ToDate OR Date IS NULL)"_s;
    // "+Date" keeps the storage from reading the rows through the date index.
    const auto range = [&](const QString& column) {
        QString r = column + u" >= :FromDate"_s;
        if (to.isValid())
            r += u" AND "_s + column + u" <= :ToDate"_s;
        return r;
    };
    switch (plan) {
    case PeriodPlan::Plain:
        return u"WHERE "_s + range(u"Date"_s);
    case PeriodPlan::ByIndex:
        // The planner, wanting no sort, would rather scan every row in the list's order.
        return u"WHERE rowid IN (SELECT rowid FROM Plat INDEXED BY PLAT_Date WHERE %1)"_s.arg(
            range(u"Date"_s));
    case PeriodPlan::InOrder:
        return u"WHERE "_s + range(u"+Date"_s);
    case PeriodPlan::FromFirstRowid:
        return u"WHERE %1 AND rowid >= (SELECT min(rowid) FROM Plat INDEXED BY PLAT_Date WHERE Date >= :FromDate)"_s
            .arg(range(u"+Date"_s));
    }
    return {};
}

namespace {

// Whether at least `limit` orders meet `condition`, asked of the storage without counting further.
bool atLeast(const data::Query& like, const QString& condition, int limit)
{
    data::Query count(like.databaseName());
    count.setSql(
        u"SELECT count(*) FROM (SELECT 1 FROM Plat %1 LIMIT %2) AS counted"_s.arg(condition).arg(limit));
    count.setParam(u"FromDate"_s, like.param(u"FromDate"_s));
    count.setParam(u"ToDate"_s, like.param(u"ToDate"_s));
    count.open();
    return count.fieldByNumber(0).asInteger() >= limit;
}

} // namespace

void applyPeriod(data::Query& query, const QDate& from, const QDate& to)
{
    query.setParam(u"FromDate"_s, dateParam(from));
    query.setParam(u"ToDate"_s, dateParam(to));
    const data::Database* db = data::Database::find(query.databaseName());
    if (db && db->isServer()) {
        query.setMacro(u"PERIOD"_s, periodCondition(from, to, PeriodPlan::Plain));
        return;
    }
    PeriodPlan plan = PeriodPlan::ByIndex;
    const QString range =
        to.isValid() ? u"WHERE Date >= :FromDate AND Date <= :ToDate"_s : u"WHERE Date >= :FromDate"_s;
    if (from.isValid() && atLeast(query, range, DensePeriod))
        plan = atLeast(query, u"WHERE Date < :FromDate"_s, DensePeriod) ? PeriodPlan::FromFirstRowid
                                                                        : PeriodPlan::InOrder;
    query.setMacro(u"PERIOD"_s, periodCondition(from, to, plan));
}

} // namespace kestrel
