#include "words/Dig2Str.h"

#include "WordsFixture.h"
#include "data/Currency.h"

#include <cmath>
#include <limits>

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

class Dig2StrTest : public WordsFixture
{
};

TEST_F(Dig2StrTest, WorkedResultsOfNumbersAndMoney)
{
    enum Call { Words, Money };
    const struct
    {
        Call call;
        double value;
        QString expected;
    } cases[] = {
        {Words, 0, QStringLiteral("ноль рублей")},
        {Words, 1, QStringLiteral("один рубль")},
        {Words, 2, QStringLiteral("два рубля")},
        {Words, 11, QStringLiteral("одиннадцать рублей")},
        {Words, 21, QStringLiteral("двадцать один рубль")},
        {Words, 100, QStringLiteral("сто рублей")},
        {Words, 111, QStringLiteral("сто одиннадцать рублей")},
        {Words, 1000, QStringLiteral("одна тысяча рублей")},
        {Words, 2000, QStringLiteral("две тысячи рублей")},
        {Words, 21000, QStringLiteral("двадцать одна тысяча рублей")},
        {Words, 1001001, QStringLiteral("один миллион одна тысяча один рубль")},
        {Money, 1234.56, QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек")},
        {Money, 1.01, QStringLiteral("Один рубль 01 копейка")},
        {Money, 21.21, QStringLiteral("Двадцать один рубль 21 копейка")},
        {Money, 2.00, QStringLiteral("Два рубля 00 копеек")},
        {Money, 0.05, QStringLiteral("Ноль рублей 05 копеек")},
        {Money, 0, QStringLiteral("Ноль рублей 00 копеек")},
        {Money, 1000000, QStringLiteral("Один миллион рублей 00 копеек")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        if (c.call == Words)
            EXPECT_EQ(NumberToWords(Gender::Male, roubles(), qint64(c.value)), c.expected);
        else
            EXPECT_EQ(CurToString(money(c.value)), c.expected);
    }
}

TEST_F(Dig2StrTest, KopecksHaveTwoDigitsAndTheirNounForm)
{
    const struct
    {
        double amount;
        QString tail;
    } cases[] = {
        {1.01, QStringLiteral(" 01 копейка")}, {1.02, QStringLiteral(" 02 копейки")},
        {1.05, QStringLiteral(" 05 копеек")},  {1.09, QStringLiteral(" 09 копеек")},
        {1.10, QStringLiteral(" 10 копеек")},  {1.11, QStringLiteral(" 11 копеек")},
        {1.12, QStringLiteral(" 12 копеек")},  {1.14, QStringLiteral(" 14 копеек")},
        {1.21, QStringLiteral(" 21 копейка")}, {1.22, QStringLiteral(" 22 копейки")},
        {1.99, QStringLiteral(" 99 копеек")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(CurToString(money(c.amount)), QStringLiteral("Один рубль") + c.tail);
    }
}

TEST_F(Dig2StrTest, ZeroKopecksAreLeftOutOnlyWhenSwitchedOff)
{
    setPrintZeroKops(false);
    EXPECT_EQ(CurToString(money(2)), QStringLiteral("Два рубля"));
    EXPECT_EQ(CurToString(money(5)), QStringLiteral("Пять рублей"));
    EXPECT_EQ(CurToString(money(2.05)), QStringLiteral("Два рубля 05 копеек"));
    setPrintZeroKops(true);
    EXPECT_EQ(CurToString(money(5)), QStringLiteral("Пять рублей 00 копеек"));
}

TEST_F(Dig2StrTest, SettersActOnTheNextText)
{
    setRub1(QStringLiteral("гривна"));
    setRub2(QStringLiteral("гривны"));
    setRub3(QStringLiteral("гривен"));
    setRubSex(Gender::Female);
    EXPECT_EQ(CurToString(money(1)), QStringLiteral("Одна гривна 00 копеек"));
    EXPECT_EQ(CurToString(money(2)), QStringLiteral("Две гривны 00 копеек"));
    EXPECT_EQ(CurToString(money(22)), QStringLiteral("Двадцать две гривны 00 копеек"));
    EXPECT_EQ(CurToString(money(5)), QStringLiteral("Пять гривен 00 копеек"));

    setKop1(QStringLiteral("цент"));
    setKop2(QStringLiteral("цента"));
    setKop3(QStringLiteral("центов"));
    setKopSex(Gender::Male); // recorded only: kopecks are digits, their gender shows nowhere
    EXPECT_EQ(CurToString(money(1.01)), QStringLiteral("Одна гривна 01 цент"));
    EXPECT_EQ(CurToString(money(1.03)), QStringLiteral("Одна гривна 03 цента"));
    EXPECT_EQ(kopSex(), Gender::Male);
}

TEST_F(Dig2StrTest, NegativeAmountsCannotBeSpelled)
{
    EXPECT_THROW(CurToString(money(-1)), RangeError);
    // Whole part 0: the sign is in the kopecks alone, which must not slip through as "-50 копеек".
    EXPECT_THROW(CurToString(money(-0.5)), RangeError);
}

TEST_F(Dig2StrTest, PartsOfAnAmount)
{
    EXPECT_EQ(RubPart(money(1234.56)), 1234);
    EXPECT_EQ(RubPart(money(-1.5)), -1);
    EXPECT_EQ(KopPart(money(1234.56)), 56);
    EXPECT_EQ(KopPart(Currency::fromRaw(12345)), 23); // 1.2345: 23.45 kopecks
    EXPECT_EQ(KopPart(Currency::fromRaw(1250)), 12);  // halves to even
    EXPECT_EQ(KopPart(Currency::fromRaw(1350)), 14);
    EXPECT_EQ(KopPart(Currency::fromRaw(-1350)), -14);
    // Spelled amounts are rounded to whole kopecks first: never "100 копеек".
    EXPECT_EQ(CurToString(Currency::fromRaw(9951)), QStringLiteral("Один рубль 00 копеек"));
    EXPECT_EQ(CurToStr(QStringLiteral("%Р-%к"), Currency::fromRaw(19951)), QStringLiteral("2-00"));
}

TEST_F(Dig2StrTest, UpperCasesOnlyBasicCyrillicAndLatinLetters)
{
    const struct
    {
        QChar in, out;
    } cases[] = {
        {u'а', u'А'}, {u'п', u'П'}, {u'я', u'Я'}, {u'a', u'A'}, {u'z', u'Z'},
        {u'ё', u'ё'}, {u'А', u'А'}, {u'Ё', u'Ё'}, {u'1', u'1'}, {u'é', u'é'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpCase(c.in), c.out) << QString(c.in).toStdString();

    First20M[1] = QStringLiteral("one");
    EXPECT_EQ(UpDig2Str(1), QStringLiteral("One рубль"));
    First20M[1] = QStringLiteral("ёдин");
    EXPECT_EQ(UpDig2Str(1), QStringLiteral("ёдин рубль"));
}

TEST_F(Dig2StrTest, TemplatesExpandTheirDirectives)
{
    const struct
    {
        QString tmpl;
        double amount;
        QString expected;
    } cases[] = {
        {QStringLiteral("%Р-%к"), 1234.56, QStringLiteral("1234-56")},
        {QStringLiteral("%Р-%к"), 1234, QStringLiteral("1234-00")},
        {QStringLiteral("%Р=%К"), 1234, QStringLiteral("1234=")},
        {QStringLiteral("%Р=%К"), 1234.07, QStringLiteral("1234=07")},
        {QStringLiteral("%Р руб. %к коп."), 1234.05, QStringLiteral("1234 руб. 05 коп.")},
        {QStringLiteral("%Р"), 1234567890123.0, QStringLiteral("1234567890123")},
        {QStringLiteral("без процентов"), 5, QStringLiteral("без процентов")},
        {QStringLiteral("%%Р"), 5, QStringLiteral("%Р")},
        {QStringLiteral("%%%Р"), 5, QStringLiteral("%5")},
        {QStringLiteral("100%"), 5, QStringLiteral("100%")},
        {QStringLiteral("%x%Р"), 5, QStringLiteral("%x5")},
        {QStringLiteral("%P-%k"), 5, QStringLiteral("%P-%k")}, // Latin letters are no directives
        {QStringLiteral("%Р-%к"), -1234.56, QStringLiteral("-1234-56")},
        {QStringLiteral("%Р-%к"), -0.5, QStringLiteral("-0-50")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpl.toStdString());
        EXPECT_EQ(CurToStr(c.tmpl, money(c.amount)), c.expected);
    }
}

TEST_F(Dig2StrTest, CurrencyConversionRoundsAndRefusesWhatDoesNotFit)
{
    EXPECT_EQ(Currency::fromDouble(1234.56).raw(), 12345600);
    EXPECT_EQ(Currency::fromDouble(-1234.56).raw(), -12345600);
    EXPECT_EQ(Currency::fromDouble(0.0001).raw(), 1);
    EXPECT_EQ(Currency::fromDouble(0.00004).raw(), 0);
    EXPECT_EQ(RubPart(Currency::fromDouble(922337203685477.0)), 922337203685477);
    const double refused[] = {922337203685477.5808,
                              -922337203685477.5808,
                              1e15,
                              1e300,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (const double d : refused)
        EXPECT_THROW(Currency::fromDouble(d), InvalidOperationError) << d;
}

} // namespace
