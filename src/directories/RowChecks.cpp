/*
 * Turns the findings of a supplied check into marks on controls and a summary text. Watch links
 * pass data set notifications to schedule(), which queues one recheck() on the event loop;
 * recheck() compares the new findings with m_marked to decide which controls to mark and which to
 * restore.
 */
#include "directories/RowChecks.h"

#include "data/DataLink.h"
#include "data/DataSet.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

const char MarkStyle[] = "background-color: #ffd8d0;";

} // namespace

class RowChecks::Watch : public data::DataLink
{
public:
    Watch(RowChecks& owner, data::DataSet& ds) : m_owner(owner) { ds.attach(this); }
    void activeChanged() override { m_owner.schedule(); }
    void recordChanged(data::Field*) override { m_owner.schedule(); }
    void dataSetChanged() override { m_owner.schedule(); }

private:
    RowChecks& m_owner;
};

RowChecks::RowChecks(QObject* parent, Check check) : QObject(parent), m_check(std::move(check))
{
    // The first check waits for the event loop, so the owner can still call showOn() and
    // setSummary() after construction.
    schedule();
}

RowChecks::~RowChecks() = default;

void RowChecks::watch(data::DataSet& dataSet)
{
    m_watches.push_back(std::make_unique<Watch>(*this, dataSet));
    schedule();
}

void RowChecks::showOn(const QString& field, QWidget* control)
{
    m_controls.insert(field, control);
}

void RowChecks::setSummary(QLabel* label)
{
    m_summary = label;
}

void RowChecks::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // A direct recheck() clears the flag, so a timer queued before it does nothing.
        if (m_scheduled)
            recheck();
    });
}

void RowChecks::recheck()
{
    m_scheduled = false;
    m_findings = m_check();
    QHash<QWidget*, QStringList> messages;
    QStringList all;
    for (const auto& f : m_findings) {
        all << f.message;
        // A field without a control, or whose control is gone, gives null here; its message still
        // reaches the summary.
        if (QWidget* w = m_controls.value(f.field))
            messages[w] << f.message;
    }
    // keys() is a copy, so unmark() may remove entries during the loop.
    for (QWidget* w : m_marked.keys())
        if (!messages.contains(w))
            unmark(w);
    for (auto it = messages.begin(); it != messages.end(); ++it)
        mark(it.key(), it.value());
    if (m_summary) {
        m_summary->setText(all.join(u'\n'));
        m_summary->setVisible(!all.isEmpty());
    }
}

bool RowChecks::isMarked(const QWidget* control) const
{
    return m_marked.contains(const_cast<QWidget*>(control));
}

void RowChecks::mark(QWidget* w, const QStringList& messages)
{
    // Saved on the first mark only; marking again would save the warning's own hint and style as
    // the originals.
    if (!m_marked.contains(w))
        m_marked.insert(w, Saved{w->toolTip(), w->statusTip(), w->styleSheet()});
    const QString why = messages.join(u'\n');
    w->setToolTip(why);
    w->setStatusTip(why);
    w->setStyleSheet(QString::fromLatin1(MarkStyle));
}

void RowChecks::unmark(QWidget* w)
{
    const Saved s = m_marked.take(w);
    w->setToolTip(s.toolTip);
    w->setStatusTip(s.statusTip);
    w->setStyleSheet(s.styleSheet);
}

} // namespace kestrel
