// The exact money type: reading decimal text, writing it, arithmetic at the ends of the range.
#include "data/Currency.h"

#include "data/Error.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

// Raw values count ten-thousandths, so one whole unit is 10000 raw and 1234.56 is 12345600. The
// tests use Top and -Top as the two ends of the range.
constexpr qint64 Top = std::numeric_limits<qint64>::max(); // 922 337 203 685 477.5807

// Point and comma both serve as the decimal separator, outer spaces (no-break ones too) are
// dropped, and a missing whole or fractional part counts as zero: ",5" gives 5000 and "5." gives
// 50000.
TEST(CurrencyTest, ParsesDecimalTextExactly)
{
    const struct
    {
        const char16_t* text;
        qint64 raw;
    } cases[] = {
        {u"0", 0},
        {u"1234.56", 12345600},
        {u"1234,56", 12345600},
        {u"  -5 ", -50000},
        {u"+7,5", 75000},
        {u",5", 5000},
        {u"5.", 50000},
        {u"007", 70000},
        {u"\u00A012\u00A0", 120000},
        {u"0,125", 1250},        // no thousands group begins with 0
        {u"1234,567", 12345670}, // nor has four digits before the separator
        {u"1,2340", 12340},
        {u"0.0001", 1},
        {u"98765432109876.54", 987654321098765400},
        {u"99999999999999.99", 999999999999999900},
        {u"922337203685477.5807", Top},
        {u"-922337203685477.5807", -Top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(Currency::parse(QString::fromUtf16(c.text)).raw(), c.raw);
    }
}

// Three digits after a lone separator could be a thousands group or a fraction, so "1,234" is
// refused, while the padded "1,2340" above reads as 12340 raw.
TEST(CurrencyTest, RefusesWhatWouldBeReadAsAnotherAmount)
{
    const struct
    {
        const char16_t* text;
        // Null means the exact wording is not compared; the refusal must then only mention
        // digit-group separators.
        const char16_t* message;
    } cases[] = {
        {u"", u"'' — недопустимое число"},
        {u"-", u"'-' — недопустимое число"},
        {u"abc", u"'abc' — недопустимое число"},
        {u"1e5", u"'1e5' — недопустимое число"},
        {u"- 5", u"'- 5' — недопустимое число"},
        {u"5-", u"'5-' — недопустимое число"},
        {u"1 234,56", u"'1 234,56' — в сумме не должно быть разделителей разрядов: пишите цифры подряд, "
                      u"например 1234567,89"},
        {u"1\u00A0234", nullptr},
        {u"1'234", nullptr},
        {u"1.234,56", nullptr},
        {u"1,234.56", nullptr},
        {u"1.234.567", nullptr},
        {u"1,234", u"'1,234' — неясно, это 1234 или 1,234 с тремя знаками после запятой: разделители "
                   u"разрядов в сумме не допускаются, а три знака после запятой дополните нулем (1,2340)"},
        {u"-12.500",
         u"'-12.500' — неясно, это 12500 или -12.500 с тремя знаками после запятой: разделители "
         u"разрядов в сумме не допускаются, а три знака после запятой дополните нулем (-12.5000)"},
        {u"0.12345", u"'0.12345' — в сумме больше четырех знаков после запятой"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        try {
            Currency::parse(text);
            // Reached only when parse returns without throwing. ADD_FAILURE records the failure
            // and lets the loop go on to the next text.
            ADD_FAILURE() << "accepted";
        } catch (const ConvertError& e) {
            if (c.message)
                EXPECT_EQ(e.message(), QString::fromUtf16(c.message));
            else
                EXPECT_TRUE(e.message().contains(u"разделителей разрядов")) << e.message().toStdString();
        }
    }
    // The amount box takes kopecks only.
    try {
        // With a limit of two decimals the text is no longer ambiguous: three digits after the
        // separator are simply too many, so the message differs from the one for "1,234" above.
        Currency::parse(u"1,234", 2);
        ADD_FAILURE() << "accepted";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), u"'1,234' — в сумме больше двух знаков после запятой");
    }
    EXPECT_EQ(Currency::parse(u"1,23", 2).raw(), 12300);
}

