// The record search dialog over the enterprises whose short names are, in data-set order,
// «Восход», «Альфа», «Восток».

#include "LookupFixture.h"
#include "controls/TRaDBSearch.h"
#include "controls/TSearchForm.h"
#include "data/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::test;

namespace {

// The enterprises are added out of alphabetical order, so a test can tell the order of the values
// from the order of the records. The dialog works directly on clients and moves its current record
// as the selection changes, which is why the tests check id() alongside the selected value.
class SearchDialogTest : public LookupFixture
{
protected:
    void SetUp() override
    {
        LookupFixture::SetUp();
        voshod = addEnterprise(u"Восход"_s);
        alfa = addEnterprise(u"Альфа"_s);
        vostok = addEnterprise(u"Восток"_s);
        clients = std::make_unique<data::Table>(u"Enterprise.DB"_s);
        clients->open();
    }

    // Runs the dialog of `kind` starting on ShortName; `script` plays the user.
    bool run(TSearchKind kind, const std::function<void(TSearchForm&)>& script)
    {
        // Without this flag a dialog that never opened would skip every check in the script and
        // the test would still pass.
        bool shown = false;
        // Takes the place of the dialog's modal loop. The callback refers to locals of this call,
        // so a test that opens another dialog calls run() again or sets its own callback.
        prompter.onExec = [&](QDialog& d) {
            shown = true;
            auto& form = static_cast<TSearchForm&>(d);
            form.show();
            script(form);
            // A form still on screen after the script was neither accepted nor cancelled, and
            // counts as rejected.
            const int result = form.isVisible() ? QDialog::Rejected : form.result();
            form.hide();
            return result;
        };
        const bool ok = DBSearch(clients.get(), {}, &clients->fieldByName(u"ShortName"_s), nullptr, kind);
        EXPECT_TRUE(shown);
        return ok;
    }
    // Selecting everything first makes the typed text replace the old template instead of adding
    // to it.
    static void retype(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        typeText(edit, text);
    }
    // The ID of the record clients stands on now, which shows where the dialog has moved the data
    // set.
    int id() const { return clients->fieldByName(u"ID"_s).asInteger(); }

