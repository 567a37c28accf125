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

using namespace kestrel;
using kestrel::test::ScriptedPrompter;
using kestrel::test::WordsFixture;

namespace {

class PropsFormTest : public WordsFixture
{
protected:
    void SetUp() override
    {
        WordsFixture::SetUp();
        DateEdit::setYearDigits(4);
    }
    void TearDown() override
    {
        DateEdit::setYearDigits(4);
        WordsFixture::TearDown();
    }

    QString iniPath() const { return configPath(QStringLiteral("Kestrel21.INI")); }
    void writeIni(const QString& text) { kestrel::test::writeFile(iniPath(), text.toUtf8()); }
    std::unique_ptr<TPropsForm> makeForm() { return std::make_unique<TPropsForm>(); }
    static QString props() { return QStringLiteral("Properties"); }

    ScriptedPrompter m_prompter;
};

TEST_F(PropsFormTest, EveryControlStartsAtItsDefaultOnItsPage)
{
    const auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Параметры — Kestrel"));
    const QStringList pages = {QStringLiteral("Макет"),          QStringLiteral("Вид"),
                               QStringLiteral("Новая платежка"), QStringLiteral("Инструменты"),
                               QStringLiteral("Валюта"),         QStringLiteral("НДС")};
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
    for (const auto& p : placed)
        EXPECT_TRUE(form->Pages->widget(p.page)->isAncestorOf(p.control))
            << p.control->objectName().toStdString();
    EXPECT_FALSE(form->DefLab->isVisibleTo(form.get()));

    EXPECT_EQ(form->prnDateFmt(), QStringLiteral("dd mmmm yyyy"));
    EXPECT_EQ(form->spDateFormat(), QStringLiteral("dd.mm.yyyy"));
    ASSERT_EQ(form->monthes().size(), 13);
    EXPECT_EQ(form->monthes().at(0), QStringLiteral("января"));
    EXPECT_EQ(form->monthes().at(11), QStringLiteral("декабря"));
    EXPECT_EQ(form->monthes().at(12), QString());
    EXPECT_EQ(form->yearDigits(), 0);
    EXPECT_EQ(form->YearDigits->button(2)->text(), QStringLiteral("Четыре знака (01.01.1999)"));
    EXPECT_EQ(form->defOpKind(), QString());
    EXPECT_EQ(form->defPlatDate(), 0);
    EXPECT_EQ(form->defPlatOrder(), QString());
    EXPECT_FALSE(form->refreshContragentsAttributesWhenCopy());
    EXPECT_EQ(form->RefreshContragentsAttributesWhenCopy->toolTip(),
              QStringLiteral("При копировании платежки обновлять реквизиты контрагентов из справочника"));
    EXPECT_FALSE(form->copyMakesNewPlat());
    EXPECT_EQ(form->arcEdit(), QStringLiteral("rar"));
    EXPECT_EQ(form->arcParamsEdit(), QStringLiteral("a A:\\platdb %s\\*.*"));
    EXPECT_EQ(form->rub1Text(), QStringLiteral("рубль"));
    EXPECT_EQ(form->rub2Text(), QStringLiteral("рубля"));
    EXPECT_EQ(form->rub3Text(), QStringLiteral("рублей"));
    EXPECT_EQ(form->rubSex(), 0);
    EXPECT_EQ(form->kop1Text(), QStringLiteral("копейка"));
    EXPECT_EQ(form->kop2Text(), QStringLiteral("копейки"));
    EXPECT_EQ(form->kop3Text(), QStringLiteral("копеек"));
    EXPECT_EQ(form->kopSexIndex(), 1);
    EXPECT_TRUE(form->printZeroKops());
    EXPECT_FALSE(form->PrintZeroKops->toolTip().isEmpty());
    EXPECT_EQ(form->totalFmt(), QStringLiteral("%Р-%к"));
    EXPECT_EQ(form->ndsFmtEd(), QStringLiteral("НДС %1.0f%%"));
    EXPECT_EQ(form->emptyNdsFmtEd(), QStringLiteral("Нет НДС"));
    EXPECT_FALSE(form->calcNdsBySum());
    EXPECT_EQ(form->ndsLang(), QStringLiteral("VBScript"));
    EXPECT_TRUE(form->NDSLang->isReadOnly());
    EXPECT_EQ(form->ndsExpr(), QString());
    EXPECT_EQ(form->defLab(), QString());
    EXPECT_EQ(form->TestLab->text(), QStringLiteral("Текст"));
    EXPECT_EQ(form->TestDate->date(), today());
}

TEST_F(PropsFormTest, StoresEachItemUnderItsControlAndPropertyKey)
{
    auto form = makeForm();
    form->rub1->setText(QStringLiteral("гривна"));
    form->RubSex->setItemIndex(1);
    form->PrintZeroKops->setChecked(false);
    form->DefPlatDate->setValue(3);
    form->setAliasLab(QStringLiteral("/data/db"));
    form->storeSettings();

    const IniFile ini(iniPath());
    EXPECT_EQ(ini.readString(props(), QStringLiteral("rub1_Text")), QStringLiteral("гривна"));
    EXPECT_EQ(ini.readString(props(), QStringLiteral("RubSex_ItemIndex")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(props(), QStringLiteral("PrintZeroKops_Checked")), QStringLiteral("False"));
    EXPECT_EQ(ini.readString(props(), QStringLiteral("CalcNDSBySum_Checked")), QStringLiteral("False"));
    EXPECT_EQ(ini.readString(props(), QStringLiteral("DefPlatDate_Value")), QStringLiteral("3"));
    EXPECT_EQ(ini.readString(props(), QStringLiteral("DefLab_Caption")), QString());
    EXPECT_EQ(ini.readString(props(), QStringLiteral("State")), QStringLiteral("Normal"));
    const QStringList months = ini.readStrings(QStringLiteral("Properties.Monthes_Lines"));
    ASSERT_EQ(months.size(), 13);
    EXPECT_EQ(months.at(10), QStringLiteral("ноября"));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("Properties.NDSExpr_Lines"))); // empty list
    const QStringList keys = ini.keys(props());
    EXPECT_EQ(keys.size(), 25); // 24 items of the section (the two lists have their own) and the state
    for (const QString& notStored : {QStringLiteral("NDSLang"), QStringLiteral("AliasLab"),
                                     QStringLiteral("TestDate"), QStringLiteral("TestEd")}) {
        for (const QString& k : keys)
            EXPECT_FALSE(k.startsWith(notStored + u'_')) << k.toStdString();
    }
}

