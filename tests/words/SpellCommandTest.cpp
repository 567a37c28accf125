// kestrel-cli spell: the amount in words without the program's windows.
#include "cli/SpellCommand.h"

#include "TestSupport.h"
#include "WordsFixture.h"
#include "data/Dirs.h"

#include <QFile>

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

class SpellCommandTest : public WordsFixture
{
protected:
    void SetUp() override
    {
        WordsFixture::SetUp();
        // The command reads the rules file from the program folder: here, the test's own folder.
        m_rules = OriginDirFile(QStringLiteral("Numb.ini"));
        QFile::remove(m_rules);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTREL_SOURCE_DIR "/src/words/Numb.ini"), m_rules));
    }
    void TearDown() override
    {
        QFile::remove(m_rules);
        WordsFixture::TearDown();
    }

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
    EXPECT_EQ(spell({QStringLiteral("1234.56"), QStringLiteral("1,01"), QStringLiteral("0")}), 0);
    EXPECT_EQ(m_out, QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек\n"
                                    "Один рубль 01 копейка\n"
                                    "Ноль рублей 00 копеек\n"));
    EXPECT_TRUE(m_err.isEmpty());
}

TEST_F(SpellCommandTest, AmountsAreExactToTheTopOfTheRange)
{
    // Read through a double these came out as "55 копеек" and "…99.98".
    EXPECT_EQ(spell({QStringLiteral("98765432109876.54")}), 0);
    EXPECT_TRUE(m_out.endsWith(QStringLiteral(" 54 копейки\n"))) << m_out.toStdString();
    EXPECT_EQ(spell({QStringLiteral("--template"), QStringLiteral("%Р.%к"),
                     QStringLiteral("99999999999999.99"), QStringLiteral("922337203685477.58")}),
              0);
    EXPECT_EQ(m_out, QStringLiteral("99999999999999.99\n922337203685477.58\n"));
}

TEST_F(SpellCommandTest, TemplateGivesTheShortForm)
{
    EXPECT_EQ(spell({QStringLiteral("--template"), QStringLiteral("%Р руб. %к коп."),
                     QStringLiteral("1234.05"), QStringLiteral("--"), QStringLiteral("-7")}),
              0);
    EXPECT_EQ(m_out, QStringLiteral("1234 руб. 05 коп.\n-7 руб. 00 коп.\n"));
}

TEST_F(SpellCommandTest, BadAmountsFailWithAClearMessageAndNoOutput)
{
    const struct
    {
        QString amount;
        QString message;
    } cases[] = {
        {QStringLiteral("12.3.4"), QStringLiteral("разделителей разрядов")},
        {QStringLiteral("1 234,56"), QStringLiteral("разделителей разрядов")},
        {QStringLiteral("1,234"), QStringLiteral("неясно, это 1234")},
        {QStringLiteral("0.12345"), QStringLiteral("больше четырех знаков")},
        {QStringLiteral("abc"), QStringLiteral("недопустимое число")},
        {QStringLiteral("nan"), QStringLiteral("недопустимое число")},
        {QStringLiteral("1e15"), QStringLiteral("недопустимое число")},
        {QStringLiteral("922337203685477.5808"), QStringLiteral("выходит за пределы")},
        {QStringLiteral("-5"), QStringLiteral("negative")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        EXPECT_EQ(spell({QStringLiteral("5"), c.amount}), 1);
        EXPECT_TRUE(m_out.isEmpty());
        EXPECT_TRUE(m_err.contains(c.amount) && m_err.contains(c.message)) << m_err.toStdString();
    }
    EXPECT_EQ(spell({}), 2);
    EXPECT_EQ(spell({QStringLiteral("5"), QStringLiteral("--template")}), 2);
}

TEST_F(SpellCommandTest, UsesTheRulesFileAndTheStoredSettings)
{
    kestrel::test::writeFile(m_rules, "[Hundr]\r\nсотня\r\n");
    kestrel::test::writeFile(
        configPath(QStringLiteral("kestrel21.ini")),
        QStringLiteral("[Properties]\nrub1_Text=гривна\nrub2_Text=гривны\nrub3_Text=гривен\n"
                       "RubSex_ItemIndex=1\nPrintZeroKops_Checked=False\n")
            .toUtf8());
    EXPECT_EQ(spell({QStringLiteral("101")}), 0);
    EXPECT_EQ(m_out, QStringLiteral("Сотня одна гривна\n"));

    QFile::remove(m_rules);
    EXPECT_EQ(spell({QStringLiteral("1")}), 1);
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
        QString error;
    } cases[] = {
        {QStringLiteral("kop3_Text=центов\nRubSex_ItemIndex=x\nrub1_Text=гривна\n"),
         QStringLiteral("Один гривна 05 копеек\n"), QStringLiteral("'x' — неверное целое число")},
        {QStringLiteral("rub1_Text=гривна\nDefPlatDate_Value=abc\n"),
         QStringLiteral("Один рубль 05 копеек\n"), QStringLiteral("'abc' — недопустимое число")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        restoreDig2StrDefaults();
        kestrel::test::writeFile(configPath(QStringLiteral("Kestrel21.INI")),
                                 (QStringLiteral("[Properties]\n") + c.file).toUtf8());
        EXPECT_EQ(spell({QStringLiteral("1.05")}), 0);
        EXPECT_EQ(m_out, c.words);
        EXPECT_TRUE(m_err.contains(c.error)) << m_err.toStdString();
    }
}

} // namespace
