#include "data/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace kestrel {

namespace {

bool decodeUtf8(const QByteArray& bytes, QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeWindows1251(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        throw Error(QStringLiteral("The windows-1251 text codec is not available"));
    return decoder.decode(bytes);
}

} // namespace

QString decodeText(const QByteArray& bytes)
{
    QString text;
    if (decodeUtf8(bytes, text)) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return decodeWindows1251(bytes);
}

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Не удается открыть файл \"%1\": %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Ошибка чтения файла \"%1\": %2").arg(path, file.errorString()));
    return bytes;
}

QString readTextFile(const QString& path)
{
    return decodeText(readFileBytes(path));
}

void writeTextFile(const QString& path, const QString& text)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Не удается создать папку \"%1\"").arg(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Не удается записать файл \"%1\": %2").arg(path, file.errorString()));
    file.write(text.toUtf8());
    if (!file.commit())
        throw FileError(QStringLiteral("Не удается записать файл \"%1\": %2").arg(path, file.errorString()));
}

} // namespace kestrel
