/*
 * Exercises the enterprise window, the add-enterprise window and the functions ChooseClient and
 * AddCLient by clicking, typing and moving through their datasets. Results are then read from the
 * widgets, from SQL queries on the database, or from the settings and placement file. The fixture
 * seeds a few banks, enterprises and accounts, and the tests refer to them by the IDs it keeps. A
 * dialog that an action will open gets its answer registered beforehand through expectDialog,
 * because the action does not return until that dialog is closed. Several tests run a table of
 * cases against one database, so what one case leaves behind matters to the next.
 */
#include "DirectoriesFixture.h"
#include "controls/DBEdit.h"
#include "controls/DBGrid.h"
#include "controls/DBMemo.h"
#include "controls/DBNavigator.h"
#include "controls/RadioGroup.h"
#include "controls/TSearchForm.h"
#include "controls/TZfDBLookupComboBox.h"
#include "controls/TZfDBSearchEdit.h"
#include "directories/DBCheckBox.h"
#include "directories/DirectoryParts.h"
#include "directories/DirectoryPlacement.h"
#include "directories/TAddBankForm.h"
#include "directories/TAddClientForm.h"
#include "directories/TBanksForm.h"
#include "directories/TClientForm.h"
#include "directories/TNotFoundForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kestrel;
using kestrel::test::DirectoriesFixture;
using namespace Qt::StringLiterals;

namespace {

// The seeded enterprises differ on purpose: Альфа has a bank and no accounts, Восток has two
// accounts and no bank, Восход has neither. Tests depend on these differences, so a change to the
// seed data can alter their expected values.
class ClientFormTest : public DirectoriesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the rows below are added through the fixture it
        // prepares.
        DirectoriesFixture::SetUp();
        alfaBank = addBank(u"Альфа-Банк"_s, u"044"_s);
        vostokBank = addBank(u"Восток-Банк"_s, u"045"_s);
        voskhod = addEnterprise(u"Восход"_s, u"ООО Восход"_s);
        // The bank must already exist, because its ID is passed here as the third argument.
        alfa = addEnterprise(u"Альфа"_s, u"ООО Альфа"_s, alfaBank);
        vostok = addEnterprise(u"Восток"_s, u"ООО Восток"_s);
        addRow(u"Account.DB"_s, {{u"Enterprise"_s, vostok}, {u"No"_s, u"40702810000000000001"_s}});
        addRow(u"Account.DB"_s, {{u"Enterprise"_s, vostok}, {u"No"_s, u"40702810000000000002"_s}});
    }

    // ASSERT_TRUE returns only from this helper, not from the calling test. After a failed search
    // the test is marked failed but still runs on with whatever row is current.
    static void go(TClientForm& form, const QString& shortName)
    {
        ASSERT_TRUE(form.ClientTab.locate(u"ShortName"_s, shortName)) << shortName.toStdString();
    }
    // Reads the headers through the model in column order, so a comparison with the result checks
    // the order of the columns as well as their titles.
    static QStringList titles(DBGrid* grid)
    {
        QStringList out;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            out << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    // Answers the not-found dialog: `item` chosen (-1 none), then "Далее".
    void expectNotFound(int item, const QString& sample)
    {
        // The handler runs later, when the dialog opens and this helper has already returned, so
        // item and sample are captured by value. A reference to either would dangle by then.
        expectDialog<TNotFoundForm>([item, sample](TNotFoundForm& f) {
            EXPECT_EQ(f.windowTitle(), u"Банк не найден"_s);
            EXPECT_EQ(f.EntyNameLab->text(), u"Банк"_s);
            EXPECT_EQ(f.SampleNameLab->text(), sample);
            if (item >= 0)
                f.RadioGroup1->button(item)->click();
            return clickAndResult(f, f.NextBtn);
        });
    }
    // Makes the named bank current before closing the window, with OK or Cancel. The row is moved
    // in both cases, so a cancelled run also shows that the mere move picks nothing.
    void expectBanksWindow(const QString& pick, bool ok)
    {
        expectDialog<TBanksForm>([pick, ok](TBanksForm& f) {
            f.Qry.locate(u"Name"_s, pick);
            return clickAndResult(f, ok ? f.OKBtn : f.CancelBtn);
        });
    }
    void expectAddBank(bool ok)
    {
        expectDialog<TAddBankForm>(
            [ok](TAddBankForm& f) { return clickAndResult(f, ok ? f.OKBtn : f.CancelBtn); });
    }

    // Row IDs returned when the seed rows are added; queries and expected values use them instead
    // of fixed numbers.
    int alfaBank = 0, vostokBank = 0, voskhod = 0, alfa = 0, vostok = 0;
};

