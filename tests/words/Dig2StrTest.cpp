/*
 * Checks the spelling of numbers and money in Russian words, the template form of amounts, and the
 * fixed-point Currency beneath them. An amount is rounded to whole kopecks, split into roubles and
 * kopecks, and given nouns and genders that the program can change at run time. Those nouns, the
 * word table and the switch for zero kopecks are shared state, so what a test sets acts on the
 * next text made.
 */
#include "words/Dig2Str.h"

#include "WordsFixture.h"
#include "data/Currency.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

// Tests below change the nouns and First20M without putting them back, so the expectations of the
// others hold only while the base fixture starts each test from the defaults.
class Dig2StrTest : public WordsFixture
{
};

TEST_F(Dig2StrTest, WorkedResultsOfNumbersAndMoney)
{
    enum Call { Words, Money };
    // The gender passed in applies to the last three digits only: thousands are feminine by
    // themselves, so 21000 gives "двадцать одна тысяча" while 21 gives "двадцать один". Money
    // begins with a capital and shows kopecks as digits.
    const struct
    {
        Call call;
        double value;
        QString expected;
    } cases[] = {
        {Words, 0, u"ноль рублей"_s},
        {Words, 1, u"один рубль"_s},
        {Words, 2, u"два рубля"_s},
        {Words, 11, u"одиннадцать рублей"_s},
        {Words, 21, u"двадцать один рубль"_s},
        {Words, 100, u"сто рублей"_s},
        {Words, 111, u"сто одиннадцать рублей"_s},
        {Words, 1000, u"одна тысяча рублей"_s},
        {Words, 2000, u"две тысячи рублей"_s},
        {Words, 21000, u"двадцать одна тысяча рублей"_s},
        {Words, 1001001, u"один миллион одна тысяча один рубль"_s},
        {Money, 1234.56, u"Одна тысяча двести тридцать четыре рубля 56 копеек"_s},
        {Money, 1.01, u"Один рубль 01 копейка"_s},
        {Money, 21.21, u"Двадцать один рубль 21 копейка"_s},
        {Money, 2.00, u"Два рубля 00 копеек"_s},
        {Money, 0.05, u"Ноль рублей 05 копеек"_s},
        {Money, 0, u"Ноль рублей 00 копеек"_s},
        {Money, 1000000, u"Один миллион рублей 00 копеек"_s},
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
    // 11 to 14 take "копеек" although they end in 1 to 4; from 21 on the last digit decides again.
    const struct
    {
        double amount;
        QString tail;
    } cases[] = {
        {1.01, u" 01 копейка"_s}, {1.02, u" 02 копейки"_s}, {1.05, u" 05 копеек"_s}, {1.09, u" 09 копеек"_s},
        {1.10, u" 10 копеек"_s},  {1.11, u" 11 копеек"_s},  {1.12, u" 12 копеек"_s}, {1.14, u" 14 копеек"_s},
        {1.21, u" 21 копейка"_s}, {1.22, u" 22 копейки"_s}, {1.99, u" 99 копеек"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(CurToString(money(c.amount)), u"Один рубль"_s + c.tail);
    }
}

TEST_F(Dig2StrTest, ZeroKopecksAreLeftOutOnlyWhenSwitchedOff)
{
    setPrintZeroKops(false);
    EXPECT_EQ(CurToString(money(2)), u"Два рубля"_s);
    EXPECT_EQ(CurToString(money(5)), u"Пять рублей"_s);
    // The switch hides only "00"; five kopecks still appear, with their leading zero.
    EXPECT_EQ(CurToString(money(2.05)), u"Два рубля 05 копеек"_s);
    setPrintZeroKops(true);
    EXPECT_EQ(CurToString(money(5)), u"Пять рублей 00 копеек"_s);
}

TEST_F(Dig2StrTest, SettersActOnTheNextText)
{
    setRub1(u"гривна"_s);
    setRub2(u"гривны"_s);
    setRub3(u"гривен"_s);
    // The gender changes the numerals for 1 and 2, also at the end of 22; 5 has one form for both.
    setRubSex(Gender::Female);
    EXPECT_EQ(CurToString(money(1)), u"Одна гривна 00 копеек"_s);
    EXPECT_EQ(CurToString(money(2)), u"Две гривны 00 копеек"_s);
    EXPECT_EQ(CurToString(money(22)), u"Двадцать две гривны 00 копеек"_s);
    EXPECT_EQ(CurToString(money(5)), u"Пять гривен 00 копеек"_s);

    setKop1(u"цент"_s);
    setKop2(u"цента"_s);
    setKop3(u"центов"_s);
    setKopSex(Gender::Male); // recorded only: kopecks are digits, their gender shows nowhere
    EXPECT_EQ(CurToString(money(1.01)), u"Одна гривна 01 цент"_s);
    EXPECT_EQ(CurToString(money(1.03)), u"Одна гривна 03 цента"_s);
    EXPECT_EQ(kopSex(), Gender::Male);
}

TEST_F(Dig2StrTest, NegativeAmountsCannotBeSpelled)
{
    // Spelling has no word for a minus, so it throws, while CurToStr below accepts negative
    // amounts.
    EXPECT_THROW(CurToString(money(-1)), RangeError);
    // Whole part 0: the sign is in the kopecks alone, which must not slip through as "-50 копеек".
    EXPECT_THROW(CurToString(money(-0.5)), RangeError);
}

TEST_F(Dig2StrTest, PartsOfAnAmount)
{
    EXPECT_EQ(RubPart(money(1234.56)), 1234);
    // The whole part is cut towards zero, not down to -2.
    EXPECT_EQ(RubPart(money(-1.5)), -1);
    EXPECT_EQ(KopPart(money(1234.56)), 56);
    // A raw value counts ten-thousandths, so a hundred of them make one kopeck.
    EXPECT_EQ(KopPart(Currency::fromRaw(12345)), 23); // 1.2345: 23.45 kopecks
    // 1250 is 12.5 kopecks and goes to 12; 1350 is 13.5 and goes to 14. Rounding halves up would
    // give 13 in the first case.
    EXPECT_EQ(KopPart(Currency::fromRaw(1250)), 12);  // halves to even
    EXPECT_EQ(KopPart(Currency::fromRaw(1350)), 14);
    // Negative halves round the same way, and the kopecks keep the sign.
    EXPECT_EQ(KopPart(Currency::fromRaw(-1350)), -14);
    // Spelled amounts are rounded to whole kopecks first: never "100 копеек".
    EXPECT_EQ(CurToString(Currency::fromRaw(9951)), u"Один рубль 00 копеек"_s);
    // 1.9951 is 199.51 kopecks, rounded to 200 before the split. Rounding the kopecks after it
    // would leave 1 rouble and 100 kopecks.
    EXPECT_EQ(CurToStr(u"%Р-%к"_s, Currency::fromRaw(19951)), u"2-00"_s);
}

TEST_F(Dig2StrTest, UpperCasesOnlyBasicCyrillicAndLatinLetters)
{
    // "ё" lies outside the range а to я in Unicode, as "é" lies outside a to z, so both stay as
    // they are.
    const struct
    {
        QChar in, out;
    } cases[] = {
        {u'а', u'А'}, {u'п', u'П'}, {u'я', u'Я'}, {u'a', u'A'}, {u'z', u'Z'},
        {u'ё', u'ё'}, {u'А', u'А'}, {u'Ё', u'Ё'}, {u'1', u'1'}, {u'é', u'é'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpCase(c.in), c.out) << QString(c.in).toStdString();

    // The word table can be written to, and the capital is made from whatever word stands in it.
    First20M[1] = u"one"_s;
    EXPECT_EQ(UpDig2Str(1), u"One рубль"_s);
    First20M[1] = u"ёдин"_s;
    EXPECT_EQ(UpDig2Str(1), u"ёдин рубль"_s);
}

TEST_F(Dig2StrTest, TemplatesExpandTheirDirectives)
{
    // "%Р" is the roubles and "%к" two digits of kopecks; "%К" leaves out zero kopecks, so 1234
    // gives "1234=". Pairs are read from the left: "%%%Р" is a percent sign, then the roubles. An
    // unknown pair or a lone "%" stays as written. For -0.5 the minus is kept although the whole
    // part is 0.
    const struct
    {
        QString tmpl;
        double amount;
        QString expected;
    } cases[] = {
        {u"%Р-%к"_s, 1234.56, u"1234-56"_s},
        {u"%Р-%к"_s, 1234, u"1234-00"_s},
        {u"%Р=%К"_s, 1234, u"1234="_s},
        {u"%Р=%К"_s, 1234.07, u"1234=07"_s},
        {u"%Р руб. %к коп."_s, 1234.05, u"1234 руб. 05 коп."_s},
        {u"%Р"_s, 1234567890123.0, u"1234567890123"_s},
        {u"без процентов"_s, 5, u"без процентов"_s},
        {u"%%Р"_s, 5, u"%Р"_s},
        {u"%%%Р"_s, 5, u"%5"_s},
        {u"100%"_s, 5, u"100%"_s},
        {u"%x%Р"_s, 5, u"%x5"_s},
        {u"%P-%k"_s, 5, u"%P-%k"_s}, // Latin letters are no directives
        {u"%Р-%к"_s, -1234.56, u"-1234-56"_s},
        {u"%Р-%к"_s, -0.5, u"-0-50"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpl.toStdString());
        EXPECT_EQ(CurToStr(c.tmpl, money(c.amount)), c.expected);
    }
}

TEST_F(Dig2StrTest, CurrencyConversionRoundsAndRefusesWhatDoesNotFit)
{
    // 1234.56 times 10000 has no exact double, so the result must be rounded rather than cut.
    EXPECT_EQ(Currency::fromDouble(1234.56).raw(), 12345600);
    EXPECT_EQ(Currency::fromDouble(-1234.56).raw(), -12345600);
    EXPECT_EQ(Currency::fromDouble(0.0001).raw(), 1);
    // 0.4 of the smallest unit rounds to nothing.
    EXPECT_EQ(Currency::fromDouble(0.00004).raw(), 0);
    EXPECT_EQ(RubPart(Currency::fromDouble(922337203685477.0)), 922337203685477);
    // A raw value must fit in a qint64. At this size doubles are 0.125 apart, so the first two are
    // really ±922337203685477.625, just outside the range. NaN compares false with any bound, so
    // the check has to be worded to refuse it as well.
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
