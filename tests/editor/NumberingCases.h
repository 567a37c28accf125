#pragma once
// Numbers of new orders and the payer's next number, as a table of stored orders: run through the
// main window's command and through OrderEditor alone.

#include <QString>
#include <QVariant>
#include <ostream>
#include <utility>
#include <vector>

namespace kestrel::test::numbering {

using namespace Qt::StringLiterals;

enum Payer { None, A, B };

struct NumberCase
{
    const char* name;
    std::vector<std::pair<Payer, QVariant>> stored; // in order of creation
    Payer payer;                                    // of the new order
    QVariant defaultNo;
    QVariant afterNewNo;
    QString error;
};

inline void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

inline const NumberCase NumberCases[] = {
    {"APayerWithoutOrdersGetsOne", {{B, 5}}, A, 6, 1, {}},
    {"TheMostRecentNumberCountsNotTheLargest", {{A, 15}, {A, 16}, {A, 3}}, A, 4, 4, {}},
    {"TheDefaultFollowsAnyPayerNewNumberOnlyItsOwn", {{A, 7}, {B, 100}}, A, 101, 8, {}},
    {"AnEmptyTableGivesNoNumberThenOne", {}, A, {}, 1, {}},
    {"ALastOrderWithoutNumberGivesNoneThenOne", {{A, {}}}, A, {}, 1, {}},
    {"NoPayerIsAnError", {{A, 3}}, None, 4, 4, u"Плательщик не задан"_s},
    {"TheLargestIntegerCannotBeFollowed",
     {{A, 2147483647}, {B, 1}},
     A,
     2,
     2,
     u"Целочисленное переполнение"_s},
};

} // namespace kestrel::test::numbering