TEST_F(ClientFormTest, ShowsTheEnterprisesByFullNameWithThePropertiesPageFirst)
{
    TClientForm form;
    EXPECT_EQ(form.windowTitle(), u"Клиенты"_s);
    ASSERT_EQ(form.Pages->count(), 2);
    EXPECT_EQ(form.Pages->tabText(0), u"Свойства"_s);
    EXPECT_EQ(form.Pages->tabText(1), u"Счета"_s);
    EXPECT_EQ(form.Pages->currentIndex(), 0);
    // The full name is the column at index 2; the test of the default window size relies on that
    // position.
    EXPECT_EQ(titles(form.Grid),
              (QStringList{u"Краткое название"_s, u"ИНН"_s, u"Полное наименование"_s, u"КПП"_s, u"ОКАТО"_s}));
    EXPECT_EQ(titles(form.AccGrid), QStringList{u"Номер"_s});
    EXPECT_EQ(form.Navigator->hints(), directoryNavigatorHints());
    EXPECT_EQ(form.AccNavigator->hints(), directoryNavigatorHints());
    EXPECT_EQ(form.OKBtn->toolTip(), u"Записать изменения и выйти"_s);
    EXPECT_EQ(form.CancelBtn->toolTip(), u"Не записывать изменений и выйти"_s);
    EXPECT_EQ(form.SearchEd->toolTip(), u"Наберите первые буквы краткого имени предприятия для его поиска"_s);
    // The full names sort as ООО Альфа, ООО Восток, ООО Восход, so a newly opened window stands on
    // Альфа.
    EXPECT_EQ(form.ClientTab.fieldByName(u"ShortName"_s).asString(), u"Альфа"_s);
    EXPECT_EQ(form.BankLkp->text(), u"Альфа-Банк"_s);

    go(form, u"Восток"_s);
    // Both seeded accounts belong to Восток, so the count of 2 shows that the account list follows
    // the current enterprise.
    EXPECT_EQ(form.Accounts.recordCount(), 2);
    // The typed letters are lower case while the stored name is Восход, so the search has to
    // ignore case. Four letters are needed to tell it from Восток, which shares the first three.
    kestrel::test::typeText(form.SearchEd, u"восх"_s);
    EXPECT_EQ(form.ClientTab.fieldByName(u"ShortName"_s).asString(), u"Восход"_s);
}

// Enter in a field of the properties page or in the quick search presses no button: it neither
// opens the bank window nor closes this one.
TEST_F(ClientFormTest, EnterInAFieldPressesNoButton)
{
    TClientForm form;
    form.show();
    form.activateWindow();
    // Key events depend on the focus, which a widget really has only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (QWidget* field : std::initializer_list<QWidget*>{form.INNEd, form.SearchEd}) {
        SCOPED_TRACE(field->metaObject()->className());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        // QDialog::Rejected is 0 too, so this line only rules out acceptance. A close by rejection
        // is caught by the visibility check above.
        EXPECT_EQ(form.result(), 0);
    }
    // the fixture fails on any window that opened
}

