#pragma once
// The period of the order list as a condition the storage evaluates. Both bounds are inclusive; a
// null date sets no bound on its side. An order without a date is listed only when there is no
// lower bound.
//
// How the storage reads it depends on how many orders the period holds, asked of the date index
// (counting stops at DensePeriod): a period of few orders is read through the date index and then
// sorted; a period of many is read in the list's own order with the period tested on each row by the
// storage, starting, when many orders are dated before the period, at the first row id that the date
// index gives for it. Either way the first screen does not wait for the whole period.

#include <QDate>
#include <QString>

namespace kestrel::data {
class Query;
}

namespace kestrel {

inline constexpr int DensePeriod = 20000;

// Plain: the range alone, for a server's planner, which chooses by its own statistics and takes no
// index hints.
enum class PeriodPlan { ByIndex, InOrder, FromFirstRowid, Plain };

// The WHERE clause (empty for no bounds) with the parameters :FromDate and :ToDate.
QString periodCondition(const QDate& from, const QDate& to, PeriodPlan plan = PeriodPlan::ByIndex);
// Sets the macro "PERIOD" of `query` (a query on "PLAT.DB") and binds its parameters.
void applyPeriod(data::Query& query, const QDate& from, const QDate& to);

} // namespace kestrel
