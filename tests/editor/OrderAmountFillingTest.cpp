// The amount's hint, the VAT line by format and by expression, and filling the payer and the
// recipient, in the editor alone.

#include "OrderEditorFixture.h"
#include "automation/script/ScriptHost.h"
#include "data/Currency.h"
#include "data/Error.h"
#include "words/Dig2Str.h"

#include <QLocale>

namespace kestrel::test {
namespace {

using data::DataSetState;

TEST(OrderAmountHint, SpellsTheAmountOrSaysThereIsNone)
{
    // The expected hints are written with the built-in words, so these are put back before any
    // amount is spelled.
    restoreDig2StrDefaults();
    struct Hint
    {
        const char* amount;
        QString hint;
    };
    // Zero has its own text however it is written, but five kopecks are a real amount: the rubles
    // are then spelled as zero and the kopecks stay two digits, 05.
    for (const Hint& h : {Hint{"0", u"Сумма платежа не задана"_s}, Hint{"0.00", u"Сумма платежа не задана"_s},
                          Hint{"1234.56", u"Одна тысяча двести тридцать четыре рубля 56 копеек"_s},
                          Hint{"0.05", u"Ноль рублей 05 копеек"_s}, Hint{"2", u"Два рубля 00 копеек"_s}}) {
        SCOPED_TRACE(h.amount);
        EXPECT_EQ(OrderEditor::amountHint(Currency::parse(QString::fromLatin1(h.amount))), h.hint);
    }
    // Exact to the kopeck beyond a double's digits.
    EXPECT_TRUE(
        OrderEditor::amountHint(Currency::parse(u"98765432109876.54")).endsWith(u" рублей 54 копейки"_s));
}

class OrderVatLineTest : public OrderEditorFixture
{
protected:
    // The script host is shared by the whole process, so it is reset after each test of this
    // class, before the database goes away.
    void TearDown() override
    {
        script::ScriptHost::shared().reset();
        OrderEditorFixture::TearDown();
    }
    // Reads through the editor's Plat table, so it needs openEditor() to have run.
    QString line() { return order(u"NDSSTR"_s).asString(); }
};

TEST_F(OrderVatLineTest, ByTheFormatOfTheSettings)
{
    OrderEditor& e = openEditor();
    // The formatted rate uses the locale's decimal point, so the expected text takes it from there
    // instead of assuming a comma or a dot.
    const QString point = QLocale().decimalPoint();
    struct Case
    {
        QString format;
        double nds;
        QString line;
    };
    // An empty format here means the standard one, set in the loop. With no decimals 9.6 and 9.5
    // both print as 10. In the last case %0: goes back to the first argument, so the single rate
    // 20 is printed twice: with two decimals, then with none.
    for (const Case& c :
         {Case{{}, 18, u"НДС 18%"_s}, Case{{}, 0, u"Нет НДС"_s}, Case{{}, 9.6, u"НДС 10%"_s},
          Case{{}, 9.5, u"НДС 10%"_s},
          Case{u"в т.ч. НДС %.2f%% - %0:1.0f"_s, 20, u"в т.ч. НДС 20"_s + point + u"00% - 20"_s}}) {
        SCOPED_TRACE(c.line.toStdString());
        // Set anew for each case, or the format of one case would leak into the next.
        settings.set(SettingId::NDSFmtEd, c.format.isEmpty() ? u"НДС %1.0f%%"_s : c.format);
        e.vatChanged(100, c.nds);
        EXPECT_EQ(line(), c.line);
    }
    // The text for a zero rate has its own setting. The two-part format of the last case is still
    // in force here and must not show.
    settings.set(SettingId::EmptyNDSFmtEd, u"без налога"_s);
    e.vatChanged(100, 0);
    EXPECT_EQ(line(), u"без налога"_s);
}

TEST_F(OrderVatLineTest, OnlyInEditState)
{
    // The stored line deliberately disagrees with the stored rate of 10, so any recalculation in
    // Browse state would be visible.
    storeOrder(1, 0, {{u"NDS"_s, 10.0}, {u"NDSSTR"_s, u"особая строка"_s}});
    OrderEditor& e = openEditor();
    // Drops the new order that opening started; last() then stands on the stored one, outside edit
    // state.
    questions.answer(Questions::No);
    e.last();
    ASSERT_EQ(e.Plat.state(), DataSetState::Browse);
    e.vatChanged(100, 20);
    EXPECT_EQ(line(), u"особая строка"_s);
    EXPECT_EQ(e.Plat.state(), DataSetState::Browse);
}

TEST_F(OrderVatLineTest, AFormatThatDoesNotFitANumberFailsAndTheLineIsKept)
{
    OrderEditor& e = openEditor();
    // Puts a good line in place first, so that the final check can tell a kept line from one that
    // was cleared or half written.
    e.vatChanged(100, 7);
    ASSERT_EQ(line(), u"НДС 7%"_s);
    // %d wants an integer while the rate is a floating-point number, so the formatting throws even
    // for a whole value such as 72.
    settings.set(SettingId::NDSFmtEd, u"НДС %d"_s);
    // Caught by hand, since the message is checked too; the failure after the call covers the case
    // where nothing is thrown.
    try {
        e.vatChanged(100, 72);
        ADD_FAILURE() << "no error";
    } catch (const ConvertError& error) {
        EXPECT_EQ(error.message(), u"Формат 'НДС %d' неверен или не подходит для числа"_s);
    }
    EXPECT_EQ(line(), u"НДС 7%"_s);
}

TEST_F(OrderVatLineTest, ByTheUsersExpression)
{
    OrderEditor& e = openEditor();
    settings.set(SettingId::CalcNDSBySum, true);
    // Total and NDS are the two arguments of vatChanged. For 1180 at 18% the tax contained in the
    // sum is 1180 * 18 / 118 = 180, printed with two decimals by the locale's rules.
    settings.set(SettingId::NDSExpr, u"\"В т.ч. НДС \" & FormatNumber(Total * NDS / (100 + NDS), 2)"_s);
    e.vatChanged(1180, 18);
    EXPECT_EQ(line(), u"В т.ч. НДС "_s + QLocale().toString(180.0, 'f', 2));
    e.vatChanged(1180, 0);
    EXPECT_EQ(line(), u"Нет НДС"_s) << "a zero rate takes the zero text, not the script";
    // An expression of several lines, in any line ending.
    settings.set(SettingId::NDSExpr, u"\"НДС \" & NDS & _\r\n\" от \" & _\n Total"_s);
    // Joined without FormatNumber, the values come out as plain 20 and 500, with no decimals
    // added.
    e.vatChanged(500, 20);
    EXPECT_EQ(line(), u"НДС 20 от 500"_s);

    // An unfinished expression, an undefined function and a loop handed to Eval break in different
    // ways, yet all must reach the caller as ScriptHostError and leave the line from the last good
    // expression.
    for (const QString& broken : {u"1 +"_s, u"Undefined(1)"_s, u"Eval(\"Do : Loop\")"_s}) {
        SCOPED_TRACE(broken.toStdString());
        settings.set(SettingId::NDSExpr, broken);
        EXPECT_THROW(e.vatChanged(500, 10), script::ScriptHostError);
        EXPECT_EQ(line(), u"НДС 20 от 500"_s);
    }
    EXPECT_TRUE(questions.errors.isEmpty()) << "the caller shows the failure";
}

class OrderFillingTest : public OrderEditorFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the rows below need its database. The payer gets two
        // accounts, to show which one is picked, the recipient has a purpose text, and the bare
        // enterprise has neither bank nor account.
        OrderEditorFixture::SetUp();
        bank = addRow(u"BANK"_s, {{u"Name"_s, u"Северный банк"_s},
                                  {u"BIK"_s, u"044525225"_s},
                                  {u"KorAcc"_s, u"30101810400000000225"_s}});
        payer = client(u"Восток"_s, u"ООО «Восток»"_s, {});
        recipient = client(u"Заря"_s, u"АО «Заря»"_s, u"Оплата по договору"_s);
        bare = addRow(u"Enterprise"_s, {{u"ShortName"_s, u"Пусто"_s}, {u"Name"_s, u"ИП Пустов"_s}});
        addRow(u"Account"_s, {{u"Enterprise"_s, payer}, {u"No"_s, u"40702810000000000001"_s}});
        addRow(u"Account"_s, {{u"Enterprise"_s, payer}, {u"No"_s, u"40702810000000000002"_s}});
        addRow(u"Account"_s, {{u"Enterprise"_s, recipient}, {u"No"_s, u"40702810000000000009"_s}});
    }
    int client(const QString& shortName, const QString& name, const QVariant& purpose)
    {
        return addClient(shortName, name, purpose, bank);
    }
    // Collects one side of the order in a fixed sequence that the expected lists must follow. The
    // prefix, Src or Dst, selects the side.
    QStringList side(const QString& prefix)
    {
        QStringList out;
        for (const char* suffix : {"Code", "ShortName", "Name", "INN", "Bank", "BIK", "KorAcc", "KPP", "Acc"})
            out << order(prefix + QString::fromLatin1(suffix)).asString();
        return out;
    }

