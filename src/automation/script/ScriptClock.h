#pragma once
// The interpreter's one view of the clock: Now, Date, Time, Timer, Randomize without a seed, the
// year a two-part date takes, and what a regular-expression match costs. A fixed clock makes a
// script's every run the same (the fuzz targets' fixed pass relies on it).

#include <QDateTime>
#include <QString>
#include <optional>

namespace kestrel::script {

QDateTime scriptNow();
// Replaces the system's clock for scripts; nullopt restores it. While it is fixed, a match is
// charged by its subject's length instead of the time it took.
void setScriptNow(std::optional<QDateTime> at);
bool scriptClockFixed();

// Steps a regular-expression match is charged: a step per 100 ns it took (about a simple
// statement's time); while the clock is fixed, a hundred per character of the subject — more than a
// plain match takes, so that a run of backtracking matches still ends soon.
class MatchCharge
{
public:
    MatchCharge();
    qint64 steps(qsizetype subjectLength) const;

private:
    qint64 m_startNs = 0;
};

} // namespace kestrel::script
