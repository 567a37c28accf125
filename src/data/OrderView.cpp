/*
 * Turns one payment order record into an OrderView with trimmed texts, parsed dates and a typed
 * total, and tidies the same kind of texts in the record itself. fromRow() wraps a data set's
 * current field values in a lookup and passes it to fromValues(), which does the conversion for
 * any source that can answer by field name. Null, bad and absent values all reach it as an invalid
 * QVariant, so one unreadable field leaves its member blank rather than failing the whole order.
 * trimOrderTexts() works apart from this and changes the data set's fields in place.
 */
#include "data/OrderView.h"

#include "data/BadValue.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Format.h"

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

QString flat(QString v)
{
    // Each character is replaced by one space and runs are not collapsed, so "a\r\nb" becomes "a",
    // two spaces, "b".
    for (QChar& c : v)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return v.trimmed();
}

} // namespace

QString OrderView::purpose() const
{
    const QString text = flat(rem), vat = flat(vatLine);
    if (vat.isEmpty())
        return text;
    return text.isEmpty() ? vat : text + u' ' + vat;
}

OrderView OrderView::fromValues(const std::function<QVariant(const QString& field)>& value)
{
    const auto raw = [&](const char* field) {
        const QVariant v = value(QString::fromLatin1(field));
        return isNullValue(v) || isBadValue(v) ? QVariant() : v;
    };
    const auto text = [&](const char* field) {
        const QVariant v = raw(field);
        return v.isValid() ? v.toString().trimmed() : QString();
    };
    // Takes a real date as well as ISO text; text that does not parse gives an invalid QDate.
    const auto date = [&](const char* field) {
        const QVariant v = raw(field);
        if (!v.isValid())
            return QDate();
        return v.metaType().id() == QMetaType::QDate ? v.toDate()
                                                     : QDate::fromString(v.toString(), Qt::ISODate);
    };
    OrderView o;
    o.id = raw("ID").toLongLong();
    if (const QVariant no = raw("No"); no.isValid()) {
        bool ok = false;
        const int n = no.toInt(&ok);
        if (ok)
            o.number = n;
    }
    o.date = date("Date");
    // Only an exact Currency counts: a plain integer or real leaves hasTotal unset, which keeps a
    // missing total distinct from a zero one.
    if (const QVariant total = raw("Total"); total.metaType() == QMetaType::fromType<Currency>()) {
        o.total = total.value<Currency>();
        o.hasTotal = true;
    }
    o.opKind = text("OpKind");
    o.priority = text("PlatOrder");
    o.dueDate = date("PlatDate");
    // Unlike the other texts, kept with its blanks and line breaks; purpose() flattens its own
    // copy.
    if (const QVariant rem = raw("Rem"); rem.isValid())
        o.rem = rem.toString();
    o.vatLine = text("NDSSTR");
    o.purposeCode = text("PlatNazn");
    o.kindName = text("PK_Name");
    // Filled by position with nine strings, so a swapped pair would still compile; the recipient
    // below must keep the same order.
    o.payer = {text("SrcINN"),  text("SrcKPP"),       text("SrcBIK"),  text("SrcAcc"), text("SrcKorAcc"),
               text("SrcName"), text("SrcShortName"), text("SrcBank"), text("SrcCode")};
    o.recipient = {text("DstINN"),  text("DstKPP"),       text("DstBik"),  text("DstAcc"), text("DstKorAcc"),
                   text("DstName"), text("DstShortName"), text("DstBank"), text("DstCode")};
    o.status = text("PayerStatus");
    o.kbk = text("KBK");
    o.okato = text("OKATO");
    o.base = text("PayBase");
    o.period = text("TaxPeriod");
    o.docNo = text("DocNo");
    o.payType = text("PayType");
    o.uin = text("UIN");
    o.docDate = date("DocDate");
    // The storage's "no date" of the first version.
    if (o.docDate == QDate(1899, 12, 30))
        o.docDate = QDate();
    return o;
}

OrderView OrderView::fromRow(const DataSet& orders)
{
    return fromValues([&orders](const QString& name) -> QVariant {
        const Field* f = orders.findField(name);
        if (!f || f->isBad())
            return {};
        return f->value();
    });
}

void trimOrderTexts(DataSet& orders)
{
    for (const char* name : {"OpKind",    "PlatOrder", "SrcCode", "SrcShortName", "SrcName", "SrcINN",
                             "SrcBank",   "SrcBIK",    "SrcAcc",  "SrcKorAcc",    "DstCode", "DstShortName",
                             "DstName",   "DstINN",    "DstBank", "DstBik",       "DstAcc",  "DstKorAcc",
                             "PlatNazn",  "SrcKPP",    "DstKPP",  "PayerStatus",  "OKATO",   "PayBase",
                             "TaxPeriod", "DocNo",     "PayType", "KBK",          "UIN"}) {
        Field* f = orders.findField(QString::fromLatin1(name));
        if (!f || f->isBad() || f->isNull())
            continue;
        const QString v = f->asString();
        const QString t = v.trimmed();
        // Only a changed text is written back: " 12 " becomes "12" and blanks alone become null,
        // while a text already empty stays as it is.
        if (t != v)
            f->setValue(t.isEmpty() ? QVariant() : QVariant(t));
    }
}

} // namespace kestrel::data
