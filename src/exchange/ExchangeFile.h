#pragma once
// The text exchange file between an accounting program and a bank client ("1CClientBankExchange",
// version 1.03): "Key=Value" lines, CR LF, the whole file in windows-1251 ("Кодировка=Windows") or
// CP866 ("Кодировка=DOS"). This layer knows the file's structure only: a header, document sections
// ("СекцияДокумент=<kind>" ... "КонецДокумента"), balance sections, "КонецФайла". What the keys of a
// payment order mean is in OrderExchange.h.

#include "data/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace kestrel::exchange {

enum class CodePage { Windows, Dos, Utf8 };

// A file that breaks the format; the message names the line.
class FormatError : public Error
{
public:
    FormatError(int line, const QString& what);
    int line() const { return m_line; }

private:
    int m_line;
};

using KeyValues = QList<std::pair<QString, QString>>;

struct ExchangeSection
{
    QString kind; // "Платежное поручение"
    KeyValues values;
    int line = 0; // of its "СекцияДокумент" line
    // The value of the first line with this key; empty when there is none.
    QString value(const QString& key) const;
    bool has(const QString& key) const;
};

struct ExchangeFile
{
    CodePage codePage = CodePage::Windows;
    KeyValues header;
    QList<ExchangeSection> documents;
};

// The Qt codec name of a code page.
const char* codecName(CodePage page);

// One value as the format writes it: line breaks and tabs become blanks.
QString flattenValue(const QString& value);

// The file's text (lines joined by CR LF, "КонецФайла" last) before encoding.
QString composeExchange(const ExchangeFile& file);
// The same text a part at a time, for a file written as its documents are read: the first line and
// the header, one document section, the end; each part ends with CR LF.
QString composeHeader(const KeyValues& header);
QString composeDocument(const ExchangeSection& section);
QString composeEnd();
// The text in the file's code page; a character that the code page lacks is reported by the caller
// beforehand (see unencodable()), here it throws.
QByteArray encodeExchange(const ExchangeFile& file);
// The first character of `text` that `page` cannot write, or a null QChar.
QChar unencodable(const QString& text, CodePage page);

// The bounds of what the format holds, far above any real file: a line of a key and a value of at
// most a few hundred characters, and a file of some hundred thousand orders.
inline constexpr qsizetype MaxLineBytes = 4096;
inline constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;

// Reads a file: the first line must be "1CClientBankExchange", the code page follows "Кодировка"
// (valid UTF-8 is read as UTF-8 whatever it says), every line is "Key=Value" or a section marker,
// sections are closed, and "КонецФайла" ends the file. CR LF and LF are both accepted; a line longer
// than MaxLineBytes or holding a control character (other than a tab) is refused.
// FormatError names the first line that breaks this.
ExchangeFile parseExchange(const QByteArray& bytes);

} // namespace kestrel::exchange