    int bank = 0, payer = 0, recipient = 0, bare = 0;
};

TEST_F(OrderFillingTest, APayerAndARecipientComeWithTheirBanksAndFirstAccounts)
{
    OrderEditor& e = openEditor();
    EXPECT_FALSE(e.fillSide(true, false)) << "no payer: nothing to fill";
    EXPECT_TRUE(order(u"SrcShortName"_s).isNull());

    order(u"Src"_s).setValue(payer);
    order(u"Dst"_s).setValue(recipient);
    // The first argument chooses the side: true fills the Src fields from the payer, false the Dst
    // fields from the recipient. Of the payer's two accounts the one added first, ending in 1, is
    // taken.
    EXPECT_TRUE(e.fillSide(true, false));
    EXPECT_EQ(side(u"Src"_s), (QStringList{u"K-Восток"_s, u"Восток"_s, u"ООО «Восток»"_s, u"7701Восток"_s,
                                           u"Северный банк"_s, u"044525225"_s, u"30101810400000000225"_s,
                                           u"770101001"_s, u"40702810000000000001"_s}));
    EXPECT_TRUE(order(u"OKATO"_s).isNull()) << "the payer's OKATO is never copied";
    EXPECT_TRUE(order(u"Rem"_s).isNull());

    EXPECT_TRUE(e.fillSide(false, false));
    EXPECT_EQ(order(u"DstBank"_s).asString(), u"Северный банк"_s);
    EXPECT_EQ(order(u"DstAcc"_s).asString(), u"40702810000000000009"_s);
    EXPECT_EQ(order(u"OKATO"_s).asString(), u"45286555000"_s);
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Оплата по договору"_s)
        << "the recipient's purpose into an empty text";
    order(u"Rem"_s).setAsString(u"Своя"_s);
    e.fillSide(false, false);
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Своя"_s) << "a typed purpose text stays";
}

