/*
 * Turns the bytes read from a payment QR code into the fields of a payment order, in two steps.
 * The bytes are first checked, decoded and split into key and value pairs, kept as they stood in
 * the code. The pairs are then cleaned, matched to order fields through one table and checked by
 * the kind of value. Either step throws an Error on the first thing it cannot accept, so no
 * partial result comes back. Duplicates and required requisites are checked in the first step
 * alone, and the second relies on that.
 */
#include "exchange/PaymentCode.h"

#include "data/Error.h"
#include "data/Schema.h"
#include "words/Counted.h"

#include <QStringDecoder>

namespace kestrel::exchange {

using namespace Qt::StringLiterals;

namespace {

// One byte naming the encoding follows these six, then the separator, then the requisites.
constexpr QByteArrayView Header("ST0001");
// A real code holds a few hundred bytes; a QR symbol holds at most 2,953.
constexpr qsizetype MaxCodeBytes = 4096;

// An empty result means an unknown digit, which parsePaymentCode() turns into an error.
QString encodingOf(char digit)
{
    switch (digit) {
    case '1':
        return u"windows-1251"_s;
    case '2':
        return u"UTF-8"_s;
    case '3':
        return u"KOI8-R"_s;
    default:
        return {};
    }
}

// What a requisite of the code becomes in the order.
struct Target
{
    QLatin1StringView key;
    // A name that PLAT lacks is no error: orderOfCode() then reports the requisite as unused.
    QLatin1StringView field; // of PLAT
    // Selects the check in orderOfCode(). Correspondent is Digits with one exception: a lone 0
    // leaves the field out.
    enum Kind { Text, Digits, Amount, Date, Correspondent } kind = Text;
    int maxLength = 0; // the limit of a field that has no length of its own (the purpose)
};

// In the order the standard lists them. PayerStatus is the name some generators use for
// DrawerStatus (field 101).
const Target Targets[] = {
    {"Name"_L1, "DstName"_L1, Target::Text},
    {"PersonalAcc"_L1, "DstAcc"_L1, Target::Digits},
    {"BankName"_L1, "DstBank"_L1, Target::Text},
    {"BIC"_L1, "DstBik"_L1, Target::Digits},
    {"CorrespAcc"_L1, "DstKorAcc"_L1, Target::Correspondent},
    {"Sum"_L1, "Total"_L1, Target::Amount},
    {"Purpose"_L1, "Rem"_L1, Target::Text, 210},
    {"PayeeINN"_L1, "DstINN"_L1, Target::Digits},
    {"KPP"_L1, "DstKPP"_L1, Target::Text},
    {"DrawerStatus"_L1, "PayerStatus"_L1, Target::Text},
    {"PayerStatus"_L1, "PayerStatus"_L1, Target::Text},
    {"CBC"_L1, "KBK"_L1, Target::Text},
    {"OKTMO"_L1, "OKATO"_L1, Target::Text},
    {"PaytReason"_L1, "PayBase"_L1, Target::Text},
    {"TaxPeriod"_L1, "TaxPeriod"_L1, Target::Text},
    {"DocNo"_L1, "DocNo"_L1, Target::Text},
    {"DocDate"_L1, "DocDate"_L1, Target::Date},
    {"TaxPaytKind"_L1, "PayType"_L1, Target::Text},
    {"UIN"_L1, "UIN"_L1, Target::Text},
};

// CorrespAcc must be present even when there is no such account: the value 0 passes this check and
// is dropped later by orderOfCode().
const QLatin1StringView Required[] = {"Name"_L1, "PersonalAcc"_L1, "BankName"_L1, "BIC"_L1, "CorrespAcc"_L1};

// Keys match whatever their case; null means the order has no place for the requisite.
const Target* targetOf(const QString& key)
{
    for (const Target& t : Targets)
        if (key.compare(t.key, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Accepts ASCII digits only, where QChar::isDigit() would also take the digits of other scripts.
// An empty string is not a number.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

[[noreturn]] void refuse(const QString& key, const QString& why)
{
    throw Error(u"Платежный QR-код не принят: %1 — %2."_s.arg(key, why));
}

// A value as an order field holds it: line breaks and tabs become blanks, blanks at the ends go.
QString cleaned(const QString& value)
{
    QString out = value;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    // Runs of blanks inside the value shrink to one as well, so a line break followed by spaces
    // leaves a single blank.
    return out.simplified();
}

} // namespace

// An absent key and an empty value both give an empty string; has() tells them apart.
QString PaymentCode::value(const QString& key) const
{
    for (const auto& [k, v] : pairs)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool PaymentCode::has(const QString& key) const
{
    for (const auto& p : pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// An invalid QVariant means the code gave no value for the field.
QVariant CodeOrder::value(const QString& field) const
{
    for (const auto& [f, v] : fields)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Looks at the prefix only; parsePaymentCode() can still refuse what passes here.
bool looksLikePaymentCode(const QByteArray& bytes)
{
    return bytes.startsWith(Header);
}

PaymentCode parsePaymentCode(const QByteArray& bytes)
{
    if (!looksLikePaymentCode(bytes)) {
        QString start = QString::fromUtf8(bytes.left(24)).simplified();
        throw Error(u"QR-код не платежный: его текст «%1» не начинается с «ST0001»."_s.arg(start));
    }
    if (bytes.size() > MaxCodeBytes)
        throw Error(u"Платежный QR-код не принят: в нем %1, больше, чем вмещает QR-код."_s.arg(
            counted(bytes.size(), {u"байт"_s, u"байта"_s, u"байт"_s})));
    PaymentCode code;
    // A code that ends right after the header gets a zero byte here, which encodingOf() does not
    // know, so it is refused below instead of being read past its end.
    const char digit = bytes.size() > Header.size() ? bytes[Header.size()] : '\0';
    code.encoding = encodingOf(digit);
    if (code.encoding.isEmpty())
        throw Error(u"Платежный QR-код не принят: заголовок «%1» — неизвестная кодировка (нужен ST00011, "
                    u"ST00012 или ST00013)."_s.arg(QString::fromLatin1(bytes.left(Header.size() + 1))));
    QStringDecoder decode(code.encoding.toLatin1().constData());
    const QString text = decode(bytes.mid(Header.size() + 1));
    if (decode.hasError())
        throw Error(
            u"Платежный QR-код не принят: его текст не читается в кодировке %1."_s.arg(code.encoding));
    // Must come before text[0] is read.
    if (text.isEmpty())
        throw Error(u"Платежный QR-код не принят: за заголовком нет реквизитов."_s);
    // The code picks its own separator: in "ST00012|Name=A|BIC=1" it is "|". A letter, digit or
    // "=" here would cut keys and values apart, and usually means that the separator was left out.
    code.separator = text[0];
    if (code.separator.isLetterOrNumber() || code.separator == u'=')
        throw Error(
            u"Платежный QR-код не принят: за заголовком должен стоять разделитель, а стоит «%1»."_s.arg(
                code.separator));

    const QStringList parts = text.mid(1).split(code.separator);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        // A line break or blanks after the last requisite are the printer's, not the payee's.
        if (part.trimmed().isEmpty() && i == parts.size() - 1)
            break;
        // Only the first "=" divides the part, so "Purpose=a=b" gives the value "a=b". An empty
        // part between two separators has no "=" and is refused.
        const qsizetype eq = part.indexOf(u'=');
        if (eq <= 0)
            throw Error(u"Платежный QR-код не принят: часть «%1» — не реквизит вида Ключ=Значение."_s.arg(
                part.left(40)));
        const QString key = part.left(eq).trimmed();
        // has() ignores case, so "Name" and "NAME" count as the same requisite.
        if (code.has(key))
            refuse(key, u"реквизит указан дважды"_s);
        code.pairs.append({key, part.mid(eq + 1)});
    }
    // Values are compared after cleaning, so one made only of blanks counts as missing.
    for (QLatin1StringView key : Required)
        if (cleaned(code.value(key)).isEmpty())
            refuse(key, u"нет обязательного реквизита"_s);
    // Both keys lead to the same order field, which would otherwise be filled twice.
    if (code.has(u"DrawerStatus"_s) && code.has(u"PayerStatus"_s))
        refuse(u"PayerStatus"_s, u"статус плательщика указан дважды (и DrawerStatus)"_s);
    return code;
}

// Walks the pairs in the order of the code. Empty values are dropped, so a field missing from the
// result was either absent or blank.
CodeOrder orderOfCode(const PaymentCode& code)
{
    const data::TableDef* plat = data::findTable(u"PLAT"_s);
    CodeOrder order;
    for (const auto& [key, raw] : code.pairs) {
        const Target* t = targetOf(key);
        const data::FieldDef* field = t ? plat->field(t->field) : nullptr;
        const QString value = cleaned(raw);
        if (!field) {
            // The payer's own requisites, an address, a UIN where orders have no field for it.
            if (!value.isEmpty())
                order.unused.append(key + u'=' + value);
            continue;
        }
        if (value.isEmpty())
            continue;
        const QString name = field->name;
        switch (t->kind) {
        case Target::Amount: {
            if (!allDigits(value) || value.size() > 17)
                refuse(key, u"сумма «%1» должна быть числом копеек"_s.arg(value.left(30)));
            // The code gives kopecks and the raw currency value counts hundredths of a kopeck:
            // 150050 (1500.50 roubles) becomes 15005000.
            order.fields.append({u"Total"_s, Currency::fromRaw(value.toLongLong() * 100).toVariant()});
            continue;
        }
        case Target::Date: {
            // A lone 0 stands for no date and would fail the parse below.
            if (value == u"0")
                continue;
            const QDate d = QDate::fromString(value, u"dd.MM.yyyy"_s);
            // A day that does not exist, such as 31.02.2024, is refused too.
            if (!d.isValid())
                refuse(key, u"«%1» — не дата вида ДД.ММ.ГГГГ"_s.arg(value.left(30)));
            order.fields.append({name, d});
            continue;
        }
        case Target::Digits:
            if (!allDigits(value))
                refuse(key, u"«%1» — должны быть только цифры"_s.arg(value.left(30)));
            break;
        case Target::Correspondent:
            if (value == u"0")
                continue; // the bank has no correspondent account
            if (!allDigits(value))
                refuse(key, u"«%1» — должны быть только цифры или 0"_s.arg(value.left(30)));
            break;
        case Target::Text:
            break;
        }
        // The field's own size wins, and the table's limit serves only a field without one; if
        // neither is set, the length is not checked. Amounts and dates never get here.
        const int limit = field->size > 0 ? field->size : t->maxLength;
        // A value that is too long is refused, not cut, so the order never holds part of a
        // requisite. The length is that of the cleaned value.
        if (limit > 0 && value.size() > limit)
            refuse(key, u"значение длиной %1 не помещается в поле платежки (до %2)"_s
                            .arg(counted(value.size(), {u"знак"_s, u"знака"_s, u"знаков"_s}))
                            .arg(limit));
        order.fields.append({name, value});
    }
    return order;
}

} // namespace kestrel::exchange
