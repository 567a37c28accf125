#include "editor/RequisiteMarks.h"

#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "data/BadValue.h"
#include "data/DataSet.h"
#include "data/Field.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

const char MarkStyle[] = "background-color: #ffd8d0;";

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

// Where a field without a control of its own is shown.
QString shownOn(const QString& field)
{
    if (field == u"SrcKorAcc"_s)
        return u"SrcBank"_s;
    if (field == u"DstKorAcc"_s)
        return u"DstBank"_s;
    return field;
}

} // namespace

RequisiteMarks::RequisiteMarks(data::DataSet& orders, QWidget& form) : QObject(&form), m_form(form)
{
    collectControls(form);
    orders.attach(this);
    schedule();
}

void RequisiteMarks::collectControls(QWidget& form)
{
    const auto add = [this](QWidget* w, const QString& field) {
        if (!field.isEmpty() && !m_controls.contains(field))
            m_controls.insert(field, w);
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
}

void RequisiteMarks::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_scheduled)
            recheck();
    });
}

void RequisiteMarks::recheck()
{
    m_scheduled = false;
    data::DataSet* ds = dataSet();
    m_findings.clear();
    if (ds && ds->active() && (!ds->isEmpty() || ds->inEditState()))
        m_findings = exchange::checkOrder(requisitesOf(*ds));
    QHash<QWidget*, QStringList> messages;
    for (const auto& f : m_findings)
        if (QWidget* w = m_controls.value(shownOn(f.field)))
            messages[w] << f.message;
    for (QWidget* w : m_marked.keys())
        if (!messages.contains(w))
            unmark(w);
    for (auto it = messages.begin(); it != messages.end(); ++it)
        mark(it.key(), it.value());
}

bool RequisiteMarks::isMarked(const QWidget* w) const
{
    return m_marked.contains(const_cast<QWidget*>(w));
}

void RequisiteMarks::mark(QWidget* w, const QStringList& messages)
{
    if (!m_marked.contains(w))
        m_marked.insert(w, Saved{w->toolTip(), w->statusTip(), w->styleSheet()});
    const QString why = messages.join(u'\n');
    w->setToolTip(why);
    w->setStatusTip(why);
    w->setStyleSheet(QString::fromLatin1(MarkStyle));
}

void RequisiteMarks::unmark(QWidget* w)
{
    const Saved s = m_marked.take(w);
    w->setToolTip(s.toolTip);
    w->setStatusTip(s.statusTip);
    w->setStyleSheet(s.styleSheet);
}

} // namespace kestrel
