/*
 * Expands a format text around one floating-point value. formatWithFloat walks the text once,
 * copies plain characters, reads each directive into a Directive and lets render choose the
 * notation; the padded result joins the output. The number helpers work on text with a plain '.'
 * and put in the locale's point as their last step. A malformed directive throws through invalid,
 * so the caller gets either the whole text or an exception.
 */
#include "editor/core/FloatFormat.h"

#include "data/Error.h"
#include "data/Format.h"

#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// A width or precision of -1 means that none was given: such a width pads nothing, and such a
// precision makes render take the type's default.
struct Directive
{
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

[[noreturn]] void invalid(const QString& format)
{
    throw ConvertError(u"Формат '%1' неверен или не подходит для числа"_s.arg(format));
}

QString withLocalePoint(QString text)
{
    // Replaces every '.', so it must not see text that is already grouped: where the locale groups
    // with '.', the separators would turn into decimal points. That is why grouped passes it the
    // fraction only.
    return text.replace(u'.', QLocale().decimalPoint());
}

// Fixed notation rounded half away from zero on the decimal digits, as a bookkeeper expects.
QString fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Below this bound, just under 2^53, a double can hold every whole number, so rounding the
    // scaled value is meaningful: 2.675 with 2 decimals becomes 267.5, then 268, and gives 2.68.
    // Larger and non-finite values are converted without scaling.
    if (std::isfinite(scaled) && std::fabs(scaled) < 9e15) {
        const double rounded = std::round(scaled); // half away from zero
        return QString::number(rounded / scale, 'f', decimals);
    }
    return QString::number(value, 'f', decimals);
}

QString grouped(const QString& plain)
{
    const qsizetype point = plain.indexOf(u'.');
    QString whole = point < 0 ? plain : plain.left(point);
    const QString fraction = point < 0 ? QString() : plain.mid(point);
    const bool negative = whole.startsWith(u'-');
    if (negative)
        whole.remove(0, 1);
    const QString separator = QLocale().groupSeparator();
    // Going from the right keeps the remaining positions valid after each insertion: "1234567" is
    // split at 4 and then at 1. The sign is off by now, or "-123" would get a separator straight
    // after the minus.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, separator);
    return (negative ? u"-"_s : QString()) + whole + withLocalePoint(fraction);
}

QString scientific(double value, int digits)
{
    // The precision counts significant digits, and one of them stands before the point, hence one
    // decimal fewer.
    QString mantissa = QString::number(value, 'e', std::max(0, digits - 1));
    // "1.8e+01" -> "1.8E+001"
    const qsizetype e = mantissa.indexOf(u'e');
    QString exponent = mantissa.mid(e + 2);
    const QChar sign = mantissa.at(e + 1);
    while (exponent.size() < 3)
        exponent.prepend(u'0');
    return withLocalePoint(mantissa.left(e)) + u'E' + sign + exponent;
}

QString general(double value, int digits)
{
    // Zero has no logarithm, so it must be answered before the exponent is worked out.
    if (value == 0)
        return u"0"_s;
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    // With 3 digits, 1234.5 has exponent 3 and becomes "1.23E+3"; with 15 digits it stays fixed,
    // gets 11 decimals and is trimmed to "1234.5".
    if (exponent < -5 || exponent >= digits) {
        QString mantissa = QString::number(value, 'e', std::max(0, digits - 1));
        const qsizetype e = mantissa.indexOf(u'e');
        QString m = mantissa.left(e);
        if (m.contains(u'.')) {
            while (m.endsWith(u'0'))
                m.chop(1);
            if (m.endsWith(u'.'))
                m.chop(1);
        }
        QString exp = mantissa.mid(e + 2);
        while (exp.size() > 1 && exp.startsWith(u'0'))
            exp.remove(0, 1);
        return withLocalePoint(m) + u'E' + mantissa.at(e + 1) + exp;
    }
    QString text = QString::number(value, 'f', std::max(0, digits - 1 - exponent));
    // Zeros are trimmed only behind a point; without this test "100" would shrink to "1".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return withLocalePoint(text);
}

QString render(const Directive& d, double value)
{
    switch (d.type.toLower().unicode()) {
    case 'f':
        return withLocalePoint(fixed(value, d.precision < 0 ? 2 : d.precision));
    case 'n':
        return grouped(fixed(value, d.precision < 0 ? 2 : d.precision));
    case 'm':
        return grouped(fixed(value, d.precision < 0 ? currencyDecimals() : d.precision));
    case 'e':
        return scientific(value, d.precision < 0 ? 15 : std::max(1, d.precision));
    case 'g':
        return general(value, d.precision < 0 ? 15 : std::max(1, d.precision));
    default:
        return {};
    }
}

int readNumber(const QString& f, qsizetype& i)
{
    // Without any digit the result is 0 and i stays put, so "%.f" means no decimals.
    int n = 0;
    while (i < f.size() && f.at(i).isDigit())
        n = n * 10 + f.at(i++).digitValue();
    return n;
}

} // namespace

QString formatWithFloat(const QString& format, double value)
{
    QString out;
    int nextArgument = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i++);
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i >= format.size())
            invalid(format);
        if (format.at(i) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Directive d;
        const qsizetype start = i;
        if (format.at(i).isDigit()) {
            const int index = readNumber(format, i);
            if (i < format.size() && format.at(i) == u':') {
                nextArgument = index;
                ++i;
            } else {
                // Digits are an index only when a colon follows. In "%1.0f" the 1 is read, found
                // to have none, and read again below as the width.
                i = start; // it was the width
            }
        }
        if (i < format.size() && format.at(i) == u'-') {
            d.leftAlign = true;
            ++i;
        }
        if (i < format.size() && format.at(i) == u'*')
            invalid(format);
        if (i < format.size() && format.at(i).isDigit())
            d.width = readNumber(format, i);
        if (i < format.size() && format.at(i) == u'.') {
            ++i;
            if (i < format.size() && format.at(i) == u'*')
                invalid(format);
            d.precision = readNumber(format, i);
        }
        if (i >= format.size())
            invalid(format);
        d.type = format.at(i++);
        // Index 0 is the only argument there is. After one directive nextArgument is 1, so a
        // second plain "%f" fails, while "%0:f" sets it back and may repeat the value.
        if (!QStringView(u"fFnNmMeEgG").contains(d.type) || nextArgument != 0)
            invalid(format);
        ++nextArgument;
        QString text = render(d, value);
        // The width only pads and does not cut: "%8.2f" of 1234.5 puts one space before the seven
        // characters, and a longer number is kept whole.
        if (d.width > text.size())
            text = d.leftAlign ? text.leftJustified(d.width) : text.rightJustified(d.width);
        out += text;
    }
    return out;
}

} // namespace kestrel
