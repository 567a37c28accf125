/*
 * Checks the spelling of whole numbers in Russian, from single words and noun forms up to full
 * fifteen-digit amounts. A number is spelled in groups of three digits: higher groups take a unit
 * noun with its own gender, the last takes the caller's noun and gender. The words come from
 * global tables that the fixture restores around each test, so a test may blank a slot without
 * affecting the next.
 */
#include "words/NumbSpell.h"

#include "WordsFixture.h"

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

class NumbSpellTest : public WordsFixture
{
};

// A feminine noun to count, in the order the functions expect: the form for 1, for 2 to 4, and for
// 5 and up.
NounForms thousands()
{
    return {u"тысяча"_s, u"тысячи"_s, u"тысяч"_s};
}

struct WordsCase
{
    // Also picks the noun in the loop below: roubles for male, thousands for female.
    Gender gender;
    qint64 number;
    QString expected;
};

TEST_F(NumbSpellTest, SpellsEdgeCasesOfGroupsGenderAndSpacing)
{
    // For example, 2002000 splits into 2, 002 and 000: "два миллиона", "две тысячи", then the bare
    // noun "рублей". Empty groups in the middle vanish with their unit, as in 1000000000001.
    const WordsCase cases[] = {
        {Gender::Male, 12, u"двенадцать рублей"_s},
        {Gender::Male, 19, u"девятнадцать рублей"_s},
        {Gender::Male, 20, u"двадцать рублей"_s},
        {Gender::Male, 112, u"сто двенадцать рублей"_s},
        {Gender::Male, 204, u"двести четыре рубля"_s},
        {Gender::Male, 1000000, u"один миллион рублей"_s},
        {Gender::Male, 1000000000, u"один миллиард рублей"_s},
        {Gender::Male, 1000000000000, u"один триллион рублей"_s},
        {Gender::Male, 3000000000000, u"три триллиона рублей"_s},
        {Gender::Male, 1000000000001, u"один триллион один рубль"_s},
        {Gender::Male, 3000, u"три тысячи рублей"_s},
        {Gender::Male, 11000, u"одиннадцать тысяч рублей"_s},
        {Gender::Male, 22000, u"двадцать две тысячи рублей"_s},
        {Gender::Male, 2002000, u"два миллиона две тысячи рублей"_s},
        {Gender::Male, 999999999999999,
         u"девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
         "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
         "девятьсот девяносто девять рублей"_s},
        // The counted noun's gender: "одна" and "две", male words otherwise, "ноль" for zero.
        {Gender::Female, 0, u"ноль тысяч"_s},
        {Gender::Female, 1, u"одна тысяча"_s},
        {Gender::Female, 2, u"две тысячи"_s},
        {Gender::Female, 3, u"три тысячи"_s},
        {Gender::Female, 21, u"двадцать одна тысяча"_s},
        {Gender::Female, 12, u"двенадцать тысяч"_s},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.number);
        const NounForms forms = c.gender == Gender::Male ? roubles() : thousands();
        const QString text = NumberToWords(c.gender, forms, c.number);
        EXPECT_EQ(text, c.expected);
        // Also catches a double space mistyped into an expected string, which the comparison above
        // would accept.
        EXPECT_FALSE(text.contains(u"  "_s));
    }
}

TEST_F(NumbSpellTest, RefusesNumbersOutsideFifteenDigits)
{
    // The smallest sixteen-digit number; 999999999999999 is the largest one spelled.
    EXPECT_THROW(NumberToWords(Gender::Male, roubles(), 1000000000000000), RangeError);
    EXPECT_THROW(NumberToWords(Gender::Male, roubles(), -1), RangeError);
    // The last three digits are zero here, so the sign has to be noticed for the number as a
    // whole.
    EXPECT_THROW(NumberToWords(Gender::Male, roubles(), -1000), RangeError);
    EXPECT_THROW(NumberName(roubles(), -1), RangeError);
    // EXPECT_THROW cannot look at the message, hence the second call. If nothing is thrown, the
    // first check has already failed.
    try {
        NumberToWords(Gender::Male, roubles(), 1000000000000000);
    } catch (const RangeError& e) {
        EXPECT_EQ(e.message(), u"Выход за пределы допустимого диапазона"_s);
    }
}

