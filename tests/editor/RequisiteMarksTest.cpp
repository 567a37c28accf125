// The editor marks a field whose requisite check fails, as the user types, and says why in its hint.
#include "editor/RequisiteMarks.h"

#include "EditorFixture.h"
#include "QtPrint.h"
#include "controls/DBEdit.h"

#include <QAction>

namespace kestrel::test {

namespace {

class RequisiteMarksTest : public EditorFixture
{
protected:
    DBEdit* edit(const QString& field)
    {
        for (auto* e : form->findChildren<DBEdit*>())
            if (e->dataField() == field)
                return e;
        ADD_FAILURE() << "no edit of " << field.toStdString();
        return nullptr;
    }
    RequisiteMarks* marks() { return form->findChild<RequisiteMarks*>(); }
};

} // namespace

TEST_F(RequisiteMarksTest, AWrongInnIsMarkedAsTypedAndClearedWhenRight)
{
    openForm();
    waitUntilOnScreen();
    ASSERT_TRUE(marks());
    DBEdit* inn = edit(u"SrcINN"_s);
    ASSERT_TRUE(inn);
    const QString hint = inn->toolTip();
    QCoreApplication::processEvents();
    EXPECT_EQ(marks()->findings().size(), 0) << "a new order is not all red for what is not filled in yet";
    EXPECT_FALSE(marks()->isMarked(inn));

    inn->setFocus();
    typeText(inn, u"1234567895"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(marks()->isMarked(inn));
    EXPECT_EQ(inn->toolTip(), u"ИНН плательщика: неверное контрольное число: 10-я цифра должна быть 4"_s);
    EXPECT_FALSE(inn->styleSheet().isEmpty());

    QTest::keyClick(inn, Qt::Key_Backspace);
    typeText(inn, u"4"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(marks()->isMarked(inn));
    EXPECT_EQ(inn->toolTip(), hint) << "the field's own hint comes back";
    EXPECT_TRUE(inn->styleSheet().isEmpty());
}

TEST_F(RequisiteMarksTest, TheWarningNeverStopsASave)
{
    openForm();
    waitUntilOnScreen();
    DBEdit* kbk = edit(u"KBK"_s);
    ASSERT_TRUE(kbk);
    kbk->setFocus();
    typeText(kbk, u"18201"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(marks()->isMarked(kbk));
    EXPECT_TRUE(kbk->toolTip().startsWith(u"КБК (поле 104): должен состоять из 20 знаков"_s))
        << kbk->toolTip().toStdString();
    form->findChild<QAction*>(u"PostItm"_s)->trigger();
    EXPECT_FALSE(form->Plat.inEditState());
    EXPECT_EQ(storedOrders(), 1);
    EXPECT_TRUE(prompter.asked.isEmpty());
}

} // namespace kestrel::test
