// kestrel-cli spell: the amount in words without the program's windows.
#include "cli/SpellCommand.h"

#include "TestSupport.h"
#include "WordsFixture.h"
#include "data/Dirs.h"

#include <QFile>

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

// Runs the command inside the test process, with string-backed streams in place of the console, so
// the exit code, output and errors can be checked separately.
class SpellCommandTest : public WordsFixture
{
protected:
    void SetUp() override
    {
        WordsFixture::SetUp();
        // The command reads the rules file from the program folder: here, the test's own folder.
        m_rules = OriginDirFile(u"Numb.ini"_s);
        // QFile::copy does not overwrite, so a file left in the folder would make the copy, and
        // with it the set-up, fail.
        QFile::remove(m_rules);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTREL_SOURCE_DIR "/src/words/Numb.ini"), m_rules));
    }
    void TearDown() override
    {
        QFile::remove(m_rules);
        WordsFixture::TearDown();
    }

    // Returns the exit code: 0 for success, 1 for a bad amount or missing rules file, 2 for wrong
    // usage. The streams append to their strings, so both are cleared first and hold the text of
    // the latest call alone.
    int spell(const QStringList& args)
    {
        m_out.clear();
        m_err.clear();
        QTextStream out(&m_out);
        QTextStream err(&m_err);
        return cli::spellCommand(args, out, err);
    }

    QString m_rules;
    QString m_out;
    QString m_err;
};

TEST_F(SpellCommandTest, PrintsEachAmountInWordsOnItsOwnLine)
{
    // Either a point or a comma may separate the kopecks.
    EXPECT_EQ(spell({u"1234.56"_s, u"1,01"_s, u"0"_s}), 0);
    EXPECT_EQ(m_out, u"Одна тысяча двести тридцать четыре рубля 56 копеек\n"
                     "Один рубль 01 копейка\n"
                     "Ноль рублей 00 копеек\n"_s);
    EXPECT_TRUE(m_err.isEmpty());
}

TEST_F(SpellCommandTest, AmountsAreExactToTheTopOfTheRange)
{
    // Read through a double these came out as "55 копеек" and "…99.98".
    EXPECT_EQ(spell({u"98765432109876.54"_s}), 0);
    EXPECT_TRUE(m_out.endsWith(u" 54 копейки\n"_s)) << m_out.toStdString();
    // The template prints the amount back in digits, so a single lost kopeck would show.
    EXPECT_EQ(spell({u"--template"_s, u"%Р.%к"_s, u"99999999999999.99"_s, u"922337203685477.58"_s}), 0);
    EXPECT_EQ(m_out, u"99999999999999.99\n922337203685477.58\n"_s);
}

TEST_F(SpellCommandTest, TemplateGivesTheShortForm)
{
    // The negative amount follows "--"; without that marker "-5" is refused in the bad-amounts
    // test.
    EXPECT_EQ(spell({u"--template"_s, u"%Р руб. %к коп."_s, u"1234.05"_s, u"--"_s, u"-7"_s}), 0);
    EXPECT_EQ(m_out, u"1234 руб. 05 коп.\n-7 руб. 00 коп.\n"_s);
}

TEST_F(SpellCommandTest, BadAmountsFailWithAClearMessageAndNoOutput)
{
    const struct
    {
        QString amount;
        // A fragment of the expected message. "1,234" is refused because its comma could separate
        // thousands or decimals, while "1,01" can be read in one way only.
        QString message;
    } cases[] = {
        {u"12.3.4"_s, u"разделителей разрядов"_s},
        {u"1 234,56"_s, u"разделителей разрядов"_s},
        {u"1,234"_s, u"неясно, это 1234"_s},
        {u"0.12345"_s, u"больше четырех знаков"_s},
        {u"abc"_s, u"недопустимое число"_s},
        {u"nan"_s, u"недопустимое число"_s},
        {u"1e15"_s, u"недопустимое число"_s},
        {u"922337203685477.5808"_s, u"выходит за пределы"_s},
        {u"-5"_s, u"negative"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        // The valid 5 comes first, yet nothing may be printed: one bad amount rejects the whole
        // call.
        EXPECT_EQ(spell({u"5"_s, c.amount}), 1);
        EXPECT_TRUE(m_out.isEmpty());
        EXPECT_TRUE(m_err.contains(c.amount) && m_err.contains(c.message)) << m_err.toStdString();
    }
    // Having no amounts, or --template without its value, is a usage error with a code of its own.
    EXPECT_EQ(spell({}), 2);
    EXPECT_EQ(spell({u"5"_s, u"--template"_s}), 2);
}

TEST_F(SpellCommandTest, UsesTheRulesFileAndTheStoredSettings)
{
    // Just one word is given, so "одна" in the result comes from the built-in table, in the
    // feminine chosen by RubSex_ItemIndex=1. With PrintZeroKops off, the zero kopecks are left
    // out.
    kestrel::test::writeFile(m_rules, "[Hundr]\r\nсотня\r\n");
    kestrel::test::writeFile(configPath(u"kestrel21.ini"_s),
                             u"[Properties]\nrub1_Text=гривна\nrub2_Text=гривны\nrub3_Text=гривен\n"
                             "RubSex_ItemIndex=1\nPrintZeroKops_Checked=False\n"_s.toUtf8());
    EXPECT_EQ(spell({u"101"_s}), 0);
    EXPECT_EQ(m_out, u"Сотня одна гривна\n"_s);

    // A missing rules file is an error; the command does not fall back on the built-in words.
    QFile::remove(m_rules);
    EXPECT_EQ(spell({u"1"_s}), 1);
    EXPECT_TRUE(m_err.contains(m_rules)) << m_err.toStdString();
}

TEST_F(SpellCommandTest, UnreadableStoredSettingStopsTheReadingAsInTheProgram)
{
    // Items are read in the window's order whatever the file's order: rub1 before RubSex,
    // DefPlatDate before both.
    const struct
    {
        QString file;
        QString words;
        // Expected on the error stream although the exit code is 0: the amount is still spelled
        // with the settings read so far.
        QString error;
    } cases[] = {
        {u"kop3_Text=центов\nRubSex_ItemIndex=x\nrub1_Text=гривна\n"_s, u"Один гривна 05 копеек\n"_s,
         u"'x' — неверное целое число"_s},
        {u"rub1_Text=гривна\nDefPlatDate_Value=abc\n"_s, u"Один рубль 05 копеек\n"_s,
         u"'abc' — недопустимое число"_s},
    };
    // In the first case rub1 is taken, RubSex fails and kop3 is not reached, giving "Один гривна
    // 05 копеек". In the second the date fails before rub1, so "рубль" stays.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // Settings outlive a call; without this the "гривна" of the first case would show up in
        // the second.
        restoreDig2StrDefaults();
        kestrel::test::writeFile(configPath(u"Kestrel21.INI"_s), (u"[Properties]\n"_s + c.file).toUtf8());
        EXPECT_EQ(spell({u"1.05"_s}), 0);
        EXPECT_EQ(m_out, c.words);
        EXPECT_TRUE(m_err.contains(c.error)) << m_err.toStdString();
    }
}

} // namespace
