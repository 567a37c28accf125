// Filling payer and recipient from the directory: the copy map, the boxes' found and not-found
// handlers, accounts, and choosing in the enterprises window.

#include "EditorFixture.h"
#include "controls/DBEdit.h"
#include "controls/RadioGroup.h"
#include "controls/TZfDBLookupComboBox.h"
#include "directories/TAddClientForm.h"
#include "directories/TClientForm.h"
#include "directories/TNotFoundForm.h"
#include "editor/core/PlatUtils.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace kestrel::test {
namespace {

using Button = QMessageBox::StandardButton;

// Types into the open main form's boxes as a user would and checks what reaches the current
// order's fields. The tests share the directory rows made in SetUp: one bank, a payer with two
// accounts and a recipient with one. Text goes in through typeAndLeave, whose last step makes the
// box look the text up and run its found or not-found handling. Windows and questions are answered
// through prompter, which must be set up before the action that opens them. Results are read with
// order(), and a test that needs a fresh form cancels the order and resets the old form first.
class FillingTest : public EditorFixture
{
protected:
    // The order matters: client() links each enterprise to bank, and the accounts need the
    // enterprises' IDs. The recipient is the last enterprise added, so tests recognise one added
    // later by an ID greater than recipient.
    void SetUp() override
    {
        EditorFixture::SetUp();
        bank = addRow(u"BANK"_s, {{u"Name"_s, u"Северный банк"_s},
                                  {u"BIK"_s, u"044525225"_s},
                                  {u"KorAcc"_s, u"30101810400000000225"_s}});
        payer = client(u"Восток"_s, u"ООО «Восток»"_s, {});
        recipient = client(u"Заря"_s, u"АО «Заря»"_s, u"Оплата по договору"_s);
        // Tests that speak of the payer's first account mean this one, and the last is the one
        // added next. Its 30 digits do not fit the order, which keeps the first 22:
        // 1234567890123456789012.
        addRow(u"Account"_s, {{u"Enterprise"_s, payer}, {u"No"_s, u"123456789012345678901234567890"_s}});
        addRow(u"Account"_s, {{u"Enterprise"_s, payer}, {u"No"_s, u"40702810000000000002"_s}});
        addRow(u"Account"_s, {{u"Enterprise"_s, recipient}, {u"No"_s, u"40702810000000000009"_s}});
    }
    int client(const QString& shortName, const QString& name, const QVariant& purpose)
    {
        // Both flags are set, so each enterprise made here can be typed into the payer box as well
        // as the recipient box. An empty purpose is passed on as a null value.
        return addClient(shortName, name, purpose, bank, {{u"IsSrc"_s, true}, {u"IsDst"_s, true}});
    }
    // Types into a box and leaves it, as the user would.
    void typeAndLeave(TZfDBLookupComboBox* box, const QString& text)
    {
        box->setFocus();
        // The old text goes first, so the box ends up with exactly the given text. With an empty
        // string nothing is typed, and the box is checked as one the user has emptied.
        box->selectAll();
        box->del();
        typeText(box, text);
        // Calling the check directly runs the lookup and its handlers before this returns, so a
        // caller can read the order at once. Answers for any question must already be queued by
        // then.
        box->Check();
    }

    // Row IDs, zero until SetUp fills them. GoogleTest builds a new fixture object for each test,
    // so no ID carries over.
    int bank = 0, payer = 0, recipient = 0;
};

TEST_F(FillingTest, TypingAPayerCopiesItsDetailsAndFirstAccount)
{
    TMainForm& f = openForm();
    // Focus starts in another box, so typeAndLeave really enters the payer box.
    part<DBEdit>(f, u"OKATOEd"_s)->setFocus();
    typeAndLeave(&f.payer().SrcLkp(), u"Восток"_s);
    EXPECT_EQ(order(u"Src"_s).asInteger(), payer);
    // Listed in the same sequence as the field names in the loop below; a field added to one list
    // must be added at the same place in the other. The code, INN and KPP are not passed by
    // client(), so these three values depend on what addClient fills in.
    const QStringList expected{u"K-Восток"_s,      u"Восток"_s,    u"ООО «Восток»"_s,         u"7701Восток"_s,
                               u"Северный банк"_s, u"044525225"_s, u"30101810400000000225"_s, u"770101001"_s};
    QStringList copied;
    for (const char* f2 :
         {"SrcCode", "SrcShortName", "SrcName", "SrcINN", "SrcBank", "SrcBIK", "SrcKorAcc", "SrcKPP"})
        copied << order(QString::fromLatin1(f2)).asString();
    EXPECT_EQ(copied, expected) << "the bank's name, never the enterprise's, goes to SrcBank";
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"1234567890123456789012"_s)
        << "a 30-character account cut to 22";
    // This payer was created with a null purpose, so there is no text that could reach Rem.
    EXPECT_TRUE(order(u"Rem"_s).isNull());
    EXPECT_TRUE(order(u"OKATO"_s).isNull()) << "the payer's OKATO is never copied";
}