TEST_F(OrderFillingTest, AnEnterpriseWithoutAccountsOrBank)
{
    // The order starts with an account but no payer, so the account seen after filling can come
    // from nowhere else.
    storeOrder(1, payer, {{u"SrcAcc"_s, u"40702810000000000002"_s}});
    OrderEditor& e = openEditor();
    questions.answer(Questions::No);
    e.last();
    ASSERT_EQ(e.Plat.state(), DataSetState::Browse);
    // Fields are set directly below, so the stored order has to be put into edit state first.
    ensureEditing();
    order(u"Src"_s).setValue(bare);
    EXPECT_TRUE(e.fillSide(true, false));
    EXPECT_EQ(side(u"Src"_s),
              (QStringList{{}, u"Пусто"_s, u"ИП Пустов"_s, {}, {}, {}, {}, {}, u"40702810000000000002"_s}))
        << "no bank: its own details, the bank's empty; no account: the account stays";
    // The second argument tells that the enterprise was replaced. With false the old account
    // survived the filling above; with true it is cleared, as the new enterprise has none to
    // offer.
    EXPECT_TRUE(e.fillSide(true, true));
    EXPECT_TRUE(order(u"SrcAcc"_s).isNull()) << "another enterprise never keeps the previous one's account";
}

TEST_F(OrderFillingTest, AddingATypedAccount)
{
    OrderEditor& e = openEditor();
    // An empty number ends the call silently, even without a payer. A number without a payer gives
    // a message, so the two calls leave exactly one.
    e.addAccount(true, {});
    e.addAccount(true, u"40702810000000000077"_s);
    EXPECT_TRUE(questions.asked.isEmpty()) << "no number, or no payer: nothing to ask";
    EXPECT_EQ(questions.informed, QStringList{u"Счет не добавлен: в платежке не указан плательщик."_s});

    order(u"Src"_s).setValue(payer);
    // Refusing leaves the account field null. The dialog also prefers No, so a careless Enter adds
    // nothing.
    questions.answer(Questions::No);
    e.addAccount(true, u"40702810000000000077"_s);
    EXPECT_EQ(questions.asked,
              QStringList{u"Счет не найден. Добавить счет 40702810000000000077 к клиенту ООО «Восток»?"_s});
    EXPECT_EQ(questions.preferredOnes, QList<Questions::Answer>{Questions::No});
    EXPECT_TRUE(order(u"SrcAcc"_s).isNull());

    questions.answer(Questions::Yes);
    e.addAccount(true, u"40702810000000000077"_s);
    EXPECT_EQ(order(u"SrcAcc"_s).asString(), u"40702810000000000077"_s);
    // Looks in the table of accounts itself, since a filled order field alone would not prove that
    // a row was added.
    EXPECT_TRUE(e.SrcAccTab.locate(u"No"_s, u"40702810000000000077"_s));
    EXPECT_EQ(e.SrcAccTab.fieldByName(u"Enterprise"_s).asInteger(), payer)
        << "added to the order's own payer";
    EXPECT_EQ(questions.pendingAnswers(), 0);
}

} // namespace
} // namespace kestrel::test
