// The order's lifecycle, its defaults, its numbers and its ID list in the editor alone.

#include "LifecycleCases.h"
#include "NumberingCases.h"
#include "OrderEditorFixture.h"
#include "data/Error.h"

namespace kestrel::test {
namespace {

using data::DataSetState;

// Plain TEST_F tests below use this class as well. They have no parameter, so set-up code added
// here must not call GetParam().
class OrderLifecycleTest : public OrderEditorFixture, public ::testing::WithParamInterface<lifecycle::Case>
{
protected:
    // Runs one step; true when the editor let the window close.
    bool run(OrderEditor& e, const lifecycle::Step& step)
    {
        // Queued before the command runs, because the questions come up, and take their answers,
        // inside it.
        for (Questions::Answer a : step.answers)
            questions.answer(a);
        switch (step.cmd) {
        case lifecycle::Cmd::New:
            e.newOrder();
            break;
        case lifecycle::Cmd::Save:
            e.post();
            break;
        case lifecycle::Cmd::Delete:
            e.deleteOrder();
            break;
        case lifecycle::Cmd::First:
            e.first();
            break;
        case lifecycle::Cmd::Prior:
            e.prior();
            break;
        case lifecycle::Cmd::Next:
            e.next();
            break;
        case lifecycle::Cmd::Last:
            e.last();
            break;
        case lifecycle::Cmd::Close:
            // The one command whose own result is returned; the others leave the switch and report
            // false.
            return e.closeQuery();
        case lifecycle::Cmd::Type: // the first change puts the order into edit state
            // Starts editing only if the order is not in edit state yet, so a new order stays a
            // new one. Cmd::Edit, by contrast, calls edit() in whatever state the table is.
            ensureEditing();
            order(u"OpKind"_s).setAsString(u"01"_s);
            break;
        case lifecycle::Cmd::Edit:
            e.Plat.edit();
            break;
        }
        return false;
    }
};

TEST_P(OrderLifecycleTest, CommandSequence)
{
    const lifecycle::Case& c = GetParam();
    // Stored without a payer and numbered from 1 in order of creation, so the expected
    // descriptions can name orders by number.
    for (int no = 1; no <= c.stored; ++no)
        storeOrder(no);
    OrderEditor& e = openEditor();
    bool closed = false;
    // run() stands on the left of the || so that it is still called once closed is true; swapped,
    // the steps after a successful close would be skipped.
    for (const lifecycle::Step& step : c.steps)
        closed = run(e, step) || closed;

    EXPECT_EQ(questions.asked, c.questions);
    // An answer left over means that a question expected by the case was not asked.
    EXPECT_EQ(questions.pendingAnswers(), 0);
    EXPECT_TRUE(questions.informed.isEmpty()) << questions.informed.join(u'\n').toStdString();
    EXPECT_TRUE(questions.errors.isEmpty()) << questions.errors.join(u'\n').toStdString();
    EXPECT_EQ(e.Plat.state(), c.state);
    EXPECT_EQ(lifecycle::describe(e.Plat), c.current);
    // Checked apart from the current order, because a new order can be current without being
    // stored yet.
    EXPECT_EQ(lifecycle::storedDescriptions(), c.afterward);
    EXPECT_EQ(closed, c.closed);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Editor, OrderLifecycleTest, ::testing::ValuesIn(lifecycle::Cases),
                         [](const ::testing::TestParamInfo<lifecycle::Case>& i) { return i.param.name; });

TEST_F(OrderLifecycleTest, QuestionsOfferTheirAnswers)
{
    storeOrder(1);
    OrderEditor& e = openEditor();
    // Each of the three questions gets the answer that changes nothing, so the same unsaved order
    // is still there for the next one.
    questions.answer(Questions::Cancel);
    EXPECT_FALSE(e.PromptedPost());
    questions.answer(Questions::Cancel);
    EXPECT_FALSE(e.closeQuery());
    questions.answer(Questions::No);
    e.deleteOrder();
    // One entry for each call above, in the same sequence: posting, closing, deleting. Deleting
    // offers no Cancel, as No already leaves the order alone.
    const QList<Questions::Answers> offered{Questions::Yes | Questions::No | Questions::Cancel,
                                            Questions::Yes | Questions::No | Questions::Cancel,
                                            Questions::Yes | Questions::No};
    EXPECT_EQ(questions.offered, offered);
    EXPECT_EQ(e.Plat.state(), DataSetState::Insert);
    EXPECT_EQ(storedOrders(), 1);
}

TEST_F(OrderLifecycleTest, PriorAfterDroppingANewOrderStaysOnTheOrderBeforeIt)
{
    storeOrder(1);
    storeOrder(2);
    OrderEditor& e = openEditor();
    // The new order stands after order 2. Dropping it already lands on 2, and prior() must not
    // step once more to 1.
    questions.answer(Questions::No);
    e.prior();
    EXPECT_TRUE(e.lastEditCancelled());
    EXPECT_EQ(order(u"No"_s).asInteger(), 2);
    e.prior(); // a stored order in browse state: moves back, asks nothing
    EXPECT_EQ(order(u"No"_s).asInteger(), 1);
    e.newOrder();
    EXPECT_FALSE(e.lastEditCancelled()) << "a new order starts afresh";
    // This time the new order is stored, so nothing was cancelled and the move is an ordinary one
    // from 3 to 2.
    questions.answer(Questions::Yes);
    e.prior();
    EXPECT_FALSE(e.lastEditCancelled());
    EXPECT_EQ(order(u"No"_s).asInteger(), 2) << "stored as 3, then the order before it";
    EXPECT_EQ(storedOrders(), 3);
}

class OrderDefaultsTest : public OrderEditorFixture
{
};

TEST_F(OrderDefaultsTest, ANewOrderGetsItsDefaultsInOrder)
{
    // Two kinds are added so that the test can tell that the first one becomes the default.
    const int kind = addRow(u"PlatKind.db"_s, {{u"PK_Name"_s, u"почтой"_s}});
    addRow(u"PlatKind.db"_s, {{u"PK_Name"_s, u"электронно"_s}});
    // The last order belongs to some other payer, yet its number 41 still leads to 42.
    storeOrder(41, addEnterprise(u"Прежний"_s));
    settings.set(SettingId::DefLab, u"Восход"_s);
    settings.set(SettingId::DefOpKind, u"01"_s);
    settings.set(SettingId::DefPlatDate, 5);
    settings.set(SettingId::DefPlatOrder, u"6"_s);
    // The default payer is checked after the number and the date, before the payment kind.
    QStringList checks;
    QVariantList seen;
    // Built by hand instead of with openEditor(), because the callback has to be in place before
    // show() starts the new order. It reads fields through the editor member, which is why that is
    // assigned first.
    editor = std::make_unique<OrderEditor>(settings, questions);
    editor->checkDefaultPayer = [&](const QString& name) {
        checks << name;
        seen << order(u"No"_s).value() << order(u"Date"_s).value() << order(u"PlatKind"_s).value();
    };
    editor->open();
    editor->show();

    EXPECT_EQ(editor->Plat.state(), DataSetState::Insert);
    EXPECT_EQ(checks, QStringList{u"Восход"_s});
    // At the time of the check the number and the date are filled while the kind is still null; a
    // changed order of the defaults would show up here.
    EXPECT_EQ(seen, (QVariantList{42, Today, QVariant()}));
    EXPECT_EQ(order(u"No"_s).asInteger(), 42) << "the last order's number plus one, whatever its payer";
    EXPECT_EQ(order(u"Date"_s).asDate(), Today);
    EXPECT_EQ(order(u"PlatKind"_s).asInteger(), kind);
    EXPECT_EQ(order(u"OpKind"_s).asString(), u"01"_s);
    // The setting is a number of days counted from today: 14 March plus 5 gives 19 March.
    EXPECT_EQ(order(u"PlatDate"_s).asDate(), Today.addDays(5));
    EXPECT_EQ(order(u"PlatOrder"_s).asString(), u"6"_s);
    // Src is among the empty fields although a default payer is set: the editor passes the name to
    // the callback, and this one fills nothing in.
    for (const char* empty : {"Total", "Src", "Dst", "NDS", "NDSSTR", "PlatNazn", "Rem", "KBK", "PayBase"})
        EXPECT_TRUE(order(QString::fromLatin1(empty)).isNull()) << empty;
    EXPECT_EQ(settings.aliasLab(), folder) << "the database folder for the settings";
    EXPECT_TRUE(questions.asked.isEmpty());
    EXPECT_TRUE(questions.errors.isEmpty());
}

TEST_F(OrderDefaultsTest, EmptySettingsAndAnEmptyTableLeaveFieldsEmpty)
{
    int checks = 0;
    editor = std::make_unique<OrderEditor>(settings, questions);
    editor->checkDefaultPayer = [&](const QString&) { ++checks; };
    editor->open();
    editor->show();
    EXPECT_EQ(checks, 0) << "no default payer, nothing checked";
    for (const char* empty : {"No", "PlatKind", "OpKind", "PlatOrder"})
        EXPECT_TRUE(order(QString::fromLatin1(empty)).isNull()) << empty;
    // With no days set the offset is zero, so this date is today and does not belong to the empty
    // fields above.
    EXPECT_EQ(order(u"PlatDate"_s).asDate(), Today);
    EXPECT_TRUE(questions.errors.isEmpty());
}

TEST_F(OrderDefaultsTest, ANumberThatCannotFollowIsShownAndTheOtherDefaultsStillCome)
{
    // The largest 32-bit integer, so adding one overflows. The error is reported through the
    // questions object and does not escape from show(), which lets the later defaults be filled.
    storeOrder(2147483647);
    settings.set(SettingId::DefOpKind, u"01"_s);
    openEditor();
    EXPECT_EQ(questions.errors, QStringList{IntegerOverflowError().message()});
    EXPECT_TRUE(order(u"No"_s).isNull());
    EXPECT_EQ(order(u"Date"_s).asDate(), Today);
    EXPECT_EQ(order(u"OpKind"_s).asString(), u"01"_s);
}

TEST_F(OrderDefaultsTest, IDListStoresTheOrderAndNamesIt)
{
    OrderEditor& e = openEditor();
    // Asking for the list posts the new order first, hence the move from Insert to Browse and the
    // one stored row. The second call finds nothing to post and must not add another.
    const QString list = e.IDList();
    EXPECT_EQ(e.Plat.state(), DataSetState::Browse);
    EXPECT_EQ(list, QString::number(order(u"ID"_s).asInteger()));
    EXPECT_EQ(storedOrders(), 1);
    EXPECT_EQ(e.IDList(), list); // nothing more to store
    EXPECT_EQ(storedOrders(), 1);
}

class OrderNumberingTest : public OrderEditorFixture,
                           public ::testing::WithParamInterface<numbering::NumberCase>
{
};

TEST_P(OrderNumberingTest, DefaultAndNewNumber)
{
    const numbering::NumberCase& c = GetParam();
    // The position is the Payer enumerator, with 0 for None, which storeOrder takes as no payer.
    const int ids[] = {0, addEnterprise(u"Альфа"_s), addEnterprise(u"Бета"_s)};
    for (const auto& [payer, no] : c.stored)
        storeOrder(no, ids[payer]);
    OrderEditor& e = openEditor();
    EXPECT_EQ(order(u"No"_s).value(), c.defaultNo);
    // Asked again while the new order is on screen but not stored: it does not count as the last
    // order, so the answer stays the same.
    EXPECT_EQ(e.defaultNo(), c.defaultNo);
    if (c.payer != numbering::None)
        order(u"Src"_s).setValue(ids[c.payer]);

    if (c.error.isEmpty()) {
        e.newNo();
    } else {
        // The editor throws here and leaves it to its caller to show the text. The message is
        // compared as well, which is why the exception is caught by hand.
        try {
            e.newNo();
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), c.error);
        }
    }
    // After a failure the number is the default one, untouched. In the overflow case payer A ends
    // at 2147483647 but the last order of all has 1, so the field keeps 2.
    EXPECT_EQ(order(u"No"_s).value(), c.afterNewNo);
    EXPECT_FALSE(e.NewNoQ.active()) << "the query is closed on every way out";
    // Without a payer there is no ID to build the expected query from, so the text is compared in
    // the other cases only.
    if (c.payer != numbering::None) {
        EXPECT_EQ(e.NewNoQ.sql(), u"SELECT * FROM Plat WHERE Src="_s + QString::number(ids[c.payer]));
    }
}

