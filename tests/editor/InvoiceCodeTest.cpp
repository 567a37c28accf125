// A new order from the payment QR code of an invoice, in the main window.
#include "EditorFixture.h"
#include "QrEncode.h"
#include "controls/DBEdit.h"
#include "controls/DBMemo.h"
#include "data/Currency.h"
#include "directories/TAddBankForm.h"
#include "directories/TAddClientForm.h"
#include "editor/RequisiteMarks.h"

#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Turns payment codes into QR pictures and checks the order that the main window fills from them,
// given as an image, a dropped file or a file path. This budget payment is the input most checks
// share; its Sum is in kopecks, so 1500000 becomes a Total of 15000. The recipient is looked up in
// the directory, and one that is not there is added through windows answered by prompter.onExec.
// Filling leaves the order unsaved until the user posts it.
const QByteArray BudgetCode =
    QStringLiteral("ST00012|Name=УФК по г. Москве (ИФНС России № 27)|"
                   "PersonalAcc=03100643000000017300|BankName=ГУ Банка России по ЦФО|"
                   "BIC=004525988|CorrespAcc=40102810545370000003|PayeeINN=7727406020|"
                   "KPP=772701001|Sum=1500000|Purpose=Налог на прибыль за ноябрь 2026|"
                   "PayerStatus=01|CBC=18210101011011000110|OKTMO=45382000|"
                   "PaytReason=ТП|TaxPeriod=МС.11.2026|DocNo=0|DocDate=0")
        .toUtf8();

class InvoiceCodeTest : public EditorFixture
{
protected:
    // Returns the new row's ID, which a test passes on as an enterprise's Bank.
    int addBank(const QString& name, const QString& bik, const QString& korAcc)
    {
        return addRow(u"BANK"_s, {{u"Name"_s, name}, {u"BIK"_s, bik}, {u"KorAcc"_s, korAcc}});
    }
    int count(const QString& table)
    {
        // A newly opened table is counted on each call, so the number reflects what is stored at
        // that moment.
        data::Table t(table);
        t.open();
        return t.recordCount();
    }
};

} // namespace

TEST_F(InvoiceCodeTest, TheCodeFillsANewOrderToTheRecipientOfTheDirectoryAndStoresNothing)
{
    // The enterprise's bank in the directory is an older one: the code's account belongs to the BIK
    // of the code, whose bank the directory has too.
    const int oldBank = addBank(u"Старый банк"_s, u"044525225"_s, u"30101810400000000225"_s);
    // This name is longer than the BankName in the code, so the check of DstBank can tell which of
    // the two was used.
    addBank(u"ГУ Банка России по ЦФО//УФК по г. Москве г. Москва"_s, u"004525988"_s,
            u"40102810545370000003"_s);
    const int payee = addRow(u"Enterprise"_s, {{u"ShortName"_s, u"ИФНС 27"_s},
                                               {u"Name"_s, u"УФК по г. Москве (ИФНС России № 27)"_s},
                                               {u"INN"_s, u"7727406020"_s},
                                               {u"KPP"_s, u"772701001"_s},
                                               {u"Bank"_s, oldBank},
                                               {u"IsDst"_s, true}});
    // With the code's account already listed for this enterprise there is nothing to add, which is
    // why the test can demand that no question was asked.
    addRow(u"Account"_s, {{u"Enterprise"_s, payee}, {u"No"_s, u"03100643000000017300"_s}});
    TMainForm& w = openForm();
    // Counted before filling, because the test compares against it twice: unchanged after filling,
    // one more after posting.
    const int before = storedOrders();

    QAction* item = w.findChild<QAction*>(u"FromInvoiceQrItm"_s);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), u"Из QR-кода счета..."_s);
    // Finding the action by name is not enough; it must also be in the payment menu, where the
    // user can reach it.
    EXPECT_TRUE(w.platMenu().actions().contains(item));

    w.fillFromInvoiceImage(qrEncoded(BudgetCode));
    EXPECT_EQ(order(u"Dst"_s).asInteger(), payee);
    EXPECT_EQ(order(u"DstShortName"_s).asString(), u"ИФНС 27"_s);
    EXPECT_EQ(order(u"DstAcc"_s).asString(), u"03100643000000017300"_s);
    EXPECT_EQ(order(u"DstBik"_s).asString(), u"004525988"_s);
    EXPECT_EQ(order(u"DstBank"_s).asString(), u"ГУ Банка России по ЦФО//УФК по г. Москве г. Москва"_s)
        << "the bank of the code's BIK, as the directory names it";
    // Sum counts kopecks: 1500000 / 100 = 15000.
    EXPECT_EQ(order(u"Total"_s).asCurrency(), Currency::parse(u"15000"));
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Налог на прибыль за ноябрь 2026"_s);
    EXPECT_EQ(order(u"PayerStatus"_s).asString(), u"01"_s);
    EXPECT_EQ(order(u"KBK"_s).asString(), u"18210101011011000110"_s);
    // The code's OKTMO goes into the order's OKATO field, as its CBC goes into KBK above.
    EXPECT_EQ(order(u"OKATO"_s).asString(), u"45382000"_s);
    EXPECT_EQ(order(u"PayBase"_s).asString(), u"ТП"_s);
    EXPECT_EQ(order(u"TaxPeriod"_s).asString(), u"МС.11.2026"_s);
    EXPECT_EQ(order(u"Date"_s).asDate(), Today) << "a new order's defaults";
    // Insert state means the order is new and still open for changes, not yet written to the
    // table.
    EXPECT_EQ(w.Plat.state(), data::DataSetState::Insert);
    EXPECT_EQ(storedOrders(), before) << "stored only when the user posts it";
    EXPECT_TRUE(part<QLabel>(w, u"StatusText"_s)->text().contains(u"запишите"_s))
        << part<QLabel>(w, u"StatusText"_s)->text().toStdString();
    EXPECT_TRUE(prompter.asked.isEmpty()) << prompter.asked.join(u'\n').toStdString();

    w.PostButClick();
    EXPECT_EQ(storedOrders(), before + 1);
}

