/*
 * Supplies the time scripts see, real or fixed, and prices regular-expression matches from the
 * same choice. The atomic flag spares readers the mutex while nothing is fixed.
 */
#include "automation/script/ScriptClock.h"

#include <QElapsedTimer>
#include <atomic>
#include <mutex>

namespace kestrel::script {

namespace {

std::mutex g_lock;
std::optional<QDateTime> g_fixed;
std::atomic<bool> g_isFixed{false};

qint64 monotonicNs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.nsecsElapsed();
}

} // namespace

QDateTime scriptNow()
{
    if (g_isFixed.load(std::memory_order_acquire)) {
        const std::lock_guard guard(g_lock);
        // Tested again under the lock, since setScriptNow may have cleared it after the flag was
        // read.
        if (g_fixed)
            return *g_fixed;
    }
    return QDateTime::currentDateTime();
}

void setScriptNow(std::optional<QDateTime> at)
{
    const std::lock_guard guard(g_lock);
    g_fixed = std::move(at);
    g_isFixed.store(g_fixed.has_value(), std::memory_order_release);
}

bool scriptClockFixed()
{
    return g_isFixed.load(std::memory_order_acquire);
}

MatchCharge::MatchCharge() : m_startNs(scriptClockFixed() ? 0 : monotonicNs()) {}

qint64 MatchCharge::steps(qsizetype subjectLength) const
{
    // A subject of 20 characters costs 2001 steps.
    if (scriptClockFixed())
        return 1 + 100 * qint64(subjectLength);
    return 1 + (monotonicNs() - m_startNs) / 100;
}

} // namespace kestrel::script
