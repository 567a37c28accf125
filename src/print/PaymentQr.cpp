/*
 * Builds the QR text of a payment order in three steps. ofOrder reads the fields of the current
 * row, passing each text through cleaned, and gives up with an empty text when a required one is
 * blank. It then hands the requisites, in their final order, to payload, which picks one separator
 * for the whole text and drops the empty values. Optional requisites therefore need no check of
 * their own: an empty string is enough to leave one out.
 */
#include "print/PaymentQr.h"

#include "data/Currency.h"
#include "data/DataSet.h"
#include "data/OrderView.h"

#include <QDate>

namespace kestrel::print::PaymentQr {

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView Header("ST00012");
constexpr char16_t Separators[] = u"|#;:^~!*";

} // namespace

QString cleaned(const QString& value, int maxLength)
{
    QString out;
    out.reserve(value.size());
    // A blank is remembered here and written only before the next visible character, so runs
    // shrink to one and blanks at either end vanish: " A\t\nB " gives "A B".
    bool blank = false;
    for (QChar c : value) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += c;
    }
    if (maxLength > 0 && out.size() > maxLength) {
        // At the end of a word when one ends in the second half of the room, else where it ends.
        const bool atWordEnd = out[maxLength] == u' ';
        out.truncate(maxLength);
        const qsizetype space = out.lastIndexOf(u' ');
        if (!atWordEnd && space >= maxLength / 2)
            out.truncate(space);
        out = out.trimmed();
    }
    return out;
}

QString payload(const std::vector<Requisite>& requisites)
{
    auto anyHolds = [&](QChar c) {
        for (const Requisite& r : requisites)
            if (r.value.contains(c))
                return true;
        return false;
    };
    QChar separator = Separators[0];
    // Stays true only when every candidate occurs in some value; the separator is then still the
    // first one, and payload replaces it inside the values.
    bool replace = true;
    for (char16_t c : Separators) {
        // The array is a string literal, so its closing zero is walked too and must not be taken
        // as a separator.
        if (c != 0 && !anyHolds(QChar(c))) {
            separator = QChar(c);
            replace = false;
            break;
        }
    }
    QString out = Header;
    for (const Requisite& r : requisites) {
        if (r.value.isEmpty())
            continue;
        QString v = r.value;
        if (replace)
            v.replace(separator, u'/');
        // The separator precedes each requisite, which also puts it right after the header and
        // leaves none at the end.
        out += separator + QString(r.key) + u'=' + v;
    }
    return out;
}

QString ofOrder(const data::DataSet& order)
{
    auto field = [&](const char* name, int maxLength) {
        return cleaned(order.fieldByName(QString::fromLatin1(name)).asString(), maxLength);
    };
    const QString name = field("DstName", 160), account = field("DstAcc", 20), bank = field("DstBank", 45),
                  bic = field("DstBik", 9);
    if (name.isEmpty() || account.isEmpty() || bank.isEmpty() || bic.isEmpty())
        return {};
    // An ordinary payment carries no OKTMO: the recipient's is stored in every order.
    const data::OrderView view = data::OrderView::fromRow(order);
    QString correspondent = field("DstKorAcc", 20);
    if (correspondent.isEmpty())
        correspondent = u"0"_s;

    QString sum;
    const data::Field& total = order.fieldByName(u"Total"_s);
    if (!total.isNull()) {
        const Currency amount = total.asCurrency();
        // 1234.56 is stored as 12345600 and gives (12345600 + 50) / 100 = 123456 kopecks.
        if (amount.raw() > 0)
            sum = QString::number((amount.raw() + 50) / 100); // ten-thousandths to kopecks, half up
    }
    // Read without a limit, as the limit of 210 applies to the purpose and the VAT text joined.
    QString purpose = field("Rem", 0);
    const QString vat = field("NDSSTR", 0);
    if (!vat.isEmpty())
        purpose = purpose.isEmpty() ? vat : purpose + u' ' + vat;
    purpose = cleaned(purpose, 210);
    QString docDate;
    const QDate d = order.fieldByName(u"DocDate"_s).asDate();
    // 30.12.1899 is day zero of the storage's date numbering and counts as no date.
    if (d.isValid() && d != QDate(1899, 12, 30))
        docDate = d.toString(u"dd.MM.yyyy"_s);

    return payload({{"Name"_L1, name},
                    {"PersonalAcc"_L1, account},
                    {"BankName"_L1, bank},
                    {"BIC"_L1, bic},
                    {"CorrespAcc"_L1, correspondent},
                    {"Sum"_L1, sum},
                    {"Purpose"_L1, purpose},
                    {"PayeeINN"_L1, field("DstINN", 12)},
                    {"PayerINN"_L1, field("SrcINN", 12)},
                    {"DrawerStatus"_L1, field("PayerStatus", 2)},
                    {"KPP"_L1, field("DstKPP", 9)},
                    {"CBC"_L1, field("KBK", 20)},
                    {"OKTMO"_L1, cleaned(view.field105(), 11)},
                    {"PaytReason"_L1, field("PayBase", 2)},
                    {"TaxPeriod"_L1, field("TaxPeriod", 10)},
                    {"DocNo"_L1, field("DocNo", 15)},
                    {"DocDate"_L1, docDate},
                    {"TaxPaytKind"_L1, field("PayType", 2)},
                    {"UIN"_L1, cleaned(view.uin, 25)}});
}

} // namespace kestrel::print::PaymentQr
