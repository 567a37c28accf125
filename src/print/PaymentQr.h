#pragma once
// The text of a Russian payment QR code (ГОСТ Р 56042-2014) for a payment order, which a bank's
// mobile application reads to fill in a payment: the header "ST0001" with the encoding digit
// "2" (UTF-8), the separator, then Key=Value requisites joined by the separator.
//
// - The required requisites come first, in the standard's order: Name, PersonalAcc, BankName, BIC,
//   CorrespAcc ("0" when the bank has no correspondent account). When the payee's name, account,
//   bank name or BIC is missing there is no code at all (an empty text): a code a bank cannot
//   accept is worse than none.
// - Then the optional ones that have a value: Sum (kopecks, digits only, only for a positive
//   amount), Purpose, PayeeINN, PayerINN, DrawerStatus, KPP, CBC, OKTMO, PaytReason, TaxPeriod,
//   DocNo, DocDate (ДД.ММ.ГГГГ), TaxPaytKind.
// - A value is cleaned: line breaks, tabs and other control characters become blanks, runs of
//   blanks one, no blanks at either end; then cut to the standard's length (Name 160, BankName 45,
//   Purpose 210, the account and code fields their own), at the end of a word when one ends in the
//   second half of that length.
// - The standard escapes nothing: the separator is the first character after the header and may be
//   any character that no value holds. "|" is used unless a value holds it; then the first of
//   "#", ";", ":", "^", "~", "!", "*" that no value holds; if every one of them occurs, "|" is kept
//   and a "|" inside a value becomes "/".

#include <QLatin1StringView>
#include <QString>
#include <vector>

namespace kestrel::data {
class DataSet;
}

namespace kestrel::print::PaymentQr {

struct Requisite
{
    QLatin1StringView key;
    QString value;
};

// The cleaned value, cut to `maxLength` characters (0: no limit).
QString cleaned(const QString& value, int maxLength = 0);
// Header, separator and the requisites in the order given; requisites with an empty value are left
// out (the caller decides which are required).
QString payload(const std::vector<Requisite>& requisites);
// The payload of the current order of a print data set (fields of the orders table), or empty
// when a required requisite is missing.
QString ofOrder(const data::DataSet& order);

} // namespace kestrel::print::PaymentQr
