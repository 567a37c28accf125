#include "ListFixture.h"
#include "directories/GridUtil.h"
#include "list/TEditTemplatesForm.h"

#include <QMenu>

namespace kestrel::test {

namespace {

class TemplatesFormTest : public ListFixture
{
protected:
    static QStringList captions(const QMenu& menu)
    {
        QStringList out;
        for (const QAction* a : menu.actions())
            out << a->text() + u'=' + a->data().toString();
        return out;
    }
};

} // namespace

TEST_F(TemplatesFormTest, ATemplatePointsToTheShownOrderAndShowsItsNumber)
{
    const int order = addOrder(77, QDate(2024, 5, 1));
    TEditTemplatesForm form;
    form.currentOrderId = [order] { return order; };
    int changes = 0;
    form.templatesChanged = [&] { ++changes; };
    form.show();
    EXPECT_EQ(form.windowTitle(), u"Шаблоны платежек"_s);
    EXPECT_FALSE(form.Table1.fieldByName(u"Id"_s).visible());
    EXPECT_FALSE(form.Table1.fieldByName(u"Order"_s).visible());
    EXPECT_EQ(form.Table1.fieldByName(u"Name"_s).displayLabel(), u"Имя"_s);
    EXPECT_EQ(form.Table1.fieldByName(u"PlatNo"_s).displayLabel(), u"Номер платежки"_s);
    EXPECT_LE(columnsWidth(*form.Grid), form.Grid->width()) << "the number column is shown whole";

    form.Table1.append();
    EXPECT_EQ(form.Table1.fieldByName(u"Order"_s).asInteger(), order);
    changes = 0;
    form.Table1.fieldByName(u"Name"_s).setValue(u"Аренда"_s);
    EXPECT_GT(changes, 0) << "a field change is a data change";
    form.Table1.post();
    EXPECT_EQ(form.Table1.fieldByName(u"PlatNo"_s).asString(), u"77"_s);
    EXPECT_EQ(rows(u"SELECT Name, \"Order\" FROM TTemplates"_s), QStringList{u"Аренда|%1"_s.arg(order)});
}

TEST_F(TemplatesFormTest, TheMenuHoldsTheStoredTemplatesAndCallsWithTheOrder)
{
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Аренда"_s}, {u"Order"_s, 5}});
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Связь"_s}, {u"Order"_s, 0}});
    QMenu menu;
    menu.addAction(u"старое"_s);
    QList<int> called;
    TEditTemplatesForm::TemplatesToMenu(menu, [&](int order) { called << order; });
    EXPECT_EQ(captions(menu), (QStringList{u"Аренда=5"_s, u"Связь=0"_s}));
    menu.actions().at(1)->trigger();
    EXPECT_EQ(called, QList<int>{0});

    // Renaming in the window and moving on rebuilds the menu with the new name.
    TEditTemplatesForm form;
    form.templatesChanged = [&] { TEditTemplatesForm::TemplatesToMenu(menu, [](int) {}); };
    form.Table1.first();
    form.Table1.edit();
    form.Table1.fieldByName(u"Name"_s).setValue(u"Аренда офиса"_s);
    form.Table1.next();
    EXPECT_EQ(captions(menu), (QStringList{u"Аренда офиса=5"_s, u"Связь=0"_s}));
}

} // namespace kestrel::test