TEST_F(NumbSpellTest, NumberNameChoosesTheFormByTheLastDigits)
{
    const struct
    {
        int form;
        // The last digit decides, except that 11 to 14 take the third form: 21 and 101 go with 1,
        // but 11 and 111 go with 5.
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
            // Forms are numbered from 1 in the cases and from 0 in NounForms.
            EXPECT_EQ(NumberName(forms, n), forms[std::size_t(c.form - 1)]);
        }
    }
}

TEST_F(NumbSpellTest, EmptyNounFormLeavesTheSeparatingSpace)
{
    // Three null strings. The space before the noun is added even when the noun is empty, so a
    // caller who wants just the number has to trim the result.
    const NounForms empty{};
    EXPECT_EQ(NumberToWords(Gender::Male, empty, 21), u"двадцать один "_s);
    EXPECT_EQ(NumberToWords(Gender::Male, empty, 100), u"сто "_s);
    EXPECT_EQ(NumberName(empty, 5), QString());
}

TEST_F(NumbSpellTest, GroupWhoseWordsAreAllEmptyGivesTheNounAlone)
{
    // Has the same effect as an empty line in a rules file. The noun form still follows the number
    // 5, and no space is left where the word was.
    First20M[5] = QString();
    EXPECT_EQ(NumberToWords(Gender::Male, roubles(), 5), u"рублей"_s);
    EXPECT_EQ(NumberToWords(Gender::Male, roubles(), 5000), u"тысяч рублей"_s);
    EXPECT_EQ(NumberToWords(Gender::Male, roubles(), 25), u"двадцать рублей"_s);
}

TEST_F(NumbSpellTest, GroupToWordsAndSmallNumberWord)
{
    // The last argument decides what zero gives: false yields nothing, not even the noun, while
    // true yields "ноль" with the noun.
    EXPECT_EQ(GroupToWords(0, Gender::Male, roubles(), false), QString());
    EXPECT_EQ(GroupToWords(0, Gender::Female, roubles(), true), u"ноль рублей"_s);
    EXPECT_EQ(GroupToWords(999, Gender::Male, roubles(), false), u"девятьсот девяносто девять рублей"_s);
    // Gender affects just the final one or two: "сто" stays the same and 1 becomes "одна". Five
    // has no feminine word, so the male table's "пять" is used.
    EXPECT_EQ(GroupToWords(101, Gender::Female, thousands(), false), u"сто одна тысяча"_s);
    EXPECT_EQ(SmallNumberWord(Gender::Female, 2), u"две"_s);
    EXPECT_EQ(SmallNumberWord(Gender::Female, 5), u"пять"_s);
    EXPECT_EQ(SmallNumberWord(Gender::Male, 2), u"два"_s);
}

TEST_F(NumbSpellTest, TableAccessOutsideTheBoundsIsARangeError)
{
    EXPECT_THROW(SmallNumberWord(Gender::Male, 20), RangeError);
    EXPECT_THROW(SmallNumberWord(Gender::Female, -1), RangeError);
    EXPECT_THROW(GroupToWords(1000, Gender::Male, roubles(), false), RangeError);
    EXPECT_THROW(GroupToWords(-5, Gender::Male, roubles(), false), RangeError);
    // Decim covers the tens digits 2 to 9; numbers from 10 to 19 have whole words in First20M. The
    // cast to void marks the unused value as intended.
    EXPECT_THROW((void)Decim[1], RangeError);
    EXPECT_THROW((void)Decim[10], RangeError);
    EXPECT_THROW((void)Hundr[0], RangeError);
    EXPECT_THROW((void)Thous[5], RangeError);
    EXPECT_THROW((void)ThGender[0], RangeError);
    EXPECT_NO_THROW((void)Hundr[9]);
}

} // namespace
