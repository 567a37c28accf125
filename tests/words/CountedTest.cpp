/*
 * Checks that a count is written with the fitting noun form, three forms in Russian and two in
 * English.
 */
#include "words/Counted.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace kestrel;

namespace {

const NounForms banks{u"банк"_s, u"банка"_s, u"банков"_s};

TEST(Counted, TakesTheFormOfTheLastDigitsAndTheTeensApart)
{
    // The last two digits decide before the last one does: 111 ends in 11 and takes "банков", 101
    // ends in 01 and takes "банк". The smallest qint64 has no positive counterpart, so negating it
    // first would overflow; it ends in 08.
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, u"0 банков"_s},         {1, u"1 банк"_s},
        {2, u"2 банка"_s},          {4, u"4 банка"_s},
        {5, u"5 банков"_s},         {11, u"11 банков"_s},
        {12, u"12 банков"_s},       {14, u"14 банков"_s},
        {21, u"21 банк"_s},         {22, u"22 банка"_s},
        {111, u"111 банков"_s},     {112, u"112 банков"_s},
        {101, u"101 банк"_s},       {1004, u"1004 банка"_s},
        {-1, u"-1 банк"_s},         {-13, u"-13 банков"_s},
        {45012, u"45012 банков"_s}, {std::numeric_limits<qint64>::min(), u"-9223372036854775808 банков"_s},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(counted(n, banks), text) << n;
}

TEST(Counted, EnglishHasOneAndTheRest)
{
    EXPECT_EQ(countedEnglish(1, u"order"_s, u"orders"_s), u"1 order"_s);
    EXPECT_EQ(countedEnglish(0, u"order"_s, u"orders"_s), u"0 orders"_s);
    // Unlike the Russian rule, 21 takes the plural: only 1 itself is singular.
    EXPECT_EQ(countedEnglish(21, u"order"_s, u"orders"_s), u"21 orders"_s);
}

} // namespace
