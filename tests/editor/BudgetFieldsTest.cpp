// An ordinary and a budget payment typed into the window, then judged by check-orders, printed and
// sent to the bank: the recipient's OKATO that every order keeps reaches field 105 only of the budget
// payment, and the UIN reaches field 22 of both («0» when there is none).
#include "EditorFixture.h"
#include "QtPrint.h"
#include "cli/CliCommands.h"
#include "controls/DBEdit.h"
#include "data/Currency.h"
#include "print/TReportForm.h"
#include "print/engine/ReportExport.h"

#include <QAction>
#include <QStringDecoder>

namespace kestrel::test {

namespace {

// Takes two payment orders from the order window through the check, the printed form and the bank
// export, all working on the same stored orders. typeOrder fills and posts an order and returns
// its ID, leaving to type the boxes that get real key presses, while run executes a command in
// this process and returns its output. Both orders share one list of typed values and the second
// adds four tax fields to it. The IDs tie the steps together: they find the orders again, choose
// the one to print and select those to export.
class BudgetFieldsTest : public EditorFixture
{
protected:
    // Types into the first box bound to the field. A missing box is a non-fatal failure, so the
    // test goes on with that field unfilled.
    void type(const QString& field, const QString& text)
    {
        for (auto* e : form->findChildren<DBEdit*>())
            if (e->dataField() == field) {
                e->setFocus();
                typeText(e, text);
                return;
            }
        ADD_FAILURE() << "no box for " << field.toStdString();
    }
    // An order typed as the user would, stored; returns its ID.
    int typeOrder(int no, const QList<std::pair<QString, QString>>& boxes)
    {
        // openForm leaves the window editing a new order, which the first call uses. Posting it
        // ends the edit, so the second call has to ask for another through N6.
        if (!form->Plat.inEditState()) // the window's own new order first
            action(*form, u"N6"_s)->trigger();
        const QVariantMap values{{u"No"_s, no},
                                 {u"Date"_s, QDate(2026, 12, 14)},
                                 {u"Total"_s, Currency::parse(u"1500").toVariant()},
                                 {u"Rem"_s, u"Оплата по договору 7"_s},
                                 {u"SrcName"_s, u"ООО \"Образец\""_s},
                                 {u"SrcBank"_s, u"АО \"ТЕСТБАНК\" г. Энск"_s},
                                 {u"SrcKorAcc"_s, u"30101810900000000001"_s},
                                 {u"DstName"_s, u"ООО \"Пример\""_s},
                                 {u"DstBank"_s, u"АО \"ТЕСТБАНК-2\" г. Энск"_s},
                                 {u"DstKorAcc"_s, u"30101810200000000002"_s}};
        // These go straight into the record without key presses, in the key order of QVariantMap
        // (Date, DstBank, DstKorAcc and so on), not as listed above.
        for (auto it = values.begin(); it != values.end(); ++it)
            order(it.key()).setValue(it.value());
        for (const auto& [field, text] : boxes)
            type(field, text);
        action(*form, u"PostItm"_s)->trigger();
        EXPECT_FALSE(form->Plat.inEditState());
        return order(u"ID"_s).asInteger();
    }
    QString run(const QStringList& args, int expected)
    {
        QString out, err;
        QTextStream o(&out), e(&err);
        EXPECT_EQ(cli::run(args, o, e), expected)
            << args.join(u' ').toStdString() << ": " << err.toStdString();
        o.flush();
        return out;
    }
};

} // namespace

TEST_F(BudgetFieldsTest, OrdinaryAndBudgetPaymentsFromTheWindowToTheBank)
{
    openForm();
    waitUntilOnScreen();
    // The blank typed after DstINN is deliberate: a later check expects the stored value without
    // it. OKATO is in this shared list, so the ordinary order holds it too.
    const QList<std::pair<QString, QString>> requisites{
        {u"SrcINN"_s, u"1234567894"_s},  {u"SrcKPP"_s, u"123401001"_s}, {u"SrcBIK"_s, u"049999001"_s},
        {u"DstINN"_s, u"7830002293 "_s}, {u"DstKPP"_s, u"987601001"_s}, {u"DstBik"_s, u"049999002"_s},
        {u"OpKind"_s, u"01"_s},          {u"PlatOrder"_s, u"5"_s},      {u"OKATO"_s, u"45378000"_s}};
    const int ordinary = typeOrder(7, requisites);
    QList<std::pair<QString, QString>> budget = requisites;
    budget << std::pair{u"KBK"_s, u"18201061201010000510"_s} << std::pair{u"TaxPeriod"_s, u"0"_s}
           << std::pair{u"DocNo"_s, u"0"_s} << std::pair{u"UIN"_s, u"18209965194320187310"_s};
    const int tax = typeOrder(8, budget);
    // The payer status and basis are picked from lists; the accounts from the directory.
    for (const int id : {ordinary, tax}) {
        // order() works on the current record, so each order must be found and put into edit state
        // before its fields are set.
        ASSERT_TRUE(form->Plat.findKey(id));
        form->Plat.edit();
        order(u"SrcAcc"_s).setValue(u"40702810500000000123"_s);
        order(u"DstAcc"_s).setValue(u"40702810300000000456"_s);
        if (id == tax) {
            order(u"PayerStatus"_s).setValue(u"01"_s);
            order(u"PayBase"_s).setValue(u"0"_s);
        }
        form->Plat.post();
    }
    // The loop ended on the tax order, so that is the record read here.
    EXPECT_EQ(order(u"DstINN"_s).asString(), u"7830002293"_s) << "stored without the blank typed after it";

    // The total of 2 matters as much as the 0: it shows that both orders were checked.
    EXPECT_EQ(run({u"check-orders"_s, folder}, 0), u"не прошли проверку платежек: 0 из 2\n"_s)
        << "neither the ordinary payment's OKATO nor anything else fails";

    const QString text = tempPath(u"orders.txt"_s);
    for (const int id : {ordinary, tax}) {
        print::TReportForm report(QStringLiteral(KESTREL_SOURCE_DIR "/src/print/Forms/Plat.frf"));
        // One ID per report keeps the other order's values off the page, so a match can only come
        // from this order.
        report.setList(QString::number(id));
        report::writeText(report.prepare(), text);
        const QString page = QString::fromUtf8(readFile(text));
        // Comparing with id == tax tests both directions: the value must be on the budget page and
        // must be absent from the ordinary one.
        EXPECT_EQ(page.contains(u"45378000"_s), id == tax) << "field 105 of order " << id;
        EXPECT_EQ(page.contains(u"18209965194320187310"_s), id == tax) << "field 22 of order " << id;
    }

    const QString file = tempPath(u"to_bank.txt"_s);
    run({u"export"_s, folder, u"--ids"_s, u"%1,%2"_s.arg(ordinary).arg(tax), u"--out"_s, file}, 0);
    QStringDecoder d("windows-1251");
    const QString sent = d(readFile(file));
    // Splits the file at the second order's number line, which relies on order 7 being written
    // before order 8. The assertion below also stops the test when the line is not found and
    // indexOf gives -1.
    const qsizetype second = sent.indexOf(u"Номер=8\r\n"_s);
    ASSERT_GT(second, 0);
    const QString first = sent.left(second), last = sent.mid(second);
    EXPECT_FALSE(first.contains(u"ОКАТО="_s)) << "an ordinary payment carries no field 105";
    // The line end in the pattern makes the value exactly 0; a longer code starting with 0 would
    // not match.
    EXPECT_TRUE(first.contains(u"Код=0\r\n"_s));
    EXPECT_TRUE(first.contains(u"ВидОплаты=01\r\n"_s));
    EXPECT_TRUE(last.contains(u"ОКАТО=45378000\r\n"_s));
    EXPECT_TRUE(last.contains(u"Код=18209965194320187310\r\n"_s));
    EXPECT_TRUE(last.contains(u"ПоказательКБК=18201061201010000510\r\n"_s));
}

} // namespace kestrel::test
