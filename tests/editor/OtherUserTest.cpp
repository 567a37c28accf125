// Another user (a second connection to the same database) storing in between: their change is never
// overwritten, and a number the editor proposed follows the orders they stored.

#include "OrderEditorFixture.h"
#include "data/Error.h"

namespace kestrel::test {
namespace {

using data::DataSetState;

class OtherUserTest : public OrderEditorFixture
{
protected:
    void SetUp() override
    {
        OrderEditorFixture::SetUp();
        other = std::make_unique<data::Database>(u"other"_s);
        other->setPath(folder);
        other->open();
    }
    void TearDown() override
    {
        other.reset();
        OrderEditorFixture::TearDown();
    }

    // The other user changes the stored order `id` (or, with no id, stores a new one) and posts.
    int otherPosts(int id, const QVariantMap& values)
    {
        data::Table t(u"PLAT.DB"_s, u"other"_s);
        t.open();
        if (id) {
            EXPECT_TRUE(t.findKey(id));
            t.edit();
        } else {
            t.append();
        }
        for (auto it = values.begin(); it != values.end(); ++it)
            t.fieldByName(it.key()).setValue(it.value());
        t.post();
        return t.fieldByName(u"ID"_s).asInteger();
    }

    std::unique_ptr<data::Database> other;
};

TEST_F(OtherUserTest, AChangedOrderIsNotOverwrittenAndTheUserMayReloadOrKeepTheirs)
{
    const int id = storeOrder(5, 0, {{u"Rem"_s, u"как было"_s}});
    OrderEditor& e = openEditor();
    e.Plat.cancel();
    ASSERT_TRUE(e.Plat.findKey(id));
    for (const Questions::Answer answer : {Questions::No, Questions::Yes}) {
        SCOPED_TRACE(answer == Questions::No ? "kept" : "reloaded");
        ensureEditing();
        order(u"Total"_s).setValue(100.0);
        order(u"Rem"_s).setValue(u"мое"_s);
        otherPosts(id, {{u"Rem"_s, answer == Questions::No ? u"чужое"_s : u"чужое снова"_s}});
        questions.answer(answer);
        e.post();
        ASSERT_EQ(questions.asked.size(), 1);
        EXPECT_EQ(questions.asked.takeLast(), OrderEditor::conflictQuestion());
        if (answer == Questions::No) {
            EXPECT_EQ(e.Plat.state(), DataSetState::Edit);
            EXPECT_EQ(order(u"Rem"_s).asString(), u"мое"_s) << "the user's changes stay on screen";
            EXPECT_EQ(order(u"Total"_s).asFloat(), 100.0);
            // Posting again is refused again: the order on screen still rests on what was read.
            questions.answer(Questions::Yes); // "save changes?"
            questions.answer(Questions::No);  // the conflict
            EXPECT_FALSE(e.closeQuery()) << "the window stays open over the unsaved order";
            questions.asked.clear();
            e.Plat.cancel();
        } else {
            EXPECT_EQ(e.Plat.state(), DataSetState::Browse);
            EXPECT_EQ(order(u"Rem"_s).asString(), u"чужое снова"_s) << "their version is shown";
            EXPECT_TRUE(order(u"Total"_s).isNull());
        }
    }
    data::Table t(u"PLAT.DB"_s);
    t.open();
    ASSERT_TRUE(t.findKey(id));
    EXPECT_EQ(t.fieldByName(u"Rem"_s).asString(), u"чужое снова"_s);
    EXPECT_TRUE(t.fieldByName(u"Total"_s).isNull()) << "nothing of the refused edits is stored";
}

TEST_F(OtherUserTest, NavigationStopsAtARefusedPost)
{
    const int first = storeOrder(1);
    const int second = storeOrder(2);
    OrderEditor& e = openEditor();
    e.Plat.cancel();
    ASSERT_TRUE(e.Plat.findKey(second));
    ensureEditing();
    order(u"OpKind"_s).setAsString(u"01"_s);
    otherPosts(second, {{u"OpKind"_s, u"02"_s}});
    questions.answer(Questions::Yes); // save changes?
    questions.answer(Questions::No);  // the conflict: keep mine
    e.first();
    EXPECT_EQ(order(u"ID"_s).asInteger(), second) << "the window did not move";
    EXPECT_EQ(order(u"OpKind"_s).asString(), u"01"_s);
    EXPECT_NE(order(u"ID"_s).asInteger(), first);
}

TEST_F(OtherUserTest, AProposedNumberFollowsTheOrdersStoredMeanwhile)
{
    const int payer = addEnterprise(u"Альфа"_s);
    storeOrder(41);
    struct Case
    {
        const char* name;
        bool payerRule; // "Новый номер" pressed, else the new order's own default
        QVariant typed; // the user typed a number over the proposal
        int otherNo;    // the number the other user stores meanwhile
        int stored;
        bool told;
    };
    const Case cases[] = {
        {"default taken", false, {}, 42, 43, true},
        {"default free", false, {}, 7, 8, true}, // the last order decides, not the largest number
        {"typed is kept", false, 42, 42, 42, false},
        {"payer rule taken", true, {}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderEditor& e = openEditor();
        const int proposed = order(u"No"_s).asInteger();
        if (c.payerRule) {
            order(u"Src"_s).setValue(payer);
            e.newNo();
            const int mine = order(u"No"_s).asInteger();
            otherPosts(0, {{u"No"_s, mine}, {u"Src"_s, payer}});
            e.post();
            EXPECT_EQ(order(u"No"_s).asInteger(), mine + 1);
        } else {
            if (c.typed.isValid())
                order(u"No"_s).setValue(c.typed);
            otherPosts(0, {{u"No"_s, c.otherNo}});
            e.post();
            EXPECT_EQ(order(u"No"_s).asInteger(), c.stored) << "proposed " << proposed;
        }
        EXPECT_EQ(e.Plat.state(), DataSetState::Browse);
        EXPECT_EQ(questions.informed.size(), c.told ? 1 : 0);
        questions.informed.clear();
        editor.reset();
    }
}

} // namespace
} // namespace kestrel::test
