/*
 * Checks the settings window from its defaults to its effect on the rest of the program. The form
 * reads the INI file when it is constructed and again when it is shown, and writes it on
 * storeSettings(), on accept() and on destruction, so tests simulate a restart by ending one
 * form's scope and making another. Money words, the zero-kopeck switch, month names and the year
 * width act outside the form, which is why tests check them through CurToString(), fmtDateTime()
 * and DateEdit, and reset them before trusting a restored value.
 */
#include "settings/window/PropsForm.h"

#include "GuiSupport.h"
#include "ScriptedPrompter.h"
#include "WordsFixture.h"
#include "controls/DateEdit.h"
#include "controls/RadioGroup.h"
#include "data/Error.h"
#include "words/DateUtilities.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::ScriptedPrompter;
using kestrel::test::WordsFixture;

namespace {

// Gives each test the settings file path, a way to fill that file before a form reads it, and a
// prompter that collects the messages shown to the user.
class PropsFormTest : public WordsFixture
{
protected:
    void SetUp() override
    {
        WordsFixture::SetUp();
        // The year width is a static setting of DateEdit and would carry over from one test to the
        // next, so it is set to four digits both before and after each test.
        DateEdit::setYearDigits(4);
    }
    void TearDown() override
    {
        DateEdit::setYearDigits(4);
        WordsFixture::TearDown();
    }

    QString iniPath() const { return configPath(u"Kestrel21.INI"_s); }
    // Written as UTF-8, so the Cyrillic values in the tests reach the form only if it reads the
    // file in that encoding.
    void writeIni(const QString& text) { kestrel::test::writeFile(iniPath(), text.toUtf8()); }
    std::unique_ptr<TPropsForm> makeForm() { return std::make_unique<TPropsForm>(); }
    static QString props() { return u"Properties"_s; }

