#pragma once
// Checks of the requisites of a payment order, an enterprise and a bank: INN with its check digits,
// KPP, BIK, account numbers with their control key against the BIK, KBK, OKTMO, UIN and the rules
// of the budget fields 101-110. Every check returns an empty text for a value that passes and
// otherwise the reason in Russian without the field's name, which the caller puts before it
// ("ИНН плательщика: неверное контрольное число: 10-я цифра должна быть 4"). The results are
// warnings: none of them ever stops a save. An empty value is not checked by the single-value
// checks; the order checks say where a value is missing.

#include "data/Currency.h"
#include "data/OrderView.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

namespace kestrel::exchange {

QString checkInn(QStringView inn);
QString checkKpp(QStringView kpp);
QString checkBik(QStringView bik);
// 20 digits (a letter of the clearing currency in position 6 is allowed).
QString checkAccountFormat(QStringView account);
// The control key (9th digit) of a settlement account at the bank of `bik`. Treasury accounts
// ("03...") have no known key rule and pass.
QString checkAccountKey(QStringView account, QStringView bik);
// A correspondent account (or the single treasury account) of the bank of `bik`: its key, and for a
// credit institution's 30101 account its last three digits equal to the BIK's.
QString checkCorrAccountKey(QStringView account, QStringView bik);
QString checkKbk(QStringView kbk);
QString checkOktmo(QStringView oktmo);
QString checkUin(QStringView uin);
QString checkPayerStatus(QStringView status);
QString checkPayBase(QStringView base);
QString checkTaxPeriod(QStringView period);
QString checkPriority(QStringView priority);

// The computed control key (0-9) of `account` for the three digits `prefix`; -1 when either is not
// made of digits (after the clearing-currency letter is replaced).
int accountKey(QStringView prefix, QStringView account);

// A failed check of one field: the field's storage name ("SrcINN") and the message, which names
// the field as the form does ("ИНН плательщика: ...").
struct Finding
{
    QString field;
    QString message;
    // An empty required value rather than a wrong one (the editor does not mark these while an order
    // is being filled in).
    bool missing = false;
    friend bool operator==(const Finding&, const Finding&) = default;
};

// Whether `code` of a classifier list of the shipped classifiers ("field101_status") is in force
// on `day`: empty when it is, otherwise why not ("действовал по 24.04.2017", "нет в классификаторе").
QString checkClassifierCode(const QString& list, QStringView code, const QDate& day);

// Every check of one order, as the bank would see it. Codes are judged against the classifiers in
// force on the order's date (today when it has none). The OKATO of an ordinary payment (neither payer
// status nor KBK), copied from the recipient, is not checked.
QList<Finding> checkOrder(const data::OrderView& order);
// An enterprise row: its INN, KPP and OKATO; with its bank's BIK, each account's key.
QList<Finding> checkEnterprise(const QString& inn, const QString& kpp, const QString& okato,
                               const QString& bik, const QStringList& accounts);
// A bank row: BIK and the correspondent account's key.
QList<Finding> checkBank(const QString& bik, const QString& corrAccount);

} // namespace kestrel::exchange
