// The order list writes its selected orders to the bank client's file, after warning about requisites.
#include "ListFixture.h"
#include "list/BankExchange.h"
#include "list/TPlatForm.h"

#include <QAction>
#include <QPushButton>
#include <QStringDecoder>

namespace kestrel::test {

namespace {

class BankExportTest : public ListFixture
{
protected:
    // Payments 3 and 4 differ in the last digit of the recipient's account. 456 agrees with the
    // BIK and 457 does not, as its key would have to be 6 instead of 3, so the warning has one
    // order to name.
    void addTwo()
    {
        for (const auto& [no, day] : {std::pair{3, 10}, std::pair{4, 11}})
            addRow(u"PLAT.DB"_s,
                   {{u"No"_s, no},
                    {u"Date"_s, QDate(2025, 1, day)},
                    {u"Total"_s, 100},
                    {u"OpKind"_s, u"01"_s},
                    {u"PlatOrder"_s, u"5"_s},
                    {u"Rem"_s, u"Оплата"_s},
                    {u"SrcINN"_s, u"1234567894"_s},
                    {u"SrcBIK"_s, u"049999001"_s},
                    {u"SrcAcc"_s, u"40702810500000000123"_s},
                    {u"DstBik"_s, u"049999002"_s},
                    {u"DstAcc"_s, no == 3 ? u"40702810300000000456"_s : u"40702810300000000457"_s}});
    }
    // The file is written in windows-1251, so its Cyrillic has to be decoded before it can be
    // compared.
    QString decoded(const QString& path)
    {
        QStringDecoder d("windows-1251");
        return d(readFile(path));
    }
};

} // namespace

TEST_F(BankExportTest, TheButtonWritesTheSelectedOrdersAfterTheWarning)
{
    addTwo();
    TPlatForm form;
    form.resize(900, 600);
    form.show();
    auto* button = form.findChild<QPushButton*>(u"BankExportBtn"_s);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), u"В банк"_s);
    // Both rows stay selected after the refused export, and the menu item below works on the same
    // selection.
    ctrlClickRow(*form.RxDBGrid1, 0);
    ctrlClickRow(*form.RxDBGrid1, 1);

    // The warning is answered No: nothing is written, no file is asked for.
    prompter.answer(QMessageBox::No);
    button->click();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0],
              u"В реквизитах есть ошибки:\n\n№ 4: Счет получателя: не соответствует БИК 049999002: "
              u"не сходится контрольный ключ (9-я цифра должна быть 6)\n\nВыгрузить в банк все равно?"_s);
    EXPECT_TRUE(prompter.prompts.isEmpty());

    const QString file = tempPath(u"out.txt"_s);
    // Answers are queued before the action, because trigger() runs the export with its dialogs
    // before it returns.
    prompter.answer(QMessageBox::Yes);
    prompter.answerFile(file);
    auto* item = form.findChild<QAction*>(u"BankExportItm"_s);
    ASSERT_TRUE(item);
    EXPECT_TRUE(form.RxDBGrid1->actions().contains(item)) << "in the grid's context menu";
    item->trigger();
    EXPECT_EQ(prompter.prompts, QStringList(u"Выгрузить в банк"_s));
    EXPECT_EQ(prompter.informed.last(), u"Выгружено платежек: 2.\nФайл: %1 (кодировка Windows)"_s.arg(file));
    const QString text = decoded(file);
    EXPECT_TRUE(text.contains(u"СекцияДокумент=Платежное поручение\r\nНомер=3\r\n"_s));
    EXPECT_TRUE(text.contains(u"СекцияДокумент=Платежное поручение\r\nНомер=4\r\n"_s));
}

TEST_F(BankExportTest, ImportReportsWhatWasLoaded)
{
    addTwo();
    const QString file = tempPath(u"out.txt"_s);
    prompter.answer(QMessageBox::Yes);
    prompter.answerFile(file);
    // The rows are named by 1 and 2 here, not by their payment numbers 3 and 4.
    ASSERT_TRUE(exportOrdersToBank(nullptr, u"1,2"_s));
    prompter.answerFile(file);
    // The file comes back into the database it was written from, so both payments exist already:
    // none is loaded and nothing is doubled.
    EXPECT_EQ(importOrdersFromBank(nullptr), 0);
    // Just the start is compared, which leaves the rest of the report open.
    EXPECT_TRUE(prompter.informed.last().startsWith(
        u"Загружено платежек: 0 из 2.\n\nПлатежка № 3 от 10.01.2025 (строка 12): пропущена — такая платежка уже есть"_s))
        << prompter.informed.last().toStdString();

    writeFile(file, "1CClientBankExchange\r\nX\r\n");
    prompter.answerFile(file);
    try {
        importOrdersFromBank(nullptr);
        // Without this, a reader that threw nothing would pass unnoticed.
        ADD_FAILURE() << "a malformed file was read";
    } catch (const Error& e) {
        EXPECT_EQ(
            e.message(),
            u"Файл \"%1\" не загружен: строка 2: ожидалась строка вида «Ключ=Значение»: «X»"_s.arg(file));
    }
}

} // namespace kestrel::test
