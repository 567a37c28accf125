#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "WordsFixture.h"
#include "settings/Settings.h"
#include "settings/StoredSettings.h"
#include "settings/window/PropsForm.h"

#include <QLineEdit>
#include <functional>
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

// Every reading of the settings, as text.
const std::vector<std::pair<const char*, std::function<QString(const Settings&)>>>& everyReading()
{
    static const std::vector<std::pair<const char*, std::function<QString(const Settings&)>>> all = {
        {"prnDateFmt", [](const Settings& s) { return s.prnDateFmt(); }},
        {"spDateFormat", [](const Settings& s) { return s.spDateFormat(); }},
        {"monthes", [](const Settings& s) { return s.monthes().join(u'|'); }},
        {"yearDigits", [](const Settings& s) { return QString::number(s.yearDigits()); }},
        {"defOpKind", [](const Settings& s) { return s.defOpKind(); }},
        {"defPlatDate", [](const Settings& s) { return QString::number(s.defPlatDate()); }},
        {"defPlatOrder", [](const Settings& s) { return s.defPlatOrder(); }},
        {"refresh",
         [](const Settings& s) { return QString::number(s.refreshContragentsAttributesWhenCopy()); }},
        {"copyMakesNewPlat", [](const Settings& s) { return QString::number(s.copyMakesNewPlat()); }},
        {"arcEdit", [](const Settings& s) { return s.arcEdit(); }},
        {"arcParamsEdit", [](const Settings& s) { return s.arcParamsEdit(); }},
        {"rub1", [](const Settings& s) { return s.rub1Text(); }},
        {"rub2", [](const Settings& s) { return s.rub2Text(); }},
        {"rub3", [](const Settings& s) { return s.rub3Text(); }},
        {"rubSex", [](const Settings& s) { return QString::number(s.rubSex()); }},
        {"kop1", [](const Settings& s) { return s.kop1Text(); }},
        {"kop2", [](const Settings& s) { return s.kop2Text(); }},
        {"kop3", [](const Settings& s) { return s.kop3Text(); }},
        {"kopSex", [](const Settings& s) { return QString::number(s.kopSexIndex()); }},
        {"printZeroKops", [](const Settings& s) { return QString::number(s.printZeroKops()); }},
        {"totalFmt", [](const Settings& s) { return s.totalFmt(); }},
        {"ndsFmtEd", [](const Settings& s) { return s.ndsFmtEd(); }},
        {"emptyNdsFmtEd", [](const Settings& s) { return s.emptyNdsFmtEd(); }},
        {"calcNdsBySum", [](const Settings& s) { return QString::number(s.calcNdsBySum()); }},
        {"ndsLang", [](const Settings& s) { return s.ndsLang(); }},
        {"ndsExpr", [](const Settings& s) { return s.ndsExpr(); }},
        {"defLab", [](const Settings& s) { return s.defLab(); }},
    };
    return all;
}

// The window and the stored reader read the same settings from the same file: the defaults come
// from one place, and so do the rules for a stored value.
TEST_F(SettingsInForceTest, TheWindowAndTheStoredReaderAgreeOnEverySetting)
{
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
        TPropsForm window;
        for (const auto& [name, read] : everyReading())
            EXPECT_EQ(read(stored), read(window)) << name;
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
        EXPECT_EQ(settings().totalFmt(), u"%Р=%к"_s);
    }
}

} // namespace
