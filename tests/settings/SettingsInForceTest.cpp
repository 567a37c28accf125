/*
 * Holds the settings window and the stored reader to the same answers, and checks which of them
 * settings() hands out. The first test writes a file, builds both a StoredSettings and a
 * TPropsForm from it and compares them item by item. The second puts a window in force with
 * setSettings, changes it and lets it go, so that the values must come back from the file. The
 * source in force is shared by the whole process, so the fixture clears it on both sides of each
 * test.
 */
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "WordsFixture.h"
#include "settings/PropsStorage.h"
#include "settings/Settings.h"
#include "settings/StoredSettings.h"
#include "settings/window/PropsForm.h"

#include <QLineEdit>
#include <memory>

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::ScriptedPrompter;
using kestrel::test::WordsFixture;

namespace {

class SettingsInForceTest : public WordsFixture
{
protected:
    void SetUp() override
    {
        WordsFixture::SetUp();
        // A source left in force by another test would answer instead of this test's file.
        setSettings(nullptr);
    }
    void TearDown() override
    {
        setSettings(nullptr);
        WordsFixture::TearDown();
    }

    void writeIni(const QString& text)
    {
        kestrel::test::writeFile(configPath(u"Kestrel21.INI"_s), text.toUtf8());
    }

    ScriptedPrompter m_prompter;
};

// The window and the stored reader read the same settings from the same file: the defaults come
// from one place, and so do the rules for a stored value.
TEST_F(SettingsInForceTest, TheWindowAndTheStoredReaderAgreeOnEverySetting)
{
    // An empty file, one that fills many settings with some choices out of range (YearDigits 9,
    // kopSex -4), and one with a negative date, an empty text and a list of no items.
    const QString files[] = {
        QString(),
        u"[Properties]\nDefLab_Caption=Ромашка\nArcEdit_Text=zip\nArcParamsEdit_Text=a %s\n"
        "CopyMakesNewPlat_Checked=True\nDefOpKind_Text=01\nDefPlatDate_Value=4.5\n"
        "DefPlatOrder_Text=6\nYearDigits_ItemIndex=9\nrub1_Text=гривна\nrub2_Text=гривны\n"
        "rub3_Text=гривен\nRubSex_ItemIndex=1\nPrnDateFmt_Text=dd.mm.yy\nkop1_Text=цент\n"
        "kop2_Text=цента\nkop3_Text=центов\nkopSex_ItemIndex=-4\nTotalFmt_Text=%Р\n"
        "SPDateFormat_Text=yyyy\nPrintZeroKops_Checked=0\nNDSFmtEd_Text=VAT\n"
        "EmptyNDSFmtEd_Text=-\nCalcNDSBySum_Checked=1\n"
        "RefreshContragentsAttributesWhenCopy_Checked=true\n"
        "[Properties.Monthes_Lines]\nCount=3\nItem0=a\nItem1=\nItem2=c\n"
        "[Properties.NDSExpr_Lines]\nCount=2\nItem0=x\nItem1=y\n"_s,
        u"[Properties]\nDefPlatDate_Value=-7\nTotalFmt_Text=\n"
        "[Properties.Monthes_Lines]\nCount=0\n"_s,
    };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        writeIni(file);
        const StoredSettings stored = StoredSettings::fromFile();
        // The window reads the file while it is constructed, so the file has to be written first.
        TPropsForm window;
        for (const PropsStorage::Item& item : PropsStorage::items()) {
            // The position in items() serves as the SettingId, so the two must keep the same
            // order: the item at offset 3 is compared as SettingId(3).
            const auto id = SettingId(&item - PropsStorage::items().data());
            EXPECT_EQ(stored.value(id), window.value(id)) << item.control.toStdString();
        }
    }
    EXPECT_TRUE(m_prompter.informed.isEmpty()) << m_prompter.informed.join(u'|').toStdString();
}

TEST_F(SettingsInForceTest, TheWindowInForceIsReadAtTheMomentAndTheStoredSettingsWithoutIt)
{
    writeIni(u"[Properties]\nTotalFmt_Text=%Р\n"_s);
    {
        TPropsForm window;
        setSettings(&window);
        EXPECT_EQ(&settings(), static_cast<Settings*>(&window));
        window.TotalFmt->setText(u"%Р=%к"_s); // not stored yet
        EXPECT_EQ(settings().totalFmt(), u"%Р=%к"_s);
        settings().setDefLab(u"Ромашка"_s);
        EXPECT_EQ(window.defLab(), u"Ромашка"_s);
    } // the window stores all as it goes, and is no longer in force
    EXPECT_TRUE(settingsInForce(nullptr));
    EXPECT_EQ(settings().totalFmt(), u"%Р=%к"_s);
    EXPECT_EQ(settings().defLab(), u"Ромашка"_s);

    {
        TPropsForm other;
        setSettings(&other);
        TPropsForm window; // made but not in force: the one in force stays
        window.TotalFmt->setText(u"%К"_s);
        // This value comes from the file that the window of the first block wrote as it was
        // destroyed.
        EXPECT_EQ(settings().totalFmt(), u"%Р=%к"_s);
    }
}

} // namespace