// Well-formed numbers that do not fit raise InvalidOperationError, not the ConvertError used for
// malformed text.
TEST(CurrencyTest, AmountsBeyondTheRangeFailAsInvalidOperations)
{
    // The first two lie one raw step past either end. 1000000000000000 fits qint64 as units but
    // not once multiplied by 10000, and the last does not fit even as units.
    for (const char16_t* text : {u"922337203685477.5808", u"-922337203685477.5808", u"1000000000000000",
                                 u"99999999999999999999999999"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        try {
            Currency::parse(QString::fromUtf16(text));
            ADD_FAILURE() << "accepted";
        } catch (const InvalidOperationError& e) {
            // The message may quote the amount without its minus sign, so either form is accepted.
            EXPECT_TRUE(e.message().startsWith(u"Сумма '"_s + QString::fromUtf16(text).remove(u'-') +
                                               u"' выходит за пределы"_s) ||
                        e.message().contains(QString::fromUtf16(text)))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(InvalidOperationError().message(), u"Недопустимая операция с плавающей точкой");
}

TEST(CurrencyTest, WritesTextRoundingHalfAwayFromZero)
{
    EXPECT_EQ(Currency::max().toString(4), u"922337203685477.5807");
    EXPECT_EQ(Currency::max().toString(2), u"922337203685477.58");
    EXPECT_EQ(Currency::max().toString(0), u"922337203685478"); // beyond the range only as text
    EXPECT_EQ(Currency::min().toString(2, u','), u"-922337203685477,58");
    // 50 raw is 0.005, exactly half a kopeck, and goes up to 0.01; 49 raw falls short of half.
    EXPECT_EQ(Currency::fromRaw(50).toString(2), u"0.01");
    EXPECT_EQ(Currency::fromRaw(-50).toString(2), u"-0.01");
    EXPECT_EQ(Currency::fromRaw(49).toString(2), u"0.00");
    // A negative amount that rounds to zero loses its minus sign.
    EXPECT_EQ(Currency::fromRaw(-49).toString(2), u"0.00");
    EXPECT_EQ(Currency::fromRaw(-1).toString(4), u"-0.0001");
    EXPECT_EQ(Currency::fromRaw(10467107000).toString(2), u"1046710.70");

    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // The group separator is taken from the locale, so the expectation does not depend on which
    // space character Qt's locale data holds.
    EXPECT_EQ(Currency::min().toString(2, ru), u"-922"_s + ru.groupSeparator() + u"337"_s +
                                                   ru.groupSeparator() + u"203"_s + ru.groupSeparator() +
                                                   u"685"_s + ru.groupSeparator() + u"477,58"_s);
    // The last argument turns digit grouping off.
    EXPECT_EQ(Currency::fromRaw(12345600).toString(2, ru, false), u"1234,56");
    EXPECT_EQ(Currency::fromRaw(1234).toString(2, QLocale::c()), u"0.12");

    // Four decimals lose nothing, so the text must parse back to the same value. 12340 raw is the
    // delicate one: it is written "1.2340", since "1.234" would be refused as ambiguous.
    for (const Currency c :
         {Currency::max(), Currency::min(), Currency::fromRaw(12340), Currency::fromRaw(-1)})
        EXPECT_EQ(Currency::parse(c.toString(4)), c);
}

TEST(CurrencyTest, ArithmeticIsExactAndChecksTheRange)
{
    const Currency one = Currency::fromRaw(1);
    // The subtraction comes first; adding first would leave the range and throw.
    EXPECT_EQ((Currency::max() - one + one), Currency::max());
    // The range is symmetric, so negating either end cannot overflow.
    EXPECT_EQ(-Currency::min(), Currency::max());
    EXPECT_THROW(Currency::max() + one, InvalidOperationError);
    EXPECT_THROW(Currency::min() - one, InvalidOperationError);
    EXPECT_THROW(Currency::max() * 2, InvalidOperationError);
    EXPECT_THROW(Currency::fromUnits(922337203685478), InvalidOperationError);
    // Rounding to whole units would give …478, past the maximum, so it throws, although
    // toString(0) can still write that number.
    EXPECT_THROW(Currency::max().rounded(0), InvalidOperationError);
    EXPECT_THROW(one / 0, InvalidOperationError);
    EXPECT_EQ(Currency::fromUnits(922337203685477).raw(), 9223372036854770000);
    EXPECT_EQ((Currency::max() / 2).raw(), 4611686018427387904); // …903.5 rounds away from zero
    EXPECT_EQ((Currency::fromRaw(5) / 2).raw(), 3);
    EXPECT_EQ((Currency::fromRaw(-5) / 2).raw(), -3);
    EXPECT_EQ((Currency::fromRaw(-5) / -2).raw(), 3);
    EXPECT_EQ(Currency::max().rounded(2).raw(), 9223372036854775800);
    // Two decimals means steps of 100 raw: -125 is nearer to -100, while -150 is a tie and goes
    // away from zero to -200.
    EXPECT_EQ(Currency::fromRaw(-125).rounded(2).raw(), -100);
    EXPECT_EQ(Currency::fromRaw(-150).rounded(2).raw(), -200);

    // VAT: 20% of 1000.00, 20% contained in 1200.00, and kopecks rounded once, half away from zero.
    EXPECT_EQ(Currency::fromUnits(1000).percent(20), Currency::fromUnits(200));
    // The tax share already inside a total is amount × rate / (100 + rate): 1200 × 20 / 120 = 200.
    EXPECT_EQ(Currency::fromUnits(1200).includedPercent(20), Currency::fromUnits(200));
    EXPECT_EQ(Currency::parse(u"100").includedPercent(18), Currency::parse(u"15.25")); // 15.2542…
    EXPECT_EQ(Currency::parse(u"0.25").percent(10), Currency::parse(u"0.03"));         // 0.025
    EXPECT_EQ(Currency::parse(u"-0.25").percent(10), Currency::parse(u"-0.03"));
    EXPECT_EQ(Currency::parse(u"0.0249").percent(100, 2),
              Currency::parse(u"0.02")); // not 0.0249 -> 0.025 -> 0.03
    // Without a second argument percent rounds to kopecks, so even 100% of the maximum drops its
    // last two decimals.
    EXPECT_EQ(Currency::max().percent(100), Currency::max().rounded(2));
    EXPECT_THROW(Currency::max().percent(200), InvalidOperationError);
    // Top × Top is about 8.5e37, far beyond 64 bits, yet the quotient fits; the range check
    // applies to the final result.
    EXPECT_EQ(Currency::max().scaled(Top, Top), Currency::max()); // no overflow inside
}

TEST(CurrencyTest, TravelsInVariants)
{
    const Currency c = Currency::parse(u"1234.56");
    const QVariant v = c.toVariant();
    EXPECT_EQ(v.value<Currency>(), c);
    // Variants compare by the amount they hold: equal raw values match, and a difference of one
    // raw unit is enough to tell them apart.
    EXPECT_EQ(v, Currency::fromRaw(12345600).toVariant());
    EXPECT_NE(v, Currency::fromRaw(12345601).toVariant());
    EXPECT_EQ(v.toDouble(), 1234.56);
    EXPECT_EQ(v.toString(), u"1234.56");
    // The variant's text has two decimals when they are exact, as in 1234.56 above, and four
    // otherwise, which keeps it readable by parse.
    EXPECT_EQ(Currency::fromRaw(12340).toVariant().toString(), u"1.2340");
}

} // namespace
