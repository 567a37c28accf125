/*
 * Feeds small rules files to NumbSpellLoading::fromFile and checks what ends up in the six global
 * word tables. A load overwrites just the slots it has values for, so the tests compare the result
 * with the built-in words. The tables outlive each load, which is why loops over cases restore
 * them before the next one. Failing loads are checked for both the error text and what was stored
 * before the stop.
 */
#include "words/NumbSpellLoading.h"

#include "TestSupport.h"
#include "WordsFixture.h"
#include "data/TextFile.h"

#include <QFile>
#include <QStringEncoder>
#include <functional>

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::WordsFixture;

namespace {

// Every slot of the six tables, in table order.
QStringList snapshot()
{
    QStringList all;
    // Bounds come from the tables themselves because they differ: First20M starts at 0, Hundr at 1
    // and Decim at 2, and an index outside them throws RangeError.
    for (int i = First20M.first; i <= First20M.last; ++i)
        all << First20M[i];
    for (int i = First20MFemale.first; i <= First20MFemale.last; ++i)
        all << First20MFemale[i];
    for (int i = Decim.first; i <= Decim.last; ++i)
        all << Decim[i];
    for (int i = Hundr.first; i <= Hundr.last; ++i)
        all << Hundr[i];
    for (int row = Thous.first; row <= Thous.last; ++row) {
        for (const QString& form : Thous[row])
            all << form;
    }
    for (int row = ThGender.first; row <= ThGender.last; ++row)
        all << (ThGender[row] == Gender::Male ? u"M"_s : u"F"_s);
    return all;
}

class NumbSpellLoadingTest : public WordsFixture
{
protected:
    // Takes bytes rather than a QString so that each case decides its own line ends, encoding and
    // byte order mark. Loaded words stay in the tables after the call.
    void load(const QByteArray& content)
    {
        const QString path = tempPath(u"Numb.ini"_s);
        kestrel::test::writeFile(path, content);
        NumbSpellLoading::fromFile(path);
    }
};

struct RulesCase
{
    const char* name;
    QByteArray file;
    std::function<void()> check;
};

TEST_F(NumbSpellLoadingTest, ClassifiesLinesAsCommentsHeadersAndUntrimmedValues)
{
    // Must be taken before the first load, while the tables still hold the words restored by
    // SetUp.
    const QStringList builtIn = snapshot();
    const RulesCase cases[] = {
        {"comments and headers only change nothing",
         "; words\r\n[Thous]\r\n   ; indented comment\r\n[Hundr]\r\n[Decim]\r\n",
         [&] { EXPECT_EQ(snapshot(), builtIn); }},
        {"an empty line empties its slot and moves the next words on", "[First20M]\r\nноль\r\n\r\nодин\r\n",
         [] {
             // The values "ноль", empty and "один" go to slots 0, 1 and 2; slot 3 gets none and
             // keeps its built-in word.
             EXPECT_EQ(First20M[1], QString());
             EXPECT_EQ(First20M[2], u"один"_s);
             EXPECT_EQ(First20M[3], u"три"_s);
         }},
        {"only an exact Male is male", "[ThGender]\r\nMale\r\nMale \r\nmale\r\n\r\n",
         [] {
             // The four lines fill rows 1 to 4. Trailing blanks and letter case count in the
             // comparison, and the final empty line is a value too, which turns row 4 from its
             // built-in male to female.
             EXPECT_EQ(ThGender[1], Gender::Male);
             EXPECT_EQ(ThGender[2], Gender::Female);
             EXPECT_EQ(ThGender[3], Gender::Female);
             EXPECT_EQ(ThGender[4], Gender::Female);
         }},
        {"a repeated section continues where it stopped",
         "[Thous]\r\na1\r\na2\r\na3\r\nb1\r\nb2\r\nb3\r\n[Hundr]\r\nH\r\n[Thous]"
         "\r\nc1\r\nc2\r\nc3\r\nd1\r\nd2\r\nd3\r\n"
         "[Hundr]\r\nHH\r\n",
         [] {
             // Each section keeps its own position. Thous takes three values per row, so a1 to b3
             // fill rows 1 and 2, and after the Hundr line c1 goes on at row 3.
             EXPECT_EQ(Thous[1], (NounForms{u"a1"_s, u"a2"_s, u"a3"_s}));
             EXPECT_EQ(Thous[2][2], u"b3"_s);
             EXPECT_EQ(Thous[3][0], u"c1"_s);
             EXPECT_EQ(Thous[4], (NounForms{u"d1"_s, u"d2"_s, u"d3"_s}));
             EXPECT_EQ(Hundr[1], u"H"_s);
             EXPECT_EQ(Hundr[2], u"HH"_s);
         }},
        {"lower-case or padded headers name unknown sections",
         "[hundr]\r\nx\r\n[ Hundr ]\r\ny\r\n[Hundr] trailing text\r\nz\r\n",
         [] {
             // The values x and y are dropped without using up slots, so z lands in slot 1 and
             // slot 2 keeps its built-in word. Text after the closing bracket does not spoil a
             // header.
             EXPECT_EQ(Hundr[1], u"z"_s);
             EXPECT_EQ(Hundr[2], u"двести"_s);
         }},
        {"a header without ] and lines before the first header are ignored", "before\r\n[Hundr\r\nx\r\n",
         [&] { EXPECT_EQ(snapshot(), builtIn); }},
        {"indented header is a header; blanks of values stay", "  [Hundr]\r\n  сто\r\nдвести  \r\n",
         [] {
             EXPECT_EQ(Hundr[1], u"  сто"_s);
             EXPECT_EQ(Hundr[2], u"двести  "_s);
         }},
        {"three female values keep the female words as built in", "[First20MFemale]\r\n\r\nодна\r\nдве\r\n",
         [&] { EXPECT_EQ(snapshot(), builtIn); }},
        {"Ctrl+Z ends the file", "[Hundr]\r\nA\r\n\x1a\r\nB\r\n",
         [] {
             // B would have gone to slot 2, so the built-in word there shows that reading stopped
             // at the 0x1A byte.
             EXPECT_EQ(Hundr[1], u"A"_s);
             EXPECT_EQ(Hundr[2], u"двести"_s);
         }},
        {"lines ending with LF alone", "[Decim]\nd20\nd30\n",
         [] {
             // The first value goes to slot 2, the word for twenty, because the table has no slot
             // for ten.
             EXPECT_EQ(Decim[2], u"d20"_s);
             EXPECT_EQ(Decim[3], u"d30"_s);
         }},
        {"windows-1251 text", QStringEncoder("windows-1251").encode(u"[Hundr]\r\nсотня\r\n"_s),
         [] { EXPECT_EQ(Hundr[1], u"сотня"_s); }},
        {"a last line without a line break still counts", "[Hundr]\r\nA",
         [] { EXPECT_EQ(Hundr[1], u"A"_s); }},
    };
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, words loaded by one case would remain in slots the next case expects to be
        // built in.
        restoreBuiltInWords();
        load(c.file);
        c.check();
    }
}

