#pragma once
// The requisite checks of the order being edited, shown as the user types: a control whose field
// fails a check is marked and its hint says why. Only a warning: saving is never stopped. Checks of
// fields that have no control of their own (the correspondent accounts) are shown on the bank's name.

#include "data/DataLink.h"
#include "exchange/Requisites.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kestrel {

namespace data {
class DataSet;
}

class RequisiteMarks : public QObject, public data::DataLink
{
    Q_OBJECT
public:
    // Watches `orders` and marks the data-aware controls of `form` bound to it.
    RequisiteMarks(data::DataSet& orders, QWidget& form);

    // What the last check found, and whether `w` is marked now.
    const QList<exchange::Finding>& findings() const { return m_findings; }
    bool isMarked(const QWidget* w) const;
    // Checks the current order now (normally a moment after each change).
    void recheck();

    void activeChanged() override { schedule(); }
    void recordChanged(data::Field*) override { schedule(); }
    void dataSetChanged() override { schedule(); }

private:
    struct Saved
    {
        QString toolTip, statusTip, styleSheet;
    };
    void schedule();
    void collectControls(QWidget& form);
    void mark(QWidget* w, const QStringList& messages);
    void unmark(QWidget* w);

    QWidget& m_form;
    QHash<QString, QPointer<QWidget>> m_controls; // by field name
    QHash<QWidget*, Saved> m_marked;
    QList<exchange::Finding> m_findings;
    bool m_scheduled = false;
};

} // namespace kestrel