TEST_F(FillingTest, RecipientPurposeTextOnlyIntoAnEmptyRem)
{
    TMainForm& f = openForm();
    typeAndLeave(&f.recipient().DstLkp(), u"Заря"_s);
    EXPECT_EQ(order(u"DstName"_s).asString(), u"АО «Заря»"_s);
    // The recipient's OKATO is copied, unlike the payer's in the test above.
    EXPECT_EQ(order(u"OKATO"_s).asString(), u"45286555000"_s);
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Оплата по договору"_s);
    EXPECT_EQ(order(u"DstAcc"_s).asString(), u"40702810000000000009"_s);
    // Filling one side is enough for the order to stop counting as blank.
    EXPECT_FALSE(IsBlankPlat(f.Plat));

    // The recipient still has its purpose text, but Rem is no longer empty. Refreshing copies the
    // enterprise's details again and must leave the user's own words standing.
    order(u"Rem"_s).setValue(u"Своя строка"_s);
    f.RefreshContrsDataClick();
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Своя строка"_s);
}

TEST_F(FillingTest, PayerWithoutAccountOrBankKeepsWhatItCannotCopy)
{
    // This enterprise has a bank but no account; the next one has neither.
    const int bare =
        addRow(u"Enterprise"_s, {{u"ShortName"_s, u"Без счета"_s}, {u"Bank"_s, bank}, {u"IsSrc"_s, true}});
    const int nobank = addRow(u"Enterprise"_s, {{u"ShortName"_s, u"Без банка"_s}, {u"IsSrc"_s, true}});
    TMainForm& f = openForm();
    // Set while the order has no payer yet, so the value belongs to no other enterprise and may
    // stay when a payer without an account is chosen.
    order(u"SrcAcc"_s).setValue(u"typed"_s);
    typeAndLeave(&f.payer().SrcLkp(), u"Без счета"_s);
    EXPECT_EQ(order(u"Src"_s).asInteger(), bare);
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"typed"_s) << "no account: SrcAcc keeps its value";
    // Now the same payer is reached from one that has an account. SrcAcc holds that payer's
    // number, so it has to be cleared, where the typed value above was kept.
    typeAndLeave(&f.payer().SrcLkp(), u"Восток"_s);
    typeAndLeave(&f.payer().SrcLkp(), u"Без счета"_s);
    EXPECT_TRUE(order(u"SrcAcc"_s).isNull()) << "the previous payer's account does not stay with another";
    // The earlier payers had a bank, so the null bank fields checked below mean that the old
    // values were cleared, not merely that nothing was written.
    typeAndLeave(&f.payer().SrcLkp(), u"Без банка"_s);
    EXPECT_EQ(order(u"Src"_s).asInteger(), nobank);
    EXPECT_EQ(order(u"SrcShortName"_s).asString(), u"Без банка"_s) << "no bank: its own details are copied";
    EXPECT_TRUE(order(u"SrcBank"_s).isNull());
    EXPECT_TRUE(order(u"SrcBIK"_s).isNull());
}