TEST_F(NumbSpellLoadingTest, OverflowingASectionStopsAtThatLineKeepingEarlierValues)
{
    const QString w = u"w"_s;
    const struct
    {
        const char* section;
        // The number of values the section takes, not its last index: Decim holds 8 in slots 2 to
        // 9, Thous 12 as four rows of three forms.
        int capacity;
        // Tells whether the value just before the excess one was stored. For ThGender, "w" is not
        // "Male" and so loads as female.
        std::function<bool()> lastSlotLoaded;
    } cases[] = {
        {"Thous", 12, [&] { return Thous[4][2] == w; }},
        {"ThGender", 4, [] { return ThGender[4] == Gender::Female; }}, // built in male
        {"First20M", 20, [&] { return First20M[19] == w; }},
        {"First20MFemale", 20, [&] { return First20MFemale[19] == w; }},
        {"Decim", 8, [&] { return Decim[9] == w; }},
        {"Hundr", 9, [&] { return Hundr[9] == w; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        restoreBuiltInWords();
        QByteArray file = QByteArray("[") + c.section + "]\r\n";
        for (int i = 0; i < c.capacity; ++i)
            file += "w\r\n";
        // One value too many, then a further section that would change First20M[0] if the loader
        // carried on after the error.
        file += "overflow\r\n[First20M]\r\nnever read\r\n";
        try {
            load(file);
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const RangeError& e) {
            EXPECT_EQ(e.message(),
                      u"Файл \"%1\", строка %2: лишнее значение в разделе [%3] (наибольшее число "
                      "значений: %4)"_s.arg(tempPath(u"Numb.ini"_s), QString::number(c.capacity + 2),
                                            QLatin1String(c.section), QString::number(c.capacity)));
        }
        EXPECT_TRUE(c.lastSlotLoaded());
        // The First20M case fills slot 0 itself; in the others "ноль" proves that the trailing
        // section was not loaded.
        EXPECT_EQ(First20M[0], QByteArray(c.section) == "First20M" ? w : u"ноль"_s);
    }
}

TEST_F(NumbSpellLoadingTest, AByteOrderMarkMakesTheFileUtf8AndABadLineIsReportedByNumber)
{
    // The first section stays loaded; the stray windows-1251 byte on line 4 is reported.
    const QByteArray file =
        "\xEF\xBB\xBF[Hundr]\r\n" + u"сотня"_s.toUtf8() + "\r\n[Decim]\r\nd\xE0\r\nnext\r\n";
    try {
        load(file);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(), u"Файл \"%1\", строка 4: байты, недопустимые в UTF-8 (файл "
                               "начинается с метки UTF-8)"_s.arg(tempPath(u"Numb.ini"_s)));
    }
    EXPECT_EQ(Hundr[1], u"сотня"_s);
    // The bad line would have been the first Decim value, so slot 2 still has its built-in word.
    EXPECT_EQ(Decim[2], u"двадцать"_s);

    // Clears the word left by the failed load; otherwise the last check would pass even if the
    // second load did nothing.
    restoreBuiltInWords();
    load("\xEF\xBB\xBF[Hundr]\r\n" + u"сотня"_s.toUtf8() + "\r\n");
    EXPECT_EQ(Hundr[1], u"сотня"_s);
}

TEST_F(NumbSpellLoadingTest, MissingFileFailsWithAnErrorNamingIt)
{
    const QString path = tempPath(u"absent/Numb.ini"_s);
    try {
        NumbSpellLoading::fromFile(path);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(), u"Не удается открыть файл \"%1\": файл или папка не найдены"_s.arg(path));
    }
}

