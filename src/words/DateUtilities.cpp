/*
 * Turns a date into text by walking a pattern once, left to right, and replacing runs of letter
 * codes with parts of the date. fmtDateTime first swaps the first "mmmm" for a name from the
 * installed list, then hands the result to the formatter, which asks the locale for the other
 * names and the separators. The list source is shared by the whole module and has to be installed
 * before fmtDateTime meets a non-empty date.
 */
#include "words/DateUtilities.h"

#include "data/Error.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// Created on first use, so setMonthes finds it constructed even during static initialisation. It
// holds a callable, not a list, and Monthes runs it again on each call.
std::function<QStringList()>& monthesSource()
{
    static std::function<QStringList()> source;
    return source;
}

bool isEmptyDate(const QDate& date)
{
    return !date.isValid() || date == QDate(1899, 12, 30);
}

// The month name ready to go into a pattern: quoted when it holds Latin letters or signs of the
// pattern language, so that a name such as "May" comes out as written.
QString asLiteral(const QString& name)
{
    bool hasCode = false;
    for (const QChar c : name) {
        hasCode = hasCode || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'/' || c == u':' ||
                  c == u'"' || c == u'\'';
    }
    // Cyrillic names need no quotes because the formatter copies such letters. An unquoted "May"
    // for May 2001 would come out as "5a01": month number, plain letter, two-digit year.
    if (!hasCode)
        return name;
    // The mark chosen must not occur in the name, since quoted() stops at the next equal mark.
    if (!name.contains(u'"'))
        return u'"' + name + u'"';
    if (!name.contains(u'\''))
        return u'\'' + name + u'\'';
    return name;
}

QString dateSeparator()
{
    const QString fmt = QLocale().dateFormat(QLocale::ShortFormat);
    for (const QChar c : fmt) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return QString(c);
    }
    return u"."_s;
}

QString timeSeparator()
{
    const QString fmt = QLocale().timeFormat(QLocale::ShortFormat);
    for (const QChar c : fmt) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return QString(c);
    }
    return u":"_s;
}

QString padded(int n, int width)
{
    return u"%1"_s.arg(n, width, 10, QLatin1Char('0'));
}

// One pass over one pattern: m_i only moves forward and m_out collects the result, so an object
// serves a single run(). It keeps a reference to the pattern, which must outlive it.
class PatternFormatter
{
public:
    PatternFormatter(const QString& pattern, const QDate& date) : m_p(pattern), m_date(date) {}

    QString run()
    {
        while (m_i < m_p.size()) {
            const QChar c = m_p.at(m_i);
            if (c == u'"' || c == u'\'') {
                quoted(c);
            } else if (c == u'/') {
                m_out += dateSeparator();
                ++m_i;
            } else if (c == u':') {
                m_out += timeSeparator();
                ++m_i;
            } else if (isLatinLetter(c)) {
                letters(c.toUpper());
            } else {
                m_out += c;
                ++m_i;
            }
        }
        return m_out;
    }

private:
    // Length of the run of `code` (either case) at the current position; moves past it.
    int count(QChar code)
    {
        int n = 0;
        while (m_i < m_p.size() && m_p.at(m_i).toUpper() == code) {
            ++n;
            ++m_i;
        }
        return n;
    }

    static bool isLatinLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

    // A run of one letter. Only the last letter read decides whether "m" is the minute: right after
    // the hour it is.
    void letters(QChar code)
    {
        // Separators and quoted text leave m_lastLetter alone, so in "hh:mm" the m is still the
        // minute, while in "hh:mm dd.mm" the d in between makes the second mm the month.
        const bool afterHour = m_lastLetter == u'H';
        m_lastLetter = code;
        const int n = count(code);
        switch (code.unicode()) {
        case 'D':
            day(n);
            break;
        case 'M':
            afterHour ? minute(n) : month(n);
            break;
        case 'Y':
            year(n);
            break;
        case 'H':
            // A QDate has no time of day, so the time codes print zeros of the asked width.
            m_out += padded(0, n >= 2 ? 2 : 1);
            break;
        case 'N':
            minute(n);
            break;
        case 'S':
            m_out += padded(0, n >= 2 ? 2 : 1);
            break;
        case 'Z':
            m_out += padded(0, n >= 3 ? 3 : 1);
            break;
        default:
            m_out += m_p.mid(m_i - n, n);
            break;
        }
    }