TEST_F(ClientFormTest, TheDefaultPayerBoxFollowsTheCurrentEnterprise)
{
    // Each case starts from a stored default payer, acts on a fresh window, and then checks both
    // the box and the stored value. Checking both tells a box that merely shows a state from one
    // that also writes it.
    const struct
    {
        const char* name;
        QString stored; // the default payer before the window opens
        std::function<void(TClientForm&)> act;
        bool checked;
        QString defLab;
    } cases[] = {
        {"checking stores the short name",
         {},
         [](TClientForm& f) {
             go(f, u"Восток"_s);
             f.DefaultCh->click();
         },
         true,
         u"Восток"_s},
        {"another enterprise shows it unchecked, and moving there stores nothing", u"Восток"_s,
         [](TClientForm& f) { go(f, u"Восход"_s); }, false, u"Восток"_s},
        {"moving back shows it checked again",
         {},
         [](TClientForm& f) {
             go(f, u"Восток"_s);
             f.DefaultCh->click();
             go(f, u"Альфа"_s);
             go(f, u"Восток"_s);
         },
         true,
         u"Восток"_s},
        {"unchecking clears the default payer", u"Восток"_s,
         [](TClientForm& f) {
             go(f, u"Восток"_s);
             EXPECT_TRUE(f.DefaultCh->isChecked());
             f.DefaultCh->click();
         },
         false, QString()},
        {"no default payer is no enterprise's, not even a new one's",
         {},
         [](TClientForm& f) { f.Navigator->BtnClick(DBNavigator::nbInsert); },
         false,
         QString()},
        {"the names are compared with their letter case", u"восток"_s,
         [](TClientForm& f) { go(f, u"Восток"_s); }, false, u"восток"_s},
        {"a change of the short name counts", u"Альфа"_s,
         [](TClientForm& f) {
             go(f, u"Восход"_s);
             f.ClientTab.edit();
             // Nothing posts this edit, so the box has to react to the value in the edit buffer,
             // not only to a change of row or a stored record.
             f.ClientTab.fieldByName(u"ShortName"_s).setValue(u"Альфа"_s);
         },
         true, u"Альфа"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window is built, and also when the case has no default: an empty value
        // clears what the previous case stored.
        settings().setDefLab(c.stored);
        TClientForm form;
        c.act(form);
        EXPECT_EQ(form.DefaultCh->isChecked(), c.checked);
        EXPECT_EQ(settings().defLab(), c.defLab); // without a window: the file, so stored at once
    }
}

TEST_F(ClientFormTest, TwoEnterprisesWithTheDefaultShortNameBothShowIt)
{
    // The seed data already has one Восток, so this second row makes the short name ambiguous;
    // only the full names differ.
    addEnterprise(u"Восток"_s, u"ЗАО Восток"_s);
    settings().setDefLab(u"Восток"_s);
    TClientForm form;
    int checked = 0;
    // Walking the dataset moves the window's current row, and the box is read at each stop. Of the
    // four enterprises the two named Восток count, giving 2.
    for (form.ClientTab.first(); !form.ClientTab.eof(); form.ClientTab.next())
        checked += form.DefaultCh->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 2);
}

