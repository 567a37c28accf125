/*
 * Checks what StoredSettings makes of the INI file and how settings() behaves with no source in
 * force. The tests write the file, read it with fromFile() or reload(), and compare accessors with
 * the expected texts, many of them through a table of Reading entries. Later tests go through
 * settings() itself, for reading, for writing the payer and for the money words. Some state
 * outlives the objects here: the source in force, the database folder and the spelling's words, so
 * the order of calls inside a test matters.
 */
#include "settings/StoredSettings.h"

#include "TestSupport.h"
#include "WordsFixture.h"
#include "data/IniFile.h"
#include "settings/PropsStorage.h"
#include "words/DateUtilities.h"

#include <QFile>
#include <functional>

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

class StoredSettingsTest : public WordsFixture
{
protected:
    void SetUp() override
    {
        WordsFixture::SetUp();
        // With no source in force settings() falls back to the file, which the later tests rely
        // on.
        setSettings(nullptr);
    }

    QString iniPath() const { return configPath(u"Kestrel21.INI"_s); }
    // Replaces the whole file, so keys written by an earlier call in the same test are gone and
    // read as defaults again.
    void writeIni(const QString& text) { kestrel::test::writeFile(iniPath(), text.toUtf8()); }
};

// One accessor as text, so that a table can name the setting and what it should read.
struct Reading
{
    const char* name;
    // Takes the Settings interface, so an accessor is called the same way whatever object supplies
    // the values.
    std::function<QString(const Settings&)> read;
    QString expected;
};

// Flags go through here too: a bool converts to int, so true reads as "1" and false as "0".
QString number(int n)
{
    return QString::number(n);
}

void expectReadings(const Settings& s, const std::vector<Reading>& readings)
{
    // A mismatch does not end the loop, so one run reports every wrong setting under its name.
    for (const Reading& r : readings)
        EXPECT_EQ(r.read(s), r.expected) << r.name;
}

TEST_F(StoredSettingsTest, WithNothingStoredEverySettingIsTheWindowsDefault)
{
    // No file has been written at this point, so each value in the table is a default.
    const StoredSettings stored = StoredSettings::fromFile();
    EXPECT_FALSE(stored.problem());
    expectReadings(
        stored,
        {
            {"PrnDateFmt", [](const Settings& s) { return s.prnDateFmt(); }, u"dd mmmm yyyy"_s},
            {"SPDateFormat", [](const Settings& s) { return s.spDateFormat(); }, u"dd.mm.yyyy"_s},
            {"Monthes", [](const Settings& s) { return s.monthes().join(u'|'); },
             builtInMonthes().join(u'|')},
            {"YearDigits", [](const Settings& s) { return number(s.yearDigits()); }, u"0"_s},
            {"DefPlatDate", [](const Settings& s) { return number(s.defPlatDate()); }, u"0"_s},
            {"DefOpKind", [](const Settings& s) { return s.defOpKind(); }, QString()},
            {"ArcEdit", [](const Settings& s) { return s.arcEdit(); }, u"rar"_s},
            {"ArcParamsEdit", [](const Settings& s) { return s.arcParamsEdit(); }, u"a A:\\platdb %s\\*.*"_s},
            {"rub2", [](const Settings& s) { return s.rub2Text(); }, u"рубля"_s},
            {"kop3", [](const Settings& s) { return s.kop3Text(); }, u"копеек"_s},
            {"RubSex", [](const Settings& s) { return number(s.rubSex()); }, u"0"_s},
            {"kopSex", [](const Settings& s) { return number(s.kopSexIndex()); }, u"1"_s},
            {"PrintZeroKops", [](const Settings& s) { return number(s.printZeroKops()); }, u"1"_s},
            {"CopyMakesNewPlat", [](const Settings& s) { return number(s.copyMakesNewPlat()); }, u"0"_s},
            {"TotalFmt", [](const Settings& s) { return s.totalFmt(); }, u"%Р-%к"_s},
            {"NDSFmtEd", [](const Settings& s) { return s.ndsFmtEd(); }, u"НДС %1.0f%%"_s},
            {"EmptyNDSFmtEd", [](const Settings& s) { return s.emptyNdsFmtEd(); }, u"Нет НДС"_s},
            {"NDSLang", [](const Settings& s) { return s.ndsLang(); }, u"VBScript"_s},
            {"NDSExpr", [](const Settings& s) { return s.ndsExpr(); }, QString()},
            {"DefLab", [](const Settings& s) { return s.defLab(); }, QString()},
        });
    EXPECT_FALSE(QFile::exists(iniPath())); // reading writes nothing
}

