#pragma once
// The payment code printed on invoices and bills as a QR code (ГОСТ Р 56042): the header "ST0001"
// with an encoding digit (1 windows-1251, 2 UTF-8, 3 KOI8-R), one separator character, then
// Key=Value requisites joined by that separator. Reading one gives the values of a new payment
// order to the payee: name, account, bank, amount, purpose and the budget fields.
//
// A code is refused whole, with a message naming the key, when it is not a payment code, its header
// is unknown, a required requisite (Name, PersonalAcc, BankName, BIC, CorrespAcc) is missing, a key
// is given twice, or a value does not fit its order field or form (the amount in kopecks, a date).
// Whether an INN or an account is right is for the requisite checks of the order, not for the
// reader: a code with a wrong check digit still fills the order, whose marks then show it.

#include "data/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel::exchange {

struct PaymentCode
{
    QString encoding;                     // "windows-1251", "UTF-8" or "KOI8-R"
    QChar separator;                      // the character after the header
    QList<QPair<QString, QString>> pairs; // every requisite as written (keys as given)

    // The value of a requisite, its key matched without regard to case; empty when absent.
    QString value(const QString& key) const;
    bool has(const QString& key) const;
};

// A payment order as a code fills it: the PLAT field names with their values (texts trimmed; the
// amount, when the code has one, a Currency under "Total"; the document date a QDate), and the
// requisites of the code that no order field holds (the payer's own, an address, ...).
struct CodeOrder
{
    QList<QPair<QString, QVariant>> fields;
    QStringList unused; // "Key=Value"

    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString(); }
};

// Reads the code's bytes as a QR code holds them. Throws Error with a Russian message.
PaymentCode parsePaymentCode(const QByteArray& bytes);
// Whether these bytes begin like a payment code at all (so a reader may pass over other codes).
bool looksLikePaymentCode(const QByteArray& bytes);
// The order fields of a parsed code, each checked against its PLAT field. Throws Error naming the key.
CodeOrder orderOfCode(const PaymentCode& code);

} // namespace kestrel::exchange
