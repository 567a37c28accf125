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