TEST_F(InvoiceCodeTest, AnUnknownRecipientIsAddedThroughTheAddWindowsPrefilled)
{
    TMainForm& w = openForm();
    QStringList windows;
    // Handles both add windows of one run. The bank's window comes first, because the enterprise
    // refers to its bank by ID; the check that Bank is not null shows that the new bank is already
    // linked when the second window opens.
    prompter.onExec = [&](QDialog& d) {
        windows << d.windowTitle();
        if (auto* bank = qobject_cast<TAddBankForm*>(&d)) {
            EXPECT_EQ(bank->Banks.fieldByName(u"Name"_s).asString(), u"ГУ Банка России по ЦФО"_s);
            EXPECT_EQ(bank->Banks.fieldByName(u"BIK"_s).asString(), u"004525988"_s);
            EXPECT_EQ(bank->Banks.fieldByName(u"KorAcc"_s).asString(), u"40102810545370000003"_s);
            bank->OKBtnClick();
        } else if (auto* client = qobject_cast<TAddClientForm*>(&d)) {
            EXPECT_EQ(client->Clients.fieldByName(u"Name"_s).asString(),
                      u"УФК по г. Москве (ИФНС России № 27)"_s);
            EXPECT_EQ(client->Clients.fieldByName(u"ShortName"_s).asString(),
                      u"УФК по г. Москве (ИФНС России № 27)"_s);
            EXPECT_EQ(client->Clients.fieldByName(u"INN"_s).asString(), u"7727406020"_s);
            EXPECT_EQ(client->Clients.fieldByName(u"KPP"_s).asString(), u"772701001"_s);
            EXPECT_TRUE(client->Clients.fieldByName(u"IsDst"_s).asBoolean());
            EXPECT_FALSE(client->Clients.fieldByName(u"Bank"_s).isNull());
            client->OKBtnClick();
        }
        return d.result();
    };

    // Declined: nothing is added and the order shown stays as it was.
    prompter.answer(QMessageBox::No);
    // The test directory has no enterprises at this point, so the count of zero shows that
    // refusing added none.
    w.fillFromInvoiceImage(qrEncoded(BudgetCode));
    EXPECT_EQ(count(u"Enterprise"_s), 0);
    EXPECT_TRUE(order(u"Dst"_s).isNull());

    prompter.answer(QMessageBox::Yes);
    w.fillFromInvoiceImage(qrEncoded(BudgetCode));
    // One question from the declined run and one from this run. The size is asserted first because
    // the next check reads the element with index 1.
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked[1], u"Получателя «УФК по г. Москве (ИФНС России № 27)» (ИНН 7727406020, счет "
                                 u"03100643000000017300) нет в справочнике предприятий. Добавить его?"_s);
    // The list covers both runs, so exactly two titles also prove that the declined run opened no
    // window.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[0].startsWith(u"Добавление банка"_s));
    EXPECT_TRUE(windows[1].startsWith(u"Добавление клиентов"_s));
    EXPECT_EQ(count(u"BANK"_s), 1);
    EXPECT_EQ(count(u"Enterprise"_s), 1);
    // The account is stored along with the enterprise and has no window of its own.
    EXPECT_EQ(count(u"Account"_s), 1);
    EXPECT_FALSE(order(u"Dst"_s).isNull());
    EXPECT_EQ(order(u"DstAcc"_s).asString(), u"03100643000000017300"_s);
    // The bank was created from the code, so here its name is the code's BankName.
    EXPECT_EQ(order(u"DstBank"_s).asString(), u"ГУ Банка России по ЦФО"_s);
    EXPECT_EQ(order(u"Total"_s).asCurrency(), Currency::parse(u"15000"));
}