// Rows left by the user are stored as they are left; OK stores what is still being edited, Cancel
// drops it.
TEST_F(ClientFormTest, OkStoresThePendingEditsAndCancelDropsThem)
{
    // Cancel has to run first: it expects the KPP of Восход to be still empty, and the OK run
    // fills it. The INN differs between the runs, 7702 and then 7701, so a value left by the first
    // cannot pass for the result of the second.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const QString inn = ok ? u"7701"_s : u"7702"_s;
        {
            TClientForm form;
            go(form, u"Альфа"_s);
            form.ClientTab.edit();
            form.ClientTab.fieldByName(u"INN"_s).setValue(inn);
            go(form, u"Восход"_s); // leaving the row stores it
            form.ClientTab.edit();
            form.ClientTab.fieldByName(u"KPP"_s).setValue(inn);
            // Now two edits are open at once, the KPP of Восход and a new account. The button has
            // to settle both of them.
            form.AccNavigator->BtnClick(DBNavigator::nbInsert);
            form.Accounts.fieldByName(u"No"_s).setValue(inn + u"000"_s);
            (ok ? form.OKBtn : form.CancelBtn)->click();
            EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        }
        // The INN is expected in both runs, because moving to another row had stored it before
        // either button was pressed.
        EXPECT_EQ(rows(u"SELECT INN FROM Enterprise WHERE ID = %1"_s.arg(alfa)), QStringList{inn});
        EXPECT_EQ(rows(u"SELECT KPP FROM Enterprise WHERE ID = %1"_s.arg(voskhod)),
                  QStringList{ok ? inn : QString()});
        // After OK the account must carry the ID of Восход, the enterprise current at the time;
        // after Cancel the query finds no row.
        EXPECT_EQ(rows(u"SELECT Enterprise FROM Account WHERE No = '"_s + inn + u"000'"_s),
                  ok ? QStringList{QString::number(voskhod)} : QStringList{});
    }
}

TEST_F(ClientFormTest, ANewAccountBelongsToTheEnterpriseCurrentWhenItIsStored)
{
    TClientForm form;
    go(form, u"Восход"_s);
    form.AccNavigator->BtnClick(DBNavigator::nbInsert);
    form.Accounts.fieldByName(u"No"_s).setValue(u"111"_s);
    form.AccNavigator->BtnClick(DBNavigator::nbPost);

    // A new enterprise is stored first, so that its account has an enterprise to belong to.
    form.Navigator->BtnClick(DBNavigator::nbInsert);
    form.ClientTab.fieldByName(u"ShortName"_s).setValue(u"Гамма"_s);
    form.ClientTab.fieldByName(u"Name"_s).setValue(u"ООО Гамма"_s);
    // The new enterprise is still unposted at this point. Starting an account forces it to be
    // stored, which gives it the ID the account will refer to.
    form.AccNavigator->BtnClick(DBNavigator::nbInsert);
    form.Accounts.fieldByName(u"No"_s).setValue(u"222"_s);
    form.AccNavigator->BtnClick(DBNavigator::nbPost);
    // Cancel drops only what is still being edited. Both accounts were posted and the enterprise
    // was stored before them, so all three rows survive.
    form.CancelBtn->click();

    const QString gamma = rows(u"SELECT ID FROM Enterprise WHERE ShortName = 'Гамма'"_s).value(0);
    ASSERT_FALSE(gamma.isEmpty());
    // The rows helper joins the columns of a record with a vertical bar, so the account 111 is
    // expected as 111, a bar and the ID of Восход.
    EXPECT_EQ(rows(u"SELECT No, Enterprise FROM Account WHERE No IN ('111', '222') ORDER BY No"_s),
              (QStringList{u"111|%1"_s.arg(voskhod), u"222|"_s + gamma}));
}

