/*
 * Reads files whole, turns their bytes into text or lines, and words the causes of file failures.
 * readTextFile() passes the bytes of readFileBytes() to decodeText(), which falls back to
 * windows-1251 only for bytes without a mark. decodeLines() decodes by the same rule but keeps the
 * good lines before a bad one. Causes are worded from errno, so the readers clear it before an
 * operation; fileErrorCause() goes by that number alone, while writeErrorCause() also looks at the
 * path and the medium.
 */
#include "data/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <optional>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

bool decodeUtf8(const QByteArray& bytes, QString& text)
{
    // The caller takes off the one mark a file may begin with; a second one is text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Stateless makes a sequence cut off at the end an error rather than bytes kept for a next
    // call. The conversion runs on this assignment, so hasError() is asked after it.
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeWindows1251(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        throw Error(u"Кодировка windows-1251 недоступна"_s);
    return decoder.decode(bytes);
}

// The lines of `bytes` by the rule of splitLines(). Line breaks are ASCII and never inside a UTF-8
// sequence, so UTF-8 text can be checked line by line.
QList<QByteArray> splitByteLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        // A break right after another gives an empty line. In "a\r\n\nb" the CR ends "a", its LF
        // is skipped, the next LF ends an empty line, and "b" is added after the loop.
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(bytes.mid(start));
    return lines;
}

// The lines of UTF-8 text after its byte-order mark, up to the first line that is not UTF-8, whose
// number (from 1) goes to `badLine`.
QStringList decodeMarkedLines(const QByteArray& bytes, int& badLine)
{
    QStringList lines;
    const QList<QByteArray> raw = splitByteLines(bytes);
    for (const QByteArray& line : raw) {
        QString text;
        if (!decodeUtf8(line, text)) {
            // Only good lines are in the list, so its size is the number of the last good one:
            // after two of them the bad line is 3.
            badLine = int(lines.size()) + 1;
            break;
        }
        lines.append(text);
    }
    return lines;
}

// The system's error numbers that tell a cause worth naming.
std::optional<QString> knownCause(int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return u"нет прав доступа"_s;
    case EROFS:
        return u"носитель доступен только для чтения"_s;
    case ENOSPC:
    case EDQUOT:
        return u"на диске нет свободного места"_s;
    case ENOENT:
        return u"файл или папка не найдены"_s;
    case ENOTDIR:
        return u"часть пути не является папкой"_s;
    case EISDIR:
        return u"на месте файла находится папка"_s;
    case EIO:
        return u"ошибка ввода-вывода"_s;
    case ENAMETOOLONG:
        return u"слишком длинное имя файла"_s;
    case EMFILE:
    case ENFILE:
        return u"открыто слишком много файлов"_s;
    case EBUSY:
    case ETXTBSY:
        return u"файл занят"_s;
    // Covers 0 too, the value errno keeps when the failed call did not set it; the callers then
    // look further.
    default:
        return std::nullopt;
    }
}

// `path` or the nearest of its parent folders that exists.
QString nearestExisting(QString path)
{
    // The root is its own parent, which ends the loop. With only /a there, /a/b/c goes to /a/b and
    // then to /a.
    while (!QFileInfo::exists(path) && QFileInfo(path).absolutePath() != path)
        path = QFileInfo(path).absolutePath();
    return path;
}

} // namespace

QString writeErrorCause(int errorNumber, const QString& path, const QString& fallback)
{
    const QFileInfo target(path);
    // The path is looked at first, so a folder in the file's place is named even when errorNumber
    // is 0 or tells another cause.
    if (target.isDir())
        return *knownCause(EISDIR);
    const QString folder = nearestExisting(target.absolutePath());
    if (!QFileInfo(folder).isDir())
        return *knownCause(ENOTDIR);
    if (const auto cause = knownCause(errorNumber))
        return *cause;
    // From here the number told nothing, so the medium and the permissions are asked; a file not
    // there yet is judged by its folder alone.
    const QStorageInfo medium(folder);
    if (medium.isValid() && medium.isReadOnly())
        return *knownCause(EROFS);
    if (medium.isValid() && medium.bytesAvailable() == 0)
        return *knownCause(ENOSPC);
    if (!QFileInfo(folder).isWritable() || (target.exists() && !target.isWritable()))
        return *knownCause(EACCES);
    return fileErrorCause(errorNumber, fallback);
}