TEST_F(InvoiceCodeTest, AnInvoiceDroppedOnTheWindowFillsTheOrderAndOneWithoutACodeSaysSo)
{
    const int bank = addBank(u"ГУ Банка России по ЦФО"_s, u"004525988"_s, u"40102810545370000003"_s);
    // This row has no name and no KPP, yet the recipient must still be found, so the INN and the
    // account have to be enough.
    const int payee = addRow(
        u"Enterprise"_s, {{u"ShortName"_s, u"ИФНС 27"_s}, {u"INN"_s, u"7727406020"_s}, {u"Bank"_s, bank}});
    addRow(u"Account"_s, {{u"Enterprise"_s, payee}, {u"No"_s, u"03100643000000017300"_s}});
    TMainForm& w = openForm();
    const QString png = tempPath(u"invoice.png"_s);
    // Seven digits are no OKTMO: the order is filled all the same, and the box is marked.
    QByteArray code = BudgetCode;
    code.replace("OKTMO=45382000", "OKTMO=4538200");
    ASSERT_TRUE(qrEncoded(code).save(png));

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(png)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events go to the memo's viewport, since that is the widget under the mouse in a Qt
    // scroll area. The enter event comes first, as in a real drag, and must be accepted for a drop
    // to follow.
    QCoreApplication::sendEvent(w.lower().RemarksMemo().viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "a text box takes the invoice too, not its file name";
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.lower().RemarksMemo().viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(order(u"Dst"_s).asInteger(), payee);
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Налог на прибыль за ноябрь 2026"_s) << "not the file's name";
    // The marks are brought up to date through the event loop, so pending events have to run
    // before they are read.
    QCoreApplication::processEvents();
    auto* marks = w.findChild<RequisiteMarks*>();
    ASSERT_TRUE(marks);
    EXPECT_TRUE(marks->isMarked(part<DBEdit>(w, u"OKATOEd"_s)));
    // The budget code's CBC is left as it was, so only the shortened OKTMO may be marked.
    EXPECT_FALSE(marks->isMarked(part<DBEdit>(w, u"KBKEd"_s)));

    const QString other = tempPath(u"link.png"_s);
    ASSERT_TRUE(qrEncoded("https://example.org/invoice/5").save(other));
    try {
        // A readable QR code with a web link is refused with an error. The message gives only the
        // file's name, without its folder.
        w.fillFromInvoiceFile(other);
        ADD_FAILURE() << "a code that is no payment code fills nothing";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  u"В файле «link.png» нет платежного QR-кода: найденные QR-коды — не платежные."_s);
    }
}