TEST_F(StoredSettingsTest, StoredValuesAreTakenAsTheWindowTakesThem)
{
    // The stored texts need different handling: YearDigits 7 is cut to index 2, RubSex -3 becomes
    // -1, and 2.6 becomes 3. TotalFmt is present but empty, which must give an empty text and not
    // the default, while rub2 is absent and does get its default.
    writeIni(u"[Properties]\nDefLab_Caption=Ромашка\nrub1_Text=гривна\nCalcNDSBySum_Checked=1\n"
             "CopyMakesNewPlat_Checked=true\nYearDigits_ItemIndex=7\nRubSex_ItemIndex=-3\n"
             "DefPlatDate_Value=2.6\nTotalFmt_Text=\n"
             "[Properties.Monthes_Lines]\nCount=2\nItem0=a\nItem1=b\n"
             "[Properties.NDSExpr_Lines]\nCount=2\nItem0=x = 1\nItem1=y = 2\n"_s);
    const StoredSettings stored = StoredSettings::fromFile();
    EXPECT_FALSE(stored.problem());
    expectReadings(
        stored,
        {
            {"a caption", [](const Settings& s) { return s.defLab(); }, u"Ромашка"_s},
            {"a text", [](const Settings& s) { return s.rub1Text(); }, u"гривна"_s},
            {"an empty text is a value", [](const Settings& s) { return s.totalFmt(); }, QString()},
            {"a flag as a number", [](const Settings& s) { return number(s.calcNdsBySum()); }, u"1"_s},
            {"a flag as a word", [](const Settings& s) { return number(s.copyMakesNewPlat()); }, u"1"_s},
            {"a choice past the last item is the last",
             [](const Settings& s) { return number(s.yearDigits()); }, u"2"_s},
            {"a choice below -1 is none", [](const Settings& s) { return number(s.rubSex()); }, u"-1"_s},
            {"a number is rounded", [](const Settings& s) { return number(s.defPlatDate()); }, u"3"_s},
            {"a list", [](const Settings& s) { return s.monthes().join(u'|'); }, u"a|b"_s},
            {"a memo's lines", [](const Settings& s) { return s.ndsExpr(); }, u"x = 1\ny = 2"_s},
            {"what is not stored", [](const Settings& s) { return s.rub2Text(); }, u"рубля"_s},
        });

    writeIni(u"[Properties]\nDefPlatDate_Value=12000\n"_s);
    EXPECT_EQ(StoredSettings::fromFile().defPlatDate(), 9999); // the due-date box's range
}

TEST_F(StoredSettingsTest, AnUnreadableValueStopsTheReadingAndABrokenListKeepsItsDefault)
{
    // Restore order, whatever the file's: DefLab, ArcEdit, ..., DefPlatDate, ..., rub1.
    writeIni(u"[Properties]\nrub1_Text=гривна\nDefPlatDate_Value=abc\nArcEdit_Text=zip\n"
             "DefLab_Caption=Ромашка\n"_s);
    // ArcEdit and DefLab come after the bad date in the file and are still read, while rub1 comes
    // before it and is not: what counts is the reader's own order.
    StoredSettings stored = StoredSettings::fromFile();
    ASSERT_TRUE(stored.problem());
    EXPECT_EQ(stored.problem()->message(), u"'abc' — недопустимое число"_s);
    EXPECT_EQ(stored.defLab(), u"Ромашка"_s);
    EXPECT_EQ(stored.arcEdit(), u"zip"_s);
    EXPECT_EQ(stored.defPlatDate(), 0);
    EXPECT_EQ(stored.rub1Text(), u"рубль"_s); // after the bad value: its default

    // The count is the largest 32-bit int with only one item behind it. Unlike a bad number, this
    // does not end the reading: the list alone falls back to its default and the settings after it
    // are still taken.
    writeIni(u"[Properties]\nrub1_Text=гривна\nTotalFmt_Text=%Р\n"
             "[Properties.Monthes_Lines]\nCount=2147483647\nItem0=январь\n"_s);
    // Reloads the same object on purpose, to show that neither the old problem nor old values such
    // as DefLab carry over.
    stored.reload();
    ASSERT_TRUE(stored.problem());
    EXPECT_EQ(stored.problem()->message(),
              u"Испорчен список в файле настроек \"%1\": раздел [Properties.Monthes_Lines], ключ "
              "Count=2147483647. Оставлены значения по умолчанию."_s.arg(iniPath()));
    EXPECT_EQ(stored.monthes(), builtInMonthes());
    EXPECT_EQ(stored.rub1Text(), u"гривна"_s);
    EXPECT_EQ(stored.totalFmt(), u"%Р"_s); // read after the list
    EXPECT_EQ(stored.defLab(), QString()); // a new reading starts from the defaults

    // A word that is no flag is a problem as well, and the setting stays at its default of true.
    writeIni(u"[Properties]\nPrintZeroKops_Checked=maybe\n"_s);
    stored.reload();
    EXPECT_TRUE(stored.problem());
    EXPECT_TRUE(stored.printZeroKops());
}

