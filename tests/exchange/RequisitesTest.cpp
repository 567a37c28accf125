// Requisite checks against the worked examples of the check-digit rules, and the order rules.
#include "exchange/Requisites.h"

#include "QtPrint.h"
#include "data/Clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::exchange;

namespace {

struct Case
{
    const char* value;
    const char* reason; // empty: passes
};

// The checker takes a QString and returns the reason for refusal, empty for a pass. Texts are
// compared by content as UTF-8, and EXPECT lets the remaining rows run after a failing one.
template <typename Check> void expectTable(Check check, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(check(QString::fromUtf8(c.value)).toStdString(), std::string(c.reason)) << c.value;
}

} // namespace

// The weighted digits are summed and taken modulo 11, then modulo 10. For 123456789 the weights 2,
// 4, 10, 3, 5, 9, 4, 6, 8 give 279, and 279 % 11 = 4, the last digit of 1234567894. For 770000007
// the sum is 98, 98 % 11 = 10, and 10 % 10 = 0.
TEST(RequisitesTest, InnCheckDigits)
{
    // An empty value passes, since checkOrder decides whether a field is required. In 123456789037
    // the 12th digit does not fit either, but the 11th enters its sum, so the 11th has to be the
    // one named.
    expectTable(
        checkInn,
        {
            {"7830002293", ""},
            {"1234567894", ""},
            {"1234567895", "неверное контрольное число: 10-я цифра должна быть 4"},
            {"500100732259", ""},
            {"123456789047", ""},
            {"366220664163", ""},
            {"123456789037", "неверное контрольное число: 11-я цифра должна быть 4"},
            {"123456789048", "неверное контрольное число: 12-я цифра должна быть 7"},
            // remainder 10 gives check digit 0 (not 1, as "sum %= 9" would)
            {"7700000070", ""},
            {"7700000071", "неверное контрольное число: 10-я цифра должна быть 0"},
            {"", ""},
            {"12345", "должен состоять из 10 цифр (организация) или 12 цифр (физическое лицо), а не из 5"},
            {"12345678 4", "может содержать только цифры"},
            {"0012345678", "не может начинаться с «00»"},
        });
}

TEST(RequisitesTest, KppBikAndCodes)
{
    const char* kppFormat =
        "должен состоять из 9 знаков: 4 цифры, 2 цифры или заглавные латинские буквы, 3 цифры";
    // Positions 5 and 6 may hold letters, but in upper case: 7701AB001 passes and 7701ab001 does
    // not. A leading «00» has a message of its own.
    expectTable(checkKpp, {{"123401001", ""},
                           {"7701AB001", ""},
                           {"7701ab001", kppFormat},
                           {"12340100", kppFormat},
                           {"001401001", "не может начинаться с «00»"}});
    expectTable(checkBik, {{"049999001", ""},
                           {"017003983", ""}, // a Treasury BIK: no «04» required
                           {"04999900", "должен состоять из 9 цифр"},
                           {"149999001", "должен начинаться с «0»"}});
    const char* kbk = "должен состоять из 20 знаков (цифр или букв) или быть «0», а в нем 10";
    // A single «0» says that there is nothing to state and passes, while a full-length row of
    // zeros is refused. OKTMO and UIN below make the same distinction.
    expectTable(checkKbk, {{"18201061201010000510", ""},
                           {"0", ""},
                           {"1820106120", kbk},
                           {"00000000000000000000", "не может состоять из одних нулей"}});
    expectTable(checkOktmo, {{"45378000", ""},
                             {"45378000001", ""},
                             {"0", ""},
                             {"4537800", "должен состоять из 8 или 11 цифр или быть «0»"},
                             {"00000000", "не может состоять из одних нулей"}});
    // The accepted number of 25 digits and the refused one of 26 mark the upper bound, while 12345
    // shows that a short one passes. Zeros are refused even when there are just three.
    expectTable(checkUin,
                {{"0", ""},
                 {"18209965194320187310", ""},
                 {"1820996519432018731012345", ""},
                 {"12345", ""},
                 {"18209965194320187310123456",
                  "должен состоять не более чем из 25 цифр или латинских букв или быть «0», если его нет"},
                 {"1820 9965", "должен состоять не более чем из 25 цифр или латинских букв или быть «0», "
                               "если его нет"},
                 {"00000000000000000000", "не может состоять из одних нулей (если УИН нет, ставится «0»)"},
                 {"000", "не может состоять из одних нулей (если УИН нет, ставится «0»)"}});
    const char* period =
        "должен иметь вид МС.01.2025, КВ.01.2025, ПЛ.01.2025, ГД.00.2025, дату ДД.ММ.ГГГГ, код "
        "таможенного органа из 8 цифр или «0»";
    // The number after the prefix is bounded by its kind: month 12 passes and 13 does not, quarter
    // 4 passes and 5 does not. 30.02.2025 has the right shape but is no day of the calendar.
    expectTable(checkTaxPeriod, {{"МС.12.2025", ""},
                                 {"КВ.04.2025", ""},
                                 {"ПЛ.02.2025", ""},
                                 {"ГД.00.2025", ""},
                                 {"15.01.2025", ""},
                                 {"10702000", ""},
                                 {"0", ""},
                                 {"МС.13.2025", period},
                                 {"КВ.05.2025", period},
                                 {"30.02.2025", period}});
    expectTable(checkPriority, {{"5", ""}, {"1", ""}, {"6", "должна быть цифрой от 1 до 5"}});
    expectTable(checkPayerStatus, {{"01", ""}, {"1", "должен состоять из двух цифр"}});
    // The refused TP is in Latin letters that look just like the accepted Cyrillic ones. Keep the
    // two alphabets apart when editing this table, or the case loses its point.
    expectTable(checkPayBase,
                {{"ТП", ""},
                 {"0", ""},
                 {"00", ""},
                 {"TP", "должно состоять из двух заглавных русских букв или быть «00» или «0»"}});
}

