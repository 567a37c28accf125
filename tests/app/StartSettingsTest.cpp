// Start-up puts the stored settings in force without the settings window, which is made when first
// asked for: until then the program must spell, date and edit as the window would have made it.
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "app/SettingsInForce.h"
#include "controls/DateEdit.h"
#include "data/Currency.h"
#include "data/Error.h"
#include "settings/PropsStorage.h"
#include "settings/window/PropsForm.h"
#include "words/DateUtilities.h"
#include "words/Dig2Str.h"

#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

class StartSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(PropsStorage::filePath()); }
    void TearDown() override
    {
        QFile::remove(PropsStorage::filePath());
        restoreDig2StrDefaults();
        setMonthes(nullptr);
        DateEdit::setYearDigits(DateEdit::systemYearDigits());
    }

    // What the settings in force make of an amount, a date and a date edit's year.
    static std::string effects()
    {
        return QStringList{CurToString(Currency::fromUnits(21)), CurToString(Currency::fromUnits(2)),
                           fmtDateTime(u"d mmmm yyyy"_s, QDate(2024, 3, 5)),
                           QString::number(DateEdit::yearDigits()), settings().rub1Text()}
            .join(u" | "_s)
            .toStdString();
    }

    test::ScriptedPrompter prompter;
};

TEST_F(StartSettingsTest, TheStoredSettingsActAsTheWindowWouldUntilItIsMade)
{
    const QString files[] = {
        QString(),
        u"[Properties]\nrub1_Text=гривна\nrub2_Text=гривны\nrub3_Text=гривен\nRubSex_ItemIndex=1\n"
        "kop1_Text=цент\nkop2_Text=цента\nkop3_Text=центов\nkopSex_ItemIndex=0\nPrintZeroKops_Checked=1\n"
        "YearDigits_ItemIndex=1\n[Properties.Monthes_Lines]\nCount=3\nItem0=a\nItem1=b\nItem2=c\n"_s,
        u"[Properties]\nYearDigits_ItemIndex=2\nPrintZeroKops_Checked=0\n"_s,
    };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        if (!file.isEmpty())
            test::writeFile(PropsStorage::filePath(), file.toUtf8());
        std::string atStart, withWindow;
        {
            SettingsInForce s;
            EXPECT_FALSE(s.hasWindow());
            EXPECT_EQ(PropsForm, nullptr);
            atStart = effects();
        }
        restoreDig2StrDefaults();
        DateEdit::setYearDigits(DateEdit::systemYearDigits());
        {
            TPropsForm window;
            setSettings(&window);
            withWindow = effects();
            setSettings(nullptr);
        }
        EXPECT_EQ(atStart, withWindow);
        QFile::remove(PropsStorage::filePath());
    }
}

TEST_F(StartSettingsTest, TheWindowIsMadeOnFirstUseAndIsThenInForceWithTheDatabaseFolder)
{
    SettingsInForce s;
    // Kept as the order editor keeps the settings it was made with.
    const Settings& kept = settings();
    settings().setAliasLab(u"/srv/orders/DB"_s);
    TPropsForm& w = propsForm();
    EXPECT_TRUE(s.hasWindow());
    EXPECT_EQ(PropsForm, &w);
    EXPECT_EQ(&propsForm(), &w) << "made once";
    EXPECT_EQ(w.aliasLab(), u"/srv/orders/DB"_s);
    // Its controls are the settings from now on, also for those who kept them.
    w.rub1->setText(u"тугрик"_s);
    w.DefOpKind->setText(u"06"_s);
    EXPECT_EQ(settings().rub1Text(), u"тугрик"_s);
    EXPECT_EQ(kept.defOpKind(), u"06"_s);
    settings().setAliasLab(u"/srv/other/DB"_s);
    EXPECT_EQ(w.aliasLab(), u"/srv/other/DB"_s);
}

TEST_F(StartSettingsTest, AnUnreadableValueIsShownAndTheStartGoesOn)
{
    test::writeFile(PropsStorage::filePath(), "[Properties]\nDefPlatDate_Value=много\n");
    SettingsInForce s;
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed.first().contains(u"много"_s)) << prompter.informed.first().toStdString();
    EXPECT_FALSE(s.hasWindow());
}

TEST_F(StartSettingsTest, WithoutStartUpThereIsNoWindowToMake)
{
    EXPECT_THROW(propsForm(), Error);
}

} // namespace
