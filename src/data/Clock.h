#pragma once
// "Today" as the program sees it. Tests fix it, so that a run across midnight cannot fail.

#include <QDate>
#include <QDateTime>
#include <optional>

namespace kestrel {

QDate today();
// Replaces the system's date for today(); nullopt restores it.
void setTodayOverride(std::optional<QDate> date);
// The local date and time of now (backups are named by it); replaced the same way.
QDateTime now();
void setNowOverride(std::optional<QDateTime> at);

} // namespace kestrel
