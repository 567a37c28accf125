// The bank and enterprise windows check their current rows as the user moves and types, and the bank
// window loads the Bank of Russia's directory.
#include "directories/RowChecks.h"

#include "DirectoriesFixture.h"
#include "controls/DBEdit.h"
#include "controls/DBGrid.h"
#include "directories/TBanksForm.h"
#include "directories/TClientForm.h"

#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>

namespace kestrel::test {

namespace {

// Adds a writer of directory files, to which the tests point the file prompt of the bank window's
// load button.
class RowChecksTest : public DirectoriesFixture
{
protected:
    // A directory of `count` banks; the first is the one stored as "Старое имя".
    QString writeDirectory(int count)
    {
        QString xml =
            u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\" "
            u"InfoTypeCode=\"FIRR\">\n"_s;
        for (int i = 0; i < count; ++i) {
            // Entry 0 has the BIK of the bank the tests store beforehand, so a load changes that
            // bank and adds the others. Their BIKs are 04 and the index in seven digits: 12 gives
            // 040000012.
            const QString bik = i == 0 ? u"044525225"_s : u"04%1"_s.arg(i, 7, 10, QLatin1Char('0'));
            xml +=
                u"<BICDirectoryEntry BIC=\"%1\"><ParticipantInfo NameP=\"Банк %2\" Tnp=\"г\" Nnp=\"Москва\" "
                u"PtType=\"20\"/><Accounts Account=\"3010181000000000%3\" RegulationAccountType=\"CRSA\" "
                u"AccountStatus=\"ACAC\"/></BICDirectoryEntry>\n"_s.arg(bik)
                    .arg(i)
                    .arg(bik.right(3).rightJustified(4, u'0'));
        }
        xml += u"</ED807>\n"_s;
        // The bytes must be in the encoding the XML header names, or the Russian names would be
        // misread.
        QStringEncoder e("windows-1251");
        const QString path = tempPath(u"bik.xml"_s);
        writeFile(path, e(xml));
        return path;
    }
};

} // namespace

TEST_F(RowChecksTest, TheBankWindowMarksAWrongCorrespondentAccount)
{
    // Two banks with one BIK, whose accounts differ in the ninth digit alone: 4 is the right
    // control key for this BIK, 5 is not.
    addBank(u"Альфа"_s, u"044525225"_s, u"30101810400000000225"_s);
    addBank(u"Бета"_s, u"044525225"_s, u"30101810500000000225"_s);
    TBanksForm form;
    form.show();
    auto* checks = form.findChild<RowChecks*>(u"BankChecks"_s);
    ASSERT_TRUE(checks);
    form.Qry.first();
    // The marks are read after pending events are handled, as a check may run from the event loop
    // and not during the move itself.
    QCoreApplication::processEvents();
    EXPECT_FALSE(checks->isMarked(form.KorAccEd));
    form.Qry.next();
    QCoreApplication::processEvents();
    EXPECT_FALSE(checks->isMarked(form.BIKEd));
    EXPECT_TRUE(checks->isMarked(form.KorAccEd));
    EXPECT_EQ(
        form.KorAccEd->toolTip(),
        u"Корсчет: не соответствует БИК 044525225: не сходится контрольный ключ (9-я цифра должна быть 4)"_s);

    form.BIKEd->setFocus();
    // Leaves the BIK with fewer than nine digits while the row is not posted, so the mark has to
    // come from the text being typed.
    QTest::keyClick(form.BIKEd, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_TRUE(checks->isMarked(form.BIKEd)) << "checked as typed";
    EXPECT_EQ(form.BIKEd->toolTip(), u"БИК: должен состоять из 9 цифр"_s);
}

TEST_F(RowChecksTest, TheBankWindowLoadsTheDirectoryWithProgressAndReport)
{
    // One stored bank is in the file and one is not, which gives the report a changed bank and one
    // out of operation. The ID is kept to find the first again.
    const int old = addBank(u"Старое имя"_s, u"044525225"_s, u"30101810400000000225"_s);
    addBank(u"Ушедший"_s, u"049999777"_s);
    const QString file = writeDirectory(1200);
    TBanksForm form;
    form.show();
    auto* load = form.findChild<QPushButton*>(u"LoadBikBtn"_s);
    ASSERT_TRUE(load);

    // A stop asked for in the progress window changes nothing.
    prompter.answerFile(file);
    // Stops at the first report, when a load may already have read entries; the count below must
    // still be the two stored banks.
    prompter.onProgress = [](int, int) { return false; };
    load->click();
    EXPECT_EQ(prompter.informed.last(), u"Загрузка справочника БИК прервана: список банков не изменен"_s);
    EXPECT_EQ(rows(u"SELECT count(*) FROM BANK"_s), QStringList(u"2"_s));

    std::vector<int> steps;
    prompter.onProgress = [&](int done, int maximum) {
        EXPECT_EQ(maximum, 1200);
        steps.push_back(done);
        return true;
    };
    // Each load asks for its file, so the name is answered anew.
    prompter.answerFile(file);
    load->click();
    // A step every 500 entries and one at the end, as 1200 is not a multiple of 500.
    EXPECT_EQ(steps, (std::vector<int>{500, 1000, 1200}));
    EXPECT_EQ(prompter.progressTexts.last(), u"Загрузка справочника БИК"_s);
    // Of the 1200 entries one matches a stored BIK and is changed, which leaves 1199 to add. The
    // bank missing from the file is reported but stays, hence 1201 rows in the list below.
    EXPECT_EQ(prompter.informed.last(),
              u"Справочник БИК загружен: 1200 банков.\nДобавлено: 1199, изменено: 1, без "
              u"изменений: 0, не работают: 1.\n\nНе работают (в списке оставлены):\nБИК "
              u"049999777 «Ушедший»: нет в справочнике"_s);
    // The same ID shows that the row was updated in place and not replaced, so enterprises
    // pointing to the bank keep their link. The town from Tnp and Nnp is added to the name.
    EXPECT_EQ(rows(u"SELECT ID, Name FROM BANK WHERE BIK = '044525225'"_s),
              QStringList(u"%1|Банк 0 г. Москва"_s.arg(old)));
    EXPECT_EQ(form.Qry.recordCount(), 1201) << "the list shows the loaded banks";

    // Changes not yet written are not mixed with a load.
    form.Qry.first();
    // Leaves an edit open without posting it. No file name is queued for the click that follows,
    // because the window is expected to refuse before it asks for one.
    form.Qry.edit();
    form.Qry.fieldByName(u"Name"_s).setValue(u"Правка"_s);
    load->click();
    EXPECT_EQ(prompter.informed.last(), u"Сначала запишите изменения списка банков (ОК) или отмените их."_s);
}

// After a load the list shows the columns it showed before (the key stays hidden, the widths and
// titles stay), and the report counts the banks as Russian counts them.
TEST_F(RowChecksTest, TheBankWindowKeepsItsColumnsOverALoad)
{
    addBank(u"Старое имя"_s, u"044525225"_s, u"30101810400000000225"_s);
    // These are 049999000 to 049999011, which no directory below contains: the longest one there
    // ends at 040000020.
    for (int i = 0; i < 12; ++i) // out of operation: the report lists ten and counts the rest
        addBank(u"Ушедший %1"_s.arg(i), u"0499990%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    TBanksForm form;
    form.show();
    // Lists each column as title:width, so a key column that came back, a lost title and a reset
    // width would all change the list.
    const auto columns = [&form] {
        QStringList out;
        for (int c = 0; c < form.Grid->model()->columnCount(); ++c)
            out << form.Grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() + u':' +
                       QString::number(form.Grid->columnWidth(c));
        return out;
    };
    // A width set by hand, so that columns rebuilt with their default widths would be noticed.
    form.Grid->setColumnWidth(1, 77);
    const QStringList before = columns();
    ASSERT_EQ(before.size(), 3);
    ASSERT_TRUE(before[0].startsWith(u"Название:"_s));
    // The counts cover the Russian plural forms: 1 and 21 take "банк", 3 takes "банка", and 12
    // takes "банков" although it ends in 2. The 3 has to come first, since the following load of 1
    // leaves out the entries 040000001 and 040000002 that it added.
    for (const auto& [count, said] : std::vector<std::pair<int, QString>>{
             {3, u"3 банка"_s}, {1, u"1 банк"_s}, {21, u"21 банк"_s}, {12, u"12 банков"_s}}) {
        prompter.answerFile(writeDirectory(count));
        form.findChild<QPushButton*>(u"LoadBikBtn"_s)->click();
        EXPECT_TRUE(prompter.informed.last().startsWith(u"Справочник БИК загружен: %1.\n"_s.arg(said)))
            << prompter.informed.last().toStdString();
        EXPECT_EQ(columns(), before);
        if (count == 3) { // the twelve gone ones only (later loads leave earlier banks out too)
            EXPECT_EQ(prompter.informed.last().count(u"\nБИК 0499990"_s), 10);
            EXPECT_TRUE(prompter.informed.last().endsWith(u"\n… и еще 2 банка"_s));
        }
    }
}

TEST_F(RowChecksTest, TheEnterpriseWindowChecksInnAndTheAccountAgainstTheBank)
{
    // Both numbers of the enterprise are wrong in one digit. The first nine digits of the INN,
    // weighted 2, 4, 10, 3, 5, 9, 4, 6, 8, add up to 279, which leaves 4 modulo 11, but the number
    // ends in 5. The account has 5 as its ninth digit where this bank's BIK calls for 8.
    const int bank = addBank(u"Тестбанк"_s, u"049999001"_s, u"30101810900000000001"_s);
    const int e = addEnterprise(u"Образец"_s, u"ООО Образец"_s, bank);
    data::Query q;
    // Written by SQL before the form opens, as addEnterprise takes no INN.
    q.setSql(u"UPDATE Enterprise SET INN = '1234567895' WHERE ID = %1"_s.arg(e));
    q.execSql();
    addRow(u"Account.DB"_s, {{u"Enterprise"_s, e}, {u"No"_s, u"40702810500000000124"_s}});
    TClientForm form;
    form.show();
    form.ClientTab.first();
    // Ends only on the enterprise added above, so the form's table has to contain it.
    while (form.ClientTab.fieldByName(u"ID"_s).asInteger() != e)
        form.ClientTab.next();
    QCoreApplication::processEvents();
    auto* checks = form.findChild<RowChecks*>(u"ClientChecks"_s);
    ASSERT_TRUE(checks);
    EXPECT_TRUE(checks->isMarked(form.INNEd));
    EXPECT_EQ(form.INNEd->toolTip(), u"ИНН: неверное контрольное число: 10-я цифра должна быть 4"_s);
    // Exactly the INN and the account are found, the account last. Accounts are rows of a grid, so
    // the grid as a whole is marked and the message names the number.
    EXPECT_EQ(checks->findings().size(), 2);
    EXPECT_TRUE(checks->isMarked(form.AccGrid));
    EXPECT_EQ(
        checks->findings().last().message,
        u"Счет 40702810500000000124: не соответствует БИК 049999001: не сходится контрольный ключ (9-я цифра "
        u"должна быть 8)"_s);
}

} // namespace kestrel::test