INSTANTIATE_TEST_SUITE_P(Editor, OrderNumberingTest, ::testing::ValuesIn(numbering::NumberCases),
                         [](const ::testing::TestParamInfo<numbering::NumberCase>& i) {
                             return i.param.name;
                         });

TEST_F(OrderNumberingTest, NewNumberWorksInEditStateOnly)
{
    const int payer = addEnterprise(u"Альфа"_s);
    storeOrder(3, payer);
    OrderEditor& e = openEditor();
    questions.answer(Questions::No);
    e.last();
    ASSERT_EQ(e.Plat.state(), DataSetState::Browse);
    // In Browse state the call is ignored without an error, and it does not start editing by
    // itself.
    e.newNo();
    EXPECT_EQ(order(u"No"_s).asInteger(), 3);
    EXPECT_EQ(e.Plat.state(), DataSetState::Browse);
    // The calculation does not depend on the state; it is newNo() that refuses to write the result
    // outside edit state.
    EXPECT_EQ(e.calcNewNo(), 4) << "its own number plus one: it is the payer's latest";
    // The same order and the same call as before: edit state alone makes the difference between 3
    // and 4.
    e.Plat.edit();
    e.newNo();
    EXPECT_EQ(order(u"No"_s).asInteger(), 4);
}

} // namespace
} // namespace kestrel::test
