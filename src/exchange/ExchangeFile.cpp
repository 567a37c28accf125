/*
 * Reads and writes the structure of the exchange text without knowing what its keys mean. Writing
 * joins the marker line, the header, the document sections and the end line into one string and
 * encodes it afterwards. Reading settles the code page from the whole input first, then runs the
 * lines through a state machine that opens and closes sections and throws at the first line out of
 * place. Header and document values keep their order and their duplicates, while the lines of
 * balance sections are checked for form and dropped.
 */
#include "exchange/ExchangeFile.h"

#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace kestrel::exchange {

namespace {

const QString Marker = u"1CClientBankExchange"_s;
const QString DocumentStart = u"СекцияДокумент"_s;
const QString DocumentEnd = u"КонецДокумента"_s;
const QString BalanceStart = u"СекцияРасчСчет"_s;
const QString BalanceEnd = u"КонецРасчСчет"_s;
const QString FileEnd = u"КонецФайла"_s;

QString codePageLabel(CodePage page)
{
    switch (page) {
    case CodePage::Dos:
        return u"DOS (866)"_s;
    case CodePage::Utf8:
        return u"UTF-8"_s;
    case CodePage::Windows:
        break;
    }
    return u"Windows (1251)"_s;
}

// Pure ASCII reads the same in the three code pages, so it is not claimed as UTF-8 and the choice
// is left to the label.
bool isUtf8WithCyrillic(const QByteArray& bytes)
{
    bool wide = false;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            wide = true;
            break;
        }
    if (!wide)
        return false;
    // The decoder returns a lazy result; turning it into a QString is what runs the decoding and
    // sets the error flag.
    QStringDecoder d(QStringDecoder::Utf8);
    (void)QString(d(bytes));
    return !d.hasError();
}

CodePage detectCodePage(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || isUtf8WithCyrillic(bytes))
        return CodePage::Utf8;
    // The input is still undecoded here, so the label is encoded to CP866 and searched for as
    // bytes. It may stand anywhere in the input; without it the file counts as windows-1251.
    QStringEncoder dos("IBM866");
    const QByteArray dosLabel = dos(u"Кодировка=DOS"_s);
    return bytes.contains(dosLabel) ? CodePage::Dos : CodePage::Windows;
}

} // namespace

FormatError::FormatError(int line, const QString& what)
    : Error(u"строка %1: %2"_s.arg(line).arg(what)), m_line(line)
{
}

QString ExchangeSection::value(const QString& key) const
{
    // Keys are compared exactly, case included, and the first match wins.
    for (const auto& [k, v] : values)
        if (k == key)
            return v;
    return {};
}

bool ExchangeSection::has(const QString& key) const
{
    // Tells a missing key from one with an empty value; value() returns an empty string for both.
    for (const auto& kv : values)
        if (kv.first == key)
            return true;
    return false;
}

const char* codecName(CodePage page)
{
    switch (page) {
    case CodePage::Dos:
        return "IBM866";
    case CodePage::Utf8:
        return "UTF-8";
    case CodePage::Windows:
        break;
    }
    return "windows-1251";
}

QString flattenValue(const QString& value)
{
    // A line break left in a value would end its line and turn the rest into a line of its own
    // when read. Characters are replaced one for one, so the length stays the same and CR LF gives
    // two blanks.
    QString v = value;
    for (QChar& c : v)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return v;
}

namespace {

void putLines(QString& out, const KeyValues& values)
{
    // An "=" inside a value needs no escaping, since the reader splits a line at its first one.
    for (const auto& [k, v] : values) {
        out += k;
        out += u'=';
        out += flattenValue(v);
        out += u"\r\n";
    }
}

} // namespace

QString composeHeader(const KeyValues& header)
{
    QString out = Marker + u"\r\n"_s;
    putLines(out, header);
    return out;
}

QString composeDocument(const ExchangeSection& s)
{
    QString out = DocumentStart + u'=' + s.kind + u"\r\n"_s;
    putLines(out, s.values);
    out += DocumentEnd + u"\r\n"_s;
    return out;
}

QString composeEnd()
{
    return FileEnd + u"\r\n"_s;
}

QString composeExchange(const ExchangeFile& file)
{
    QString text = composeHeader(file.header);
    for (const ExchangeSection& s : file.documents)
        text += composeDocument(s);
    return text + composeEnd();
}

QChar unencodable(const QString& text, CodePage page)
{
    // One pass over the whole text settles the case where nothing is wrong; the search by
    // character runs after a failure.
    QStringEncoder whole(codecName(page));
    (void)QByteArray(whole(text));
    if (!whole.hasError())
        return {};
    for (QChar c : text) {
        // A new encoder for each character, because the error flag of a used one stays set.
        QStringEncoder one(codecName(page));
        (void)QByteArray(one(QString(c)));
        if (one.hasError())
            return c;
    }
    // Reached when the whole text fails but no single character does; the caller must still get a
    // non-null answer.
    return u'?';
}

QByteArray encodeExchange(const ExchangeFile& file)
{
    const QString text = composeExchange(file);
    QStringEncoder e(codecName(file.codePage));
    QByteArray bytes = e(text);
    if (e.hasError())
        throw Error(u"Знак «%1» нельзя записать в кодировке %2"_s.arg(unencodable(text, file.codePage),
                                                                      codePageLabel(file.codePage)));
    return bytes;
}