TEST_F(StoredSettingsTest, WithoutASourceInForceTheFileIsReadAtEveryCall)
{
    // There is no file yet, so this is the default.
    EXPECT_EQ(settings().totalFmt(), u"%Р-%к"_s);
    writeIni(u"[Properties]\nTotalFmt_Text=%Р\n"_s);
    EXPECT_EQ(settings().totalFmt(), u"%Р"_s);
    // Both formats take the same number of bytes and are written one right after the other, so a
    // reader that trusted the file's size, or a coarse time stamp, would still return the old one.
    writeIni(u"[Properties]\nTotalFmt_Text=%К\n"_s); // the same size, at once
    EXPECT_EQ(settings().totalFmt(), u"%К"_s);

    // Made without fromFile(), so it holds the defaults although the file says %К; that difference
    // shows which of the two answers.
    StoredSettings mine;
    setSettings(&mine);
    EXPECT_TRUE(settingsInForce(&mine));
    EXPECT_EQ(settings().totalFmt(), u"%Р-%к"_s); // the one in force, not the file
    // The source in force is a local object, so it is withdrawn before the test ends; the next
    // call reads the file again.
    setSettings(nullptr);
    EXPECT_EQ(settings().totalFmt(), u"%К"_s);
}

TEST_F(StoredSettingsTest, TheDefaultPayerIsWrittenAtOnceAndAloneTheDatabaseFolderIsKeptInMemory)
{
    writeIni(u"[Properties]\nrub1_Text=гривна\n"_s);
    // With no source in force the setter has to write to the file itself, because the next
    // settings() call reads everything anew.
    settings().setDefLab(u"Ромашка"_s);
    EXPECT_EQ(settings().defLab(), u"Ромашка"_s);
    const IniFile ini(iniPath());
    // The key that was there stays first and just one is added. Had the setter stored all
    // settings, the other defaults would appear here too.
    EXPECT_EQ(ini.keys(PropsStorage::section()), (QStringList{u"rub1_Text"_s, u"DefLab_Caption"_s}));
    EXPECT_EQ(ini.readString(PropsStorage::section(), u"DefLab_Caption"_s), u"Ромашка"_s);

    settings().setAliasLab(u"/data/db"_s);
    EXPECT_EQ(settings().aliasLab(), u"/data/db"_s); // survives the next reading
    // A fresh IniFile looks at the disk, so this shows that the folder was not stored.
    EXPECT_FALSE(IniFile(iniPath()).contains(PropsStorage::section(), u"AliasLab_Caption"_s));
    // The folder lives on in memory beyond this test, so it is emptied for the next one.
    settings().setAliasLab(QString());
}

TEST_F(StoredSettingsTest, TheStoredMoneyWordsReachTheSpelling)
{
    writeIni(u"[Properties]\nrub1_Text=гривна\nrub2_Text=гривны\nrub3_Text=гривен\n"
             "RubSex_ItemIndex=1\nPrintZeroKops_Checked=False\n"_s);
    // CurToString takes no settings, so the words must be handed to it beforehand.
    restoreMoneyWords(StoredSettings::fromFile());
    EXPECT_EQ(CurToString(money(2)), u"Две гривны"_s);
    // Only the rouble words were stored, so the kopeck words are the defaults. PrintZeroKops is
    // off, which drops the kopecks from the sum of 2 above but not the 03 here.
    EXPECT_EQ(CurToString(money(1.03)), u"Одна гривна 03 копейки"_s);

    writeIni(u"[Properties]\nRubSex_ItemIndex=-1\n"_s); // none chosen: the gender stays
    restoreMoneyWords(StoredSettings::fromFile());
    // The words are back to their defaults, yet the feminine "Две" remains from the first restore,
    // since index -1 leaves the gender alone. The two restores therefore depend on their order.
    // Zero kopecks are printed again by default.
    EXPECT_EQ(CurToString(money(2)), u"Две рубля 00 копеек"_s);
}

} // namespace
