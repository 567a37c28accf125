/*
 * Appends time-stamped lines to a text file if log.ini was found in the program folder.
 * log_debug() adds a tag and goes through log_add(), which checks that switch, then opens, writes
 * and closes the file for each message. The switch is looked up once and remembered until
 * log_reset(), so a log.ini added later goes unnoticed until then.
 */
#include "app/Logger.h"

#include "app/ProgramFolder.h"
#include "data/TextFile.h"

#include <QFile>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

bool g_checked = false;
bool g_enabled = false;

// Long time formats of the locale data carry a time-zone field ("t"), which the log does not show.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (const QChar ch : format) {
        // A doubled quote flips the flag twice and leaves it unchanged; a quoted t is literal text
        // and stays.
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && ch == QLatin1Char('t')) {
            // Takes the gap before the zone too: "HH:mm:ss t" becomes "HH:mm:ss".
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            continue;
        }
        out += ch;
    }
    return out.trimmed();
}

// Files the program writes are UTF-8, like its other text files.
QByteArray encodeLine(const QString& line)
{
    return line.toUtf8();
}

[[noreturn]] void raiseFileError(const QString& what, const QFile& file)
{
    // Both texts go in with one arg() call, so a "%2" inside the file name is left alone.
    throw FileError(what.arg(file.fileName(), file.errorString()));
}

} // namespace

bool log_enabled()
{
    if (!g_checked) {
        g_enabled = QFile::exists(programFile(u"log.ini"_s));
        g_checked = true;
    }
    return g_enabled;
}

QString log_fileName()
{
    return writableProgramFile(u"event.log.txt"_s);
}

QString log_timeStamp(const QDateTime& at, const QLocale& locale)
{
    QString stamp = locale.toString(at.date(), QLocale::ShortFormat);
    // Exactly midnight gives the date alone; half a second later the time is shown.
    if (at.time() != QTime(0, 0))
        stamp += QLatin1Char(' ') +
                 locale.toString(at.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return stamp;
}

void log_add(const QString& message)
{
    if (!log_enabled())
        return;
    const QString line = QLatin1Char('[') + log_timeStamp(QDateTime::currentDateTime(), QLocale::system()) +
                         QLatin1Char(']') + message + u"\r\n"_s;
    QFile file(log_fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        raiseFileError(u"Cannot open file \"%1\". %2"_s, file);
    const QByteArray bytes = encodeLine(line);
    // Writes are buffered, so an error may show up first in flush(), after the byte count has
    // matched.
    if (file.write(bytes) != bytes.size() || !file.flush())
        raiseFileError(u"Cannot write file \"%1\". %2"_s, file);
    file.close();
}

void log_debug(const QString& message)
{
    log_add(u"[debug]"_s + message);
}

void log_reset()
{
    g_checked = false;
    g_enabled = false;
}

void test::log_useFolder(const QString& dir)
{
    setProgramFolder(dir);
    // The remembered answer belongs to the former folder.
    log_reset();
}

} // namespace kestrel
