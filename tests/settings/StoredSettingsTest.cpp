#include "settings/StoredSettings.h"

#include "TestSupport.h"
#include "WordsFixture.h"
#include "data/IniFile.h"
#include "settings/PropsStorage.h"
#include "words/DateUtilities.h"

#include <QFile>
#include <functional>

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

class StoredSettingsTest : public WordsFixture
{
protected:
    void SetUp() override
    {
        WordsFixture::SetUp();
        setSettings(nullptr);
    }

    QString iniPath() const { return configPath(QStringLiteral("Kestrel21.INI")); }
    void writeIni(const QString& text) { kestrel::test::writeFile(iniPath(), text.toUtf8()); }
};

// One accessor as text, so that a table can name the setting and what it should read.
struct Reading
{
    const char* name;
    std::function<QString(const Settings&)> read;
    QString expected;
};

QString number(int n)
{
    return QString::number(n);
}

void expectReadings(const Settings& s, const std::vector<Reading>& readings)
{
    for (const Reading& r : readings)
        EXPECT_EQ(r.read(s), r.expected) << r.name;
}

TEST_F(StoredSettingsTest, WithNothingStoredEverySettingIsTheWindowsDefault)
{
    const StoredSettings stored = StoredSettings::fromFile();
    EXPECT_FALSE(stored.problem());
    expectReadings(
        stored,
        {
            {"PrnDateFmt", [](const Settings& s) { return s.prnDateFmt(); }, QStringLiteral("dd mmmm yyyy")},
            {"SPDateFormat", [](const Settings& s) { return s.spDateFormat(); },
             QStringLiteral("dd.mm.yyyy")},
            {"Monthes", [](const Settings& s) { return s.monthes().join(u'|'); },
             builtInMonthes().join(u'|')},
            {"YearDigits", [](const Settings& s) { return number(s.yearDigits()); }, QStringLiteral("0")},
            {"DefPlatDate", [](const Settings& s) { return number(s.defPlatDate()); }, QStringLiteral("0")},
            {"DefOpKind", [](const Settings& s) { return s.defOpKind(); }, QString()},
            {"ArcEdit", [](const Settings& s) { return s.arcEdit(); }, QStringLiteral("rar")},
            {"ArcParamsEdit", [](const Settings& s) { return s.arcParamsEdit(); },
             QStringLiteral("a A:\\platdb %s\\*.*")},
            {"rub2", [](const Settings& s) { return s.rub2Text(); }, QStringLiteral("рубля")},
            {"kop3", [](const Settings& s) { return s.kop3Text(); }, QStringLiteral("копеек")},
            {"RubSex", [](const Settings& s) { return number(s.rubSex()); }, QStringLiteral("0")},
            {"kopSex", [](const Settings& s) { return number(s.kopSexIndex()); }, QStringLiteral("1")},
            {"PrintZeroKops", [](const Settings& s) { return number(s.printZeroKops()); },
             QStringLiteral("1")},
            {"CopyMakesNewPlat", [](const Settings& s) { return number(s.copyMakesNewPlat()); },
             QStringLiteral("0")},
            {"TotalFmt", [](const Settings& s) { return s.totalFmt(); }, QStringLiteral("%Р-%к")},
            {"NDSFmtEd", [](const Settings& s) { return s.ndsFmtEd(); }, QStringLiteral("НДС %1.0f%%")},
            {"EmptyNDSFmtEd", [](const Settings& s) { return s.emptyNdsFmtEd(); }, QStringLiteral("Нет НДС")},
            {"NDSLang", [](const Settings& s) { return s.ndsLang(); }, QStringLiteral("VBScript")},
            {"NDSExpr", [](const Settings& s) { return s.ndsExpr(); }, QString()},
            {"DefLab", [](const Settings& s) { return s.defLab(); }, QString()},
        });
    EXPECT_FALSE(QFile::exists(iniPath())); // reading writes nothing
}

TEST_F(StoredSettingsTest, StoredValuesAreTakenAsTheWindowTakesThem)
{
    writeIni(QStringLiteral("[Properties]\nDefLab_Caption=Ромашка\nrub1_Text=гривна\nCalcNDSBySum_Checked=1\n"
                            "CopyMakesNewPlat_Checked=true\nYearDigits_ItemIndex=7\nRubSex_ItemIndex=-3\n"
                            "DefPlatDate_Value=2.6\nTotalFmt_Text=\n"
                            "[Properties.Monthes_Lines]\nCount=2\nItem0=a\nItem1=b\n"
                            "[Properties.NDSExpr_Lines]\nCount=2\nItem0=x = 1\nItem1=y = 2\n"));
    const StoredSettings stored = StoredSettings::fromFile();
    EXPECT_FALSE(stored.problem());
    expectReadings(
        stored,
        {
            {"a caption", [](const Settings& s) { return s.defLab(); }, QStringLiteral("Ромашка")},
            {"a text", [](const Settings& s) { return s.rub1Text(); }, QStringLiteral("гривна")},
            {"an empty text is a value", [](const Settings& s) { return s.totalFmt(); }, QString()},
            {"a flag as a number", [](const Settings& s) { return number(s.calcNdsBySum()); },
             QStringLiteral("1")},
            {"a flag as a word", [](const Settings& s) { return number(s.copyMakesNewPlat()); },
             QStringLiteral("1")},
            {"a choice past the last item is the last",
             [](const Settings& s) { return number(s.yearDigits()); }, QStringLiteral("2")},
            {"a choice below -1 is none", [](const Settings& s) { return number(s.rubSex()); },
             QStringLiteral("-1")},
            {"a number is rounded", [](const Settings& s) { return number(s.defPlatDate()); },
             QStringLiteral("3")},
            {"a list", [](const Settings& s) { return s.monthes().join(u'|'); }, QStringLiteral("a|b")},
            {"a memo's lines", [](const Settings& s) { return s.ndsExpr(); }, QStringLiteral("x = 1\ny = 2")},
            {"what is not stored", [](const Settings& s) { return s.rub2Text(); }, QStringLiteral("рубля")},
        });

    writeIni(QStringLiteral("[Properties]\nDefPlatDate_Value=12000\n"));
    EXPECT_EQ(StoredSettings::fromFile().defPlatDate(), 9999); // the due-date box's range
}

