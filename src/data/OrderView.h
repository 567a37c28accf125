#pragma once
// One payment order as the bank sees it, read from a stored row of PLAT or from the row being edited:
// typed values, every text trimmed, a bad stored value read as empty. The requisite checks, the
// exchange file, the print fields and the editor's marks all read an order through it, so that the
// window, the command-line check and the bank file never judge one order two ways.

#include "data/Currency.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace kestrel::data {

class DataSet;

struct OrderSide
{
    QString inn, kpp, bik, account, corrAccount;
    QString name, shortName, bank, code;
};

struct OrderView
{
    qint64 id = 0;
    std::optional<int> number;
    QDate date;
    Currency total; // 0 when not given
    bool hasTotal = false;
    QString opKind;      // OpKind, field 18
    QString priority;    // PlatOrder, field 21
    QDate dueDate;       // PlatDate
    QString rem;         // the purpose text as typed
    QString vatLine;     // NDSSTR
    QString purposeCode; // PlatNazn
    QString kindName;    // the payment kind's name, when the reader joined it
    OrderSide payer, recipient;
    QString status, kbk, okato, base, period, docNo, payType, uin;
    QDate docDate;

    // A budget payment: the payer status (101) or the KBK (104) is filled. Any other order is an
    // ordinary payment, whose OKATO (copied from the recipient) is stored but neither printed nor
    // sent nor checked.
    bool isBudget() const { return !status.isEmpty() || !kbk.isEmpty(); }
    // Field 105 as the form and the bank file carry it: the OKATO of a budget payment, else empty.
    QString field105() const { return isBudget() ? okato : QString(); }
    // The purpose as sent: the text, then the VAT line, line breaks and tabs as blanks.
    QString purpose() const;

    // The order from its fields by name (PLAT's storage names); an absent or null field is empty.
    static OrderView fromValues(const std::function<QVariant(const QString& field)>& value);
    // The current row of `orders` (a data set over PLAT); a bad stored value reads as empty.
    static OrderView fromRow(const DataSet& orders);
};

// Trims the text fields of the current row of `orders` (in edit state) that carry requisites, so that
// a blank typed or pasted around an INN or an account is not stored with it.
void trimOrderTexts(DataSet& orders);

} // namespace kestrel::data
