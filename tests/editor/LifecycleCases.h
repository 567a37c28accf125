/*
 * Describes runs of editor commands as plain data, with the result each run must end in. The
 * window opens on a new order numbered one above the stored ones, so with two stored orders the
 * run starts on 3. A runner carries out the steps with their answers, then compares the questions
 * asked, the state, the shown order and the stored orders. describe() and storedDescriptions()
 * write real orders in the same short form as the table, so both can be compared as text.
 */
#pragma once
// The order's lifecycle as a table of command sequences: the questions each asks, the state and the
// orders it leaves. Run through the main window's commands and through OrderEditor alone.

#include "data/Questions.h"
#include "data/Table.h"

#include <QStringList>
#include <ostream>
#include <vector>

namespace kestrel::test::lifecycle {

using namespace Qt::StringLiterals;
using data::DataSetState;

// The question texts are compared as whole strings, so their punctuation and spaces must match the
// editor's exactly.
inline const QString Changed = u"Платежка была изменена. Сохранить изменения"_s;
inline const QString DeleteQuestion = u"Вы действительно хотите удалить эту платежку ?"_s;
inline const QString CloseQuestion =
    u"Текущая платежка не сохранена. Хотите ли вы сохранить платежку перед выходом"_s;

enum class Cmd {
    New,
    Save,
    Delete,
    First,
    Prior,
    Next,
    Last,
    Close,
    Type, // types "01" into the operation kind
    Edit  // edit state without a change, as picking from the list leaves it
};

struct Step
{
    Cmd cmd;
    // Answers to the questions this step raises, in order. An empty list means that the step must
    // ask nothing.
    std::vector<Questions::Answer> answers = {};
};

struct Case
{
    const char* name;
    int stored; // orders numbered 1..stored exist before the window opens
    std::vector<Step> steps;
    // All questions of the run in the order asked, across all steps.
    QStringList questions;
    DataSetState state;
    QString current;       // the shown order as "No" or "No/OpKind"
    QStringList afterward; // the stored orders, the same way
    bool closed = false;
};

// GoogleTest finds this function by its name and argument type and prints the case's name instead
// of its raw bytes.
inline void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Many cases begin with Last answered No, which drops the new order and lands on a stored one. In
// the first case order 1 is stored and 2 is shown; the first New stores 2 and shows 3, the second
// stores 3 and shows 4. PreviousYes first stores 3 and then steps back from it, so it ends on 2.
inline const Case Cases[] = {
    {"NewOnAFreshOrderStoresItWithItsDefaults",
     1,
     {{Cmd::New}, {Cmd::New}},
     {},
     DataSetState::Insert,
     u"4"_s,
     {u"1"_s, u"2"_s, u"3"_s}},
    {"NewStoresAnEditedStoredOrderWithoutAsking",
     2,
     {{Cmd::Last, {Questions::No}}, {Cmd::Type}, {Cmd::New}},
     {Changed},
     DataSetState::Insert,
     u"3"_s,
     {u"1"_s, u"2/01"_s}},
    {"SaveStoresTheNewOrderAndKeepsIt",
     1,
     {{Cmd::Type}, {Cmd::Save}},
     {},
     DataSetState::Browse,
     u"2/01"_s,
     {u"1"_s, u"2/01"_s}},
    {"PreviousNoDropsTheNewOrderAndShowsTheLast",
     2,
     {{Cmd::Prior, {Questions::No}}},
     {Changed},
     DataSetState::Browse,
     u"2"_s,
     {u"1"_s, u"2"_s}},
    {"PreviousYesStoresTheNewOrderAndShowsTheOneBefore",
     2,
     {{Cmd::Prior, {Questions::Yes}}},
     {Changed},
     DataSetState::Browse,
     u"2"_s,
     {u"1"_s, u"2"_s, u"3"_s}},
    {"PreviousCancelStays",
     2,
     {{Cmd::Prior, {Questions::Cancel}}},
     {Changed},
     DataSetState::Insert,
     u"3"_s,
     {u"1"_s, u"2"_s}},
    {"PreviousOnAStoredOrderMovesBack",
     3,
     {{Cmd::Last, {Questions::No}}, {Cmd::Prior}},
     {Changed},
     DataSetState::Browse,
     u"2"_s,
     {u"1"_s, u"2"_s, u"3"_s}},
    {"NextOnTheLastOrderAsksNothingAndStays",
     2,
     {{Cmd::Last, {Questions::No}}, {Cmd::Next}},
     {Changed},
     DataSetState::Browse,
     u"2"_s,
     {u"1"_s, u"2"_s}},
    {"NextInEditStateAsksEvenWithoutAChange",
     2,
     {{Cmd::Last, {Questions::No}}, {Cmd::Edit}, {Cmd::Next, {Questions::No}}},
     {Changed, Changed},
     DataSetState::Browse,
     u"2"_s,
     {u"1"_s, u"2"_s}},
    {"NextYesStoresTheChange",
     2,
     {{Cmd::Last, {Questions::No}}, {Cmd::Type}, {Cmd::Next, {Questions::Yes}}},
     {Changed, Changed},
     DataSetState::Browse,
     u"2/01"_s,
     {u"1"_s, u"2/01"_s}},
    {"FirstYesStoresTheNewOrderThenMoves",
     2,
     {{Cmd::Type}, {Cmd::First, {Questions::Yes}}},
     {Changed},
     DataSetState::Browse,
     u"1"_s,
     {u"1"_s, u"2"_s, u"3/01"_s}},
    {"DeleteNoChangesNothing",
     1,
     {{Cmd::Delete, {Questions::No}}},
     {DeleteQuestion},
     DataSetState::Insert,
     u"2"_s,
     {u"1"_s}},
    {"DeleteOnANewOrderDropsItAndShowsTheLast",
     2,
     {{Cmd::Delete, {Questions::Yes}}},
     {DeleteQuestion},
     DataSetState::Browse,
     u"2"_s,
     {u"1"_s, u"2"_s}},
    {"DeleteAStoredOrderShowsItsNeighbour",
     3,
     {{Cmd::First, {Questions::No}}, {Cmd::Next}, {Cmd::Delete, {Questions::Yes}}},
     {Changed, DeleteQuestion},
     DataSetState::Browse,
     u"3"_s,
     {u"1"_s, u"3"_s}},
    {"CloseRightAfterStartAsksAndYesStores",
     1,
     {{Cmd::Close, {Questions::Yes}}},
     {CloseQuestion},
     DataSetState::Browse,
     u"2"_s,
     {u"1"_s, u"2"_s},
     true},
    {"CloseNoClosesWithoutStoring",
     1,
     {{Cmd::Close, {Questions::No}}},
     {CloseQuestion},
     DataSetState::Insert,
     u"2"_s,
     {u"1"_s},
     true},
    {"CloseAfterSaveAsksNothing",
     1,
     {{Cmd::Save}, {Cmd::Close}},
     {},
     DataSetState::Browse,
     u"2"_s,
     {u"1"_s, u"2"_s},
     true},
    {"CancelOnCloseKeepsTheOrder",
     1,
     {{Cmd::Type}, {Cmd::Close, {Questions::Cancel}}},
     {CloseQuestion},
     DataSetState::Insert,
     u"2/01"_s,
     {u"1"_s}},
};

inline QString describe(const data::DataSet& d)
{
    // An order without an operation kind is written as its number alone, with no slash: 2, but
    // 2/01 once 01 is typed.
    const QString kind = d.fieldByName(u"OpKind"_s).asString();
    return d.fieldByName(u"No"_s).asString() + (kind.isEmpty() ? QString() : u"/"_s + kind);
}

// The stored orders, described the same way, in order of creation.
inline QStringList storedDescriptions()
{
    // A separate table is opened, so an order still being entered in the editor is not listed.
    data::Table t(u"PLAT.DB"_s);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << describe(t);
    return out;
}

} // namespace kestrel::test::lifecycle