// The last three digits of the BIK are put before the account, and the 23 digits are weighted 7,
// 1, 3 in turn; the sum has to end in 0. For 40702810500000000123 at 049999001 it is 3 + 28 + 21 +
// 2 + 24 + 7 + 15 + 3 + 14 + 3 = 120, where 15 is the key, the 9th digit, 5 times 3.
TEST(RequisitesTest, AccountKeyAgainstBik)
{
    const struct
    {
        const char *account, *bik, *reason;
    } settlement[] = {
        {"40647859100000003330", "040033685", ""},
        {"40647859000000003330", "040033685",
         "не соответствует БИК 040033685: не сходится контрольный ключ (9-я цифра должна быть 1)"},
        {"50300807000000002104", "044712578", ""},
        {"50300807000003002104", "044712576",
         "не соответствует БИК 044712576: не сходится контрольный ключ (9-я цифра должна быть 1)"},
        {"40702810500000000123", "049999001", ""},
        {"40702810300000000456", "049999002", ""},
        // a letter of the clearing currency in position 6 stands for a digit
        {"40807A10700000000123", "049999001", ""},
        // treasury accounts have no known key rule
        {"03100643000000018500", "017003983", ""},
    };
    for (const auto& c : settlement)
        EXPECT_EQ(checkAccountKey(QString::fromUtf8(c.account), QString::fromUtf8(c.bik)).toStdString(),
                  c.reason)
            << c.account;
    // A correspondent account is weighted behind a 0 and the 5th and 6th digits of the BIK
    // instead: 025 for 044525225, which gives 110 for the first row. It must also end in the BIK's
    // last three digits, but the single treasury account passes without that: it ends in 059 and
    // its BIK in 983.
    const struct
    {
        const char *account, *bik, *reason;
    } corr[] = {
        {"30101810400000000225", "044525225", ""},
        {"30101810500000000225", "044525225",
         "не соответствует БИК 044525225: не сходится контрольный ключ (9-я цифра должна быть 4)"},
        {"30101810900000000001", "049999001", ""},
        {"30101810200000000002", "049999002", ""},
        {"40102810445370000059", "017003983", ""}, // the single treasury account
        // with the key right, but the number not ending in the BIK's last three digits
        {"30101810000000000227", "044525226", "должен оканчиваться на 226 — последние три цифры БИК"},
    };
    for (const auto& c : corr)
        EXPECT_EQ(checkCorrAccountKey(QString::fromUtf8(c.account), QString::fromUtf8(c.bik)).toStdString(),
                  c.reason)
            << c.account;
    EXPECT_EQ(checkAccountFormat(u"4070281050000000012"_s), u"должен состоять из 20 цифр"_s);
}