    // A member, so it already exists when a test constructs its form: restoring can report a
    // problem from within the constructor, and tests read that report from informed.
    ScriptedPrompter m_prompter;
};

TEST_F(PropsFormTest, EveryControlStartsAtItsDefaultOnItsPage)
{
    const auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), u"Параметры"_s);
    // The order matters, because the table of controls below refers to pages by their index in
    // this list.
    const QStringList pages = {u"Макет"_s,       u"Вид"_s,    u"Новая платежка"_s,
                               u"Инструменты"_s, u"Валюта"_s, u"НДС"_s};
    ASSERT_EQ(form->Pages->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(form->Pages->tabText(i), pages.at(i));
    EXPECT_EQ(form->Pages->currentIndex(), 0);

    const struct
    {
        QWidget* control;
        int page;
    } placed[] = {
        {form->PrnDateFmt, 0},
        {form->SPDateFormat, 0},
        {form->Monthes, 0},
        {form->TestDate, 0},
        {form->TestPanel, 0},
        {form->YearDigits, 1},
        {form->DefOpKind, 2},
        {form->DefPlatDate, 2},
        {form->DefPlatOrder, 2},
        {form->RefreshContragentsAttributesWhenCopy, 2},
        {form->CopyMakesNewPlat, 2},
        {form->ArcEdit, 3},
        {form->ArcParamsEdit, 3},
        {form->AliasLab, 3},
        {form->rub1, 4},
        {form->rub2, 4},
        {form->rub3, 4},
        {form->RubSex, 4},
        {form->kop1, 4},
        {form->kop2, 4},
        {form->kop3, 4},
        {form->kopSex, 4},
        {form->PrintZeroKops, 4},
        {form->TotalFmt, 4},
        {form->TestEd, 4},
        {form->BitBtn2, 4},
        {form->TestLab, 4},
        {form->NDSFmtEd, 5},
        {form->EmptyNDSFmtEd, 5},
        {form->CalcNDSBySum, 5},
        {form->NDSLang, 5},
        {form->NDSExpr, 5},
    };
    // Asks for any ancestor, not the direct parent, so a control may sit inside a group box on its
    // page.
    for (const auto& p : placed)
        EXPECT_TRUE(form->Pages->widget(p.page)->isAncestorOf(p.control))
            << p.control->objectName().toStdString();
    // The form has not been shown, so isVisible() would be false for every control. isVisibleTo()
    // tells whether the label would appear together with the form, and this one must not, although
    // it carries a stored value.
    EXPECT_FALSE(form->DefLab->isVisibleTo(form.get()));

    EXPECT_EQ(form->prnDateFmt(), u"dd mmmm yyyy"_s);
    EXPECT_EQ(form->spDateFormat(), u"dd.mm.yyyy"_s);
    // Twelve month names and an empty thirteenth line; index 0 is January, so November is 10.
    ASSERT_EQ(form->monthes().size(), 13);
    EXPECT_EQ(form->monthes().at(0), u"января"_s);
    EXPECT_EQ(form->monthes().at(11), u"декабря"_s);
    EXPECT_EQ(form->monthes().at(12), QString());
    // This is the index of the chosen button, not a number of digits: 0 keeps the default, 1 means
    // two digits and 2 means four.
    EXPECT_EQ(form->yearDigits(), 0);
    EXPECT_EQ(form->YearDigits->button(2)->text(), u"Четыре знака (01.01.1999)"_s);
    EXPECT_EQ(form->defOpKind(), QString());
    EXPECT_EQ(form->defPlatDate(), 0);
    EXPECT_EQ(form->defPlatOrder(), QString());
    EXPECT_FALSE(form->refreshContragentsAttributesWhenCopy());
    EXPECT_EQ(form->RefreshContragentsAttributesWhenCopy->toolTip(),
              u"При копировании платежки обновлять реквизиты контрагентов из справочника"_s);
    EXPECT_FALSE(form->copyMakesNewPlat());
    EXPECT_EQ(form->arcEdit(), u"rar"_s);
    EXPECT_EQ(form->arcParamsEdit(), u"a A:\\platdb %s\\*.*"_s);
    EXPECT_EQ(form->rub1Text(), u"рубль"_s);
    EXPECT_EQ(form->rub2Text(), u"рубля"_s);
    EXPECT_EQ(form->rub3Text(), u"рублей"_s);
    EXPECT_EQ(form->rubSex(), 0);
    EXPECT_EQ(form->kop1Text(), u"копейка"_s);
    EXPECT_EQ(form->kop2Text(), u"копейки"_s);
    EXPECT_EQ(form->kop3Text(), u"копеек"_s);
    // Index 1 is the feminine gender, as fits "копейка", while the rouble above starts at 0, the
    // masculine.
    EXPECT_EQ(form->kopSexIndex(), 1);
    EXPECT_TRUE(form->printZeroKops());
    EXPECT_FALSE(form->PrintZeroKops->toolTip().isEmpty());
    EXPECT_EQ(form->totalFmt(), u"%Р-%к"_s);
    EXPECT_EQ(form->ndsFmtEd(), u"НДС %1.0f%%"_s);
    EXPECT_EQ(form->emptyNdsFmtEd(), u"Нет НДС"_s);
    EXPECT_FALSE(form->calcNdsBySum());
    EXPECT_EQ(form->ndsLang(), u"VBScript"_s);
    EXPECT_TRUE(form->NDSLang->isReadOnly());
    EXPECT_EQ(form->ndsExpr(), QString());
    EXPECT_EQ(form->defLab(), QString());
    EXPECT_EQ(form->TestLab->text(), u"Текст"_s);
    EXPECT_EQ(form->TestDate->date(), today());
}

// A key consists of the control's name, an underscore and the property that is stored, such as
// RubSex_ItemIndex. Numbers and switches are written as text, the latter as True or False.
TEST_F(PropsFormTest, StoresEachItemUnderItsControlAndPropertyKey)
{
    auto form = makeForm();
    form->rub1->setText(u"гривна"_s);
    form->RubSex->setItemIndex(1);
    form->PrintZeroKops->setChecked(false);
    form->DefPlatDate->setValue(3);
    // Set to a value of its own to show that it is not stored: the loop at the end looks for keys
    // of this control.
    form->setAliasLab(u"/data/db"_s);
    form->storeSettings();

    const IniFile ini(iniPath());
    EXPECT_EQ(ini.readString(props(), u"rub1_Text"_s), u"гривна"_s);
    EXPECT_EQ(ini.readString(props(), u"RubSex_ItemIndex"_s), u"1"_s);
    EXPECT_EQ(ini.readString(props(), u"PrintZeroKops_Checked"_s), u"False"_s);
    EXPECT_EQ(ini.readString(props(), u"CalcNDSBySum_Checked"_s), u"False"_s);
    EXPECT_EQ(ini.readString(props(), u"DefPlatDate_Value"_s), u"3"_s);
    EXPECT_EQ(ini.readString(props(), u"DefLab_Caption"_s), QString());
    EXPECT_EQ(ini.readString(props(), u"State"_s), u"Normal"_s);
    // A list does not fit one key, so it goes to a section of its own named after the control. The
    // empty last line counts too, hence 13.
    const QStringList months = ini.readStrings(u"Properties.Monthes_Lines"_s);
    ASSERT_EQ(months.size(), 13);
    EXPECT_EQ(months.at(10), u"ноября"_s);
    EXPECT_FALSE(ini.hasSection(u"Properties.NDSExpr_Lines"_s)); // empty list
    const QStringList keys = ini.keys(props());
    EXPECT_EQ(keys.size(), 25); // 24 items of the section (the two lists have their own) and the state
    for (const QString& notStored : {u"NDSLang"_s, u"AliasLab"_s, u"TestDate"_s, u"TestEd"_s}) {
        // The underscore ends the control's name, so a key of another control that merely begins
        // with the same letters would not match.
        for (const QString& k : keys)
            EXPECT_FALSE(k.startsWith(notStored + u'_')) << k.toStdString();
    }
}

