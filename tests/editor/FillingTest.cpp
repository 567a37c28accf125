// Filling payer and recipient from the directory: the copy map, the boxes' found and not-found
// handlers, accounts, and choosing in the enterprises window.

#include "EditorFixture.h"
#include "controls/DBEdit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "directories/TAddClientForm.h"
#include "directories/TClientForm.h"
#include "directories/TNotFoundForm.h"
#include "editor/PlatUtils.h"
#include "words/props/RadioGroup.h"

#include <QDialog>

namespace kestrel::test {
namespace {

using Button = QMessageBox::StandardButton;

class FillingTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        bank = addRow(u"BANK"_s, {{u"Name"_s, u"Северный банк"_s},
                                  {u"BIK"_s, u"044525225"_s},
                                  {u"KorAcc"_s, u"30101810400000000225"_s}});
        payer = client(u"Восток"_s, u"ООО «Восток»"_s, {});
        recipient = client(u"Заря"_s, u"АО «Заря»"_s, u"Оплата по договору"_s);
        addRow(u"Account"_s, {{u"Enterprise"_s, payer}, {u"No"_s, u"123456789012345678901234567890"_s}});
        addRow(u"Account"_s, {{u"Enterprise"_s, payer}, {u"No"_s, u"40702810000000000002"_s}});
        addRow(u"Account"_s, {{u"Enterprise"_s, recipient}, {u"No"_s, u"40702810000000000009"_s}});
    }
    int client(const QString& shortName, const QString& name, const QVariant& purpose)
    {
        return addRow(u"Enterprise"_s, {{u"ShortName"_s, shortName},
                                        {u"Name"_s, name},
                                        {u"INN"_s, u"7701"_s + shortName},
                                        {u"KPP"_s, u"770101001"_s},
                                        {u"OKATO"_s, u"45286555000"_s},
                                        {u"Code"_s, u"K-"_s + shortName},
                                        {u"Bank"_s, bank},
                                        {u"IsSrc"_s, true},
                                        {u"IsDst"_s, true},
                                        {u"PlatAIm"_s, purpose}});
    }
    // Types into a box and leaves it, as the user would.
    void typeAndLeave(TZfDBLookupComboBox* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        box->del();
        typeText(box, text);
        box->Check();
    }

    int bank = 0, payer = 0, recipient = 0;
};

TEST_F(FillingTest, TypingAPayerCopiesItsDetailsAndFirstAccount)
{
    TMainForm& f = openForm();
    f.OKATOEd->setFocus();
    typeAndLeave(f.SrcLkp, u"Восток"_s);
    EXPECT_EQ(order(u"Src"_s).asInteger(), payer);
    const QStringList expected{u"K-Восток"_s,      u"Восток"_s,    u"ООО «Восток»"_s,         u"7701Восток"_s,
                               u"Северный банк"_s, u"044525225"_s, u"30101810400000000225"_s, u"770101001"_s};
    QStringList copied;
    for (const char* f2 :
         {"SrcCode", "SrcShortName", "SrcName", "SrcINN", "SrcBank", "SrcBIK", "SrcKorAcc", "SrcKPP"})
        copied << order(QString::fromLatin1(f2)).asString();
    EXPECT_EQ(copied, expected) << "the bank's name, never the enterprise's, goes to SrcBank";
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"1234567890123456789012"_s)
        << "a 30-character account cut to 22";
    EXPECT_TRUE(order(u"Rem"_s).isNull());
    EXPECT_TRUE(order(u"OKATO"_s).isNull()) << "the payer's OKATO is never copied";
}

TEST_F(FillingTest, RecipientPurposeTextOnlyIntoAnEmptyRem)
{
    TMainForm& f = openForm();
    typeAndLeave(f.DstLkp, u"Заря"_s);
    EXPECT_EQ(order(u"DstName"_s).asString(), u"АО «Заря»"_s);
    EXPECT_EQ(order(u"OKATO"_s).asString(), u"45286555000"_s);
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Оплата по договору"_s);
    EXPECT_EQ(order(u"DstAcc"_s).asString(), u"40702810000000000009"_s);
    EXPECT_FALSE(IsBlankPlat(f.Plat));

    order(u"Rem"_s).setValue(u"Своя строка"_s);
    f.RefreshContrsDataClick();
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Своя строка"_s);
}

