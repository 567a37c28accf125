// The main window with the order list, the templates window and the query window.

#include "EditorFixture.h"
#include "controls/TZfDBLookupComboBox.h"
#include "list/TEditTemplatesForm.h"
#include "list/TPlatForm.h"
#include "list/TQueryForm.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>

namespace kestrel::test {
namespace {

using data::DataSetState;

// Opens the list through a scripted handler and reads the table beside the editor, so that a test
// can tell what the window shows from what is stored.
class ListTemplatesTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Removed before a test opens its window, so that settings left by an earlier test have no
        // influence.
        QFile::remove(settingsFile(u"Kestrel2.ini"_s));
    }

    void TearDown() override
    {
        // The handlers hold this and write to shown; they are dropped first so that no dialog
        // opened during the teardown runs one of them.
        prompter.onExec = nullptr;
        EditorFixture::TearDown();
    }

    // The list closes with `result` standing on the order `id`; the window classes shown are kept.
    void chooseInList(int id, int result = QDialog::Accepted)
    {
        // Captured by value, because the handler runs when a command opens the list, long after
        // this function has returned and its parameters are gone.
        prompter.onExec = [this, id, result](QDialog& d) {
            shown << QString::fromLatin1(d.metaObject()->className());
            // A cast to a reference throws std::bad_cast for another kind of dialog, so a wrong
            // window cannot pass for the list.
            auto& list = dynamic_cast<TPlatForm&>(d);
            EXPECT_TRUE(list.Table1.locate(u"ID"_s, id));
            // Opened from the main window, the list prints through the print commands.
            EXPECT_TRUE(list.BitBtn3->isEnabled() && list.BitBtn4->isEnabled());
            return result;
        };
    }

    // The order as stored, one field.
    QString stored(int id, const QString& name)
    {
        // A table object of its own reads the stored row; f.Plat would show changes that are still
        // pending.
        data::Table t(u"PLAT.DB"_s);
        t.open();
        EXPECT_TRUE(t.findKey(id));
        return t.fieldByName(name).asString();
    }

    // Gives back the ID of the order, not its number 10. The tests look the order up by this ID
    // and compare No with 10.
    int pattern()
    {
        return storeOrder(
            10, 0, {{u"DstName"_s, u"ООО Ромашка"_s}, {u"Total"_s, 1500.0}, {u"PlatNazn"_s, u"Аренда"_s}});
    }

    // Puts caption and order ID into one string, for example "Аренда=12" for a template of order
    // 12, so that a single comparison covers both.
    static QStringList captions(QMenu& m)
    {
        QStringList out;
        for (QAction* a : m.actions())
            out << a->text() + u"="_s + a->data().toString();
        return out;
    }

    // Collects over the whole test, as chooseInList() does not empty it: two openings leave two
    // entries.
    QStringList shown;
};

TEST_F(ListTemplatesTest, PickingFromTheListOpensTheChosenOrderForEditing)
{
    const int first = pattern();
    storeOrder(20);
    TMainForm& f = openForm();
    // An unsaved change in the new order. It must survive a cancelled list and be gone after a
    // choice.
    order(u"Total"_s).setValue(99.0);

    // The list is moved to the order even though it is then cancelled, so the dialog's result
    // alone has to decide whether anything changes.
    chooseInList(first, QDialog::Rejected);
    action(f, u"PlatListBut"_s)->trigger();
    EXPECT_EQ(f.Plat.state(), DataSetState::Insert) << "Cancel changes nothing";
    EXPECT_EQ(order(u"Total"_s).asFloat(), 99.0);

    chooseInList(first);
    action(f, u"PlatListItm"_s)->trigger();
    EXPECT_EQ(shown, (QStringList{u"kestrel::TPlatForm"_s, u"kestrel::TPlatForm"_s}));
    EXPECT_EQ(f.Plat.state(), DataSetState::Edit);
    EXPECT_EQ(order(u"ID"_s).asInteger(), first);
    EXPECT_EQ(order(u"No"_s).asInteger(), 10);
    EXPECT_TRUE(prompter.asked.isEmpty()) << "the pending new order is dropped without a question";
    // Still the two orders stored at the start: the dropped new order was not written on the way.
    EXPECT_EQ(storedOrders(), 2);
    EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
}

