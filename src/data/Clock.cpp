/*
 * Gives the current date and date-time, each from its own override if set, otherwise from the
 * system clock.
 */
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

namespace {
std::optional<QDateTime>& overrideNow()
{
    static std::optional<QDateTime> at;
    return at;
}
} // namespace

QDateTime now()
{
    return overrideNow().value_or(QDateTime::currentDateTime());
}

// Does not touch today(): a test that needs both fixed sets both.
void setNowOverride(std::optional<QDateTime> at)
{
    overrideNow() = std::move(at);
}

} // namespace kestrel