TEST_F(FillingTest, PayerWithoutAccountOrBankKeepsWhatItCannotCopy)
{
    const int bare =
        addRow(u"Enterprise"_s, {{u"ShortName"_s, u"Без счета"_s}, {u"Bank"_s, bank}, {u"IsSrc"_s, true}});
    const int nobank = addRow(u"Enterprise"_s, {{u"ShortName"_s, u"Без банка"_s}, {u"IsSrc"_s, true}});
    TMainForm& f = openForm();
    order(u"SrcAcc"_s).setValue(u"typed"_s);
    typeAndLeave(f.SrcLkp, u"Без счета"_s);
    EXPECT_EQ(order(u"Src"_s).asInteger(), bare);
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"typed"_s) << "no account: SrcAcc keeps its value";
    typeAndLeave(f.SrcLkp, u"Без банка"_s);
    EXPECT_EQ(order(u"Src"_s).asInteger(), nobank);
    EXPECT_TRUE(order(u"SrcShortName"_s).isNull()) << "no bank: the join has no row, the copies are emptied";
}

TEST_F(FillingTest, NotFoundDialogChoices)
{
    struct Case
    {
        int choice;    // what the user picks in the not-found dialog
        int addResult; // the add window's answer (-1: cancelled)
        bool expectFilled;
    };
    for (const Case c : {Case{TNotFoundForm::DoNothing, 0, false}, Case{TNotFoundForm::AddToBase, -1, false},
                         Case{TNotFoundForm::AddToBase, 1, true}}) {
        SCOPED_TRACE(QString::number(c.choice).toStdString());
        TMainForm& f = openForm();
        QStringList windows;
        prompter.onExec = [&](QDialog& d) {
            windows << QString::fromLatin1(d.metaObject()->className());
            if (auto* nf = qobject_cast<TNotFoundForm*>(&d)) {
                EXPECT_EQ(d.windowTitle(), u"Получатель не найден — Kestrel"_s);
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
            return d.result();
        };
        typeAndLeave(f.DstLkp, u"Новая фирма"_s);
        if (c.expectFilled) {
            EXPECT_GT(order(u"Dst"_s).asInteger(), recipient);
            EXPECT_EQ(order(u"DstShortName"_s).asString().isEmpty(), true) << "added without a bank";
        } else {
            EXPECT_TRUE(order(u"Dst"_s).isNull());
        }
        prompter.onExec = nullptr;
        f.Plat.cancel();
        form.reset();
    }
    // An empty text opens nothing.
    TMainForm& f = openForm();
    typeAndLeave(f.DstLkp, QString());
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(FillingTest, UnknownAccountIsAddedToTheShownEnterprise)
{
    TMainForm& f = openForm();
    typeAndLeave(f.SrcLkp, u"Восток"_s);
    prompter.answer(Button::No);
    typeAndLeave(f.SrcAccLkp, u"40702810999999999999"_s);
    EXPECT_EQ(prompter.asked.last(),
              u"Счет не найден. Добавить счет 40702810999999999999 к клиенту ООО «Восток»?"_s);
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"1234567890123456789012"_s) << "No keeps the order's account";
    prompter.answer(Button::Yes);
    typeAndLeave(f.SrcAccLkp, u"40702810999999999999"_s);
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"40702810999999999999"_s);
    data::Table acc(u"Account"_s);
    acc.open();
    EXPECT_TRUE(acc.locate(u"No"_s, u"40702810999999999999"_s));
    EXPECT_EQ(acc.fieldByName(u"Enterprise"_s).asInteger(), payer);
    const int questions = prompter.asked.size();
    typeAndLeave(f.SrcAccLkp, u"40702810999999999999"_s);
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
            EXPECT_TRUE(w->ClientTab.locate(u"ShortName"_s, u"Восток"_s));
            w->Accounts.last(); // the second account
            return int(QDialog::Accepted);
        };
        payerSide ? f.BitBtn1Click() : f.BitBtn2Click();
        prompter.onExec = nullptr;
        const QString side = payerSide ? u"Src"_s : u"Dst"_s;
        EXPECT_EQ(order(side).asInteger(), payer);
        EXPECT_EQ(order(side + u"Acc"_s).asString(),
                  payerSide ? u"40702810000000000002"_s : u"1234567890123456789012"_s)
            << "the payer takes the chosen account, the recipient its first";
        f.Plat.cancel();
        form.reset();
    }
}

TEST_F(FillingTest, UnknownPurposeCodeIsAdded)
{
    TMainForm& f = openForm();
    prompter.answer(Button::Yes);
    prompter.answerInput(std::nullopt); // Cancel gives an empty description
    typeAndLeave(f.NazPlatEd, u"77"_s);
    EXPECT_EQ(prompter.asked.last(),
              u"Назначение платежа 77 в справочнике не найдено.Добавить его в справочник?"_s);
    EXPECT_TRUE(order(u"PlatNazn"_s).isNull()) << "set when the box next finds the code";
    typeAndLeave(f.NazPlatEd, u"77"_s);
    EXPECT_EQ(order(u"PlatNazn"_s).asString(), u"77"_s);
    EXPECT_EQ(prompter.pendingAnswers(), 0);
}

} // namespace
} // namespace kestrel::test
