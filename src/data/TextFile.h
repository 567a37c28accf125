#pragma once
// Text files the program reads may come from an older installation in windows-1251 or be UTF-8.
// A UTF-8 byte-order mark decides: such a file is UTF-8, and a byte sequence that is not UTF-8 is an
// error naming its line. Without the mark, valid UTF-8 is taken as UTF-8, anything else as
// windows-1251. Files the program writes are UTF-8. Failures name the file and the cause, in
// Russian.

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

// `bytes` as text: with a leading UTF-8 byte-order mark, UTF-8 without the mark, FileError naming
// `source` and the line (from 1) of the first invalid sequence; otherwise UTF-8 when they are valid
// UTF-8 and windows-1251 when not.
QString decodeText(const QByteArray& bytes, const QString& source = QString());

// The lines of `bytes` decoded as decodeText() does, split as splitLines() does. With a UTF-8 mark,
// only the lines before the first line that is not UTF-8, whose number (from 1) goes to `badLine`;
// `badLine` is 0 when every line is read.
QStringList decodeLines(const QByteArray& bytes, int& badLine);
// The error for line `line` of `source`, marked as UTF-8, that is not UTF-8.
FileError invalidUtf8Error(const QString& source, int line);

// The cause of a failed file operation from the system's error number, in Russian; `fallback` when
// the number tells nothing.
QString fileErrorCause(int errorNumber, const QString& fallback);

// The lines of `text`. A line ends at CR LF, LF or a lone CR; a break at the very end of the text
// does not begin another line, so "a\r\nb\r\n" is two lines and "" is none.
QStringList splitLines(const QString& text);

// The whole content of the file; FileError when it is missing or unreadable.
QByteArray readFileBytes(const QString& path);
// The same for a file of a kind that is never larger than `maxBytes`: a larger one (a wrong file,
// a device, a pipe without end) is refused with FileError before more than that is read.
QByteArray readFileBytes(const QString& path, qint64 maxBytes);
// decodeText() of the whole file, errors naming it.
QString readTextFile(const QString& path);

// Replaces the file by `text` in UTF-8 through AtomicFile, creating its folder; the old content
// stays intact if the write fails. FileWriteError (AtomicFile.h) on failure.
void writeTextFile(const QString& path, const QString& text);
// The same with the bytes as they are.
void writeFileBytes(const QString& path, const QByteArray& bytes);

// The cause of a failed write of `path`: what the path tells (a folder in the file's place, a file
// in a folder's), the system's error number, what the medium tells (read-only, full), `fallback`
// last.
QString writeErrorCause(int errorNumber, const QString& path, const QString& fallback);

} // namespace kestrel
