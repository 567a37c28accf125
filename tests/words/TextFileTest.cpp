// The text-decoding helper under the ini layer and the rules-file loader.
#include "data/TextFile.h"

#include "WordsFixture.h"

#include <QStringEncoder>

using namespace kestrel;

namespace {

TEST(TextFileTest, DecodesValidUtf8AsUtf8AndAnythingElseAsWindows1251)
{
    const QString text = QStringLiteral("сто рублей");
    EXPECT_EQ(decodeText(text.toUtf8()), text);
    EXPECT_EQ(decodeText("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(decodeText(QStringEncoder("windows-1251").encode(text)), text);
    EXPECT_EQ(decodeText("plain ascii"), QStringLiteral("plain ascii"));
    // Valid UTF-8 byte pairs that are also Cyrillic in windows-1251 ("Р°" = "а") are UTF-8.
    EXPECT_EQ(decodeText("\xD0\xB0"), QStringLiteral("а"));
}

TEST(TextFileTest, AByteOrderMarkDecidesAndABadLineIsNamed)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray good = QStringLiteral("сто").toUtf8();
    // A stray windows-1251 byte after the mark: an error naming the line, not windows-1251 text.
    try {
        decodeText(mark + good + "\r\n\r\nx\xC0y\r\n", QStringLiteral("/a/b.ini"));
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral(
                "Файл \"/a/b.ini\", строка 3: байты, недопустимые в UTF-8 (файл начинается с метки UTF-8)"));
    }
    int badLine = -1;
    EXPECT_EQ(decodeLines(mark + good + "\nx\xC0\nz", badLine), QStringList{QStringLiteral("сто")});
    EXPECT_EQ(badLine, 2);
    EXPECT_EQ(decodeLines(mark + good + "\r\n", badLine), QStringList{QStringLiteral("сто")});
    EXPECT_EQ(badLine, 0);
    // Without the mark the old rule holds.
    EXPECT_EQ(decodeLines(QStringEncoder("windows-1251").encode(QStringLiteral("сто\nдвести")), badLine),
              (QStringList{QStringLiteral("сто"), QStringLiteral("двести")}));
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
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\r\n"), {QString()}},
        {QStringLiteral("a\rb\n\nc"),
         {QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextFileTest, MissingFileIsAFileError)
{
    EXPECT_THROW(readFileBytes(QStringLiteral("/nonexistent/folder/file.txt")), FileError);
}

} // namespace