// An account typed and left unconfirmed is stored when the enterprise grid moves on: it keeps the
// enterprise it was typed for, never the one moved to (a new enterprise has no ID yet).
TEST_F(ClientFormTest, AnAccountLeftUnconfirmedKeepsItsEnterprise)
{
    const struct
    {
        const char* name;
        std::function<void(TClientForm&)> moveOn;
    } cases[] = {
        {"a new enterprise", [](TClientForm& f) { f.Navigator->BtnClick(DBNavigator::nbInsert); }},
        {"a click on the enterprise grid",
         [](TClientForm& f) {
             f.Grid->setFocus();
             go(f, u"Альфа"_s);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Adds the case counter as the last digit, giving numbers that end in 100 and 101. A query
        // by number then finds only the account of its own case.
        const QString number = u"4070281000000000010"_s + QString::number(n++);
        TClientForm form;
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        go(form, u"Восход"_s);
        // The accounts page has to be the current one before its grid can take the focus, since a
        // widget on a hidden page cannot.
        form.Pages->setCurrentIndex(1);
        form.AccGrid->setFocus();
        form.AccNavigator->BtnClick(DBNavigator::nbInsert);
        form.Accounts.fieldByName(u"No"_s).setValue(number);
        c.moveOn(form);
        // By now moving on has stored the account, so Cancel must not remove it. In the first case
        // Cancel also leaves the new enterprise, still being inserted, out of the database.
        form.CancelBtn->click();
        EXPECT_EQ(rows(u"SELECT Enterprise FROM Account WHERE No = '"_s + number + u"'"_s),
                  QStringList{QString::number(voskhod)});
    }
}

TEST_F(ClientFormTest, AsAPickerItGivesTheCurrentEnterpriseAndAccount)
{
    const struct
    {
        const char* name;
        QString pick;
        int account; // rows to move down in the accounts
        bool ok;
        int id;
        QString no;
    } cases[] = {
        {"second account", u"Восток"_s, 1, true, vostok, u"40702810000000000002"_s},
        {"no account", u"Альфа"_s, 0, true, alfa, QString()},
        {"cancelled", u"Восток"_s, 0, false, -7, u"-"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing by reference is fine here, because the handler runs inside the ChooseClient
        // call below, while the case is still in scope.
        expectDialog<TClientForm>([&](TClientForm& f) {
            go(f, c.pick);
            f.Accounts.moveBy(c.account);
            return clickAndResult(f, c.ok ? f.OKBtn : f.CancelBtn);
        });
        // Reset for each case to values no real pick gives, so that an output left unwritten can
        // be told from one that was set.
        int id = -7;
        QString no = u"-"_s;
        EXPECT_EQ(ChooseClient(nullptr, id, no), c.ok);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(no, c.no);
    }
}

// The bank box and button work alike in the enterprise window and the add-enterprise window.
TEST_F(ClientFormTest, TheBankIsPickedOrAddedWhenTheTypedNameIsNotFound)
{
    const struct
    {
        const char* name;
        QString typed; // empty with `button`: the bank button
        // The values -2 and below zero differ: -2 means the not-found dialog is not expected at
        // all, -1 that it is closed with nothing chosen. From 0 on it is the index of the radio
        // button: no action, add the bank, view the list.
        int choice;
        bool banksOk;
        int addBank;  // -1 no add window, 0 cancelled, 1 OK
        QString bank; // the bank shown afterwards, "" for the one before
    } cases[] = {
        {"button, OK", {}, -2, true, -1, u"Восток-Банк"_s},
        {"button, Cancel", {}, -2, false, -1, {}},
        {"nothing chosen", u"Новый банк"_s, -1, false, -1, {}},
        {"no action", u"Новый банк"_s, 0, false, -1, {}},
        {"add, OK", u"Новый банк"_s, 1, false, 1, u"Новый банк"_s},
        {"add, Cancel", u"Новый банк"_s, 1, false, 0, {}},
        {"view the list", u"Новый банк"_s, 2, true, -1, u"Восток-Банк"_s},
    };
    for (const bool addWindow : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (addWindow ? "add window: " : "enterprise window: ") << c.name);
            // Only one of the two windows is created per case, and the raw pointers below refer to
            // its members. The owners are declared outside the branches so that the window lives
            // until the end of the case.
            std::unique_ptr<TClientForm> clients;
            std::unique_ptr<TAddClientForm> adding;
            data::DataSet* enterprise = nullptr;
            TZfDBLookupComboBox* box = nullptr;
            QPushButton* button = nullptr;
            if (addWindow) {
                adding = std::make_unique<TAddClientForm>();
                // A new row is needed here for the bank to be written into; the enterprise window
                // already stands on an existing row.
                adding->Clients.append();
                enterprise = &adding->Clients;
                box = adding->BankLkp;
                button = adding->BankBtn;
            } else {
                clients = std::make_unique<TClientForm>();
                enterprise = &clients->ClientTab;
                box = clients->BankLkp;
                button = clients->BankBtn;
            }
            const QVariant before = enterprise->fieldByName(u"Bank"_s).value();
            const int banks = int(rows(u"SELECT ID FROM Bank"_s).size());
            // The answers are registered in the order the windows would open: the not-found
            // dialog, then either the bank list or the add window. The button goes straight to the
            // list, so it registers just one.
            if (c.choice >= -1)
                expectNotFound(c.choice, c.typed);
            if (c.choice == -2 || c.choice == 2)
                expectBanksWindow(u"Восток-Банк"_s, c.banksOk);
            if (c.addBank >= 0)
                expectAddBank(c.addBank == 1);

            if (c.typed.isEmpty()) {
                button->click();
            } else {
                // Setting the text alone does not stand for leaving the field, so Check is called
                // to look the typed name up.
                box->setText(c.typed);
                box->Check();
            }
            const QVariant after = enterprise->fieldByName(u"Bank"_s).value();
            if (c.bank.isEmpty()) {
                EXPECT_EQ(after, before);
            } else {
                // The picked bank is put into the row being edited and is not posted, which leaves
                // OK or Cancel of the enterprise window to decide about it.
                EXPECT_TRUE(enterprise->inEditState());
                EXPECT_EQ(after.toString(),
                          rows(u"SELECT ID FROM Bank WHERE Name = '%1'"_s.arg(c.bank)).value(0));
                EXPECT_EQ(box->text(), c.bank);
            }
            // The number of banks may grow by one, and only when the add window was accepted. A
            // cancelled add must leave no row behind.
            EXPECT_EQ(int(rows(u"SELECT ID FROM Bank"_s).size()), banks + (c.addBank == 1 ? 1 : 0));
            data::Query drop;
            // Without this the next case that types Новый банк would find it, and the not-found
            // dialog it expects would not open.
            drop.setSql(u"DELETE FROM Bank WHERE Name = 'Новый банк'"_s);
            drop.execSql();
        }
    }
}

// No dialog is registered here, so the not-found question would count as an unexpected window.
// Восход was added without a bank, and the field must stay null.
TEST_F(ClientFormTest, LeavingTheBankBoxEmptyAsksNothing)
{
    TClientForm form;
    go(form, u"Восход"_s);
    form.BankLkp->setText(QString());
    form.BankLkp->Check();
    EXPECT_TRUE(form.ClientTab.fieldByName(u"Bank"_s).isNull());
}

TEST_F(ClientFormTest, AddClientPresetsBothNamesAndStoresOnlyOnOk)
{
    const struct
    {
        const char* name;
        bool src, dst, ok;
    } cases[] = {{"payer only", true, false, true},
                 {"recipient only", false, true, true},
                 {"both", true, true, true},
                 {"cancelled", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name makes each short name unique, so the query below cannot match an
        // enterprise stored by an earlier case.
        const QString typed = u"Нов %1"_s.arg(QString::fromLatin1(c.name));
        expectDialog<TAddClientForm>([&](TAddClientForm& f) {
            EXPECT_EQ(f.windowTitle(), u"Добавление клиентов"_s);
            EXPECT_EQ(f.ShortNameEd->text(), typed);
            EXPECT_EQ(f.NameEd->text(), typed);
            if (c.src)
                f.IsSrcCh->click();
            if (c.dst)
                f.IsDstCh->click();
            return clickAndResult(f, c.ok ? f.OKBtn : f.CancelBtn);
        });
        const int id = AddCLient(typed);
        const QStringList stored = rows(
            u"SELECT ID, ShortName, Name, IsSrc, IsDst FROM Enterprise WHERE ShortName = '%1'"_s.arg(typed));
        if (!c.ok) {
            // Cancel is reported as -1, which no stored row uses as its ID.
            EXPECT_EQ(id, -1);
            EXPECT_TRUE(stored.isEmpty());
            continue;
        }
        const auto flag = [](bool on) { return on ? u"True"_s : QString(); }; // never clicked: empty
        // The first arg call fills the ID, the second fills the rest in one pass. For the
        // payer-only case that gives the ID, Нов payer only twice, True, and an empty last column.
        EXPECT_EQ(stored, QStringList{u"%1|%2|%2|%3|%4"_s.arg(id).arg(typed, flag(c.src), flag(c.dst))});
    }
}

TEST_F(ClientFormTest, SearchExportAndPlacement)
{
    TClientForm form;
    // Closes the search window with Rejected, so only its opening state is checked: the extended
    // mode, with the full name as the field to search.
    expectDialog<TSearchForm>([](TSearchForm& f) {
        EXPECT_TRUE(f.extended());
        EXPECT_EQ(f.currentField()->fieldName(), u"Name"_s);
        return int(QDialog::Rejected);
    });
    form.SearchBtn->click();

    const QString file = tempPath(u"clients.xlsx"_s);
    // The file name is supplied before the click, because the export asks for it while the click
    // is being handled.
    prompter.answerFile(file);
    form.ExportBtn->click();
    // An xlsx file is a ZIP archive, and those begin with the letters PK. The content of the sheet
    // is not checked.
    EXPECT_TRUE(kestrel::test::readFile(file).startsWith("PK")) << "not a spreadsheet file";

    form.setGeometry(50, 60, 900, 500);
    // Closing with Cancel drops edits but still has to save the placement, which is then read back
    // from the file and by a second window.
    form.CancelBtn->click();
    const auto placement = IniFile(iniPath()).readPlacement(u"ClientsForm"_s);
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->geometry.size(), QSize(900, 500));
    EXPECT_EQ(TClientForm().size(), QSize(900, 500));
}

} // namespace