TEST_F(PropsFormTest, SettingsSurviveARestart)
{
    // The value holds a line break followed by what looks like a section and a key. Written as it
    // is, it would split into extra lines and could replace DefLab_Caption, so it must come back
    // whole and the payer must still be "Ромашка".
    const QString injected = u"a %s\n[Properties]\nDefLab_Caption=evil"_s;
    {
        auto form = makeForm();
        // The lines from here to the switch for refreshing attributes change all 26 stored items,
        // 24 single values and two lists, away from their defaults. An item missing from either
        // the writing or the reading would show up with its default below.
        form->DefLab->setText(u"Ромашка"_s);
        form->ArcEdit->setText(u"/usr/bin/7z"_s);
        form->ArcParamsEdit->setText(injected);
        form->CopyMakesNewPlat->setChecked(true);
        form->DefOpKind->setText(u"01"_s);
        form->DefPlatDate->setValue(5);
        form->DefPlatOrder->setText(u"6"_s);
        form->YearDigits->setItemIndex(1);
        form->rub1->setText(u"гривна"_s);
        form->rub2->setText(u"гривны"_s);
        form->rub3->setText(u"гривен"_s);
        form->RubSex->setItemIndex(1);
        form->PrnDateFmt->setText(u"dd.mm.yy"_s);
        form->kop1->setText(u"цент"_s);
        form->kop2->setText(u"цента"_s);
        form->kop3->setText(u"центов"_s);
        form->kopSex->setItemIndex(0);
        // Shorter than the default list on purpose: exactly two lines must come back, so the
        // stored list replaces the thirteen built-in ones and is not merged with them.
        TPropsForm::setMemoLines(form->Monthes, {u"a"_s, u"b"_s});
        form->TotalFmt->setText(u"%Р=%К"_s);
        form->SPDateFormat->setText(u"dd/mm/yyyy"_s);
        form->PrintZeroKops->setChecked(false);
        form->NDSFmtEd->setText(u"VAT %1.0f%%"_s);
        form->EmptyNDSFmtEd->setText(u"без НДС"_s);
        form->CalcNDSBySum->setChecked(true);
        form->NDSExpr->setPlainText(u"x = 1\ny = 2"_s);
        form->RefreshContragentsAttributesWhenCopy->setChecked(true);
        form->setWindowState(Qt::WindowMaximized);
    } // destroyed at program end: written

    // The first form has already changed the money words of the running program. Without this
    // reset and the next one, the checks on spelling and year width would pass even if nothing
    // were read from the file.
    restoreDig2StrDefaults(); // a new run
    DateEdit::setYearDigits(4);
    const auto form = makeForm();
    EXPECT_EQ(form->defLab(), u"Ромашка"_s);
    EXPECT_EQ(form->arcEdit(), u"/usr/bin/7z"_s);
    EXPECT_EQ(form->arcParamsEdit(), injected);
    EXPECT_TRUE(form->copyMakesNewPlat());
    EXPECT_EQ(form->defOpKind(), u"01"_s);
    EXPECT_EQ(form->defPlatDate(), 5);
    EXPECT_EQ(form->defPlatOrder(), u"6"_s);
    EXPECT_EQ(form->yearDigits(), 1);
    // Button 1 stands for two digits, and the width was just set to 4, so the 2 can only come from
    // the restore.
    EXPECT_EQ(DateEdit::yearDigits(), 2);
    EXPECT_EQ(form->prnDateFmt(), u"dd.mm.yy"_s);
    EXPECT_EQ(form->kopSexIndex(), 0);
    EXPECT_EQ(form->monthes(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(form->totalFmt(), u"%Р=%К"_s);
    EXPECT_EQ(form->spDateFormat(), u"dd/mm/yyyy"_s);
    EXPECT_FALSE(form->printZeroKops());
    EXPECT_EQ(form->ndsFmtEd(), u"VAT %1.0f%%"_s);
    EXPECT_EQ(form->emptyNdsFmtEd(), u"без НДС"_s);
    EXPECT_TRUE(form->calcNdsBySum());
    EXPECT_EQ(form->ndsExpr(), u"x = 1\ny = 2"_s);
    EXPECT_TRUE(form->refreshContragentsAttributesWhenCopy());
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    // The restored money words reached the spelling module.
    EXPECT_EQ(CurToString(money(2)), u"Две гривны"_s);
    // Kopecks other than zero are printed even with the switch off, and 3 takes the second form,
    // "цента".
    EXPECT_EQ(CurToString(money(1.03)), u"Одна гривна 03 цента"_s);
    EXPECT_TRUE(m_prompter.informed.isEmpty()) << m_prompter.informed.join(u'|').toStdString();
}

TEST_F(PropsFormTest, EmptiedMonthListErasesItsSectionAndTheBuiltInNamesReturn)
{
    {
        auto form = makeForm();
        // Stores the full list first, so that there is a section for the emptied list to erase.
        form->storeSettings();
        ASSERT_TRUE(IniFile(iniPath()).hasSection(u"Properties.Monthes_Lines"_s));
        form->Monthes->clear();
        form->accept(); // closing writes
        EXPECT_FALSE(IniFile(iniPath()).hasSection(u"Properties.Monthes_Lines"_s));
    }
    const auto form = makeForm();
    // No section means no stored list, so the defaults stay. value() returns an empty string if
    // the list is too short, where at() would abort the run.
    EXPECT_EQ(form->monthes().value(10), u"ноября"_s);
}

// Items are restored in a fixed order: the payer and the archiver come before the due date, the
// rouble word after it. The bad number ends the restore between them, so the first two keep their
// stored values and "гривна" is not applied.
TEST_F(PropsFormTest, UnreadableDueDateStopsTheRestoreKeepingWhatWasRead)
{
    writeIni(u"[Properties]\nDefLab_Caption=Ромашка\nArcEdit_Text=zip\nDefPlatDate_Value=abc\n"
             "rub1_Text=гривна\n"_s);
    const auto form = makeForm();
    // The constructor turns the failure into a message, while a direct call of restoreSettings(),
    // as at the end of this test, lets the exception through.
    EXPECT_EQ(m_prompter.informed, QStringList{u"'abc' — недопустимое число"_s});
    EXPECT_EQ(form->defLab(), u"Ромашка"_s);
    EXPECT_EQ(form->arcEdit(), u"zip"_s);
    EXPECT_EQ(form->rub1Text(), u"рубль"_s);
    EXPECT_THROW(form->restoreSettings(), ConvertError);
}

TEST_F(PropsFormTest, ABrokenListKeepsItsDefaultIsReportedAndTheRestIsRestored)
{
    // The count is the largest signed 32-bit number, while only one item exists. The list has to
    // be refused as a whole, without looping or reserving memory for that count.
    writeIni(u"[Properties]\nrub1_Text=гривна\nTotalFmt_Text=%Р\n"
             "[Properties.Monthes_Lines]\nCount=2147483647\nItem0=январь\n"_s);
    const auto form = makeForm();
    EXPECT_EQ(m_prompter.informed,
              QStringList{u"Испорчен список в файле настроек \"%1\": раздел "
                          "[Properties.Monthes_Lines], ключ Count=2147483647. Оставлены значения "
                          "по умолчанию."_s.arg(iniPath())});
    // The default "января", not the "январь" of Item0: nothing is taken over from a broken list.
    // Unlike the bad number in the previous test, it does not stop the items that follow.
    EXPECT_EQ(form->monthes().value(0), u"января"_s);
    EXPECT_EQ(form->rub1Text(), u"гривна"_s);
    EXPECT_EQ(form->TotalFmt->text(), u"%Р"_s); // stored after the list
}

TEST_F(PropsFormTest, MoneyControlsActOnTheNextAmountAtOnce)
{
    const auto form = makeForm();
    // Selects the old word so that typing replaces it instead of adding to it.
    form->rub1->selectAll();
    kestrel::test::typeText(form->rub1, u"целковый"_s);
    EXPECT_EQ(CurToString(money(1)), u"Один целковый 00 копеек"_s);

    form->RubSex->button(1)->click(); // "Женский"
    EXPECT_EQ(CurToString(money(1)).left(5), u"Одна "_s);
    // Gender changes only the numeral. The noun still comes from the unchanged second form, which
    // gives the odd pair "Две рубля".
    EXPECT_EQ(CurToString(money(2)), u"Две рубля 00 копеек"_s);

    form->kopSex->button(0)->click(); // "Мужской": no printed text depends on it
    EXPECT_EQ(CurToString(money(2.01)), u"Две рубля 01 копейка"_s);

    form->RubSex->button(0)->click();
    // The box starts checked, so the click turns it off and the sample for 5 ends without "00
    // копеек".
    form->PrintZeroKops->click();
    form->TestEd->setValue(5);
    form->BitBtn2->click();
    EXPECT_EQ(form->TestLab->text(), u"Пять рублей"_s);
}

TEST_F(PropsFormTest, DateSampleFollowsTheTestDatePatternAndMonthMemo)
{
    const auto form = makeForm();
    form->TestDate->setDate(QDate(2001, 11, 27));
    // The sample follows the date by itself, using the default pattern dd mmmm yyyy.
    EXPECT_EQ(form->TestPanel->text(), u"27 ноября 2001"_s);
    form->PrnDateFmt->selectAll();
    QTest::keyClicks(form->PrnDateFmt, u"dd.mm.yy"_s);
    EXPECT_EQ(form->TestPanel->text(), u"27.11.01"_s);

    QStringList months = form->monthes();
    months[10] = u"листопада"_s;
    TPropsForm::setMemoLines(form->Monthes, months);
    // Checked through fmtDateTime() and not through the panel, to show that the edited month names
    // reach date formatting outside the form.
    EXPECT_EQ(fmtDateTime(u"d mmmm"_s, QDate(2001, 11, 27)), u"27 листопада"_s);
}

TEST_F(PropsFormTest, RestoresOnEveryShowingAndWritesOnEveryClose)
{
    const auto form = makeForm();
    // Written after the form was constructed, so only the restore on showing can bring this value
    // in.
    writeIni(u"[Properties]\nrub1_Text=гривна\n"_s);
    form->show();
    EXPECT_EQ(form->rub1Text(), u"гривна"_s);
    EXPECT_EQ(rubForms()[0], u"гривна"_s);
    // Has to come after show(), whose restore would overwrite it with the default or stored word.
    form->rub2->setText(u"гривны"_s);
    form->accept();
    EXPECT_EQ(IniFile(iniPath()).readString(props(), u"rub2_Text"_s), u"гривны"_s);
}

TEST_F(PropsFormTest, YearWidthOfTheDateFields)
{
    {
        const auto form = makeForm();
        // Created before the buttons are clicked, so the checks show that date fields which
        // already exist change their text at once.
        DateEdit field;
        field.setDate(QDate(2001, 11, 27));
        form->YearDigits->button(1)->click();
        EXPECT_EQ(field.text(), u"27.11.01"_s);
        form->YearDigits->button(2)->click();
        EXPECT_EQ(field.text(), u"27.11.2001"_s);
        form->YearDigits->button(1)->click();
        form->YearDigits->button(0)->click(); // "По умолчанию" keeps the width until the next start
        EXPECT_EQ(DateEdit::yearDigits(), 2);
        form->YearDigits->setItemIndex(2);
    }
    // Set to the opposite of the stored width, so the 4 below proves that the new form applied the
    // file.
    DateEdit::setYearDigits(2);
    const auto form = makeForm(); // the restore applies the stored width
    EXPECT_EQ(DateEdit::yearDigits(), 4);
}

TEST_F(PropsFormTest, RestorePlacementCopiesTheZeroKopecksSwitchEvenWhenUnchanged)
{
    const auto form = makeForm();
    // The box is checked and stays checked during the restore. A QCheckBox sends toggled() only on
    // a change, so the value has to be copied to the switch explicitly, or it would stay off.
    setPrintZeroKops(false); // out of step with the check box
    form->restoreSettings();
    EXPECT_TRUE(printZeroKops());
}

TEST_F(PropsFormTest, DefaultPayerSetWhileHiddenSurvivesTheNextShowing)
{
    const auto form = makeForm();
    // Showing restores from the settings file, so a name set only in the label of a hidden form
    // would be replaced by the stored one. The test requires it to last through both the showing
    // and the closing.
    form->setDefLab(u"Ромашка"_s);
    form->show();
    EXPECT_EQ(form->defLab(), u"Ромашка"_s);
    form->accept();
    EXPECT_EQ(IniFile(iniPath()).readString(props(), u"DefLab_Caption"_s), u"Ромашка"_s);
}

} // namespace