namespace {

// An ordinary payment that passes the whole of checkOrder: its INNs have correct check digits and
// its accounts agree with their BIKs. Budget fields stay empty. Tests take a copy and spoil single
// fields, so a value here that stopped passing would add findings to many of them.
data::OrderView sampleOrder()
{
    data::OrderView o;
    o.date = QDate(2025, 1, 15);
    o.total = Currency::parse(u"1234.50");
    o.opKind = u"01"_s;
    o.priority = u"5"_s;
    o.rem = u"Оплата по счету № 5 от 10.01.2025 за тестовые услуги. В т.ч. НДС (20%) 205-75"_s;
    o.payer.inn = u"1234567894"_s;
    o.payer.kpp = u"123401001"_s;
    o.payer.bik = u"049999001"_s;
    o.payer.account = u"40702810500000000123"_s;
    o.payer.corrAccount = u"30101810900000000001"_s;
    o.recipient.inn = u"7830002293"_s;
    o.recipient.kpp = u"987601001"_s;
    o.recipient.bik = u"049999002"_s;
    o.recipient.account = u"40702810300000000456"_s;
    o.recipient.corrAccount = u"30101810200000000002"_s;
    return o;
}

// Joins field and message into one string for comparing. The missing flag is lost here, so tests
// that care look at the findings themselves.
QStringList messages(const QList<Finding>& findings)
{
    QStringList out;
    for (const auto& f : findings)
        out << f.field + u" "_s + f.message;
    return out;
}

} // namespace

TEST(RequisitesTest, OrderChecksNameTheFieldAndTheSide)
{
    EXPECT_EQ(messages(checkOrder(sampleOrder())), QStringList());

    data::OrderView o = sampleOrder();
    o.total = Currency();
    o.priority.clear();
    o.payer.inn = u"1234567895"_s;
    o.recipient.account = u"40702810300000000457"_s;
    o.recipient.bik.clear();
    EXPECT_EQ(messages(checkOrder(o)),
              QStringList({u"Total Сумма: должна быть больше нуля"_s,
                           u"PlatOrder Очередность платежа: не указана"_s,
                           u"SrcINN ИНН плательщика: неверное контрольное число: 10-я цифра должна быть 4"_s,
                           u"DstBik БИК банка получателя: не указан"_s}))
        << "without a BIK the account's key is not checked";
    const QList<Finding> found = checkOrder(o);
    EXPECT_EQ((QList<bool>{found[0].missing, found[1].missing, found[2].missing, found[3].missing}),
              (QList<bool>{true, true, false, true}))
        << "an empty value is missing, a wrong one is not";

    o = sampleOrder();
    o.recipient.account = u"40702810300000000457"_s;
    // 211 is one too many, counted in characters: the text takes 422 bytes in UTF-8.
    o.rem = QString(211, u'я');
    // Lists are compared whole, so the order of the findings counts too. It is that of checkOrder,
    // not of the assignments: Rem comes before DstAcc.
    EXPECT_EQ(messages(checkOrder(o)),
              QStringList(
                  {u"Rem Назначение платежа: длиннее 210 знаков, допустимых в электронном документе (211)"_s,
                   u"DstAcc Счет получателя: не соответствует БИК 049999002: не сходится контрольный ключ "
                   u"(9-я цифра должна быть 6)"_s}));
}

// The order is filled in step by step, and each stage builds on the one before, so the blocks
// cannot be reordered.
TEST(RequisitesTest, BudgetFields)
{
    data::OrderView o = sampleOrder();
    o.kbk = u"18201061201010000510"_s;
    // The KBK alone turns the order into a budget payment. Fields 105 to 108 are empty as well,
    // but just the absent status is reported until it is given.
    EXPECT_EQ(
        messages(checkOrder(o)),
        QStringList(
            {u"PayerStatus Статус составителя (поле 101): не заполнен, а бюджетные поля 104–110 заполнены"_s}));

    o.status = u"01"_s;
    o.okato = u"45378000"_s;
    o.base = u"0"_s;
    o.period = u"0"_s;
    EXPECT_EQ(
        messages(checkOrder(o)),
        QStringList(
            {u"DocNo Поле 108 (номер документа): не заполнено: в бюджетном платеже ставится «0», если указать нечего"_s}));
    o.docNo = u"0"_s;
    EXPECT_EQ(messages(checkOrder(o)), QStringList());

    // a payer without INN or KPP writes «0» in a budget payment, and the recipient's INN is required
    o.payer.inn = u"0"_s;
    o.payer.kpp = u"0"_s;
    o.recipient.inn.clear();
    EXPECT_EQ(messages(checkOrder(o)),
              QStringList({u"DstINN ИНН получателя: в бюджетном платеже обязателен"_s}));
}