namespace {

// The bank button's picker starts on the enterprise's own bank, not on the first one.
TEST_F(ClientFormTest, TheBankPickerOpensOnTheEnterprisesBank)
{
    TClientForm form;
    form.ClientTab.locate(u"ID"_s, alfa);
    form.ClientTab.edit();
    // The stored bank of Альфа is Альфа-Банк, and this change is not posted. The picker must
    // therefore start from the value in the edit buffer, and not from the database or the first
    // bank in the list.
    form.ClientTab.fieldByName(u"Bank"_s).setValue(vostokBank);
    QString opened;
    expectDialog<TBanksForm>([&](TBanksForm& banks) {
        opened = banks.Qry.fieldByName(u"Name"_s).asString();
        return clickAndResult(banks, banks.CancelBtn);
    });
    form.BankBtn->click();
    EXPECT_EQ(opened, u"Восток-Банк"_s);
}

} // namespace

namespace {

// At the window's default size a long full name is whole in the grid, beside the short name and INN.
TEST_F(ClientFormTest, AtItsDefaultSizeTheGridShowsWholeFullNames)
{
    const QString name = u"Общество с ограниченной ответственностью «Хлебозавод-2»"_s;
    addEnterprise(u"Хлебозавод-2"_s, name);
    TClientForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    DBGrid* grid = form.Grid;
    ASSERT_EQ(grid->columnField(2)->fieldName(), u"Name"_s);
    // The column has to hold the text as measured in the grid's own font, plus 8 pixels. A text
    // 400 pixels wide, for instance, needs a column of at least 408.
    EXPECT_GE(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance(name) + 8);
    // The right edge of the column must lie inside the viewport, so the name is readable without
    // scrolling sideways.
    EXPECT_LE(grid->columnViewportPosition(2) + grid->columnWidth(2), grid->viewport()->width());
}

// On a 1024×768 screen the window fits, frame included, and its buttons and pages are on it whole;
// a placement stored on a larger screen is fitted too.
TEST_F(ClientFormTest, OnASmallScreenTheWindowFitsIt)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "the test screens: a large one and a 1024x768 one";
    QScreen* small = screens.at(1);
    ASSERT_EQ(small->availableGeometry().size(), QSize(1024, 768));
    const QRect area = small->availableGeometry();
    QWidget main;
    // The parent window is put on the small screen so that the window opened over it is fitted to
    // that screen, not to the large one.
    main.setScreen(small);
    main.setGeometry(area.left() + 20, 20, 800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The run without a stored placement must come first, since closing the window may save one.
    // The second run writes its own over it.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "placement stored on a larger screen" : "first opening");
        if (stored) {
            IniFile ini(directoriesIniPath());
            // This rectangle starts 100 pixels left of the small screen and is 1400 wide, so it
            // sticks out on both sides of the 1024 pixels. Its height of 1000 exceeds 768 as well,
            // so both position and size have to be corrected.
            ini.writePlacement(u"ClientsForm"_s, WindowPlacement{QRect(area.left() - 100, 0, 1400, 1000)});
            ini.save();
        }
        TClientForm form(&main);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(area.contains(form.frameGeometry()))
            << form.frameGeometry().x() << "," << form.frameGeometry().width();
        for (QWidget* w :
             std::initializer_list<QWidget*>{form.OKBtn, form.CancelBtn, form.Pages, form.PlatAImMemo}) {
            // The widgets may be nested in pages or panels, so their corner is converted to the
            // window's coordinates before it is compared with the window's rectangle.
            const QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
            EXPECT_TRUE(form.rect().contains(r)) << w->metaObject()->className();
        }
        form.reject();
    }
}

} // namespace