// Without CopyMakesNewPlat the copy goes over the current order and brings the source's number
// along; with it the copy fills a new order that keeps its own number.
TEST_F(ListTemplatesTest, CopyingFromTheList)
{
    struct Case
    {
        const char* name;
        bool makesNew;
        // What the editor stands on when the copy starts: the new order made at opening, a stored
        // order with an empty recipient name, or a stored one with a name.
        enum { FreshNew, StoredBlank, StoredFilled } current;
    };
    for (const Case c : {Case{"over a stored order", false, Case::StoredFilled},
                         Case{"new over a fresh order", true, Case::FreshNew},
                         Case{"new beside a stored blank order", true, Case::StoredBlank},
                         Case{"new beside a stored order", true, Case::StoredFilled}}) {
        SCOPED_TRACE(c.name);
        // The four cases share one database, so each starts with an empty table; otherwise the
        // count of 2 further down would not hold.
        exec(u"DELETE FROM PLAT"_s);
        const int source = pattern();
        const int other = storeOrder(
            7, 0,
            {{u"Total"_s, 500.0}, {u"DstName"_s, c.current == Case::StoredBlank ? u""_s : u"ИП Петров"_s}});
        props->CopyMakesNewPlat->setChecked(c.makesNew);
        TMainForm& f = openForm();
        if (c.current != Case::FreshNew) {
            // The window opens on a new order. It is given up first, so that nothing is pending
            // when the data set moves to the stored one.
            f.Plat.cancel();
            ASSERT_TRUE(f.Plat.findKey(other));
        }
        // Taken before the copy, as the value that the number of a new order is held against
        // afterwards.
        const QVariant newNo = f.defaultNo();

        chooseInList(source);
        action(f, u"CopyBut"_s)->trigger();
        EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
        EXPECT_TRUE(prompter.asked.isEmpty());
        EXPECT_EQ(order(u"DstName"_s).asString(), u"ООО Ромашка"_s);
        EXPECT_EQ(order(u"Total"_s).asFloat(), 1500.0);
        EXPECT_EQ(order(u"PlatNazn"_s).asString(), u"Аренда"_s);
        if (c.makesNew) {
            EXPECT_EQ(f.Plat.state(), DataSetState::Insert);
            EXPECT_EQ(order(u"No"_s).value(), newNo) << "the new order keeps its own number";
        } else {
            EXPECT_EQ(f.Plat.state(), DataSetState::Edit);
            EXPECT_EQ(order(u"ID"_s).asInteger(), other);
            EXPECT_EQ(order(u"No"_s).asInteger(), 10);
        }
        // Nothing is stored by the copy, and a stored order is never removed by it.
        EXPECT_EQ(storedOrders(), 2);
        // The editor may already show 1500 and number 10 here, while the table must still hold 500
        // and 7, because the copy has not been posted.
        EXPECT_EQ(stored(other, u"Total"_s).toDouble(), 500.0);
        EXPECT_EQ(stored(other, u"No"_s), u"7"_s);
        // Nothing may carry over to the next case: the pending copy is dropped, the window
        // destroyed and the list of questions emptied.
        f.Plat.cancel();
        form.reset();
        prompter.asked.clear();
    }
}

TEST_F(ListTemplatesTest, CopyingWithRefreshTakesTheRecipientsCurrentBank)
{
    const int oldBank = addRow(u"BANK"_s, {{u"Name"_s, u"Северный банк"_s}, {u"BIK"_s, u"044525225"_s}});
    const int newBank = addRow(u"BANK"_s, {{u"Name"_s, u"Южный банк"_s}, {u"BIK"_s, u"046015602"_s}});
    const int dst = addRow(u"Enterprise"_s, {{u"ShortName"_s, u"Ромашка"_s},
                                             {u"Name"_s, u"ООО Ромашка"_s},
                                             {u"Bank"_s, oldBank},
                                             {u"IsSrc"_s, true},
                                             {u"IsDst"_s, true}});
    const int source = storeOrder(10, 0,
                                  {{u"Dst"_s, dst},
                                   {u"DstName"_s, u"ООО Ромашка"_s},
                                   {u"DstBank"_s, u"Северный банк"_s},
                                   {u"PlatNazn"_s, u"Аренда"_s}});
    // The enterprise changes its bank after the order was stored. The order keeps the old bank's
    // name as text, so the copy shows which source was used: the stored text, or the enterprise
    // when refreshing.
    exec(u"UPDATE Enterprise SET Bank=%1 WHERE ID=%2"_s.arg(newBank).arg(dst));
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh);
        props->RefreshContragentsAttributesWhenCopy->setChecked(refresh);
        TMainForm& f = openForm();
        chooseInList(source);
        action(f, u"CopyItm"_s)->trigger();
        EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
        EXPECT_EQ(order(u"DstBank"_s).asString(), refresh ? u"Южный банк"_s : u"Северный банк"_s);
        EXPECT_EQ(order(u"PlatNazn"_s).asString(), u"Аренда"_s);
        f.Plat.cancel();
        form.reset();
    }
}

