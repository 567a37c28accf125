#include "data/Clock.h"

namespace kestrel {

namespace {
std::optional<QDate>& overrideDate()
{
    static std::optional<QDate> date;
    return date;
}
} // namespace

QDate today()
{
    return overrideDate().value_or(QDate::currentDate());
}

void setTodayOverride(std::optional<QDate> date)
{
    overrideDate() = date;
}

} // namespace kestrel
