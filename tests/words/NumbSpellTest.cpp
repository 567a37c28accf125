#include "words/NumbSpell.h"

#include "WordsFixture.h"

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

class NumbSpellTest : public WordsFixture
{
};

NounForms thousands()
{
    return {QStringLiteral("тысяча"), QStringLiteral("тысячи"), QStringLiteral("тысяч")};
}

struct WordsCase
{
    Gender gender;
    qint64 number;
    QString expected;
};

TEST_F(NumbSpellTest, SpellsEdgeCasesOfGroupsGenderAndSpacing)
{
    const WordsCase cases[] = {
        {Gender::Male, 12, QStringLiteral("двенадцать рублей")},
        {Gender::Male, 19, QStringLiteral("девятнадцать рублей")},
        {Gender::Male, 20, QStringLiteral("двадцать рублей")},
        {Gender::Male, 112, QStringLiteral("сто двенадцать рублей")},
        {Gender::Male, 204, QStringLiteral("двести четыре рубля")},
        {Gender::Male, 1000000, QStringLiteral("один миллион рублей")},
        {Gender::Male, 1000000000, QStringLiteral("один миллиард рублей")},
        {Gender::Male, 1000000000000, QStringLiteral("один триллион рублей")},
        {Gender::Male, 3000000000000, QStringLiteral("три триллиона рублей")},
        {Gender::Male, 1000000000001, QStringLiteral("один триллион один рубль")},
        {Gender::Male, 3000, QStringLiteral("три тысячи рублей")},
        {Gender::Male, 11000, QStringLiteral("одиннадцать тысяч рублей")},
        {Gender::Male, 22000, QStringLiteral("двадцать две тысячи рублей")},
        {Gender::Male, 2002000, QStringLiteral("два миллиона две тысячи рублей")},
        {Gender::Male, 999999999999999,
         QStringLiteral("девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
                        "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
                        "девятьсот девяносто девять рублей")},
        // The counted noun's gender: "одна" and "две", male words otherwise, "ноль" for zero.
        {Gender::Female, 0, QStringLiteral("ноль тысяч")},
        {Gender::Female, 1, QStringLiteral("одна тысяча")},
        {Gender::Female, 2, QStringLiteral("две тысячи")},
        {Gender::Female, 3, QStringLiteral("три тысячи")},
        {Gender::Female, 21, QStringLiteral("двадцать одна тысяча")},
        {Gender::Female, 12, QStringLiteral("двенадцать тысяч")},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.number);
        const NounForms forms = c.gender == Gender::Male ? roubles() : thousands();
        const QString text = NumberToWords(c.gender, forms, c.number);
        EXPECT_EQ(text, c.expected);
        EXPECT_FALSE(text.contains(QStringLiteral("  ")));
    }
}

TEST_F(NumbSpellTest, RefusesNumbersOutsideFifteenDigits)
{
    EXPECT_THROW(NumberToWords(Gender::Male, roubles(), 1000000000000000), RangeError);
    EXPECT_THROW(NumberToWords(Gender::Male, roubles(), -1), RangeError);
    EXPECT_THROW(NumberToWords(Gender::Male, roubles(), -1000), RangeError);
    EXPECT_THROW(NumberName(roubles(), -1), RangeError);
    try {
        NumberToWords(Gender::Male, roubles(), 1000000000000000);
    } catch (const RangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Выход за пределы допустимого диапазона"));
    }
}

TEST_F(NumbSpellTest, NumberNameChoosesTheFormByTheLastDigits)
{
    const struct
    {
        int form;
        std::vector<qint64> numbers;
    } cases[] = {
        {1, {1, 21, 101, 1001}},
        {2, {2, 3, 4, 22, 122, 1034}},
        {3, {0, 5, 11, 12, 14, 20, 111, 112, 1000}},
    };
    const NounForms forms = roubles();
    for (const auto& c : cases) {
        for (const qint64 n : c.numbers) {
            SCOPED_TRACE(n);
            EXPECT_EQ(NumberName(forms, n), forms[std::size_t(c.form - 1)]);
        }
    }
}

TEST_F(NumbSpellTest, EmptyNounFormLeavesTheSeparatingSpace)
{
    const NounForms empty{};
    EXPECT_EQ(NumberToWords(Gender::Male, empty, 21), QStringLiteral("двадцать один "));
    EXPECT_EQ(NumberToWords(Gender::Male, empty, 100), QStringLiteral("сто "));
    EXPECT_EQ(NumberName(empty, 5), QString());
}

TEST_F(NumbSpellTest, GroupWhoseWordsAreAllEmptyGivesTheNounAlone)
{
    First20M[5] = QString();
    EXPECT_EQ(NumberToWords(Gender::Male, roubles(), 5), QStringLiteral("рублей"));
    EXPECT_EQ(NumberToWords(Gender::Male, roubles(), 5000), QStringLiteral("тысяч рублей"));
    EXPECT_EQ(NumberToWords(Gender::Male, roubles(), 25), QStringLiteral("двадцать рублей"));
}

TEST_F(NumbSpellTest, GroupToWordsAndSmallNumberWord)
{
    EXPECT_EQ(GroupToWords(0, Gender::Male, roubles(), false), QString());
    EXPECT_EQ(GroupToWords(0, Gender::Female, roubles(), true), QStringLiteral("ноль рублей"));
    EXPECT_EQ(GroupToWords(999, Gender::Male, roubles(), false),
              QStringLiteral("девятьсот девяносто девять рублей"));
    EXPECT_EQ(GroupToWords(101, Gender::Female, thousands(), false), QStringLiteral("сто одна тысяча"));
    EXPECT_EQ(SmallNumberWord(Gender::Female, 2), QStringLiteral("две"));
    EXPECT_EQ(SmallNumberWord(Gender::Female, 5), QStringLiteral("пять"));
    EXPECT_EQ(SmallNumberWord(Gender::Male, 2), QStringLiteral("два"));
}

TEST_F(NumbSpellTest, TableAccessOutsideTheBoundsIsARangeError)
{
    EXPECT_THROW(SmallNumberWord(Gender::Male, 20), RangeError);
    EXPECT_THROW(SmallNumberWord(Gender::Female, -1), RangeError);
    EXPECT_THROW(GroupToWords(1000, Gender::Male, roubles(), false), RangeError);
    EXPECT_THROW(GroupToWords(-5, Gender::Male, roubles(), false), RangeError);
    EXPECT_THROW((void)Decim[1], RangeError);
    EXPECT_THROW((void)Decim[10], RangeError);
    EXPECT_THROW((void)Hundr[0], RangeError);
    EXPECT_THROW((void)Thous[5], RangeError);
    EXPECT_THROW((void)ThGender[0], RangeError);
    EXPECT_NO_THROW((void)Hundr[9]);
}

} // namespace
