// Numbers of new orders and the payer's next number.

#include "EditorFixture.h"
#include "NumberingCases.h"
#include "controls/DBEdit.h"

#include <QAction>

using namespace kestrel;
using namespace kestrel::test;
using namespace kestrel::test::numbering;

namespace {

class NumberingTest : public EditorFixture, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(NumberingTest, DefaultAndNewNumber)
{
    const NumberCase& c = GetParam();
    // Indexed by the Payer enumerator: None, A and B pick 0, the first and the second ID.
    // Reordering the enum or this list would give stored orders the wrong payer.
    const int ids[] = {0, addEnterprise(u"Альфа"_s), addEnterprise(u"Бета"_s)};
    for (const auto& [payer, no] : c.stored)
        storeOrder(no, ids[payer]);
    // Opens after the orders are stored, because the default number is already in the field when
    // the form is up.
    TMainForm& f = openForm();
    EXPECT_EQ(order(u"No"_s).value(), c.defaultNo);
    if (c.payer != None)
        order(u"Src"_s).setValue(ids[c.payer]);

    action(f, u"NewNoBut"_s)->trigger();
    EXPECT_EQ(order(u"No"_s).value(), c.afterNewNo);
    // Here a failure arrives as a message shown to the user; the same table run on OrderEditor
    // alone expects an exception with this text.
    EXPECT_EQ(prompter.informed, c.error.isEmpty() ? QStringList() : QStringList{c.error});
    EXPECT_FALSE(f.editor().NewNoQ.active());
    if (c.payer != None) {
        // The SQL text outlives the closed query, so it still tells which payer was asked about.
        EXPECT_EQ(f.editor().NewNoQ.sql(),
                  u"SELECT * FROM Plat WHERE Src="_s + QString::number(ids[c.payer]));
    }
}

std::string caseName(const ::testing::TestParamInfo<NumberCase>& i)
{
    return i.param.name;
}

INSTANTIATE_TEST_SUITE_P(Editor, NumberingTest, ::testing::ValuesIn(NumberCases), caseName);

class NewNumberStateTest : public EditorFixture
{
};

TEST_F(NewNumberStateTest, DoesNothingInBrowseStateAndWorksAfterAChange)
{
    const int payer = addEnterprise(u"Альфа"_s);
    storeOrder(3, payer);
    TMainForm& f = openForm();
    // Answers the question about the unsaved new order, which is dropped, so the command lands on
    // stored order 3 in Browse state.
    prompter.answer(QMessageBox::No);
    action(f, u"LastBut"_s)->trigger();
    ASSERT_EQ(f.Plat.state(), data::DataSetState::Browse);

    action(f, u"NewNoItm"_s)->trigger();
    EXPECT_EQ(order(u"No"_s).asInteger(), 3);
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Browse);

    // Typing through the focused control is what moves the order out of Browse state, and the same
    // command then has an effect.
    part<DBEdit>(f, u"OpKindEd"_s)->setFocus();
    typeText(part<DBEdit>(f, u"OpKindEd"_s), u"1"_s);
    action(f, u"NewNoItm"_s)->trigger();
    EXPECT_EQ(order(u"No"_s).asInteger(), 4); // its own number plus one: it is the payer's latest
    EXPECT_EQ(part<DBEdit>(f, u"NoEd"_s)->text(), u"4"_s);
    EXPECT_TRUE(prompter.informed.isEmpty());
}

} // namespace