TEST_F(FillingTest, NotFoundDialogChoices)
{
    struct Case
    {
        int choice;    // what the user picks in the not-found dialog
        int addResult; // the add window's answer (-1: cancelled)
        bool expectFilled;
    };
    // The three ways out: do nothing, choose to add but cancel the add window, and add for real.
    // Only the sign of addResult counts: below zero rejects the window, otherwise its OK button is
    // pressed.
    for (const Case c : {Case{TNotFoundForm::DoNothing, 0, false}, Case{TNotFoundForm::AddToBase, -1, false},
                         Case{TNotFoundForm::AddToBase, 1, true}}) {
        SCOPED_TRACE(QString::number(c.choice).toStdString());
        TMainForm& f = openForm();
        QStringList windows;
        // One handler serves both windows, because choosing AddToBase opens the add window after
        // the not-found dialog. The cast tells them apart, and the returned number stands for the
        // result of running the dialog.
        prompter.onExec = [&](QDialog& d) {
            windows << QString::fromLatin1(d.metaObject()->className());
            if (auto* nf = qobject_cast<TNotFoundForm*>(&d)) {
                EXPECT_EQ(d.windowTitle(), u"Получатель не найден"_s);
                nf->RadioGroup1->setItemIndex(c.choice);
                return int(QDialog::Accepted);
            }
            if (c.addResult < 0)
                return int(QDialog::Rejected);
            // The add window stores the prefilled enterprise on OK.
            auto* add = qobject_cast<TAddClientForm*>(&d);
            EXPECT_NE(add, nullptr);
            if (add)
                add->OKBtnClick();
            // The result is taken from the dialog itself, so the caller sees an acceptance only if
            // OKBtnClick really accepted the window.
            return d.result();
        };
        typeAndLeave(&f.recipient().DstLkp(), u"Новая фирма"_s);
        if (c.expectFilled) {
            // A greater ID than the recipient's shows that a newly stored enterprise was put into
            // the order, not one from SetUp.
            EXPECT_GT(order(u"Dst"_s).asInteger(), recipient);
            EXPECT_EQ(order(u"DstShortName"_s).asString(), u"Новая фирма"_s) << "added without a bank";
        } else {
            EXPECT_TRUE(order(u"Dst"_s).isNull());
        }
        // The handler refers to variables of this pass of the loop, so it must be removed before
        // they go out of scope.
        prompter.onExec = nullptr;
        // The unsaved order is dropped before the form is destroyed. After form.reset() the
        // reference f is no longer valid, and the next pass opens a form of its own.
        f.Plat.cancel();
        form.reset();
    }
    // An empty text opens nothing.
    TMainForm& f = openForm();
    typeAndLeave(&f.recipient().DstLkp(), QString());
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(FillingTest, UnknownAccountIsAddedToTheShownEnterprise)
{
    TMainForm& f = openForm();
    typeAndLeave(&f.payer().SrcLkp(), u"Восток"_s);
    prompter.answer(Button::No);
    typeAndLeave(&f.payer().SrcAccLkp(), u"40702810999999999999"_s);
    // The question names the enterprise by its full name, although the short name was typed into
    // the payer box.
    EXPECT_EQ(prompter.asked.last(),
              u"Счет не найден. Добавить счет 40702810999999999999 к клиенту ООО «Восток»?"_s);
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"1234567890123456789012"_s) << "No keeps the order's account";
    prompter.answer(Button::Yes);
    typeAndLeave(&f.payer().SrcAccLkp(), u"40702810999999999999"_s);
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"40702810999999999999"_s);
    // The directory is read through a table of its own, so the check covers the stored row and its
    // link to the payer, not just what the box shows.
    data::Table acc(u"Account"_s);
    acc.open();
    EXPECT_TRUE(acc.locate(u"No"_s, u"40702810999999999999"_s));
    EXPECT_EQ(acc.fieldByName(u"Enterprise"_s).asInteger(), payer);
    // The same account is typed a third time with no answer queued; an unchanged count of
    // questions shows that the lookup now succeeds.
    const int questions = prompter.asked.size();
    typeAndLeave(&f.payer().SrcAccLkp(), u"40702810999999999999"_s);
    EXPECT_EQ(prompter.asked.size(), questions) << "the next check finds it";
}

