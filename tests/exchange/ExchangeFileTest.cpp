// The exchange file's structure: code pages, line ends, and malformed files refused by line.
#include "exchange/ExchangeFile.h"

#include "QtPrint.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::exchange;

namespace {

// Turns a test's text into windows-1251 bytes. The refusal cases all go through it, while the
// round trip uses encodeExchange for both code pages.
QByteArray cp1251(const QString& text)
{
    QStringEncoder e("windows-1251");
    return e(text);
}

QString lines(std::initializer_list<const char*> ls, const char* end = "\r\n")
{
    QString out;
    for (const char* l : ls)
        out += QString::fromUtf8(l) + QString::fromLatin1(end);
    return out;
}

// The code page and its label in the header are set together, since the label tells the reader how
// to decode the rest. The purpose holds a tab and a CR LF on purpose, characters that cannot stand
// inside a value.
ExchangeFile sample(CodePage page)
{
    ExchangeFile f;
    f.codePage = page;
    f.header = {{u"ВерсияФормата"_s, u"1.03"_s},
                {u"Кодировка"_s, page == CodePage::Dos ? u"DOS"_s : u"Windows"_s}};
    // The last member is the section's line in a file. It is 0 here because the section was not
    // read from one; parsing fills it in.
    f.documents.append(
        ExchangeSection{u"Платежное поручение"_s,
                        {{u"Номер"_s, u"17"_s}, {u"НазначениеПлатежа"_s, u"Оплата\tпо счету\r\n№ 5"_s}},
                        0});
    return f;
}

} // namespace

TEST(ExchangeFileTest, WrittenInEitherCodePageAndReadBack)
{
    for (const CodePage page : {CodePage::Windows, CodePage::Dos}) {
        const QByteArray bytes = encodeExchange(sample(page));
        EXPECT_TRUE(bytes.startsWith("1CClientBankExchange\r\n"));
        EXPECT_TRUE(bytes.endsWith("\r\n")) << "CR LF after the last line too";
        const ExchangeFile back = parseExchange(bytes);
        EXPECT_EQ(back.codePage, page);
        ASSERT_EQ(back.documents.size(), 1);
        EXPECT_EQ(back.documents[0].kind, u"Платежное поручение"_s);
        // Each such character becomes one blank: the tab gives one, CR LF gives two, hence the
        // double blank before the number sign.
        EXPECT_EQ(back.documents[0].value(u"НазначениеПлатежа"_s), u"Оплата по счету  № 5"_s)
            << "line breaks and tabs are written as blanks";
        EXPECT_EQ(back.documents[0].line, 4);
    }
    // The same text in the two code pages is different bytes: the label decides how they are read.
    EXPECT_NE(encodeExchange(sample(CodePage::Windows)).mid(40),
              encodeExchange(sample(CodePage::Dos)).mid(40));
}

TEST(ExchangeFileTest, LfAloneAndUtf8AreRead)
{
    const QString text =
        lines({"1CClientBankExchange", "Кодировка=Windows", "СекцияДокумент=Платежное поручение", "Номер=5",
               "Плательщик1=ООО \"Ромашка\"", "КонецДокумента", "КонецФайла"},
              "\n");
    // The label says Windows in both, so UTF-8 has to be recognised by the bytes and not by the
    // label.
    for (const QByteArray& bytes : {cp1251(text), text.toUtf8()}) {
        const ExchangeFile f = parseExchange(bytes);
        ASSERT_EQ(f.documents.size(), 1);
        EXPECT_EQ(f.documents[0].value(u"Плательщик1"_s), u"ООО \"Ромашка\""_s);
    }
}

TEST(ExchangeFileTest, UnencodableCharacterIsFound)
{
    // A null QChar means that every character can be written; otherwise the result is the
    // character that cannot.
    EXPECT_EQ(unencodable(u"Оплата № 5"_s, CodePage::Windows), QChar());
    EXPECT_EQ(unencodable(u"Оплата № 5"_s, CodePage::Dos), QChar());
    EXPECT_EQ(unencodable(u"Оплата 中"_s, CodePage::Windows), QChar(u'中'));
    EXPECT_EQ(unencodable(u"Цена €"_s, CodePage::Windows), QChar()) << "windows-1251 has the euro sign";
    // The same text passes for Windows and fails for DOS, so it must be checked against the code
    // page that will be written.
    EXPECT_EQ(unencodable(u"Цена €"_s, CodePage::Dos), QChar(u'€'));
}

TEST(ExchangeFileTest, MalformedFilesAreRefusedWithTheLine)
{
    // Lines and positions count from 1. "Номер=1" has 7 characters, so the NUL after it is at
    // position 8; "Получатель=ООО " has 15, so the escape character is at 16. A CR counts as part
    // of a line end only before LF; alone inside a line it is refused. Errors about sections name
    // the line where the section was opened as well.
    const struct
    {
        QString text;
        const char* message;
    } cases[] = {
        {lines({"Кодировка=Windows"}),
         "строка 1: это не файл обмена с банком: первая строка должна быть «1CClientBankExchange»"},
        {lines({"1CClientBankExchange", "ВерсияФормата=1.03", "Номер 5", "КонецФайла"}),
         "строка 3: ожидалась строка вида «Ключ=Значение»: «Номер 5»"},
        {lines({"1CClientBankExchange", "СекцияДокумент", "КонецДокумента", "КонецФайла"}),
         "строка 2: у «СекцияДокумент» не указан вид документа"},
        {lines({"1CClientBankExchange", "СекцияДокумент=Платежное поручение", "Номер=1",
                "СекцияДокумент=Платежное поручение", "КонецДокумента", "КонецФайла"}),
         "строка 4: секция со строки 2 не закрыта"},
        {lines({"1CClientBankExchange", "КонецДокумента", "КонецФайла"}),
         "строка 2: «КонецДокумента» без начала секции"},
        {lines({"1CClientBankExchange", "СекцияДокумент=Платежное поручение", "Номер=1"}),
         "строка 4: файл оборван: секция со строки 2 не закрыта"},
        {lines({"1CClientBankExchange", "ВерсияФормата=1.03"}),
         "строка 3: файл оборван: нет строки «КонецФайла»"},
        {lines({"1CClientBankExchange", "КонецФайла", "Номер=1"}),
         "строка 3: текст после строки «КонецФайла»"},
        {QString(), "строка 1: файл пуст"},
        // Bytes no exchange file has: refused by line before they reach an order, an export or a print.
        {lines({"1CClientBankExchange", "СекцияДокумент=Платежное поручение", "Номер=1", "КонецДокумента",
                "КонецФайла"})
             .replace(u"Номер=1"_s, u"Номер=1"_s + QChar(0)),
         "строка 3: управляющий знак U+0000 в позиции 8"},
        {lines({"1CClientBankExchange", "Получатель=ООО \x1b[2J", "КонецФайла"}),
         "строка 2: управляющий знак U+001B в позиции 16"},
        {lines({"1CClientBankExchange", "Получатель=ООО\rРога", "КонецФайла"}),
         "строка 2: управляющий знак U+000D в позиции 15"},
        {u"1CClientBankExchange\r\nНазначениеПлатежа="_s + QString(5000, u'x') + u"\r\nКонецФайла\r\n"_s,
         "строка 2: строка длиннее 4096 байт — таких в файле обмена не бывает"},
    };
    for (const auto& c : cases) {
        try {
            // In windows-1251 a character is one byte, so a position is the same counted in
            // either.
            parseExchange(cp1251(c.text));
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const FormatError& e) {
            // The whole message is compared, not just its beginning, so any change of wording must
            // be made here as well.
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}