TEST_F(StoredSettingsTest, AnUnreadableValueStopsTheReadingAndABrokenListKeepsItsDefault)
{
    // Restore order, whatever the file's: DefLab, ArcEdit, ..., DefPlatDate, ..., rub1.
    writeIni(QStringLiteral("[Properties]\nrub1_Text=гривна\nDefPlatDate_Value=abc\nArcEdit_Text=zip\n"
                            "DefLab_Caption=Ромашка\n"));
    StoredSettings stored = StoredSettings::fromFile();
    ASSERT_TRUE(stored.problem());
    EXPECT_EQ(stored.problem()->message(), QStringLiteral("'abc' — недопустимое число"));
    EXPECT_EQ(stored.defLab(), QStringLiteral("Ромашка"));
    EXPECT_EQ(stored.arcEdit(), QStringLiteral("zip"));
    EXPECT_EQ(stored.defPlatDate(), 0);
    EXPECT_EQ(stored.rub1Text(), QStringLiteral("рубль")); // after the bad value: its default

    writeIni(QStringLiteral("[Properties]\nrub1_Text=гривна\nTotalFmt_Text=%Р\n"
                            "[Properties.Monthes_Lines]\nCount=2147483647\nItem0=январь\n"));
    stored.reload();
    ASSERT_TRUE(stored.problem());
    EXPECT_EQ(
        stored.problem()->message(),
        QStringLiteral("Испорчен список в файле настроек \"%1\": раздел [Properties.Monthes_Lines], ключ "
                       "Count=2147483647. Оставлены значения по умолчанию.")
            .arg(iniPath()));
    EXPECT_EQ(stored.monthes(), builtInMonthes());
    EXPECT_EQ(stored.rub1Text(), QStringLiteral("гривна"));
    EXPECT_EQ(stored.totalFmt(), QStringLiteral("%Р")); // read after the list
    EXPECT_EQ(stored.defLab(), QString());              // a new reading starts from the defaults

    writeIni(QStringLiteral("[Properties]\nPrintZeroKops_Checked=maybe\n"));
    stored.reload();
    EXPECT_TRUE(stored.problem());
    EXPECT_TRUE(stored.printZeroKops());
}

TEST_F(StoredSettingsTest, WithoutASourceInForceTheFileIsReadAtEveryCall)
{
    EXPECT_EQ(settings().totalFmt(), QStringLiteral("%Р-%к"));
    writeIni(QStringLiteral("[Properties]\nTotalFmt_Text=%Р\n"));
    EXPECT_EQ(settings().totalFmt(), QStringLiteral("%Р"));
    writeIni(QStringLiteral("[Properties]\nTotalFmt_Text=%К\n")); // the same size, at once
    EXPECT_EQ(settings().totalFmt(), QStringLiteral("%К"));

    StoredSettings mine;
    setSettings(&mine);
    EXPECT_TRUE(settingsInForce(&mine));
    EXPECT_EQ(settings().totalFmt(), QStringLiteral("%Р-%к")); // the one in force, not the file
    setSettings(nullptr);
    EXPECT_EQ(settings().totalFmt(), QStringLiteral("%К"));
}

TEST_F(StoredSettingsTest, TheDefaultPayerIsWrittenAtOnceAndAloneTheDatabaseFolderIsKeptInMemory)
{
    writeIni(QStringLiteral("[Properties]\nrub1_Text=гривна\n"));
    settings().setDefLab(QStringLiteral("Ромашка"));
    EXPECT_EQ(settings().defLab(), QStringLiteral("Ромашка"));
    const IniFile ini(iniPath());
    EXPECT_EQ(ini.keys(PropsStorage::section()),
              (QStringList{QStringLiteral("rub1_Text"), QStringLiteral("DefLab_Caption")}));
    EXPECT_EQ(ini.readString(PropsStorage::section(), QStringLiteral("DefLab_Caption")),
              QStringLiteral("Ромашка"));

    settings().setAliasLab(QStringLiteral("/data/db"));
    EXPECT_EQ(settings().aliasLab(), QStringLiteral("/data/db")); // survives the next reading
    EXPECT_FALSE(IniFile(iniPath()).contains(PropsStorage::section(), QStringLiteral("AliasLab_Caption")));
    settings().setAliasLab(QString());
}

TEST_F(StoredSettingsTest, TheStoredMoneyWordsReachTheSpelling)
{
    writeIni(QStringLiteral("[Properties]\nrub1_Text=гривна\nrub2_Text=гривны\nrub3_Text=гривен\n"
                            "RubSex_ItemIndex=1\nPrintZeroKops_Checked=False\n"));
    restoreMoneyWords(StoredSettings::fromFile());
    EXPECT_EQ(CurToString(money(2)), QStringLiteral("Две гривны"));
    EXPECT_EQ(CurToString(money(1.03)), QStringLiteral("Одна гривна 03 копейки"));

    writeIni(QStringLiteral("[Properties]\nRubSex_ItemIndex=-1\n")); // none chosen: the gender stays
    restoreMoneyWords(StoredSettings::fromFile());
    EXPECT_EQ(CurToString(money(2)), QStringLiteral("Две рубля 00 копеек"));
}

} // namespace
