#pragma once
// "Today" as the program sees it. Tests fix it, so that a run across midnight cannot fail.

#include <QDate>
#include <optional>

namespace kestrel {

QDate today();
// Replaces the system's date for today(); nullopt restores it.
void setTodayOverride(std::optional<QDate> date);

} // namespace kestrel