TEST_F(FillingTest, ChoosingInTheEnterprisesWindow)
{
    for (bool payerSide : {true, false}) {
        SCOPED_TRACE(payerSide);
        TMainForm& f = openForm();
        prompter.onExec = [&](QDialog& d) {
            auto* w = qobject_cast<TClientForm*>(&d);
            EXPECT_NE(w, nullptr);
            // The enterprise must be located before moving in Accounts, because last() is meant to
            // land on the second account of that enterprise.
            EXPECT_TRUE(w->ClientTab.locate(u"ShortName"_s, u"Восток"_s));
            w->Accounts.last(); // the second account
            return int(QDialog::Accepted);
        };
        // The first button opens the window for the payer and the second for the recipient; both
        // return through the handler above.
        payerSide ? f.BitBtn1Click() : f.BitBtn2Click();
        prompter.onExec = nullptr;
        // The field names are built from the side: Src gives Src and SrcAcc, Dst gives Dst and
        // DstAcc.
        const QString side = payerSide ? u"Src"_s : u"Dst"_s;
        EXPECT_EQ(order(side).asInteger(), payer);
        EXPECT_EQ(order(side + u"Acc"_s).asString(),
                  payerSide ? u"40702810000000000002"_s : u"1234567890123456789012"_s)
            << "the payer takes the chosen account, the recipient its first";
        // The second side starts from a new form and an empty order, so nothing filled for the
        // payer can make its checks pass.
        f.Plat.cancel();
        form.reset();
    }
}

TEST_F(FillingTest, AnEnterpriseAddedFromThePayerBoxIsThePayerWithItsOwnDetailsOrNothing)
{
    TMainForm& f = openForm();
    // The order begins with a payer and its account, so the unmarked pass can show that both stay
    // and the marked pass that both are replaced.
    typeAndLeave(&f.payer().SrcLkp(), u"Восток"_s);
    ASSERT_EQ(order(u"SrcAcc"_s).asString(), u"1234567890123456789012"_s);
    // The unmarked pass has to come first: it must leave the original payer in place. The marked
    // pass then changes the payer, and the checks after the loop rely on that new payer.
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        prompter.onExec = [&](QDialog& d) {
            if (auto* nf = qobject_cast<TNotFoundForm*>(&d)) {
                nf->RadioGroup1->setItemIndex(TNotFoundForm::AddToBase);
                return int(QDialog::Accepted);
            }
            auto* add = qobject_cast<TAddClientForm*>(&d);
            EXPECT_NE(add, nullptr);
            if (!add)
                return int(QDialog::Rejected);
            EXPECT_TRUE(add->Clients.fieldByName(u"IsSrc"_s).asBoolean())
                << "typed as a payer: offered as one";
            // Without the payer flag the enterprise is still stored, but it may not become the
            // order's payer.
            add->Clients.fieldByName(u"IsSrc"_s).setValue(marked);
            if (!marked) // corrected in the window: the message names what was stored
                add->Clients.fieldByName(u"ShortName"_s).setValue(u"Не плательщик-2"_s);
            add->Clients.fieldByName(u"Bank"_s).setValue(bank);
            add->OKBtnClick();
            return d.result();
        };
        // The unmarked pass types a name without the ending -2, which is added only in the window.
        // The message must quote the corrected name.
        const QString name = marked ? u"Новый плательщик"_s : u"Не плательщик"_s;
        typeAndLeave(&f.payer().SrcLkp(), name);
        prompter.onExec = nullptr;
        if (!marked) {
            ASSERT_FALSE(prompter.informed.isEmpty());
            EXPECT_EQ(prompter.informed.last(),
                      u"Предприятие «Не плательщик-2» добавлено в справочник, но не "
                      u"отмечено как плательщик, поэтому в платежку не внесено."_s);
            // The payer, its short name and its account all have to survive together, or the order
            // would mix two enterprises.
            EXPECT_EQ(order(u"Src"_s).asInteger(), payer);
            EXPECT_EQ(order(u"SrcShortName"_s).asString(), u"Восток"_s);
            EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"1234567890123456789012"_s);
            EXPECT_EQ(f.payer().SrcLkp().text(), u"Восток"_s) << "the box shows the order's payer";
        } else {
            EXPECT_GT(order(u"Src"_s).asInteger(), recipient);
            EXPECT_EQ(order(u"SrcShortName"_s).asString(), name);
            EXPECT_EQ(order(u"SrcBank"_s).asString(), u"Северный банк"_s);
            EXPECT_TRUE(order(u"SrcAcc"_s).isNull()) << "no account of its own; the previous payer's is gone";
            EXPECT_EQ(f.payer().SrcLkp().text(), name);
            // The account box follows the order, so it is emptied along with SrcAcc.
            EXPECT_EQ(f.payer().SrcAccLkp().text(), QString());
        }
    }
    // The new payer's account question names the new payer.
    prompter.answer(Button::No);
    typeAndLeave(&f.payer().SrcAccLkp(), u"40702810555555555555"_s);
    ASSERT_FALSE(prompter.asked.isEmpty());
    EXPECT_EQ(prompter.asked.last(),
              u"Счет не найден. Добавить счет 40702810555555555555 к клиенту Новый плательщик?"_s);
    EXPECT_TRUE(order(u"SrcAcc"_s).isNull());
    EXPECT_EQ(f.payer().SrcAccLkp().text(), QString()) << "No: the box shows the order's account again";
}

