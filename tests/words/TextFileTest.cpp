// The text-decoding helper under the ini layer and the rules-file loader.
#include "data/TextFile.h"

#include "WordsFixture.h"

#include <QStringEncoder>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

TEST(TextFileTest, DecodesValidUtf8AsUtf8AndAnythingElseAsWindows1251)
{
    const QString text = u"сто рублей"_s;
    EXPECT_EQ(decodeText(text.toUtf8()), text);
    EXPECT_EQ(decodeText("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(decodeText(QStringEncoder("windows-1251").encode(text)), text);
    EXPECT_EQ(decodeText("plain ascii"), u"plain ascii"_s);
    // Valid UTF-8 byte pairs that are also Cyrillic in windows-1251 ("Р°" = "а") are UTF-8.
    EXPECT_EQ(decodeText("\xD0\xB0"), u"а"_s);
}

TEST(TextFileTest, AByteOrderMarkDecidesAndABadLineIsNamed)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray good = u"сто"_s.toUtf8();
    // A stray windows-1251 byte after the mark: an error naming the line, not windows-1251 text.
    try {
        decodeText(mark + good + "\r\n\r\nx\xC0y\r\n", u"/a/b.ini"_s);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(
            e.message(),
            u"Файл \"/a/b.ini\", строка 3: байты, недопустимые в UTF-8 (файл начинается с метки UTF-8)"_s);
    }
    int badLine = -1;
    EXPECT_EQ(decodeLines(mark + good + "\nx\xC0\nz", badLine), QStringList{u"сто"_s});
    EXPECT_EQ(badLine, 2);
    EXPECT_EQ(decodeLines(mark + good + "\r\n", badLine), QStringList{u"сто"_s});
    EXPECT_EQ(badLine, 0);
    // Without the mark the old rule holds.
    EXPECT_EQ(decodeLines(QStringEncoder("windows-1251").encode(u"сто\nдвести"_s), badLine),
              (QStringList{u"сто"_s, u"двести"_s}));
    EXPECT_EQ(badLine, 0);
}

TEST(TextFileTest, SplitsLinesAtCrLfLfOrCr)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {}},
        {u"a"_s, {u"a"_s}},
        {u"a\r\nb\r\n"_s, {u"a"_s, u"b"_s}},
        {u"a\nb"_s, {u"a"_s, u"b"_s}},
        {u"a\r\n\r\nb"_s, {u"a"_s, QString(), u"b"_s}},
        {u"\r\n"_s, {QString()}},
        {u"a\rb\n\nc"_s, {u"a"_s, u"b"_s, QString(), u"c"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextFileTest, MissingFileIsAFileError)
{
    EXPECT_THROW(readFileBytes(u"/nonexistent/folder/file.txt"_s), FileError);
}

} // namespace
