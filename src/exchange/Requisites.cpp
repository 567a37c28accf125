/*
 * Judges the requisites of payment orders, enterprises and banks and words what is wrong with them
 * in Russian. The checks of single fields return an empty text for an accepted or empty value and
 * otherwise a reason; `add` turns a reason into a Finding and drops an empty one, so checks can be
 * chained without tests in between. checkOrder, checkEnterprise and checkBank collect these
 * findings, and checkOrder sends both sides of the order through checkSide. The account checks
 * test the form first, because the key arithmetic relies on its input being ASCII digits.
 */
#include "exchange/Requisites.h"

#include "data/Clock.h"
#include "exchange/Classifiers.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kestrel::exchange {

namespace {

// Compares with ASCII digits directly, since QChar::isDigit would also accept digits of other
// scripts, for which `digit` gives wrong numbers. An empty text gives false, so a caller that
// allows an empty value has to test for it first.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// An empty text counts as all zeros. The callers return for an empty value and for a lone «0»
// before they ask, so what remains to refuse is a run such as «00000000».
bool allZeros(QStringView s)
{
    for (QChar c : s)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Needs `i` inside the text and an ASCII digit there: another character would give a number
// outside 0-9 and silently spoil the sum.
int digit(QStringView s, qsizetype i)
{
    return s[i].unicode() - '0';
}

// (Σ digit × weight) mod 11 mod 10 over the first weights.size() digits.
int innCheckDigit(QStringView inn, std::initializer_list<int> weights)
{
    // For 1234567894 the ten-digit weights give 2+8+30+12+25+54+28+48+72 = 279, and 279 mod 11 =
    // 4, which is its last digit.
    int sum = 0, i = 0;
    for (int w : weights)
        sum += digit(inn, i++) * w;
    // A remainder of 10 does not fit in one digit; the second mod turns it into 0.
    return sum % 11 % 10;
}

// The letter of a clearing currency in position 6 stands for a digit in the key computation.
QString keyDigits(QStringView account)
{
    QString a = account.toString();
    // A text of another length comes back unchanged, which also keeps a[5] within bounds.
    if (a.size() == 20) {
        // A letter's place in the row is its digit: A is 0, K is 5, X is 9. The Cyrillic row holds
        // the look-alike letters in the same order, so either keyboard layout gives the same key;
        // the two rows must stay aligned.
        static const QString latin = u"ABCEHKMPTX"_s;
        static const QString cyrillic = u"АВСЕНКМРТХ"_s;
        qsizetype at = latin.indexOf(a[5]);
        if (at < 0)
            at = cyrillic.indexOf(a[5]);
        // An ordinary digit is in neither row and stays as it is. So does an unknown letter, which
        // allDigits then refuses.
        if (at >= 0)
            a[5] = QLatin1Char(char('0' + at));
    }
    return a;
}

// Words the mismatch and works out which key digit would fit. The account must have passed
// checkAccountFormat, since position 8 is written and each character is read as a digit.
QString keyMismatch(QStringView account, QStringView bik, QStringView prefix)
{
    const QString digits = keyDigits(account);
    QString zeroed = digits;
    // With the key digit at 0 the sum covers just the other digits.
    zeroed[8] = QLatin1Char('0');
    int sum = 0;
    static const int weights[] = {7, 1, 3};
    const QString s = prefix.toString() + zeroed;
    for (qsizetype i = 0; i < s.size(); ++i)
        sum += digit(s, i) * weights[i % 3] % 10;
    // After a three-digit prefix the key stands at index 11, whose weight is 3, and it must bring
    // the sum to a multiple of 10. Three times the sum does so, as sum + 3 × 3 × sum = 10 × sum.
    // For a sum ending in 4 the key is 12 % 10 = 2, and 2 × 3 = 6 completes 4 to 10.
    const int key = sum % 10 * 3 % 10;
    return u"не соответствует БИК %1: не сходится контрольный ключ (9-я цифра должна быть %2)"_s
        .arg(bik.toString())
        .arg(key);
}

// The words are in the genitive, to follow a label such as «ИНН ».
QString side(bool payer)
{
    return payer ? u"плательщика"_s : u"получателя"_s;
}

} // namespace

// The account's own key digit takes part in the sum, so a result of 0 means that the account fits
// the prefix. The weights run on from the prefix into the account: after three prefix digits the
// account starts again at weight 7.
int accountKey(QStringView prefix, QStringView account)
{
    const QString s = prefix.toString() + keyDigits(account);
    if (!allDigits(s))
        return -1;
    static const int weights[] = {7, 1, 3};
    int sum = 0;
    // Just the last digit of a product counts: 8 × 7 = 56 adds 6.
    for (qsizetype i = 0; i < s.size(); ++i)
        sum += digit(s, i) * weights[i % 3] % 10;
    return sum % 10;
}

QString checkInn(QStringView inn)
{
    if (inn.isEmpty())
        return {};
    if (!allDigits(inn))
        return u"может содержать только цифры"_s;
    if (inn.size() != 10 && inn.size() != 12)
        return u"должен состоять из 10 цифр (организация) или 12 цифр (физическое лицо), а не из %1"_s.arg(
            inn.size());
    if (inn.startsWith(u"00"))
        return u"не может начинаться с «00»"_s;
    // Positions in the message count from 1, those of `digit` from 0: wrong(10, …) belongs to
    // digit(inn, 9).
    const auto wrong = [](int position, int expected) {
        return u"неверное контрольное число: %1-я цифра должна быть %2"_s.arg(position).arg(expected);
    };
    if (inn.size() == 10) {
        const int c = innCheckDigit(inn, {2, 4, 10, 3, 5, 9, 4, 6, 8});
        return c == digit(inn, 9) ? QString() : wrong(10, c);
    }
    // The 12-digit form has two check digits, and the second is computed over the first as well,
    // so the 11th is settled before the 12th is judged. For 123456789047 the sums are 257 and 282,
    // whose remainders by 11 are 4 and 7.
    const int c11 = innCheckDigit(inn, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
    if (c11 != digit(inn, 10))
        return wrong(11, c11);
    const int c12 = innCheckDigit(inn, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
    return c12 == digit(inn, 11) ? QString() : wrong(12, c12);
}

QString checkKpp(QStringView kpp)
{
    if (kpp.isEmpty())
        return {};
    // Letters are accepted in positions 5 and 6 alone: «7701AB001» fits, «7701ab001» does not.
    static const QRegularExpression pattern(u"^[0-9]{4}[0-9A-Z]{2}[0-9]{3}$"_s);
    if (!pattern.match(kpp).hasMatch())
        return u"должен состоять из 9 знаков: 4 цифры, 2 цифры или заглавные латинские буквы, 3 цифры"_s;
    if (kpp.startsWith(u"00"))
        return u"не может начинаться с «00»"_s;
    return {};
}

QString checkBik(QStringView bik)
{
    if (bik.isEmpty())
        return {};
    if (!allDigits(bik) || bik.size() != 9)
        return u"должен состоять из 9 цифр"_s;
    if (bik[0] != QLatin1Char('0'))
        return u"должен начинаться с «0»"_s;
    return {};
}

QString checkAccountFormat(QStringView account)
{
    if (account.isEmpty())
        return {};
    // The length is taken from the account as written, the digits after the letter is replaced:
    // «40702A81000000000001» passes, while a letter in another position is refused.
    if (account.size() != 20 || !allDigits(keyDigits(account)))
        return u"должен состоять из 20 цифр"_s;
    return {};
}

QString checkAccountKey(QStringView account, QStringView bik)
{
    // A malformed account or BIK is left to its own check, so that one mistake does not bring a
    // second, misleading message. The empty account needs its own test because checkAccountFormat
    // accepts it.
    if (!checkAccountFormat(account).isEmpty() || account.isEmpty() || bik.size() != 9 || !allDigits(bik))
        return {};
    if (account.startsWith(u"03"))
        return {};
    // An account at a Bank of Russia unit is keyed as its correspondent accounts are.
    const bool atBankOfRussia = bik.endsWith(u"000");
    // BIK 041234567 gives the prefix 567, its last three digits; BIK 041234000 gives 034, a zero
    // and its 5th and 6th digits.
    const QString prefix = atBankOfRussia ? u"0"_s + bik.mid(4, 2).toString() : bik.mid(6, 3).toString();
    if (accountKey(prefix, account) == 0)
        return {};
    return keyMismatch(account, bik, prefix);
}

QString checkCorrAccountKey(QStringView account, QStringView bik)
{
    if (!checkAccountFormat(account).isEmpty() || account.isEmpty() || bik.size() != 9 || !allDigits(bik))
        return {};
    // The last three digits of the BIK play no part in this key, so the ending of a 30101 account
    // is compared separately below.
    const QString prefix = u"0"_s + bik.mid(4, 2).toString();
    if (accountKey(prefix, account) != 0)
        return keyMismatch(account, bik, prefix);
    // Reached when the key fits. For BIK 041234567 a 30101 account must end in 567; accounts with
    // another beginning pass on the key alone.
    if (account.startsWith(u"30101") && !account.endsWith(bik.mid(6, 3)))
        return u"должен оканчиваться на %1 — последние три цифры БИК"_s.arg(bik.mid(6, 3));
    return {};
}

QString checkKbk(QStringView kbk)
{
    if (kbk.isEmpty() || kbk == u"0")
        return {};
    // ё and Ё lie outside the ranges а-я and А-Я in Unicode and are therefore listed apart.
    static const QRegularExpression pattern(u"^[0-9a-zA-Zа-яА-ЯёЁ]{20}$"_s);
    if (!pattern.match(kbk).hasMatch())
        return u"должен состоять из 20 знаков (цифр или букв) или быть «0», а в нем %1"_s.arg(kbk.size());
    if (allZeros(kbk))
        return u"не может состоять из одних нулей"_s;
    return {};
}

QString checkOktmo(QStringView oktmo)
{
    if (oktmo.isEmpty() || oktmo == u"0")
        return {};
    // Length and digits come before the zero test, so a run of zeros of a wrong length gets the
    // message about the length.
    if (!allDigits(oktmo) || (oktmo.size() != 8 && oktmo.size() != 11))
        return u"должен состоять из 8 или 11 цифр или быть «0»"_s;
    if (allZeros(oktmo))
        return u"не может состоять из одних нулей"_s;
    return {};
}

QString checkUin(QStringView uin)
{
    if (uin.isEmpty() || uin == u"0")
        return {};
    static const QRegularExpression pattern(u"^[0-9a-zA-Z]+$"_s);
    // The pattern sets no upper limit, so the length is tested beside it: 25 characters pass, 26
    // do not.
    if (uin.size() > 25 || !pattern.match(uin).hasMatch())
        return u"должен состоять не более чем из 25 цифр или латинских букв или быть «0», если его нет"_s;
    if (allZeros(uin))
        return u"не может состоять из одних нулей (если УИН нет, ставится «0»)"_s;
    return {};
}

// Judges the form alone; checkOrder then looks the code up in the classifier.
QString checkPayerStatus(QStringView status)
{
    if (status.isEmpty())
        return {};
    if (status.size() != 2 || !allDigits(status))
        return u"должен состоять из двух цифр"_s;
    return {};
}

QString checkPayBase(QStringView base)
{
    if (base.isEmpty() || base == u"0")
        return {};
    // Any two capital Russian letters fit here; whether such a code exists is asked of the
    // classifier in checkOrder.
    static const QRegularExpression pattern(u"^([А-Я]{2}|00)$"_s);
    if (!pattern.match(base).hasMatch())
        return u"должно состоять из двух заглавных русских букв или быть «00» или «0»"_s;
    return {};
}

QString checkTaxPeriod(QStringView period)
{
    if (period.isEmpty() || period == u"0")
        return {};
    // Each kind of period has its own range for the middle number: months 01-12, quarters 01-04,
    // half-years 01-02 and 00 for a year. «КВ.04.2025» passes, «КВ.05.2025» does not.
    static const QRegularExpression typed(
        u"^(МС\\.(0[1-9]|1[0-2])|КВ\\.0[1-4]|ПЛ\\.0[1-2]|ГД\\.00)\\.[0-9]{4}$"_s);
    static const QRegularExpression date(u"^[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}$"_s);
    if (typed.match(period).hasMatch())
        return {};
    // The pattern fixes the shape and QDate the calendar: «31.02.2025» has the right shape but is
    // no date.
    if (date.match(period).hasMatch() && QDate::fromString(period.toString(), u"dd.MM.yyyy"_s).isValid())
        return {};
    if (period.size() == 8 && allDigits(period))
        return {};
    return u"должен иметь вид МС.01.2025, КВ.01.2025, ПЛ.01.2025, ГД.00.2025, "
           u"дату ДД.ММ.ГГГГ, код таможенного органа из 8 цифр или «0»"_s;
}

QString checkPriority(QStringView priority)
{
    if (priority.isEmpty())
        return {};
    // The size is tested first, so that priority[0] is read from a text of exactly one character.
    if (priority.size() != 1 || priority[0] < QLatin1Char('1') || priority[0] > QLatin1Char('5'))
        return u"должна быть цифрой от 1 до 5"_s;
    return {};
}

namespace {

void add(QList<Finding>& out, const QString& field, const QString& label, const QString& reason)
{
    if (!reason.isEmpty())
        out.append(Finding{field, label + u": "_s + reason});
}

// Appends without looking at the reason, so the caller must have found the value empty. The flag
// is what separates these findings from those of `add`.
void addMissing(QList<Finding>& out, const QString& field, const QString& label, const QString& reason)
{
    out.append(Finding{field, label + u": "_s + reason, true});
}

void checkSide(QList<Finding>& out, const data::OrderSide& s, bool payer, bool budget)
{
    // The field names are built from this prefix except for the BIK, whose storage names differ in
    // case (SrcBIK, DstBik) and are spelled out below.
    const QString p = payer ? u"Src"_s : u"Dst"_s;
    const QString who = side(payer);
    // In a budget payment a payer without an INN or KPP writes «0».
    const bool zeroAllowed = payer && budget;
    // Without this exception checkInn would refuse the «0» for its length.
    if (!(zeroAllowed && s.inn == u"0"))
        add(out, p + u"INN"_s, u"ИНН "_s + who, checkInn(s.inn));
    if (!(zeroAllowed && s.kpp == u"0"))
        add(out, p + u"KPP"_s, u"КПП "_s + who, checkKpp(s.kpp));
    // Goes through `add`, so it is not flagged as missing: the INN is required here because of
    // another field, the payer status.
    if (budget && !payer && s.inn.isEmpty())
        add(out, p + u"INN"_s, u"ИНН "_s + who, u"в бюджетном платеже обязателен"_s);
    const QString bikField = payer ? u"SrcBIK"_s : u"DstBik"_s;
    if (s.bik.isEmpty())
        addMissing(out, bikField, u"БИК банка "_s + who, u"не указан"_s);
    // Runs after addMissing without an else: checkBik is silent about an empty value, so an absent
    // BIK is reported once. The account below works the same way.
    add(out, bikField, u"БИК банка "_s + who, checkBik(s.bik));
    if (s.account.isEmpty())
        addMissing(out, p + u"Acc"_s, u"Счет "_s + who, u"не указан"_s);
    add(out, p + u"Acc"_s, u"Счет "_s + who, checkAccountFormat(s.account));
    add(out, p + u"Acc"_s, u"Счет "_s + who, checkAccountKey(s.account, s.bik));
    // An absent correspondent account brings no finding, since both checks pass an empty one.
    add(out, p + u"KorAcc"_s, u"Корсчет банка "_s + who, checkAccountFormat(s.corrAccount));
    add(out, p + u"KorAcc"_s, u"Корсчет банка "_s + who, checkCorrAccountKey(s.corrAccount, s.bik));
}

} // namespace

// The first row with this list and code decides, and withdrawal is reported ahead of the dates.
// Both limits are inclusive: a code valid to 24.04.2017 still passes on that day and fails on the
// next. An invalid limit leaves that end open. An empty code gets no special treatment, so callers
// test for it first.
QString checkClassifierCode(const QString& list, QStringView code, const QDate& day)
{
    const QString dateFormat = u"dd.MM.yyyy"_s;
    for (const ClassifierValue& v : shippedClassifiers()) {
        if (v.list != list || v.code != code)
            continue;
        if (v.note.startsWith(u"withdrawn"_s))
            return u"код «%1» выведен из употребления"_s.arg(code);
        if (v.validTo.isValid() && day > v.validTo)
            return u"код «%1» действовал по %2"_s.arg(code, v.validTo.toString(dateFormat));
        if (v.validFrom.isValid() && day < v.validFrom)
            return u"код «%1» действует с %2"_s.arg(code, v.validFrom.toString(dateFormat));
        return {};
    }
    return u"кода «%1» нет в классификаторе"_s.arg(code);
}

QList<Finding> checkOrder(const data::OrderView& o)
{
    QList<Finding> out;
    const QDate day = o.date.isValid() ? o.date : today();
    // Zero is taken as an amount not yet entered and flagged missing; a negative amount is a wrong
    // value.
    if (o.total.isZero())
        addMissing(out, u"Total"_s, u"Сумма"_s, u"должна быть больше нуля"_s);
    else if (o.total < Currency())
        add(out, u"Total"_s, u"Сумма"_s, u"должна быть больше нуля"_s);
    if (o.total.significantDecimals() > 2)
        add(out, u"Total"_s, u"Сумма"_s, u"не может содержать долей копейки"_s);
    if (o.opKind.isEmpty())
        addMissing(out, u"OpKind"_s, u"Вид операции (поле 18)"_s,
                   u"не указан, для платежного поручения — «01»"_s);
    else
        add(out, u"OpKind"_s, u"Вид операции (поле 18)"_s,
            checkClassifierCode(u"field18_optype"_s, o.opKind, day));
    if (o.priority.isEmpty())
        addMissing(out, u"PlatOrder"_s, u"Очередность платежа"_s, u"не указана"_s);
    add(out, u"PlatOrder"_s, u"Очередность платежа"_s, checkPriority(o.priority));
    const QString purpose = o.purpose();
    if (purpose.isEmpty())
        addMissing(out, u"Rem"_s, u"Назначение платежа"_s, u"не заполнено"_s);
    else if (purpose.size() > 210)
        add(out, u"Rem"_s, u"Назначение платежа"_s,
            u"длиннее 210 знаков, допустимых в электронном документе (%1)"_s.arg(purpose.size()));
    add(out, u"UIN"_s, u"УИН (поле 22 «Код»)"_s, checkUin(o.uin));

    // The recipient's OKATO is copied into every order: alone it does not make a budget payment.
    const bool budgetFilled = !o.kbk.isEmpty() || !o.base.isEmpty() || !o.period.isEmpty() ||
                              !o.docNo.isEmpty() || !o.payType.isEmpty() || o.docDate.isValid();
    // The payer status alone makes the payment a budget one. The other budget fields, filled
    // without it, lead to the finding on the status below.
    const bool budget = !o.status.isEmpty();
    checkSide(out, o.payer, true, budget);
    checkSide(out, o.recipient, false, budget);

    if (budgetFilled && !budget)
        add(out, u"PayerStatus"_s, u"Статус составителя (поле 101)"_s,
            u"не заполнен, а бюджетные поля 104–110 заполнены"_s);
    add(out, u"PayerStatus"_s, u"Статус составителя (поле 101)"_s, checkPayerStatus(o.status));
    // The classifier is asked once the form is right, so «1» is told to have two digits and not
    // also that it is unknown.
    if (checkPayerStatus(o.status).isEmpty() && !o.status.isEmpty())
        add(out, u"PayerStatus"_s, u"Статус составителя (поле 101)"_s,
            checkClassifierCode(u"field101_status"_s, o.status, day));
    const QString oktmo = o.field105();
    if (budget) {
        // The rows refer to strings of the order and to `oktmo`, so the table must not outlive
        // them.
        const struct
        {
            const QString& value;
            const char16_t* field;
            const char16_t* label;
        } required[] = {{o.kbk, u"KBK", u"Поле 104 (КБК)"},
                        {oktmo, u"OKATO", u"Поле 105 (ОКТМО)"},
                        {o.base, u"PayBase", u"Поле 106 (основание платежа)"},
                        {o.period, u"TaxPeriod", u"Поле 107 (налоговый период)"},
                        {o.docNo, u"DocNo", u"Поле 108 (номер документа)"}};
        // The form checks after this block pass empty values, so a field reported here does not
        // get a second finding there.
        for (const auto& r : required)
            if (r.value.isEmpty())
                add(out, QString::fromUtf16(r.field), QString::fromUtf16(r.label),
                    u"не заполнено: в бюджетном платеже ставится «0», если указать нечего"_s);
    }
    add(out, u"KBK"_s, u"КБК (поле 104)"_s, checkKbk(o.kbk));
    add(out, u"OKATO"_s, u"ОКТМО (поле 105)"_s, checkOktmo(oktmo));
    add(out, u"PayBase"_s, u"Основание платежа (поле 106)"_s, checkPayBase(o.base));
    if (checkPayBase(o.base).isEmpty() && !o.base.isEmpty())
        add(out, u"PayBase"_s, u"Основание платежа (поле 106)"_s,
            checkClassifierCode(u"field106_basis"_s, o.base, day));
    add(out, u"TaxPeriod"_s, u"Налоговый период (поле 107)"_s, checkTaxPeriod(o.period));
    // Since 2021 the field carries a one-digit «код выплат» whose values are not listed here.
    const bool payoutCode = o.payType.size() == 1 && o.payType[0].isDigit() && o.payType != u"0";
    if (!o.payType.isEmpty() && !payoutCode)
        add(out, u"PayType"_s, u"Тип платежа (поле 110)"_s,
            checkClassifierCode(u"field110_type"_s, o.payType, day));
    return out;
}

QList<Finding> checkEnterprise(const QString& inn, const QString& kpp, const QString& okato,
                               const QString& bik, const QStringList& accounts)
{
    QList<Finding> out;
    add(out, u"INN"_s, u"ИНН"_s, checkInn(inn));
    add(out, u"KPP"_s, u"КПП"_s, checkKpp(kpp));
    add(out, u"OKATO"_s, u"ОКАТО (ОКТМО)"_s, checkOktmo(okato));
    // The accounts share the field name «No», so the label carries the number to tell them apart.
    // A BIK that is not nine digits is not reported here; it just leaves the keys unchecked.
    for (const QString& a : accounts) {
        add(out, u"No"_s, u"Счет %1"_s.arg(a), checkAccountFormat(a));
        add(out, u"No"_s, u"Счет %1"_s.arg(a), checkAccountKey(a, bik));
    }
    return out;
}

// An empty BIK or account yields no finding here, unlike in an order, where an absent BIK is
// reported as missing.
QList<Finding> checkBank(const QString& bik, const QString& corrAccount)
{
    QList<Finding> out;
    add(out, u"BIK"_s, u"БИК"_s, checkBik(bik));
    add(out, u"KorAcc"_s, u"Корсчет"_s, checkAccountFormat(corrAccount));
    add(out, u"KorAcc"_s, u"Корсчет"_s, checkCorrAccountKey(corrAccount, bik));
    return out;
}

} // namespace kestrel::exchange