TEST_F(FillingTest, TheAccountQuestionComesOnlyForATypedAccountAndNamesTheOrdersEnterprise)
{
    TMainForm& f = openForm();
    typeAndLeave(&f.payer().SrcAccLkp(), QString());
    // The account is typed while the order has no payer. The user gets a message and no question,
    // and the number does not stay in the order.
    typeAndLeave(&f.payer().SrcAccLkp(), u"40702810999999999999"_s);
    EXPECT_TRUE(prompter.asked.isEmpty()) << "no payer: there is no enterprise to add it to";
    ASSERT_FALSE(prompter.informed.isEmpty());
    EXPECT_EQ(prompter.informed.last(), u"Счет не добавлен: в платежке не указан плательщик."_s);
    EXPECT_TRUE(order(u"SrcAcc"_s).isNull());

    // A payer that the payer list does not hold, chosen in the enterprises window.
    const int other = client(u"Другая"_s, u"ООО «Другая»"_s, {});
    // client() sets both flags, so the payer flag is taken off directly in the table. The box's
    // list is then refreshed so that it surely does not offer this enterprise.
    exec(u"UPDATE Enterprise SET IsSrc = 0 WHERE ID = "_s + QString::number(other));
    f.payer().SrcLkp().lookupSource()->refresh();
    prompter.onExec = [&](QDialog& d) {
        auto* w = qobject_cast<TClientForm*>(&d);
        EXPECT_NE(w, nullptr);
        if (w) {
            EXPECT_TRUE(w->ClientTab.locate(u"ShortName"_s, u"Другая"_s));
        }
        return int(QDialog::Accepted);
    };
    f.BitBtn1Click();
    prompter.onExec = nullptr;
    ASSERT_EQ(order(u"Src"_s).asInteger(), other);
    // The lookup list has no row for this payer, so the box must take its text from the order's
    // own short name.
    EXPECT_EQ(f.payer().SrcLkp().text(), u"Другая"_s) << "shown by the name the order holds";
    typeAndLeave(&f.payer().SrcAccLkp(), QString());
    EXPECT_TRUE(prompter.asked.isEmpty()) << "an empty account asks nothing";
    prompter.answer(Button::No);
    typeAndLeave(&f.payer().SrcAccLkp(), u"40702810999999999999"_s);
    // This is the first question of the whole test; the earlier attempts with no payer or no text
    // added none.
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked.last(),
              u"Счет не найден. Добавить счет 40702810999999999999 к клиенту ООО «Другая»?"_s);
    EXPECT_EQ(prompter.defaults.last(), Button::No) << "Enter must not add it";
    data::Table acc(u"Account"_s);
    acc.open();
    // Both lookups run over the stored table at the end, so they cover each attempt made above,
    // including the two with empty text.
    EXPECT_FALSE(acc.locate(u"No"_s, u"40702810999999999999"_s)) << "nothing added on No";
    EXPECT_FALSE(acc.locate(u"No"_s, QString())) << "an empty account is never stored";
}