    void quoted(QChar quote)
    {
        ++m_i;
        while (m_i < m_p.size() && m_p.at(m_i) != quote)
            m_out += m_p.at(m_i++);
        // Without a closing mark the quoted text runs to the end of the pattern, and there is
        // nothing left to skip.
        if (m_i < m_p.size())
            ++m_i;
    }

    void day(int n)
    {
        const QLocale locale;
        switch (n) {
        case 1:
            m_out += QString::number(m_date.day());
            break;
        case 2:
            m_out += padded(m_date.day(), 2);
            break;
        case 3:
            m_out += locale.dayName(m_date.dayOfWeek(), QLocale::ShortFormat);
            break;
        case 4:
            m_out += locale.dayName(m_date.dayOfWeek(), QLocale::LongFormat);
            break;
        case 5:
            m_out += locale.toString(m_date, QLocale::ShortFormat);
            break;
        default:
            m_out += locale.toString(m_date, QLocale::LongFormat);
            break;
        }
    }

    void month(int n)
    {
        const QLocale locale;
        switch (n) {
        case 1:
            m_out += QString::number(m_date.month());
            break;
        case 2:
            m_out += padded(m_date.month(), 2);
            break;
        case 3:
            m_out += locale.standaloneMonthName(m_date.month(), QLocale::ShortFormat);
            break;
        default:
            m_out += locale.standaloneMonthName(m_date.month(), QLocale::LongFormat);
            break;
        }
    }

    void minute(int n) { m_out += padded(0, n >= 2 ? 2 : 1); }

    void year(int n)
    {
        if (n <= 2)
            m_out += padded(m_date.year() % 100, 2);
        else
            m_out += padded(m_date.year(), 4);
    }

    const QString& m_p;
    const QDate m_date;
    qsizetype m_i = 0;
    QString m_out;
    QChar m_lastLetter;
};

} // namespace

void setMonthes(std::function<QStringList()> source)
{
    monthesSource() = std::move(source);
}

QStringList Monthes()
{
    return monthesSource() ? monthesSource()() : QStringList();
}

QStringList builtInMonthes()
{
    return {u"января"_s,  u"февраля"_s,  u"марта"_s,   u"апреля"_s, u"мая"_s,     u"июня"_s, u"июля"_s,
            u"августа"_s, u"сентября"_s, u"октября"_s, u"ноября"_s, u"декабря"_s, QString()};
}

QString formatDatePattern(const QString& pattern, const QDate& date)
{
    return PatternFormatter(pattern, date).run();
}

QString fmtDateTime(const QString& pattern, const QDate& date)
{
    // Tested first, so an empty date gives empty text even with no list installed. Other dates
    // need the list, even for a pattern without "mmmm".
    if (isEmptyDate(date))
        return QString();
    if (!monthesSource())
        throw Error(u"Monthes not initialized"_s);
    QString effective = pattern;
    const qsizetype at = pattern.indexOf(u"mmmm"_s);
    if (at >= 0) {
        const QStringList names = Monthes();
        // A valid date gives 0 to 11, so only a list that is too short fails here.
        const int index = date.month() - 1;
        if (index >= names.size())
            throw Error(u"Индекс списка вне допустимого диапазона (%1)"_s.arg(index));
        // For 27.11.2001, "d mmmm yyyy" has at = 2 and index = 10, and becomes "d ноября yyyy"
        // before the formatter sees it.
        effective = pattern.left(at) + asLiteral(names.at(index)) + pattern.mid(at + 4);
    }
    return formatDatePattern(effective, date);
}

} // namespace kestrel
