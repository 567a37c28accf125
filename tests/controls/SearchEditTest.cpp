// The incremental search edit on the enterprises ordered by full name; short names in locate order
// «Восток», «Восход», with «Альфа» first by name.

#include "LookupFixture.h"
#include "controls/TZfDBSearchEdit.h"

using namespace kestrel;
using namespace kestrel::test;

namespace {

class SearchEditTest : public LookupFixture
{
protected:
    void SetUp() override
    {
        LookupFixture::SetUp();
        addEnterprise(u"Альфа"_qs, u"АО «Альфа»"_qs);
        addEnterprise(u"Восход"_qs, u"ООО «Восход»"_qs);
        addEnterprise(u"Восток"_qs, u"ООО «Восток»"_qs);
        exec(u"UPDATE Enterprise SET INN = '77' || ID"_qs);
        clients = std::make_unique<data::Table>(u"Enterprise.DB"_qs);
        clients->setIndexFieldNames(u"Name"_qs);
        clients->open();
        edit.setDataSource(clients.get());
        edit.setDataField(u"ShortName"_qs);
        edit.show();
        edit.setFocus();
    }

    std::unique_ptr<data::Table> clients;
    TZfDBSearchEdit edit;
};

TEST_F(SearchEditTest, TypingMovesToTheFirstMatchAndCompletes)
{
    ASSERT_EQ(shortName(*clients), u"Альфа"_qs);
    typeText(&edit, u"В"_qs);
    EXPECT_EQ(shortName(*clients), u"Восток"_qs) << "first in the current order, by full name";
    EXPECT_EQ(edit.text(), u"Восток"_qs);
    EXPECT_EQ(edit.selectedText(), u"осток"_qs);
    typeText(&edit, u"осх"_qs);
    EXPECT_EQ(shortName(*clients), u"Восход"_qs);
    EXPECT_EQ(edit.text(), u"Восход"_qs);
    EXPECT_EQ(edit.selectedText(), u"од"_qs);
}

TEST_F(SearchEditTest, TextThatMatchesOnlyIgnoringCaseOrNothingStaysAsTyped)
{
    typeText(&edit, u"в"_qs);
    EXPECT_EQ(shortName(*clients), u"Восток"_qs);
    EXPECT_EQ(edit.text(), u"в"_qs);

    edit.clear();
    typeText(&edit, u"Вз"_qs);
    EXPECT_EQ(edit.text(), u"Вз"_qs);
    EXPECT_EQ(shortName(*clients), u"Восток"_qs) << "no match: the record the last search reached";
}

TEST_F(SearchEditTest, BackspaceRemovesTheCompletionAndOneCharacter)
{
    typeText(&edit, u"Восх"_qs);
    ASSERT_EQ(edit.text(), u"Восход"_qs);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), u"Вос"_qs);
    EXPECT_EQ(shortName(*clients), u"Восход"_qs) << "no search on Backspace";
}

TEST_F(SearchEditTest, DeleteDeletesAndNeverTypes)
{
    typeText(&edit, u"Вос"_qs);
    ASSERT_TRUE(edit.hasSelectedText());
    pressDelete(&edit);
    EXPECT_EQ(edit.text(), u"Вос"_qs);
    edit.setCursorPosition(1);
    pressDelete(&edit);
    EXPECT_EQ(edit.text(), u"Вс"_qs);
    edit.end(false);
    edit.backspace();
    edit.backspace();
    typeText(&edit, u"А"_qs);
    EXPECT_EQ(edit.text(), u"Альфа"_qs) << "the search goes on working";
    EXPECT_EQ(shortName(*clients), u"Альфа"_qs);
}

TEST_F(SearchEditTest, APendingEditIsPostedBeforeSearching)
{
    clients->edit();
    clients->fieldByName(u"INN"_qs).setValue(u"123"_qs);
    typeText(&edit, u"В"_qs);
    EXPECT_EQ(clients->state(), data::DataSetState::Browse);
    ASSERT_TRUE(clients->locate(u"ShortName"_qs, u"Альфа"_qs, {}));
    EXPECT_EQ(clients->fieldByName(u"INN"_qs).asString(), u"123"_qs);
}

TEST_F(SearchEditTest, TheFieldCanBeChangedBetweenKeystrokes)
{
    edit.setDataField(u"INN"_qs);
    const QString inn = u"77"_qs + QString::number(3);
    typeText(&edit, inn);
    EXPECT_EQ(shortName(*clients), u"Восток"_qs);
    EXPECT_EQ(edit.text(), inn);
}

TEST_F(SearchEditTest, AnUnknownFieldReachesTheErrorDisplay)
{
    edit.setDataField(u"NoSuchField"_qs);
    typeText(&edit, u"В"_qs);
    EXPECT_EQ(prompter.informed.size(), 1);
    EXPECT_EQ(edit.text(), u"В"_qs) << "the typed character stays";
}

// More names begin with «Вост» than a quick look at them covers, so the data set itself is walked.
// Typing on goes on from the record found only when it is the first with the shorter text: a
// record the user stood on that merely matches gives no such start.
TEST_F(SearchEditTest, TypingOnFindsTheFirstRecordInOrderFromWhereverTheSearchStood)
{
    exec(u"INSERT INTO Enterprise (ShortName, Name) WITH RECURSIVE n(i) AS "
         "(SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 69) SELECT 'Вост-' || i, 'Я-' || i FROM n"_qs);
    clients->refresh();
    ASSERT_TRUE(clients->locate(u"ShortName"_qs, u"Восход"_qs, {}));
    struct Step
    {
        const char* typed;
        const char* reached;
    };
    for (const Step step : {Step{"В", "Восход"}, Step{"ос", "Восход"}, Step{"т", "Восток"},
                            Step{"-", "Вост-0"}, Step{"1", "Вост-1"}, Step{"5", "Вост-15"}}) {
        typeText(&edit, QString::fromUtf8(step.typed));
        EXPECT_EQ(shortName(*clients), QString::fromUtf8(step.reached)) << edit.text().toStdString();
    }
}

} // namespace
