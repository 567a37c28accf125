#pragma once
// Text files the program reads may come from an older installation in windows-1251 or be UTF-8;
// valid UTF-8 is taken as UTF-8, anything else as windows-1251. Files the program writes are UTF-8.

#include "data/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrel {

// A file that cannot be opened, read or written; the message names the file and the cause.
class FileError : public Error
{
public:
    using Error::Error;
};

// `bytes` as text: UTF-8 (a leading byte-order mark dropped) when they are valid UTF-8,
// otherwise windows-1251.
QString decodeText(const QByteArray& bytes);

// The lines of `text`. A line ends at CR LF, LF or a lone CR; a break at the very end of the text
// does not begin another line, so "a\r\nb\r\n" is two lines and "" is none.
QStringList splitLines(const QString& text);

// The whole content of the file; FileError when it is missing or unreadable.
QByteArray readFileBytes(const QString& path);
// decodeText() of the whole file.
QString readTextFile(const QString& path);

// Replaces the file by `text` in UTF-8, creating its folder; the old content stays intact if the
// write fails. FileError on failure.
void writeTextFile(const QString& path, const QString& text);

} // namespace kestrel
