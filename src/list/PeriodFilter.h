#pragma once
// The period of the order list as a condition the storage evaluates over the date index. Both
// bounds are inclusive; a null date sets no bound on its side. An order without a date is listed
// only when there is no lower bound.

#include <QDate>
#include <QString>

namespace kestrel::data {
class Query;
}

namespace kestrel {

// The WHERE clause (empty for no bounds) with the parameters :FromDate and :ToDate.
QString periodCondition(const QDate& from, const QDate& to);
// Sets the macro "PERIOD" of `query` and binds its parameters.
void applyPeriod(data::Query& query, const QDate& from, const QDate& to);

} // namespace kestrel