TEST(RequisitesTest, EnterpriseAndBankRows)
{
    // The finding carries the account in its text, as one call checks several. Compared with the
    // valid account the last digit adds 1 to the sum of 120, and 8 is the key that brings it back
    // to a multiple of 10: 121 - 15 + 24 = 130.
    EXPECT_EQ(
        messages(checkEnterprise(u"1234567894"_s, u"123401001"_s, u"45378000"_s, u"049999001"_s,
                                 {u"40702810500000000123"_s, u"40702810500000000124"_s})),
        QStringList({u"No Счет 40702810500000000124: не соответствует БИК 049999001: не сходится контрольный "
                     u"ключ (9-я цифра должна быть 8)"_s}));
    EXPECT_EQ(messages(checkBank(u"044525225"_s, u"30101810400000000225"_s)), QStringList());
    EXPECT_EQ(messages(checkBank(u"04452522"_s, u"3010181040000000022"_s)),
              QStringList({u"BIK БИК: должен состоять из 9 цифр"_s,
                           u"KorAcc Корсчет: должен состоять из 20 цифр"_s}));
}

// Codes judged by the classifiers in force on the order's date.
TEST(RequisitesTest, CodesInForceOnTheOrdersDate)
{
    // Dates sit on both sides of a boundary. The last day of validity still counts: 09 passes on
    // 24.04.2017 and fails a day later. A code may be absent from the list, expired, not yet in
    // force or withdrawn with no date given, each with its own message.
    const struct
    {
        const char* list;
        const char* code;
        QDate day;
        const char* reason;
    } cases[] = {
        {"field101_status", "01", QDate(2026, 12, 21), ""},
        {"field101_status", "99", QDate(2026, 12, 21), "кода «99» нет в классификаторе"},
        {"field101_status", "09", QDate(2017, 4, 24), ""},
        {"field101_status", "09", QDate(2017, 4, 25), "код «09» действовал по 24.04.2017"},
        {"field101_status", "14", QDate(2026, 12, 21), "код «14» выведен из употребления"},
        {"field101_status", "20", QDate(2026, 3, 31), ""},
        {"field101_status", "20", QDate(2026, 4, 1), "код «20» действовал по 31.03.2026"},
        {"field101_status", "34", QDate(2026, 3, 31), "код «34» действует с 01.04.2026"},
        {"field101_status", "34", QDate(2026, 4, 1), ""},
        {"field110_type", "НС", QDate(2014, 12, 31), ""},
        {"field110_type", "НС", QDate(2026, 12, 21), "код «НС» действовал по 31.12.2014"},
        {"field106_basis", "ТП", QDate(2026, 12, 21), ""},
        {"field106_basis", "БФ", QDate(2026, 12, 21), "код «БФ» действовал по 31.12.2013"},
        {"field18_optype", "01", QDate(2026, 12, 21), ""},
        {"field18_optype", "07", QDate(2026, 12, 21), "кода «07» нет в классификаторе"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            checkClassifierCode(QString::fromLatin1(c.list), QString::fromUtf8(c.code), c.day).toStdString(),
            std::string(c.reason))
            << c.list << " " << c.code << " " << c.day.toString(Qt::ISODate).toStdString();
}

TEST(RequisitesTest, CodesOfAnOrderAreCheckedOnItsDateOrToday)
{
    data::OrderView o = sampleOrder();
    // This date, not the day the test runs, decides which codes are in force, so the result does
    // not change with time.
    o.date = QDate(2026, 12, 1);
    o.status = u"20"_s;
    o.kbk = u"18201061201010000510"_s;
    o.okato = u"45378000"_s;
    o.base = u"0"_s;
    o.period = u"0"_s;
    o.docNo = u"0"_s;
    o.payType = u"НС"_s;
    EXPECT_EQ(messages(checkOrder(o)),
              QStringList({u"PayerStatus Статус составителя (поле 101): код «20» действовал по 31.03.2026"_s,
                           u"PayType Тип платежа (поле 110): код «НС» действовал по 31.12.2014"_s}));
    o.payType = u"1"_s; // a «код выплат» since 2021, whose values the classifiers do not list
    o.status = u"99"_s;
    EXPECT_EQ(messages(checkOrder(o)),
              QStringList({u"PayerStatus Статус составителя (поле 101): кода «99» нет в классификаторе"_s}));

    // Without a date of its own the order is judged on today's.
    o.status = u"20"_s;
    o.date = QDate();
    setTodayOverride(QDate(2026, 3, 31));
    EXPECT_EQ(messages(checkOrder(o)), QStringList());
    setTodayOverride(QDate(2026, 12, 21));
    EXPECT_EQ(
        messages(checkOrder(o)),
        QStringList({u"PayerStatus Статус составителя (поле 101): код «20» действовал по 31.03.2026"_s}));
    // The override outlives the test and must be taken back, or later tests would see a false
    // today. The checks above are EXPECTs, which do not leave the function early; a failing ASSERT
    // would skip this line.
    setTodayOverride(std::nullopt);
}

TEST(RequisitesTest, AnOrdinaryPaymentIsNotJudgedByItsStoredOkato)
{
    data::OrderView o = sampleOrder();
    o.okato = u"4537800"_s; // the recipient's, copied into every order, even a wrong one
    EXPECT_FALSE(o.isBudget());
    // field105() gives nothing for an ordinary payment although okato is filled, so the seven
    // digits are not reported until the KBK is set.
    EXPECT_EQ(o.field105(), QString());
    EXPECT_EQ(messages(checkOrder(o)), QStringList());

    o.kbk = u"18201061201010000510"_s; // the KBK alone makes it a budget payment
    EXPECT_TRUE(o.isBudget());
    EXPECT_EQ(o.field105(), u"4537800"_s);
    EXPECT_EQ(
        messages(checkOrder(o)),
        QStringList(
            {u"PayerStatus Статус составителя (поле 101): не заполнен, а бюджетные поля 104–110 заполнены"_s,
             u"OKATO ОКТМО (поле 105): должен состоять из 8 или 11 цифр или быть «0»"_s}));
    o.kbk.clear();
    // The status alone is enough as well. Other budget fields are still empty, so the test looks
    // for this one finding instead of comparing the whole list.
    o.status = u"01"_s;
    EXPECT_TRUE(o.isBudget());
    const QStringList found = messages(checkOrder(o));
    EXPECT_TRUE(found.contains(u"OKATO ОКТМО (поле 105): должен состоять из 8 или 11 цифр или быть «0»"_s))
        << found.join(u'\n').toStdString();
}

TEST(RequisitesTest, EmptyOperationKindIsMissingAsAnEmptyPriorityIs)
{
    data::OrderView o = sampleOrder();
    o.opKind.clear();
    o.priority.clear();
    const QList<Finding> found = checkOrder(o);
    EXPECT_EQ(messages(found),
              QStringList({u"OpKind Вид операции (поле 18): не указан, для платежного поручения — «01»"_s,
                           u"PlatOrder Очередность платежа: не указана"_s}));
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(found[0].missing);
    EXPECT_TRUE(found[1].missing);
    // The value is matched as text: «1» is not taken for «01».
    o.opKind = u"1"_s;
    o.priority = u"5"_s;
    EXPECT_EQ(messages(checkOrder(o)),
              QStringList({u"OpKind Вид операции (поле 18): кода «1» нет в классификаторе"_s}));
    o.opKind = u"01"_s;
    // The zeros are reported but the absent status is not, so this UIN by itself does not make a
    // budget payment.
    o.uin = u"0000"_s;
    EXPECT_EQ(
        messages(checkOrder(o)),
        QStringList(
            {u"UIN УИН (поле 22 «Код»): не может состоять из одних нулей (если УИН нет, ставится «0»)"_s}));
}