TEST_F(FillingTest, RefreshingWithoutARecipientLeavesTheRecipientAlone)
{
    TMainForm& f = openForm();
    typeAndLeave(&f.payer().SrcLkp(), u"Восток"_s);
    // Only the name is written by hand; Dst stays null, so there is no directory row from which to
    // refresh this side.
    order(u"DstName"_s).setValue(u"Вписано вручную"_s);
    f.RefreshContrsDataClick();
    // The payer side is still refreshed, which shows that the click did its work and did not just
    // stop at the absent recipient.
    EXPECT_EQ(order(u"SrcName"_s).asString(), u"ООО «Восток»"_s);
    EXPECT_TRUE(order(u"DstAcc"_s).isNull()) << "no account of an unrelated enterprise";
    EXPECT_EQ(order(u"DstName"_s).asString(), u"Вписано вручную"_s);
    EXPECT_TRUE(order(u"DstBank"_s).isNull());
    EXPECT_TRUE(order(u"OKATO"_s).isNull());
}

TEST_F(FillingTest, AStoredOrderIsShownAsStoredAndTabbingThroughChangesNothing)
{
    // This number is longer than the order's field. The stored DstAcc below is its cut form
    // without the final 8888, so an exact comparison with the directory would not find it.
    addRow(u"Account"_s, {{u"Enterprise"_s, recipient}, {u"No"_s, u"99999999999999999999998888"_s}});
    // These values differ from the directory on purpose: an older name, an unknown payer account
    // and a cut recipient account. Copying from the directory again on leaving a box would
    // overwrite them and fail the comparison at the end.
    const QVariantMap stored{{u"SrcShortName"_s, u"Восток"_s},
                             {u"SrcName"_s, u"Название на день платежа"_s},
                             {u"SrcAcc"_s, u"40702810000000000077"_s}, // typed, not in the directory
                             {u"Dst"_s, recipient},
                             {u"DstShortName"_s, u"Заря"_s},
                             {u"DstAcc"_s, u"9999999999999999999999"_s}, // the second account, cut
                             {u"PlatNazn"_s, u"05"_s}};
    storeOrder(7, payer, stored);
    TMainForm& f = openForm();
    f.Plat.cancel(); // the new order goes; the stored one is shown
    QApplication::setActiveWindow(&f);
    // Keyboard focus needs an active window; without it the hasFocus() checks below could fail for
    // reasons that have nothing to do with the boxes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_EQ(order(u"No"_s).asInteger(), 7);
    EXPECT_EQ(f.payer().SrcLkp().text(), u"Восток"_s);
    EXPECT_EQ(f.payer().SrcAccLkp().text(), u"40702810000000000077"_s);
    EXPECT_EQ(f.recipient().DstLkp().text(), u"Заря"_s);
    EXPECT_EQ(f.recipient().DstAccLkp().text(), u"9999999999999999999999"_s);
    EXPECT_EQ(f.lower().NazPlatEd().text(), u"05"_s);
    for (TZfDBLookupComboBox* box : {&f.payer().SrcLkp(), &f.payer().SrcAccLkp(), &f.recipient().DstLkp(),
                                     &f.recipient().DstAccLkp(), &f.lower().NazPlatEd()}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        // A real Tab key is used here instead of typeAndLeave, so the box is left along the normal
        // focus path with its text untouched.
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus());
    }
    // Browse state means that no box put the order into editing. Otherwise moving to another order
    // would ask to save changes the user never made.
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Browse);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_EQ(order(it.key()).asString(), it.value().toString()) << it.key().toStdString();
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(FillingTest, UnknownPurposeCodeIsAdded)
{
    TMainForm& f = openForm();
    prompter.answer(Button::Yes);
    // Two answers are queued for one action: Yes to the question, then a cancelled input for the
    // description. The code is added even so.
    prompter.answerInput(std::nullopt); // Cancel gives an empty description
    typeAndLeave(&f.lower().NazPlatEd(), u"77"_s);
    EXPECT_EQ(prompter.asked.last(),
              u"Назначение платежа 77 в справочнике не найдено.Добавить его в справочник?"_s);
    // The first check only adds the code to the directory. The code has to be typed and checked
    // again before it reaches the order.
    EXPECT_TRUE(order(u"PlatNazn"_s).isNull()) << "set when the box next finds the code";
    typeAndLeave(&f.lower().NazPlatEd(), u"77"_s);
    EXPECT_EQ(order(u"PlatNazn"_s).asString(), u"77"_s);
    // Nothing left over proves that the question and the description input both really appeared.
    EXPECT_EQ(prompter.pendingAnswers(), 0);
}

} // namespace
} // namespace kestrel::test