TEST_F(PropsFormTest, SettingsSurviveARestart)
{
    const QString injected = QStringLiteral("a %s\n[Properties]\nDefLab_Caption=evil");
    {
        auto form = makeForm();
        form->DefLab->setText(QStringLiteral("Ромашка"));
        form->ArcEdit->setText(QStringLiteral("/usr/bin/7z"));
        form->ArcParamsEdit->setText(injected);
        form->CopyMakesNewPlat->setChecked(true);
        form->DefOpKind->setText(QStringLiteral("01"));
        form->DefPlatDate->setValue(5);
        form->DefPlatOrder->setText(QStringLiteral("6"));
        form->YearDigits->setItemIndex(1);
        form->rub1->setText(QStringLiteral("гривна"));
        form->rub2->setText(QStringLiteral("гривны"));
        form->rub3->setText(QStringLiteral("гривен"));
        form->RubSex->setItemIndex(1);
        form->PrnDateFmt->setText(QStringLiteral("dd.mm.yy"));
        form->kop1->setText(QStringLiteral("цент"));
        form->kop2->setText(QStringLiteral("цента"));
        form->kop3->setText(QStringLiteral("центов"));
        form->kopSex->setItemIndex(0);
        TPropsForm::setMemoLines(form->Monthes, {QStringLiteral("a"), QStringLiteral("b")});
        form->TotalFmt->setText(QStringLiteral("%Р=%К"));
        form->SPDateFormat->setText(QStringLiteral("dd/mm/yyyy"));
        form->PrintZeroKops->setChecked(false);
        form->NDSFmtEd->setText(QStringLiteral("VAT %1.0f%%"));
        form->EmptyNDSFmtEd->setText(QStringLiteral("без НДС"));
        form->CalcNDSBySum->setChecked(true);
        form->NDSExpr->setPlainText(QStringLiteral("x = 1\ny = 2"));
        form->RefreshContragentsAttributesWhenCopy->setChecked(true);
        form->setWindowState(Qt::WindowMaximized);
    } // destroyed at program end: written

    restoreDig2StrDefaults(); // a new run
    DateEdit::setYearDigits(4);
    const auto form = makeForm();
    EXPECT_EQ(form->defLab(), QStringLiteral("Ромашка"));
    EXPECT_EQ(form->arcEdit(), QStringLiteral("/usr/bin/7z"));
    EXPECT_EQ(form->arcParamsEdit(), injected);
    EXPECT_TRUE(form->copyMakesNewPlat());
    EXPECT_EQ(form->defOpKind(), QStringLiteral("01"));
    EXPECT_EQ(form->defPlatDate(), 5);
    EXPECT_EQ(form->defPlatOrder(), QStringLiteral("6"));
    EXPECT_EQ(form->yearDigits(), 1);
    EXPECT_EQ(DateEdit::yearDigits(), 2);
    EXPECT_EQ(form->prnDateFmt(), QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(form->kopSexIndex(), 0);
    EXPECT_EQ(form->monthes(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(form->totalFmt(), QStringLiteral("%Р=%К"));
    EXPECT_EQ(form->spDateFormat(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_FALSE(form->printZeroKops());
    EXPECT_EQ(form->ndsFmtEd(), QStringLiteral("VAT %1.0f%%"));
    EXPECT_EQ(form->emptyNdsFmtEd(), QStringLiteral("без НДС"));
    EXPECT_TRUE(form->calcNdsBySum());
    EXPECT_EQ(form->ndsExpr(), QStringLiteral("x = 1\ny = 2"));
    EXPECT_TRUE(form->refreshContragentsAttributesWhenCopy());
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    // The restored money words reached the spelling module.
    EXPECT_EQ(CurToString(money(2)), QStringLiteral("Две гривны"));
    EXPECT_EQ(CurToString(money(1.03)), QStringLiteral("Одна гривна 03 цента"));
    EXPECT_TRUE(m_prompter.informed.isEmpty()) << m_prompter.informed.join(u'|').toStdString();
}

TEST_F(PropsFormTest, EmptiedMonthListErasesItsSectionAndTheBuiltInNamesReturn)
{
    {
        auto form = makeForm();
        form->storeSettings();
        ASSERT_TRUE(IniFile(iniPath()).hasSection(QStringLiteral("Properties.Monthes_Lines")));
        form->Monthes->clear();
        form->accept(); // closing writes
        EXPECT_FALSE(IniFile(iniPath()).hasSection(QStringLiteral("Properties.Monthes_Lines")));
    }
    const auto form = makeForm();
    EXPECT_EQ(form->monthes().value(10), QStringLiteral("ноября"));
}

TEST_F(PropsFormTest, UnreadableDueDateStopsTheRestoreKeepingWhatWasRead)
{
    writeIni(QStringLiteral("[Properties]\nDefLab_Caption=Ромашка\nArcEdit_Text=zip\nDefPlatDate_Value=abc\n"
                            "rub1_Text=гривна\n"));
    const auto form = makeForm();
    EXPECT_EQ(m_prompter.informed, QStringList{QStringLiteral("'abc' — недопустимое число")});
    EXPECT_EQ(form->defLab(), QStringLiteral("Ромашка"));
    EXPECT_EQ(form->arcEdit(), QStringLiteral("zip"));
    EXPECT_EQ(form->rub1Text(), QStringLiteral("рубль"));
    EXPECT_THROW(form->restoreSettings(), ConvertError);
}

TEST_F(PropsFormTest, ABrokenListKeepsItsDefaultIsReportedAndTheRestIsRestored)
{
    writeIni(QStringLiteral("[Properties]\nrub1_Text=гривна\nTotalFmt_Text=%Р\n"
                            "[Properties.Monthes_Lines]\nCount=2147483647\nItem0=январь\n"));
    const auto form = makeForm();
    EXPECT_EQ(
        m_prompter.informed,
        QStringList{QStringLiteral("Испорчен список в файле настроек \"%1\": раздел "
                                   "[Properties.Monthes_Lines], ключ Count=2147483647. Оставлены значения "
                                   "по умолчанию.")
                        .arg(iniPath())});
    EXPECT_EQ(form->monthes().value(0), QStringLiteral("января"));
    EXPECT_EQ(form->rub1Text(), QStringLiteral("гривна"));
    EXPECT_EQ(form->TotalFmt->text(), QStringLiteral("%Р")); // stored after the list
}

TEST_F(PropsFormTest, MoneyControlsActOnTheNextAmountAtOnce)
{
    const auto form = makeForm();
    form->rub1->selectAll();
    kestrel::test::typeText(form->rub1, QStringLiteral("целковый"));
    EXPECT_EQ(CurToString(money(1)), QStringLiteral("Один целковый 00 копеек"));

    form->RubSex->button(1)->click(); // "Женский"
    EXPECT_EQ(CurToString(money(1)).left(5), QStringLiteral("Одна "));
    EXPECT_EQ(CurToString(money(2)), QStringLiteral("Две рубля 00 копеек"));

    form->kopSex->button(0)->click(); // "Мужской": no printed text depends on it
    EXPECT_EQ(CurToString(money(2.01)), QStringLiteral("Две рубля 01 копейка"));

    form->RubSex->button(0)->click();
    form->PrintZeroKops->click();
    form->TestEd->setValue(5);
    form->BitBtn2->click();
    EXPECT_EQ(form->TestLab->text(), QStringLiteral("Пять рублей"));
}

TEST_F(PropsFormTest, DateSampleFollowsTheTestDatePatternAndMonthMemo)
{
    const auto form = makeForm();
    form->TestDate->setDate(QDate(2001, 11, 27));
    EXPECT_EQ(form->TestPanel->text(), QStringLiteral("27 ноября 2001"));
    form->PrnDateFmt->selectAll();
    QTest::keyClicks(form->PrnDateFmt, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(form->TestPanel->text(), QStringLiteral("27.11.01"));

    QStringList months = form->monthes();
    months[10] = QStringLiteral("листопада");
    TPropsForm::setMemoLines(form->Monthes, months);
    EXPECT_EQ(fmtDateTime(QStringLiteral("d mmmm"), QDate(2001, 11, 27)), QStringLiteral("27 листопада"));
}

TEST_F(PropsFormTest, RestoresOnEveryShowingAndWritesOnEveryClose)
{
    const auto form = makeForm();
    writeIni(QStringLiteral("[Properties]\nrub1_Text=гривна\n"));
    form->show();
    EXPECT_EQ(form->rub1Text(), QStringLiteral("гривна"));
    EXPECT_EQ(rubForms()[0], QStringLiteral("гривна"));
    form->rub2->setText(QStringLiteral("гривны"));
    form->accept();
    EXPECT_EQ(IniFile(iniPath()).readString(props(), QStringLiteral("rub2_Text")), QStringLiteral("гривны"));
}

TEST_F(PropsFormTest, YearWidthOfTheDateFields)
{
    {
        const auto form = makeForm();
        DateEdit field;
        field.setDate(QDate(2001, 11, 27));
        form->YearDigits->button(1)->click();
        EXPECT_EQ(field.text(), QStringLiteral("27.11.01"));
        form->YearDigits->button(2)->click();
        EXPECT_EQ(field.text(), QStringLiteral("27.11.2001"));
        form->YearDigits->button(1)->click();
        form->YearDigits->button(0)->click(); // "По умолчанию" keeps the width until the next start
        EXPECT_EQ(DateEdit::yearDigits(), 2);
        form->YearDigits->setItemIndex(2);
    }
    DateEdit::setYearDigits(2);
    const auto form = makeForm(); // the restore applies the stored width
    EXPECT_EQ(DateEdit::yearDigits(), 4);
}

TEST_F(PropsFormTest, RestorePlacementCopiesTheZeroKopecksSwitchEvenWhenUnchanged)
{
    const auto form = makeForm();
    setPrintZeroKops(false); // out of step with the check box
    form->restoreSettings();
    EXPECT_TRUE(printZeroKops());
}

TEST_F(PropsFormTest, DefaultPayerSetWhileHiddenSurvivesTheNextShowing)
{
    const auto form = makeForm();
    form->setDefLab(QStringLiteral("Ромашка"));
    form->show();
    EXPECT_EQ(form->defLab(), QStringLiteral("Ромашка"));
    form->accept();
    EXPECT_EQ(IniFile(iniPath()).readString(props(), QStringLiteral("DefLab_Caption")),
              QStringLiteral("Ромашка"));
}

} // namespace