ExchangeFile parseExchange(const QByteArray& input)
{
    ExchangeFile file;
    file.codePage = detectCodePage(input);
    QByteArrayView bytes(input);
    // With the byte order mark taken off, a file that holds nothing else is reported as empty.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (bytes.isEmpty())
        throw FormatError(1, u"файл пуст"_s);

    // Header also stands for the gaps between sections: closing a section returns to it, so a key
    // line found there joins the header.
    enum class State { Header, Document, Balance, Done } state = State::Header;
    int sectionLine = 0;
    int lineNo = 0;
    // Line by line in place: a line is measured before anything is made of it, so that a file of
    // one endless line costs nothing.
    for (qsizetype at = 0; at < bytes.size();) {
        ++lineNo;
        const qsizetype nl = bytes.indexOf('\n', at);
        // A last line without a line feed runs to the end of the input; `at` then passes the size
        // and the loop ends.
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        QByteArrayView lineBytes = bytes.sliced(at, end - at);
        at = end + 1;
        if (lineBytes.size() > MaxLineBytes)
            throw FormatError(lineNo,
                              u"строка длиннее %1 байт — таких в файле обмена не бывает"_s.arg(MaxLineBytes));
        if (lineBytes.endsWith('\r'))
            lineBytes.chop(1);
        // A decoder per line pins an error to that line. Cutting at the byte 0x0A before decoding
        // is sound, because in these code pages it is not part of another character.
        QStringDecoder d(codecName(file.codePage));
        const QString line = d(lineBytes);
        if (d.hasError())
            throw FormatError(lineNo,
                              u"байты, недопустимые в кодировке %1"_s.arg(codePageLabel(file.codePage)));
        // The one byte windows-1251 leaves undefined; the decoder would pass it on as U+0098.
        if (file.codePage == CodePage::Windows && lineBytes.contains('\x98'))
            throw FormatError(
                lineNo, u"байт 0x98, не определенный в кодировке %1"_s.arg(codePageLabel(file.codePage)));
        // A NUL or another control character would be stored, exported and printed as it is.
        for (qsizetype i = 0; i < line.size(); ++i)
            if (line[i].category() == QChar::Other_Control && line[i] != u'\t')
                throw FormatError(
                    lineNo, u"управляющий знак U+%1 в позиции %2"_s
                                .arg(QString::number(line[i].unicode(), 16).toUpper().rightJustified(4, u'0'))
                                .arg(i + 1));
        if (lineNo == 1) {
            if (line.trimmed() != Marker)
                throw FormatError(
                    1, u"это не файл обмена с банком: первая строка должна быть «%1»"_s.arg(Marker));
            continue;
        }
        // Blank lines are let through in every state, also after the end line.
        if (line.trimmed().isEmpty())
            continue;
        if (state == State::Done)
            throw FormatError(lineNo, u"текст после строки «%1»"_s.arg(FileEnd));
        const QString bare = line.trimmed();
        // Split at the first "=": "Ключ = a=b" gives the key "Ключ" and the value " a=b". The key
        // is trimmed, the value keeps its blanks.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? bare : line.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // Used below only when a section is open, so sectionLine then holds that section's first
        // line.
        const QString unclosed = u"секция со строки %1 не закрыта"_s.arg(sectionLine);
        if (key == DocumentStart) {
            if (state != State::Header)
                throw FormatError(lineNo, unclosed);
            if (value.trimmed().isEmpty())
                throw FormatError(lineNo, u"у «%1» не указан вид документа"_s.arg(DocumentStart));
            file.documents.append(ExchangeSection{value.trimmed(), {}, lineNo});
            state = State::Document;
            sectionLine = lineNo;
        } else if (key == DocumentEnd || key == BalanceEnd) {
            // The closing line must match the kind of section that is open; a document is not
            // closed by the end of a balance section.
            if (state != (key == DocumentEnd ? State::Document : State::Balance))
                throw FormatError(lineNo, u"«%1» без начала секции"_s.arg(key));
            state = State::Header;
        } else if (key == BalanceStart) {
            if (state != State::Header)
                throw FormatError(lineNo, unclosed);
            state = State::Balance;
            sectionLine = lineNo;
        } else if (key == FileEnd) {
            if (state != State::Header)
                throw FormatError(lineNo, unclosed);
            state = State::Done;
        } else if (eq <= 0 || key.isEmpty()) {
            // Refuses a line without "=" as well as one that starts with it.
            throw FormatError(lineNo, u"ожидалась строка вида «Ключ=Значение»: «%1»"_s.arg(bare.left(60)));
        } else if (state == State::Document) {
            file.documents.last().values.append({key, value});
        } else if (state == State::Header) {
            file.header.append({key, value});
        }
    }
    // The number reported is that of the line that should have followed the last one.
    if (state != State::Done)
        throw FormatError(lineNo + 1,
                          state == State::Header
                              ? u"файл оборван: нет строки «%1»"_s.arg(FileEnd)
                              : u"файл оборван: секция со строки %1 не закрыта"_s.arg(sectionLine));
    return file;
}

} // namespace kestrel::exchange