TEST_F(NumbSpellLoadingTest, ShippedRulesFileRestatesEveryBuiltInWord)
{
    // Has to come before the scrambling below, which wipes the built-in words from the tables.
    const QStringList builtIn = snapshot();
    // Scramble every slot the file is meant to fill, so a word missing from it shows.
    for (int i = First20M.first; i <= First20M.last; ++i)
        First20M[i] = u"?"_s;
    // Only slots 0 to 2 differ from the male words and come from the file. Scrambling the others
    // would leave "?" in them and fail the comparison.
    for (int i = 0; i <= 2; ++i)
        First20MFemale[i] = u"?"_s;
    for (int i = Decim.first; i <= Decim.last; ++i)
        Decim[i] = u"?"_s;
    for (int i = Hundr.first; i <= Hundr.last; ++i)
        Hundr[i] = u"?"_s;
    for (int row = Thous.first; row <= Thous.last; ++row) {
        Thous[row] = {u"?"_s, u"?"_s, u"?"_s};
        // A gender has no "?" to stand for a missing value, so each row gets the opposite of its
        // built-in one: thousand is feminine, the larger units masculine.
        ThGender[row] = row == 1 ? Gender::Male : Gender::Female;
    }
    const QString shipped = QStringLiteral(KESTREL_SOURCE_DIR "/src/words/Numb.ini");
    NumbSpellLoading::fromFile(shipped);
    EXPECT_EQ(snapshot(), builtIn);
    EXPECT_EQ(Thous[4][0], u"триллион"_s);
    // The build puts the same file into the program folder.
    EXPECT_EQ(kestrel::test::readFile(QStringLiteral(KESTREL_BIN_DIR "/Numb.ini")),
              kestrel::test::readFile(shipped));
}

} // namespace