TEST_F(ListTemplatesTest, TheBoxesShowTheCopiedEnterprisesAlsoOnesTheirListsDoNotHold)
{
    // The roles are crossed on purpose: the payer of the source order is listed only as a
    // recipient, and its recipient only as a payer. Neither box can find its name in its own list.
    const int listed = addEnterprise(u"Урал"_s);
    const int onlyDst = addEnterprise(u"Уют"_s, false, true);
    const int onlySrc = addEnterprise(u"Кедр"_s, true, false);
    const int source = storeOrder(10, onlyDst,
                                  {{u"SrcShortName"_s, u"Уют"_s},
                                   {u"Dst"_s, onlySrc},
                                   {u"DstShortName"_s, u"Кедр"_s},
                                   {u"DstName"_s, u"Кедр"_s}});
    const int current = storeOrder(11, listed,
                                   {{u"SrcShortName"_s, u"Урал"_s},
                                    {u"Dst"_s, listed},
                                    {u"DstShortName"_s, u"Урал"_s},
                                    {u"DstName"_s, u"Урал"_s}});
    TMainForm& f = openForm();
    f.Plat.cancel();
    ASSERT_TRUE(f.Plat.findKey(current));
    // Makes sure the box shows another name before the copy, so that the later text must come from
    // the copied order.
    ASSERT_EQ(f.payer().SrcLkp().text(), u"Урал"_s);
    chooseInList(source);
    action(f, u"CopyBut"_s)->trigger();
    EXPECT_EQ(f.payer().SrcLkp().text(), u"Уют"_s);
    EXPECT_EQ(f.recipient().DstLkp().text(), u"Кедр"_s);
    f.Plat.cancel();
}

TEST_F(ListTemplatesTest, StartUpMakesTheTemplatesWindowAndItsMenusFollowIt)
{
    const int source = pattern();
    addRow(u"TTemplates"_s, {{u"Name"_s, u"Аренда"_s}, {u"Order"_s, source}});
    TMainForm& f = openForm();
    // Supplies the query that finds an order by its ID. It is handed over already open, and
    // ownership goes with the unique_ptr.
    f.setOrderById([](int id) {
        auto q = std::make_unique<data::Query>();
        q->setSql(u"select * from plat where id="_s + QString::number(id));
        q->open();
        return q;
    });
    EXPECT_TRUE(part<QMenu>(f, u"TemplatesPopup"_s)->actions().isEmpty()) << "no templates window yet";

    TEditTemplatesForm* w = createEditTemplatesForm(f);
    EXPECT_EQ(EditTemplatesForm, w);
    // The window is made hidden, yet the menus must be filled at once, before anyone opens it.
    EXPECT_FALSE(w->isVisible());
    const QStringList one{u"Аренда=%1"_s.arg(source)};
    EXPECT_EQ(captions(*part<QMenu>(f, u"TemplatesPopup"_s)), one);
    EXPECT_EQ(captions(*part<QMenu>(f, u"FromTemplateItem"_s)), one);

    action(f, u"EditTemplatesItem"_s)->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());

    // A template added while a stored order is shown points to it; saving it shows it in both menus.
    f.Plat.cancel();
    ASSERT_TRUE(f.Plat.findKey(source));
    // Only the name is set here. The order ID expected in the menus has to come from the order the
    // editor stands on.
    w->Table1.append();
    w->Table1.fieldByName(u"Name"_s).setValue(u"Связь"_s);
    w->Table1.post();
    const QStringList two{u"Аренда=%1"_s.arg(source), u"Связь=%1"_s.arg(source)};
    EXPECT_EQ(captions(*part<QMenu>(f, u"TemplatesPopup"_s)), two);
    EXPECT_EQ(captions(*part<QMenu>(f, u"FromTemplateItem"_s)), two);
    // Renames the row just posted; the menus must follow a changed template as they follow an
    // added one.
    w->Table1.edit();
    w->Table1.fieldByName(u"Name"_s).setValue(u"Интернет"_s);
    w->Table1.post();
    EXPECT_EQ(captions(*part<QMenu>(f, u"FromTemplateItem"_s)).last(), u"Интернет=%1"_s.arg(source));

    // Choosing a template copies its order into the editor.
    f.Plat.append();
    part<QMenu>(f, u"FromTemplateItem"_s)->actions().first()->trigger();
    EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
    EXPECT_EQ(order(u"DstName"_s).asString(), u"ООО Ромашка"_s);
    EXPECT_EQ(order(u"Total"_s).asFloat(), 1500.0);
    f.Plat.cancel();

    // Destroys the templates window too, so w must not be used from here on; only the global
    // pointer may still be looked at.
    form.reset();
    EXPECT_EQ(EditTemplatesForm, nullptr) << "the window goes with the main window";
}

TEST_F(ListTemplatesTest, TheQueryCommandShowsTheQueryWindowModally)
{
    TMainForm& f = openForm();
    // Arriving in this handler shows that the window was run as a dialog; rejecting it ends the
    // command at once.
    prompter.onExec = [this](QDialog& d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    };
    action(f, u"QueryItm"_s)->trigger();
    EXPECT_EQ(shown, QStringList{u"kestrel::TQueryForm"_s});
}

} // namespace
} // namespace kestrel::test
