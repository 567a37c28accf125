#include "editor/RequisiteMarks.h"

#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "data/BadValue.h"
#include "data/DataSet.h"
#include "data/Field.h"

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// The field's text, empty for a bad stored value.
QString text(data::DataSet& ds, const QString& name)
{
    const data::Field* f = ds.findField(name);
    if (!f || f->isBad())
        return {};
    return f->asString().trimmed();
}

exchange::OrderRequisites requisitesOf(data::DataSet& ds)
{
    exchange::OrderRequisites r;
    if (const data::Field* total = ds.findField(u"Total"_s); total && !total->isBad())
        r.total = total->asCurrency();
    r.priority = text(ds, u"PlatOrder"_s);
    const QString rem = text(ds, u"Rem"_s), vat = text(ds, u"NDSSTR"_s);
    r.purpose = vat.isEmpty() ? rem : rem.isEmpty() ? vat : rem + u' ' + vat;
    r.payer = {text(ds, u"SrcINN"_s), text(ds, u"SrcKPP"_s), text(ds, u"SrcBIK"_s), text(ds, u"SrcAcc"_s),
               text(ds, u"SrcKorAcc"_s)};
    r.recipient = {text(ds, u"DstINN"_s), text(ds, u"DstKPP"_s), text(ds, u"DstBik"_s), text(ds, u"DstAcc"_s),
                   text(ds, u"DstKorAcc"_s)};
    r.status = text(ds, u"PayerStatus"_s);
    r.kbk = text(ds, u"KBK"_s);
    r.oktmo = text(ds, u"OKATO"_s);
    r.base = text(ds, u"PayBase"_s);
    r.period = text(ds, u"TaxPeriod"_s);
    r.docNo = text(ds, u"DocNo"_s);
    r.payType = text(ds, u"PayType"_s);
    if (const data::Field* d = ds.findField(u"DocDate"_s); d && !d->isBad())
        r.docDate = d->asDate();
    return r;
}

} // namespace

RequisiteMarks::RequisiteMarks(data::DataSet& orders, QWidget& form)
    : RowChecks(&form, [&orders]() -> QList<exchange::Finding> {
          if (!orders.active() || (orders.isEmpty() && !orders.inEditState()))
              return {};
          // What is only not filled in yet is not marked: a new order would start all red.
          QList<exchange::Finding> wrong = exchange::checkOrder(requisitesOf(orders));
          wrong.removeIf([](const exchange::Finding& f) { return f.missing; });
          return wrong;
      })
{
    QHash<QString, QWidget*> controls;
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
    for (const char* side : {"Src", "Dst"})
        if (QWidget* bank = controls.value(QString::fromLatin1(side) + u"Bank"_s))
            showOn(QString::fromLatin1(side) + u"KorAcc"_s, bank);
    watch(orders);
}

} // namespace kestrel