    int voshod = 0, alfa = 0, vostok = 0;
    std::unique_ptr<data::Table> clients;
};

// The two longer names share «Вос» and differ in the next letter, «т» before «х».
const QStringList Sorted{u"Альфа"_s, u"Восток"_s, u"Восход"_s};

TEST_F(SearchDialogTest, ExtendedListsTheValuesSortedAndFollowsTheSelection)
{
    const bool ok = run(TSearchKind::skExtended, [&](TSearchForm& form) {
        EXPECT_EQ(form.windowTitle(), u"Поиск"_s);
        EXPECT_EQ(form.cbFields->currentText(), u"ShortName"_s);
        // The data set starts on «Восход», yet the dialog opens on the first sorted value:
        // template, selection and current record all go to «Альфа».
        EXPECT_EQ(form.values(), Sorted);
        EXPECT_EQ(form.edTemplate->text(), u"Альфа"_s);
        EXPECT_EQ(form.selectedValue(), 0);
        EXPECT_EQ(id(), alfa);
        EXPECT_TRUE(form.btOk->isDefault());

        // «Вос» is no value itself; the selection goes to the first value beginning with it, while
        // the template keeps what was typed.
        retype(form.edTemplate, u"Вос"_s);
        EXPECT_EQ(form.selectedValue(), 1);
        EXPECT_EQ(id(), vostok);
        EXPECT_EQ(form.edTemplate->text(), u"Вос"_s);
        EXPECT_FALSE(form.btOk->isDefault()) << "the template is no whole value";
        // The letters are added to «Вос», which completes «Восход» and makes OK the default button
        // again.
        typeText(form.edTemplate, u"ход"_s);
        EXPECT_EQ(form.selectedValue(), 2);
        EXPECT_EQ(id(), voshod);
        EXPECT_TRUE(form.btOk->isDefault());
        // Return works through the default button, so it can close the dialog only because the
        // template is now a whole value.
        QTest::keyClick(form.edTemplate, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(id(), voshod);
}

TEST_F(SearchDialogTest, FindValueTakesTheFirstValueNotLess)
{
    run(TSearchKind::skExtended, [&](TSearchForm& form) {
        struct Case
        {
            const char* text;
            int expected;
        };
        // Case is ignored. «Б» falls between «Альфа» and «Восток» and so gives 1; «Восх» is
        // greater than «Восток» and gives 2. An empty text and one beyond the last value both give
        // -1.
        for (const Case c :
             {Case{"Б", 1}, Case{"вос", 1}, Case{"Восх", 2}, Case{"альфа", 0}, Case{"Я", -1}, Case{"", -1}})
            EXPECT_EQ(form.FindValue(QString::fromUtf8(c.text)), c.expected) << c.text;
        retype(form.edTemplate, u"Б"_s);
        EXPECT_EQ(form.selectedValue(), 1) << "the next value, though it does not begin with «Б»";
        // FindValue gives -1 here, which leaves both the selection from «Б» and the current record
        // as they were.
        retype(form.edTemplate, u"Я"_s);
        EXPECT_EQ(form.selectedValue(), 1) << "beyond the last value the selection stays";
        EXPECT_EQ(id(), vostok);
    });
}

TEST_F(SearchDialogTest, ContextNarrowsToValuesContainingTheTemplate)
{
    const bool ok = run(TSearchKind::skContext, [&](TSearchForm& form) {
        EXPECT_TRUE(form.ckContext->isVisible());
        // Unlike the extended search, the context search does not put the first value into the
        // template; that would narrow the list at once.
        EXPECT_EQ(form.edTemplate->text(), QString());
        EXPECT_EQ(form.values(), Sorted) << "an empty template keeps every value";
        // «ход» occurs inside «Восход» but not in «Восток», so one value is left and it is
        // selected with its record.
        typeText(form.edTemplate, u"ХОД"_s);
        EXPECT_EQ(form.values(), QStringList{u"Восход"_s}) << "contained anywhere, any letter case";
        EXPECT_EQ(form.selectedValue(), 0);
        EXPECT_EQ(id(), voshod);
        EXPECT_TRUE(form.btOk->isDefault()) << "in context mode a partial template is accepted";
        QTest::keyClick(form.edTemplate, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(id(), voshod);
}

TEST_F(SearchDialogTest, ContextNarrowsAndWidensAsTheTemplateChanges)
{
    run(TSearchKind::skContext, [&](TSearchForm& form) {
        struct Step
        {
            const char* typed; // appended; "\b" takes one character back
            QStringList shown;
        };
        // The steps build on one another. The template runs through «вос», «восх», «вос», empty,
        // «ЬФ» and «о», so the list has to grow back when characters are taken away. The last step
        // goes from «Альфа» alone to the two values without it, which could not be had by
        // narrowing the list on display.
        const Step steps[] = {
            {"вос", {u"Восток"_s, u"Восход"_s}},
            {"х", {u"Восход"_s}},
            {"\b", {u"Восток"_s, u"Восход"_s}},
            {"\b\b\b", Sorted},
            {"ЬФ", {u"Альфа"_s}},
            {"\b\bо", {u"Восток"_s, u"Восход"_s}}, // «о» holds no text filtered before
        };
        for (const Step& step : steps) {
            // Characters are sent one by one, so the list is filtered at every template in
            // between, not just at the end of a step.
            for (QChar c : QString::fromUtf8(step.typed)) {
                if (c == u'\b')
                    QTest::keyClick(form.edTemplate, Qt::Key_Backspace);
                else
                    typeText(form.edTemplate, QString(c));
            }
            EXPECT_EQ(form.values(), step.shown) << form.edTemplate->text().toStdString();
        }
    });
}

TEST_F(SearchDialogTest, ValuesAreReadWithoutWalkingTheDataSetThroughEveryRecord)
{
    for (int i = 0; i < 20; ++i)
        addEnterprise(u"Звезда-%1"_s.arg(i));
    // The new rows were added through another table object, so clients is read again before the
    // dialog counts them: 3 + 20 = 23.
    clients->refresh();
    int moves = 0;
    // Every move of the current record is counted. Reading the values by stepping through the data
    // set would give one move per record instead of at most one.
    clients->afterScroll = [&](data::DataSet&) { ++moves; };
    run(TSearchKind::skExtended, [&](TSearchForm& form) {
        EXPECT_EQ(form.values().size(), 23);
        EXPECT_EQ(id(), alfa) << "on the record of the first value";
        EXPECT_LE(moves, 1) << "only the move to the selected value";
        form.btCancel->click();
    });
    // The handler refers to the local counter, while clients lives on after this function returns.
    clients->afterScroll = nullptr;
}

TEST_F(SearchDialogTest, ValuesAreThoseOfTheDataSetsOwnRows)
{
    // This enterprise is no payer, so the filter on IsSrc leaves it out, and the dialog must not
    // list it although it is in the same table.
    addEnterprise(u"Берёзка"_s, {}, false);
    // The table is closed while its filter and index are set, and both take effect when it opens
    // again.
    clients->close();
    clients->setFilterField(u"IsSrc"_s);
    clients->setIndexFieldNames(u"ShortName"_s);
    clients->open();
    run(TSearchKind::skExtended, [&](TSearchForm& form) { EXPECT_EQ(form.values(), Sorted); });
}

// The dialog shows each of its texts whole: the field's label, both check boxes beside the buttons,
// and whole rows of values.
TEST_F(SearchDialogTest, EveryPartOfTheDialogShowsWhole)
{
    clients->fieldByName(u"Name"_s).setDisplayLabel(u"Полное наименование предприятия"_s);
    run(TSearchKind::skContext, [&](TSearchForm& form) {
        // Pending layout events must be handled before sizes and positions can be measured.
        QApplication::processEvents();
        // Gives a widget's rectangle in the form's coordinates, so that widgets with different
        // parents can be compared.
        const auto inDialog = [&](QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
        // Chooses the field with the long label, so the box has to show its widest text.
        form.cbFields->setCurrentIndex(form.cbFields->findText(u"Полное наименование предприятия"_s));
        QApplication::processEvents();
        EXPECT_GE(form.cbFields->width(), form.cbFields->sizeHint().width()) << "the longest label whole";
        for (QWidget* w : std::initializer_list<QWidget*>{form.ckExtendedSearch, form.ckContext, form.btOk,
                                                          form.btCancel, form.cbFields, form.edTemplate}) {
            EXPECT_TRUE(form.rect().contains(inDialog(w))) << w->metaObject()->className();
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className();
        }
        EXPECT_FALSE(inDialog(form.ckContext).intersects(inDialog(form.btOk)));
        EXPECT_FALSE(inDialog(form.ckExtendedSearch).intersects(inDialog(form.ckContext)));
        const int row = form.lbFindValues->sizeHintForRow(0);
        ASSERT_GT(row, 0);
        // The viewport is measured because the list's own height includes its frame. With rows 18
        // high it must be exactly 180, even though just three values are listed.
        EXPECT_EQ(form.lbFindValues->viewport()->height(), 10 * row) << "ten whole rows";
    });
}

TEST_F(SearchDialogTest, PlainWantsTheWholeValueInAnyCase)
{
    const bool ok = run(TSearchKind::skNormal, [&](TSearchForm& form) {
        EXPECT_FALSE(form.lbFindValues->isVisibleTo(&form));
        EXPECT_FALSE(form.ckContext->isVisibleTo(&form));
        // Plain search compares whole values, so the beginning of «Восток» finds nothing. The user
        // gets a message and the template is kept for correction.
        typeText(form.edTemplate, u"Вос"_s);
        form.btOk->click();
        EXPECT_TRUE(form.isVisible()) << "nothing found: the dialog stays";
        EXPECT_EQ(prompter.informed, QStringList{u"Record not found"_s});
        EXPECT_EQ(form.edTemplate->text(), u"Вос"_s);
        // The same name in small letters is found, because only the letter case differs.
        retype(form.edTemplate, u"восток"_s);
        form.btOk->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(id(), vostok);
}

TEST_F(SearchDialogTest, CancelGoesBackToTheStartingRecord)
{
    // Starts on a record that is not the first in sorted order, so that going back to it can be
    // told from staying on the first value.
    ASSERT_TRUE(clients->locate(u"ID"_s, vostok, {}));
    const bool ok = run(TSearchKind::skExtended, [&](TSearchForm& form) {
        // The dialog opens on value 0 whatever the starting record, so one Down leads to 1.
        QTest::keyClick(form.edTemplate, Qt::Key_Down);
        EXPECT_EQ(form.selectedValue(), 1);
        EXPECT_EQ(form.edTemplate->text(), u"Восток"_s) << "outside context mode the template follows";
        // The copied value is fully selected, so the next character typed replaces it.
        EXPECT_EQ(form.edTemplate->selectedText(), u"Восток"_s);
        QTest::keyClick(form.edTemplate, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(form.selectedValue(), 2) << "Ctrl+Page Down: the last value";
        EXPECT_EQ(id(), voshod);
        QTest::keyClick(form.edTemplate, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(form.selectedValue(), 0) << "Ctrl+Page Up: the first value";
        EXPECT_EQ(id(), alfa);
        // At this point clients stands on «Альфа»; cancelling has to bring it back to «Восток».
        form.btCancel->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(id(), vostok);
}

TEST_F(SearchDialogTest, EqualValuesAreSeparateEntries)
{
    const int secondAlfa = addEnterprise(u"Альфа"_s);
    clients->refresh();
    run(TSearchKind::skExtended, [&](TSearchForm& form) {
        EXPECT_EQ(form.values(), (QStringList{u"Альфа"_s, u"Альфа"_s, u"Восток"_s, u"Восход"_s}));
        // A set is compared, so the test does not fix which of the two equal names comes first,
        // only that each entry leads to its own record.
        QSet<int> ids;
        for (int row : {0, 1}) {
            form.selectValue(row);
            ids << id();
        }
        EXPECT_EQ(ids, (QSet<int>{alfa, secondAlfa}));
    });
}

// Over a list of orders held by row id, as the order list holds them: texts with ties, an empty
// value, «Е» and «Ё» in both cases; numbers and dates sorted as their texts; equal values in the
// list's order, each on its own record; plain search on the first record of the number in that
// order.
TEST_F(SearchDialogTest, ValuesOfAListHeldByRowIdSortAsTheirTexts)
{
    // The rows go in by SQL in an order that matches none of the sorted lists. The two orders
    // numbered 9 matter at the end: «Елка» is inserted before «Ель».
    exec(u"INSERT INTO Plat (No, Date, SrcShortName) VALUES "
         "(10, '2024-03-01', 'ёлка'), (9, '2023-12-31', 'Елка'), (100, NULL, ''), (9, '2024-01-02', 'Ель'),"
         "(-1, '2024-03-01', 'ель'), (2, '2024-01-02', 'Ёж'), (10, '2023-02-01', 'яблоко')"_s);
    data::Query orders;
    orders.setSql(u"SELECT * FROM Plat ORDER BY %ORDER"_s);
    // Descending order by name replaces %ORDER in the statement, so the list's order differs from
    // both the insert order and the dialog's sorting.
    orders.setMacro(u"ORDER"_s, u"\"SrcShortName\" DESC"_s);
    orders.setLive(true);
    orders.open();
    // The bookmarks read below carry a row id, so the query must be held by row id for the test to
    // mean anything.
    ASSERT_TRUE(orders.keyed());
    const auto no = [&] { return orders.fieldByName(u"No"_s).asInteger(); };
    struct Case
    {
        QString field;
        QStringList values;
        QList<int> numbers; // No of each value's record
    };
    // Numbers sort as text, so "100" comes before "2". Dates sort by their day first: 31.12.2023
    // is last although it is earlier than both dates of 2024. Names ignore case, with «Ё» after
    // «я». Ties keep the list's order: of the two orders of 01.03.2024, «ёлка» with number 10
    // stands before «ель» with -1.
    const Case cases[] = {
        {u"SrcShortName"_s,
         {u""_s, u"Елка"_s, u"ель"_s, u"Ель"_s, u"яблоко"_s, u"Ёж"_s, u"ёлка"_s},
         {100, 9, -1, 9, 10, 2, 10}},
        // The list by name, descending: ёлка 10, яблоко 10, ель -1, Ель 9, Елка 9, Ёж 2, "" 100.
        {u"No"_s, {u"-1"_s, u"10"_s, u"10"_s, u"100"_s, u"2"_s, u"9"_s, u"9"_s}, {-1, 10, 10, 100, 2, 9, 9}},
        {u"Date"_s,
         {u""_s, u"01.02.2023"_s, u"01.03.2024"_s, u"01.03.2024"_s, u"02.01.2024"_s, u"02.01.2024"_s,
          u"31.12.2023"_s},
         {100, 10, 10, -1, 9, 2, 9}},
    };
    // The test sets its own callback because run() searches clients, while this dialog works over
    // orders.
    prompter.onExec = [&](QDialog& d) {
        auto& form = static_cast<TSearchForm&>(d);
        form.show();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field.toStdString());
            // Fields are offered by display label, and choosing another one loads that field's
            // values.
            form.cbFields->setCurrentIndex(
                form.cbFields->findText(orders.fieldByName(c.field).displayLabel()));
            EXPECT_EQ(form.values(), c.values);
            QList<int> numbers;
            // Equal values can share a number as well, such as the two 9s, so row ids are
            // collected to show that the records differ.
            QSet<qint64> records;
            for (int row = 0; row < int(c.values.size()); ++row) {
                form.selectValue(row);
                numbers << int(no());
                records << orders.bookmark().row.rowid;
            }
            EXPECT_EQ(numbers, c.numbers);
            EXPECT_EQ(records.size(), c.values.size()) << "every value on its own record";
        }
        // Of the two «10», «ёлка» comes first in the list.
        form.cbFields->setCurrentIndex(form.cbFields->findText(orders.fieldByName(u"No"_s).displayLabel()));
        // Row 0 holds "-1", so row 1 is the first of the two "10" entries.
        form.selectValue(1);
        EXPECT_EQ(orders.fieldByName(u"SrcShortName"_s).asString(), u"ёлка"_s);
        // Switches to plain search in the open dialog; the number typed next is looked up when OK
        // is clicked.
        form.ckExtendedSearch->setChecked(false);
        typeText(form.edTemplate, u"9"_s);
        form.btOk->click();
        EXPECT_FALSE(form.isVisible());
        const int result = form.result();
        form.hide();
        return result;
    };
    // Starts on «ёлка», so the search has to move to reach an order numbered 9.
    orders.first();
    EXPECT_TRUE(DBSearch(&orders, {}, &orders.fieldByName(u"No"_s), nullptr, TSearchKind::skExtended));
    // In descending order «Ель» precedes «Елка», although «Елка» was inserted first: the search
    // follows the list and not the table.
    EXPECT_EQ(orders.fieldByName(u"SrcShortName"_s).asString(), u"Ель"_s) << "the first 9 in the list";
}

TEST_F(SearchDialogTest, FieldsWithoutPlainSearchForceExtendedSearch)
{
    // The calculated field is added while the table is closed. Its value comes from the handler
    // below and is not stored in the table.
    clients->close();
    clients->addCalculatedField(u"Upper"_s, data::FieldType::String, 40);
    clients->onCalcFields = [](data::DataSet& ds) {
        ds.fieldByName(u"Upper"_s).setValue(ds.fieldByName(u"ShortName"_s).asString().toUpper());
    };
    clients->open();
    bool shown = false;
    prompter.onExec = [&](QDialog& d) {
        shown = true;
        auto& form = static_cast<TSearchForm&>(d);
        // The dialog is opened for plain search, but choosing this field switches extended search
        // on and locks the check box.
        form.cbFields->setCurrentIndex(form.cbFields->findText(u"Upper"_s));
        EXPECT_TRUE(form.ckExtendedSearch->isChecked());
        EXPECT_FALSE(form.ckExtendedSearch->isEnabled());
        EXPECT_EQ(form.values(), (QStringList{u"АЛЬФА"_s, u"ВОСТОК"_s, u"ВОСХОД"_s}));
        // ShortName is a stored field, so the user may choose the kind of search again.
        form.cbFields->setCurrentIndex(form.cbFields->findText(u"ShortName"_s));
        EXPECT_TRUE(form.ckExtendedSearch->isEnabled());
        return int(QDialog::Rejected);
    };
    DBSearch(clients.get(), {}, nullptr, nullptr, TSearchKind::skNormal);
    EXPECT_TRUE(shown);
}

TEST_F(SearchDialogTest, TemplateTakesOnlyCharactersOfTheFieldsType)
{
    prompter.onExec = [&](QDialog& d) {
        auto& form = static_cast<TSearchForm&>(d);
        form.show();
        form.cbFields->setCurrentIndex(form.cbFields->findText(u"ID"_s));
        // ID is a number, so the letter is refused. The minus is taken even after a digit:
        // characters are judged singly, not the number as a whole.
        typeText(form.edTemplate, u"1a-"_s);
        EXPECT_EQ(form.edTemplate->text(), u"1-"_s);
        // With the cursor in front of the "1", Delete removes that digit and leaves the minus.
        form.edTemplate->setCursorPosition(0);
        pressDelete(form.edTemplate);
        EXPECT_EQ(form.edTemplate->text(), u"-"_s) << "Delete is no character to refuse";
        form.hide();
        return int(QDialog::Rejected);
    };
    DBSearch(clients.get(), {}, nullptr, nullptr, TSearchKind::skNormal);
}

TEST_F(SearchDialogTest, NoEligibleFieldMeansNoDialog)
{
    // Only memo fields stay visible, and those cannot be searched, so no field is left to offer.
    for (const auto& f : clients->fields())
        f->setVisible(f->type() == data::FieldType::Memo);
    EXPECT_FALSE(DBSearch(clients.get(), {}, nullptr, nullptr, TSearchKind::skExtended));
    // A missing data set is answered with false as well, not with an error.
    EXPECT_FALSE(DBSearch(nullptr, {}, nullptr, nullptr, TSearchKind::skExtended));
}

TEST_F(SearchDialogTest, TheComponentOffersItsFieldsAndKeepsItsKind)
{
    TRaDBSearch searcher;
    searcher.setDataSet(clients.get());
    searcher.setSearchKind(TSearchKind::skExtended);
    // The middle name exists in no table. The component keeps the list as given, and the unknown
    // name is passed over only when the dialog offers its fields: three names stored, two shown,
    // in the given order.
    searcher.loadFields({u"Name"_s, u"NoSuchField"_s, u"ShortName"_s});
    EXPECT_EQ(searcher.storedFields(), (QStringList{u"Name"_s, u"NoSuchField"_s, u"ShortName"_s}));
    prompter.onExec = [&](QDialog& d) {
        auto& form = static_cast<TSearchForm&>(d);
        EXPECT_EQ(form.cbFields->count(), 2);
        EXPECT_EQ(form.cbFields->currentText(), u"Name"_s);
        EXPECT_TRUE(form.ckExtendedSearch->isChecked());
        // What the user switches in the dialog holds for that run and is not written back to the
        // component.
        form.ckExtendedSearch->setChecked(false);
        return int(QDialog::Rejected);
    };
    searcher.Execute(&clients->fieldByName(u"Name"_s));
    EXPECT_EQ(searcher.SearchKind(), TSearchKind::skExtended);
}

TEST_F(SearchDialogTest, LookupTextComesFromTheLookupDataSet)
{
    exec(u"INSERT INTO BANK (Name) VALUES ('Северный банк')"_s);
    // Relies on the first bank in a fresh database getting the ID 1.
    exec(u"UPDATE Enterprise SET Bank = 1 WHERE ID = %1"_s.arg(alfa));
    // banks is declared before withBank, which looks names up in it, and so is destroyed after it.
    data::Table banks(u"BANK.DB"_s);
    banks.open();
    data::Table withBank(u"Enterprise.DB"_s);
    // The field has no text of its own: the value of Bank is looked up in the ID of banks, and the
    // Name found there is the text.
    withBank.addLookupField(u"BankName"_s, data::FieldType::String,
                            data::LookupDef{u"Bank"_s, &banks, u"ID"_s, u"Name"_s}, 100);
    withBank.open();
    ASSERT_TRUE(withBank.locate(u"ID"_s, alfa, {}));
    // The starting text shows that GetFieldText really writes its result, also when that result is
    // empty.
    QString text = u"unchanged"_s;
    TSender::GetFieldText(&withBank.fieldByName(u"BankName"_s), text, true);
    EXPECT_EQ(text, u"Северный банк"_s);
    // This also leaves withBank on «Восток», so the search below has to move to reach «Альфа».
    ASSERT_TRUE(withBank.locate(u"ID"_s, vostok, {}));
    TSender::GetFieldText(&withBank.fieldByName(u"BankName"_s), text, true);
    EXPECT_EQ(text, QString()) << "no bank: an empty text";

    // Plain search on the lookup field goes through the bank's key.
    prompter.onExec = [&](QDialog& d) {
        auto& form = static_cast<TSearchForm&>(d);
        form.show();
        // The letter case differs from the stored name, and the plain search must still find it
        // through the lookup.
        typeText(form.edTemplate, u"северный БАНК"_s);
        form.btOk->click();
        const int result = form.result();
        form.hide();
        return result;
    };
    EXPECT_TRUE(
        DBSearch(&withBank, {}, &withBank.fieldByName(u"BankName"_s), nullptr, TSearchKind::skNormal));
    EXPECT_EQ(withBank.fieldByName(u"ID"_s).asInteger(), alfa);
}

} // namespace