QString decodeText(const QByteArray& bytes, const QString& source)
{
    QString text;
    if (bytes.startsWith(kUtf8Mark)) {
        // The mark decides: bytes that are not UTF-8 are an error, not a sign of another encoding.
        const QByteArray body = bytes.mid(kUtf8Mark.size());
        if (decodeUtf8(body, text))
            return text;
        // The first pass tells only that something is wrong, so the lines are decoded one by one
        // to find which. One is sure to fail, as a line break cannot split a sequence.
        int badLine = 0;
        decodeMarkedLines(body, badLine);
        throw invalidUtf8Error(source, badLine);
    }
    if (decodeUtf8(bytes, text))
        return text;
    return decodeWindows1251(bytes);
}

QStringList decodeLines(const QByteArray& bytes, int& badLine)
{
    badLine = 0;
    if (bytes.startsWith(kUtf8Mark))
        return decodeMarkedLines(bytes.mid(kUtf8Mark.size()), badLine);
    // Without the mark there is no bad line to report, since invalid UTF-8 is read as windows-1251
    // instead, and badLine stays 0.
    return splitLines(decodeText(bytes));
}

FileError invalidUtf8Error(const QString& source, int line)
{
    return FileError(u"Файл \"%1\", строка %2: байты, недопустимые в UTF-8 (файл начинается "
                     "с метки UTF-8)"_s.arg(QDir::toNativeSeparators(source), QString::number(line)));
}

QString fileErrorCause(int errorNumber, const QString& fallback)
{
    if (const auto cause = knownCause(errorNumber))
        return *cause;
    // Qt's text for a failure it cannot tell is no cause either.
    if (fallback.isEmpty() || fallback == u"Unknown error")
        return u"причина неизвестна"_s;
    return fallback;
}

// Must cut by the same rule as splitByteLines(): decodeLines() uses one or the other depending on
// the mark, and line numbers have to agree.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray readFileBytes(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    // Cleared so that a failure which sets no errno is not blamed on an earlier call's number.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int cause = QFileInfo(path).isDir() ? EISDIR : errno; // at once: later calls change it
        throw FileError(
            u"Не удается открыть файл \"%1\": %2"_s.arg(shown, fileErrorCause(cause, file.errorString())));
    }
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const int cause = errno;
        throw FileError(
            u"Ошибка чтения файла \"%1\": %2"_s.arg(shown, fileErrorCause(cause, file.errorString())));
    }
    return bytes;
}

QByteArray readFileBytes(const QString& path, qint64 maxBytes)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int cause = QFileInfo(path).isDir() ? EISDIR : errno;
        throw FileError(
            u"Не удается открыть файл \"%1\": %2"_s.arg(shown, fileErrorCause(cause, file.errorString())));
    }
    const auto tooLarge = [&] {
        const QString limit =
            maxBytes >= 1024 * 1024 ? u"%1 МБ"_s.arg(maxBytes / (1024 * 1024)) : u"%1 байт"_s.arg(maxBytes);
        return FileError(u"Файл \"%1\" не прочитан: он больше %2, а файлы этого вида такими не бывают"_s.arg(
            shown, limit));
    };
    // A known size over the limit is refused before a byte is read; the loop below catches the
    // rest, such as a file that grows meanwhile.
    if (!file.isSequential() && file.size() > maxBytes)
        throw tooLarge();
    QByteArray bytes;
    if (!file.isSequential())
        bytes.reserve(qsizetype(file.size()));
    // In pieces: a pipe or a device tells no size beforehand.
    constexpr qint64 piece = 1 << 20;
    for (;;) {
        errno = 0;
        // Asks for at most one byte over the limit, enough to prove the file too large. With
        // maxBytes 10 the first read asks for 11: getting 11 throws, while getting 10 leads to a
        // read of 1 that comes back empty and ends the loop.
        const QByteArray chunk = file.read(std::min(piece, maxBytes + 1 - bytes.size()));
        if (file.error() != QFileDevice::NoError) {
            const int cause = errno;
            throw FileError(
                u"Ошибка чтения файла \"%1\": %2"_s.arg(shown, fileErrorCause(cause, file.errorString())));
        }
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > maxBytes)
            throw tooLarge();
    }
    return bytes;
}

QString readTextFile(const QString& path)
{
    return decodeText(readFileBytes(path), path);
}

} // namespace kestrel
