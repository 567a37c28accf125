#pragma once
// The requisite checks of the row a window edits, shown as the user types: each control whose field
// fails a check is marked and its hint says why, and an optional label lists every message of the
// row. Only a warning: nothing is ever refused. The check runs a moment after any change of the
// watched data sets, once for a burst of changes.

#include "exchange/Requisites.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QWidget;

namespace kestrel {

namespace data {
class DataSet;
}

class RowChecks : public QObject
{
    Q_OBJECT
public:
    using Check = std::function<QList<exchange::Finding>()>;
    RowChecks(QObject* parent, Check check);
    ~RowChecks() override;

    // Checks again after each change of `dataSet`.
    void watch(data::DataSet& dataSet);
    // The messages of `field` are shown on `control`.
    void showOn(const QString& field, QWidget* control);
    void setSummary(QLabel* label);

    const QList<exchange::Finding>& findings() const { return m_findings; }
    bool isMarked(const QWidget* control) const;
    // Checks now (normally a moment after each change).
    void recheck();

private:
    class Watch;
    struct Saved
    {
        QString toolTip, statusTip, styleSheet;
    };
    void schedule();
    void mark(QWidget* w, const QStringList& messages);
    void unmark(QWidget* w);

    Check m_check;
    std::vector<std::unique_ptr<Watch>> m_watches;
    QHash<QString, QPointer<QWidget>> m_controls;
    QHash<QWidget*, Saved> m_marked;
    QPointer<QLabel> m_summary;
    QList<exchange::Finding> m_findings;
    bool m_scheduled = false;
};

} // namespace kestrel