// A short name or an account number typed in its grid and left open is stored by OK, and not by
// Cancel.
TEST_F(ClientFormTest, OkTakesTheOpenCellAndCancelDropsIt)
{
    // The order of the runs matters: the accepted account is not undone below, so that run has to
    // be the last. Placed earlier, it would break the expected count of 0 in the runs after it.
    for (const bool account : {false, true}) {
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(std::string(account ? "account, " : "enterprise, ") + (ok ? "OK" : "Cancel"));
            TClientForm form;
            form.show();
            QApplication::setActiveWindow(&form);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            go(form, u"Восток"_s);
            DBGrid* grid = account ? form.AccGrid : form.Grid;
            grid->setFocus();
            // A grid without a current cell reports row -1, which is raised to 0 here. Column 0 is
            // the short name in one grid and the account number in the other.
            grid->setCurrentIndex(grid->model()->index(std::max(grid->currentIndex().row(), 0), 0));
            kestrel::test::typeWhereFocused(account ? u"40702810000000000009"_s : u"Восток-2"_s);
            // Confirms that the text is still in an open cell editor. Otherwise the button would
            // be tested on a value already handed to the dataset.
            ASSERT_TRUE(grid->editorOpen());
            (ok ? form.OKBtn : form.CancelBtn)->click();
            EXPECT_FALSE(form.isVisible());
            // Only the accepted enterprise run may change the short name to Восток-2; the account
            // runs must leave it alone.
            EXPECT_EQ(rows(u"SELECT ShortName FROM Enterprise WHERE ID = %1"_s.arg(vostok)),
                      QStringList{ok && !account ? u"Восток-2"_s : u"Восток"_s});
            EXPECT_EQ(rows(u"SELECT count(*) FROM Account WHERE No = '40702810000000000009'"_s),
                      QStringList{ok && account ? u"1"_s : u"0"_s});
            EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
            data::Query undo;
            // Restores the name because the next run looks the enterprise up as Восток, and would
            // not find it under Восток-2.
            undo.setSql(u"UPDATE Enterprise SET ShortName = 'Восток' WHERE ID = %1"_s.arg(vostok));
            undo.execSql();
        }
    }
}
