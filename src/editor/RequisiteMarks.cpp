/*
 * Runs the order's requisite checks on the row being edited and pairs the findings with the form's
 * controls by field name. The constructor gives RowChecks a function that yields the current
 * findings, maps fields to controls, and starts watching the orders last, when the pairs are in
 * place.
 */
#include "editor/RequisiteMarks.h"

#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "data/BadValue.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/OrderView.h"
#include "exchange/Requisites.h"

using namespace Qt::StringLiterals;

namespace kestrel {

RequisiteMarks::RequisiteMarks(data::DataSet& orders, QWidget& form)
    : RowChecks(&form, [&orders]() -> QList<exchange::Finding> {
          // An empty set still has a row to check while a new order is being entered.
          if (!orders.active() || (orders.isEmpty() && !orders.inEditState()))
              return {};
          // What is only not filled in yet is not marked: a new order would start all red.
          QList<exchange::Finding> wrong = exchange::checkOrder(data::OrderView::fromRow(orders));
          wrong.removeIf([](const exchange::Finding& f) { return f.missing; });
          return wrong;
      })
{
    QHash<QString, QWidget*> controls;
    // The first control found for a field keeps it, so the order of the loops below decides when
    // two share one.
    const auto add = [&controls](QWidget* w, const QString& field) {
        if (!field.isEmpty() && !controls.contains(field))
            controls.insert(field, w);
    };
    for (auto* w : form.findChildren<DBEdit*>())
        add(w, w->dataField());
    for (auto* w : form.findChildren<DBMemo*>())
        add(w, w->dataField());
    for (auto* w : form.findChildren<DBNumberEdit*>())
        add(w, w->dataField());
    for (auto* w : form.findChildren<DBLookupBox*>())
        add(w, w->dataField());
    for (auto* w : form.findChildren<TZfDBLookupComboBox*>())
        add(w, w->dataField());
    for (auto it = controls.begin(); it != controls.end(); ++it)
        showOn(it.key(), it.value());
    // A finding on "SrcKorAcc", for example, goes to the control bound to "SrcBank", which then
    // serves two fields. Without such a control the pair is skipped.
    for (const char* side : {"Src", "Dst"})
        if (QWidget* bank = controls.value(QString::fromLatin1(side) + u"Bank"_s))
            showOn(QString::fromLatin1(side) + u"KorAcc"_s, bank);
    watch(orders);
}

} // namespace kestrel
