// The incremental search edit on the enterprises ordered by full name; short names in locate order
// «Восток», «Восход», with «Альфа» first by name.

#include "LookupFixture.h"
#include "controls/TZfDBSearchEdit.h"

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Types into a search edit bound to a table ordered by Name, then compares the record the table
// reached with the text and selection left in the edit. Test and edit share the clients table, so
// a move made by the edit shows at once in the next look at that table. The completed rest of a
// name stays selected, so the next typed character replaces it and the search goes on with the
// longer text.
class SearchEditTest : public LookupFixture
{
protected:
    void SetUp() override
    {
        LookupFixture::SetUp();
        addEnterprise(u"Альфа"_s, u"АО «Альфа»"_s);
        addEnterprise(u"Восход"_s, u"ООО «Восход»"_s);
        addEnterprise(u"Восток"_s, u"ООО «Восток»"_s);
        // Gives the rows different numbers, such as 773 for the third one added; done before the
        // table opens, so it reads the final values.
        exec(u"UPDATE Enterprise SET INN = '77' || ID"_s);
        clients = std::make_unique<data::Table>(u"Enterprise.DB"_s);
        clients->setIndexFieldNames(u"Name"_s);
        clients->open();
        edit.setDataSource(clients.get());
        edit.setDataField(u"ShortName"_s);
        edit.show();
        edit.setFocus();
    }

    // Declared before the edit and so destroyed after it, as the edit is handed a bare pointer to
    // this table.
    std::unique_ptr<data::Table> clients;
    TZfDBSearchEdit edit;
};

TEST_F(SearchEditTest, TypingMovesToTheFirstMatchAndCompletes)
{
    ASSERT_EQ(shortName(*clients), u"Альфа"_s);
    typeText(&edit, u"В"_s);
    EXPECT_EQ(shortName(*clients), u"Восток"_s) << "first in the current order, by full name";
    EXPECT_EQ(edit.text(), u"Восток"_s);
    EXPECT_EQ(edit.selectedText(), u"осток"_s);
    // The first character replaces the selected «осток», so the text grows through «Во» and «Вос»
    // to «Восх», which «Восток» no longer matches.
    typeText(&edit, u"осх"_s);
    EXPECT_EQ(shortName(*clients), u"Восход"_s);
    EXPECT_EQ(edit.text(), u"Восход"_s);
    EXPECT_EQ(edit.selectedText(), u"од"_s);
}

TEST_F(SearchEditTest, TextThatMatchesOnlyIgnoringCaseOrNothingStaysAsTyped)
{
    typeText(&edit, u"в"_s);
    EXPECT_EQ(shortName(*clients), u"Восток"_s);
    EXPECT_EQ(edit.text(), u"в"_s);

    edit.clear();
    typeText(&edit, u"Вз"_s);
    EXPECT_EQ(edit.text(), u"Вз"_s);
    EXPECT_EQ(shortName(*clients), u"Восток"_s) << "no match: the record the last search reached";
}

TEST_F(SearchEditTest, BackspaceRemovesTheCompletionAndOneCharacter)
{
    typeText(&edit, u"Восх"_s);
    ASSERT_EQ(edit.text(), u"Восход"_s);
    // The selected «од» goes together with the typed «х». A search for the remaining «Вос» from
    // the top would reach «Восток», so staying on «Восход» shows that none ran.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), u"Вос"_s);
    EXPECT_EQ(shortName(*clients), u"Восход"_s) << "no search on Backspace";
}

TEST_F(SearchEditTest, DeleteDeletesAndNeverTypes)
{
    typeText(&edit, u"Вос"_s);
    ASSERT_TRUE(edit.hasSelectedText());
    pressDelete(&edit);
    EXPECT_EQ(edit.text(), u"Вос"_s);
    edit.setCursorPosition(1);
    pressDelete(&edit);
    EXPECT_EQ(edit.text(), u"Вс"_s);
    edit.end(false);
    edit.backspace();
    edit.backspace();
    typeText(&edit, u"А"_s);
    EXPECT_EQ(edit.text(), u"Альфа"_s) << "the search goes on working";
    EXPECT_EQ(shortName(*clients), u"Альфа"_s);
}

TEST_F(SearchEditTest, APendingEditIsPostedBeforeSearching)
{
    clients->edit();
    clients->fieldByName(u"INN"_s).setValue(u"123"_s);
    typeText(&edit, u"В"_s);
    EXPECT_EQ(clients->state(), data::DataSetState::Browse);
    // The search has left «Альфа», so the test goes back to it; reading 123 there proves the edit
    // was stored and not cancelled.
    ASSERT_TRUE(clients->locate(u"ShortName"_s, u"Альфа"_s, {}));
    EXPECT_EQ(clients->fieldByName(u"INN"_s).asString(), u"123"_s);
}

TEST_F(SearchEditTest, TheFieldCanBeChangedBetweenKeystrokes)
{
    edit.setDataField(u"INN"_s);
    // «Восток» was added third, so its INN is 773; the shorter 7 and 77 also fit the other two
    // rows.
    const QString inn = u"77"_s + QString::number(3);
    typeText(&edit, inn);
    EXPECT_EQ(shortName(*clients), u"Восток"_s);
    EXPECT_EQ(edit.text(), inn);
}

TEST_F(SearchEditTest, AnUnknownFieldReachesTheErrorDisplay)
{
    edit.setDataField(u"NoSuchField"_s);
    typeText(&edit, u"В"_s);
    EXPECT_EQ(prompter.informed.size(), 1);
    EXPECT_EQ(edit.text(), u"В"_s) << "the typed character stays";
}

// More names begin with «Вост» than a quick look at them covers, so the data set itself is walked.
// Typing on goes on from the record found only when it is the first with the shorter text: a
// record the user stood on that merely matches gives no such start.
TEST_F(SearchEditTest, TypingOnFindsTheFirstRecordInOrderFromWhereverTheSearchStood)
{
    exec(u"INSERT INTO Enterprise (ShortName, Name) WITH RECURSIVE n(i) AS "
         "(SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 69) SELECT 'Вост-' || i, 'Я-' || i FROM n"_s);
    clients->refresh();
    ASSERT_TRUE(clients->locate(u"ShortName"_s, u"Восход"_s, {}));
    struct Step
    {
        const char* typed;
        const char* reached;
    };
    // «Вост» no longer fits «Восход», and its first match stands earlier in the order, so a search
    // only forward from the current record would miss «Восток».
    for (const Step step : {Step{"В", "Восход"}, Step{"ос", "Восход"}, Step{"т", "Восток"},
                            Step{"-", "Вост-0"}, Step{"1", "Вост-1"}, Step{"5", "Вост-15"}}) {
        typeText(&edit, QString::fromUtf8(step.typed));
        EXPECT_EQ(shortName(*clients), QString::fromUtf8(step.reached)) << edit.text().toStdString();
    }
}

} // namespace
