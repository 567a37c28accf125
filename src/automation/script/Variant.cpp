#include "automation/script/Variant.h"

#include "automation/script/ScriptClock.h"
#include "automation/script/ScriptError.h"
#include "automation/script/ScriptObject.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace kestrel::script {

namespace {
// Borrowed, not owned: the locale pointed to must outlive the scope that installed it. Null stands
// for the application's default QLocale. Being per thread, a script on one thread does not change
// how another formats numbers.
thread_local const QLocale* t_scriptLocale = nullptr;
}

QLocale scriptLocale()
{
    return t_scriptLocale ? *t_scriptLocale : QLocale();
}

// The old pointer is saved even when locale is null, so the destructor can restore it either way.
// A null locale keeps whatever an outer scope installed. Scopes must end in reverse order of
// creation, or a stale pointer comes back.
ScriptLocaleScope::ScriptLocaleScope(const QLocale* locale) : m_saved(t_scriptLocale)
{
    if (locale)
        t_scriptLocale = locale;
}

ScriptLocaleScope::~ScriptLocaleScope()
{
    t_scriptLocale = m_saved;
}

void ScriptLocaleScope::replace(const QLocale* locale)
{
    // Unlike the constructor, null is taken literally here and switches to the default locale.
    // m_saved is untouched, so the destructor still returns to the locale from before the scope.
    t_scriptLocale = locale;
}

// ---- construction

Variant Variant::ofInt(VarType type, qint64 i)
{
    // Shared by the types whose payload is read back through rawInt. The range is not checked
    // here, so the caller passes a value that fits the tag.
    Variant v;
    v.m_type = type;
    v.m_n.i = i;
    return v;
}

Variant Variant::ofDouble(VarType type, double d)
{
    Variant v;
    v.m_type = type;
    v.m_n.d = d;
    return v;
}

Variant Variant::ofSingle(VarType type, float f)
{
    Variant v;
    v.m_type = type;
    v.m_n.f = f;
    return v;
}

Variant Variant::null()
{
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

Variant Variant::byte(quint8 b)
{
    return ofInt(VarType::Byte, b);
}

Variant Variant::integer(qint16 i)
{
    return ofInt(VarType::Integer, i);
}

Variant Variant::lng(qint32 i)
{
    return ofInt(VarType::Long, i);
}

Variant Variant::single(float f)
{
    return ofSingle(VarType::Single, f);
}

// raw counts ten-thousandths, so 12345 means 1.2345. Pass an unscaled amount through toCurrencyRaw
// first.
Variant Variant::currency(qint64 raw)
{
    return ofInt(VarType::Currency, raw);
}

Variant Variant::date(double d)
{
    return ofDouble(VarType::Date, d);
}

Variant Variant::error(qint32 code)
{
    return ofInt(VarType::Error, code);
}

Variant Variant::object(ObjectRef obj)
{
    Variant v;
    v.m_type = VarType::Object;
    v.m_object = std::move(obj);
    return v;
}

Variant Variant::array(std::shared_ptr<ArrayData> data)
{
    Variant v;
    v.m_type = VarType::Array;
    v.m_array = std::move(data);
    return v;
}

// Picks the narrowest type that holds i: 300 becomes Integer, 40000 becomes Long and 3000000000
// becomes Double. Beyond 2^53 the Double may round.
Variant Variant::fromInt64(qint64 i)
{
    if (i >= -32768 && i <= 32767)
        return integer(qint16(i));
    if (i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max())
        return lng(qint32(i));
    return Variant(double(i));
}

// Judges the tag alone: Empty counts as a number, while a String holding digits and an object with
// a numeric default value do not.
bool Variant::isNumeric() const
{
    switch (m_type) {
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Boolean:
    case VarType::Byte:
        return true;
    default:
        return false;
    }
}

// True for types whose rawInt is the value itself. Currency is left out because its integer is
// scaled by 10000. Callers read rawInt without a further check, so Empty must carry zero there.
bool Variant::isIntegral() const
{
    return m_type == VarType::Integer || m_type == VarType::Long || m_type == VarType::Byte ||
           m_type == VarType::Boolean || m_type == VarType::Empty;
}

// Copy on write: Variants share one ArrayData until someone writes, and the writer then gets its
// own copy. Don't keep the reference across a copy of this Variant, because a later write through
// it would reach the shared data. Requires a non-null m_array.
ArrayData& Variant::mutableArray()
{
    if (m_array.use_count() > 1)
        m_array = std::make_shared<ArrayData>(*m_array);
    return *m_array;
}

// uppers are inclusive and lower bounds are 0, so {2, 3} gives 3 * 4 = 12 elements. An upper of -1
// makes an empty dimension and the total 0; anything lower raises.
std::shared_ptr<ArrayData> ArrayData::make(const std::vector<qint32>& uppers, bool isFixed)
{
    auto data = std::make_shared<ArrayData>();
    qint64 total = 1;
    for (qint32 upper : uppers) {
        if (upper < -1)
            raise(err::SubscriptOutOfRange);
        data->bounds.push_back({0, upper});
        total *= qint64(upper) + 1;
        // Tested after each dimension rather than once at the end, so the product is cut off
        // before a further multiplication could overflow it.
        if (total > MaxArrayElements)
            raise(err::OutOfMemory);
    }
    data->items.resize(size_t(total));
    data->fixed = isFixed;
    return data;
}

// Maps indices to a position in items with the first index varying fastest. With bounds 0..2 and
// 0..3, index (1, 2) gives 1 + 2 * 3 = 7. A wrong number of indices or one out of bounds gives -1,
// which the caller must test before using the result.
qsizetype ArrayData::offset(const qint32* indices, qsizetype count) const
{
    if (count != qsizetype(bounds.size()))
        return -1;
    qsizetype off = 0;
    qsizetype stride = 1;
    for (qsizetype i = 0; i < count; ++i) {
        const ArrayBound& b = bounds[size_t(i)];
        if (indices[i] < b.lower || indices[i] > b.upper)
            return -1;
        off += (indices[i] - b.lower) * stride;
        stride *= b.count();
    }
    return off;
}

// Takes qint64 so that callers can add two sizes and test the sum before they build the string.
void checkLength(qint64 length)
{
    if (length > MaxStringLength)
        raise(err::OutOfMemory);
}

// ---- numbers and text

double roundHalfEven(double d)
{
    // 2.5 gives 2 and 3.5 gives 4. NaN passes through, which is why several callers write their
    // range test as a negated "in range".
    return std::nearbyint(d); // the default rounding mode rounds half to even
}

namespace {
// Some locales group digits with a no-break or narrow no-break space, while people type a plain
// blank. Treating the three alike lets either form parse.
bool isSpaceLike(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The locale's number text as VBScript reads it: group separators in the whole part ("28,745",
// "1 234,5"), the currency symbol before or after, a sign before or after, or parentheses for a
// negative one, so that what FormatNumber and FormatCurrency write reads back.
bool parseDecimal(QStringView t, double& out)
{
    const QLocale locale = scriptLocale();
    const QChar decimal = locale.decimalPoint().at(0);
    // A null group means the locale has no separator, and the scan below then accepts none.
    const QChar group = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    const bool spaceGroup = isSpaceLike(group);
    const QString symbol = locale.currencySymbol();
    const auto stripSymbol = [&] {
        if (symbol.isEmpty())
            return;
        if (t.startsWith(symbol))
            t = t.mid(symbol.size()).trimmed();
        else if (t.endsWith(symbol))
            t = t.chopped(symbol.size()).trimmed();
    };
    bool negative = false;
    // Parentheses already mean negative, so no sign is looked for inside them: "(5)" is -5, but
    // "(-5)" fails in the digit loop.
    const bool parens = t.size() > 2 && t.front() == u'(' && t.back() == u')';
    if (parens) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // The symbol may stand outside or inside the sign. Stripping before and after the sign is
    // taken off covers both "$-5" and "-$5".
    stripSymbol();
    if (!t.isEmpty() && !parens && (t.front() == u'-' || t.front() == u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1).trimmed();
        if (t.startsWith(symbol) && !symbol.isEmpty()) // "-$1,234.50"
            stripSymbol();
    } else if (!t.isEmpty() && !parens && (t.back() == u'-' || t.back() == u'+')) {
        negative = t.back() == u'-';
        t = t.chopped(1).trimmed();
        stripSymbol();
    }
    QByteArray ascii;
    ascii.reserve(t.size() + 1);
    if (negative)
        ascii.append('-');
    // The part only moves forward, which is what refuses a second decimal point, a group separator
    // after the point, or a second exponent.
    enum { Whole, Fraction, Exponent } part = Whole;
    bool digitBefore = false, anyDigit = false, exponentDigit = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            ascii.append(char(c.unicode()));
            digitBefore = true;
            (part == Exponent ? exponentDigit : anyDigit) = true;
        } else if (part == Whole && digitBefore && !group.isNull() &&
                   (c == group || (spaceGroup && isSpaceLike(c)))) {
            // Only a digit somewhere before the separator is required; group sizes are not
            // checked, so "1,2,3" reads as 123.
            continue; // a group separator inside the whole part
        } else if (part == Whole && (c == decimal || (c == u'.' && group != u'.'))) {
            // A full stop also works as the decimal point unless it is the locale's group
            // separator. Where it groups, the branch above has taken it already and "1.500" is
            // 1500.
            ascii.append('.');
            part = Fraction;
        } else if (part != Exponent && anyDigit && (c == u'e' || c == u'E')) {
            ascii.append('e');
            part = Exponent;
            if (i + 1 < t.size() && (t[i + 1] == u'+' || t[i + 1] == u'-'))
                ascii.append(char(t[++i].unicode()));
        } else {
            return false;
        }
    }
    // Refuses text with no mantissa digit, such as "." or a lone sign, and an exponent without
    // digits, such as "1e".
    if (!anyDigit || (part == Exponent && !exponentDigit))
        return false;
    bool ok = false;
    out = ascii.toDouble(&ok);
    return ok && std::isfinite(out);
}
} // namespace

bool parseNumber(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.size() > 2 && t[0] == u'&') {
        const QChar kind = t[1].toUpper();
        int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (!base)
            return false;
        bool ok = false;
        const qulonglong u = t.mid(2).toULongLong(&ok, base);
        if (!ok || u > 0xFFFFFFFFull)
            return false;
        // Hex and octal wrap as signed values of the smallest fitting width: &HFFFFFFFF is -1 as
        // 32 bits, and the next test makes &HFFFF -1 as 16 bits. &H10000 needs more than 16 bits
        // and stays 65536.
        out = u > 0x7FFFFFFF ? double(qint32(quint32(u))) : double(u);
        if (u <= 0xFFFF && u > 0x7FFF)
            out = double(qint16(quint16(u)));
        return true;
    }
    return parseDecimal(t, out);
}

QString doubleToString(double d, int precision)
{
    // Also catches negative zero, which printf would write as "-0".
    if (d == 0)
        return u"0"_s;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", precision, d);
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(u'E');
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1); // +05, -07, +120
        if (mant.contains(u'.')) {
            while (mant.endsWith(u'0'))
                mant.chop(1);
            if (mant.endsWith(u'.'))
                mant.chop(1);
        }
        // Brings the exponent to at least two digits, whatever padding the C runtime used: "+005"
        // becomes "+05", while "+120" is kept.
        const QChar sign = exp[0];
        QString digits = exp.mid(1);
        while (digits.size() > 2 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        s = mant + u'E' + sign + digits;
    }
    // The locale's decimal point goes in last because the mantissa trimming above searches for a
    // full stop.
    const QString point = scriptLocale().decimalPoint();
    if (point != u"."_s)
        s.replace(u'.', point);
    return s;
}

QString currencyToString(qint64 raw)
{
    const bool negative = raw < 0;
    // Negating the lowest qint64 would overflow, so raw is moved up by one first and the one is
    // added back unsigned. For -15000 this gives 14999 + 1 = 15000, printed as "-1.5".
    const quint64 mag = negative ? quint64(-(raw + 1)) + 1 : quint64(raw);
    QString s = QString::number(mag / 10000);
    quint64 frac = mag % 10000;
    if (frac) {
        // Padding to four digits keeps the leading zeros of the fraction: raw 10050 has frac 50,
        // which becomes "0050", then "005", giving "1.005" with a full stop as decimal point.
        QString f = u"%1"_s.arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(u'0'))
            f.chop(1);
        s += scriptLocale().decimalPoint() + f;
    }
    return negative ? u'-' + s : s;
}

// ---- dates: days since 30 December 1899, the fraction is the time of day

namespace {
const qint64 OleEpoch = QDate(1899, 12, 30).toJulianDay();
}

double oleDateFromDateTime(int y, int m, int d, int hh, int mm, int ss, bool* ok)
{
    // DateSerial arithmetic: months and days outside their range carry over.
    y += (m - 1) / 12;
    // m is zero-based from here. C++ division truncates toward zero, so month 0 leaves -1, which
    // the branch below turns into December of the year before. Month 14 becomes February of the
    // next year.
    m = (m - 1) % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    const QDate first(y, m + 1, 1);
    // Judges only the first of the resulting month. d is not checked but added as an offset, so
    // day 0 is the last day of the previous month; a caller that wants a real calendar day must
    // check it beforehand.
    if (ok)
        *ok = first.isValid() && y >= 100 && y <= 9999;
    const double days = double(first.toJulianDay() - OleEpoch) + (d - 1);
    const double time = (hh * 3600.0 + mm * 60.0 + ss) / 86400.0;
    // Before day zero the fraction still counts forward through the day, so it is subtracted:
    // 06:00 on 29 December 1899 is -1.25, not -0.75.
    return days >= 0 ? days + time : days - time;
}

void dateTimeFromOleDate(double ole, int& y, int& m, int& d, int& hh, int& mm, int& ss)
{
    double days = std::trunc(ole);
    double frac = std::fabs(ole - days);
    // Rounds to the nearest second, since most times of day have no exact binary fraction and
    // truncation could show one second too few.
    qint64 secs = qint64(std::llround(frac * 86400.0));
    if (secs >= 86400) {
        secs -= 86400;
        days += ole < 0 ? -1 : 1;
    }
    const QDate date = QDate::fromJulianDay(qint64(days) + OleEpoch);
    y = date.year();
    m = date.month();
    d = date.day();
    hh = int(secs / 3600);
    mm = int(secs / 60 % 60);
    ss = int(secs % 60);
}

QString dateToString(double ole)
{
    int y, m, d, hh, mm, ss;
    dateTimeFromOleDate(ole, y, m, d, hh, mm, ss);
    const QLocale locale = scriptLocale();
    QString result;
    const bool hasTime = hh || mm || ss;
    // The date is dropped for a pure time and the time is dropped at midnight: 0.5 prints only the
    // time, 2.0 only the date, and 0 prints day zero as a date so that the result is not blank.
    if (std::trunc(ole) != 0 || !hasTime) {
        // Two-digit years are widened to four, so that the printed text keeps its century.
        QString fmt = locale.dateFormat(QLocale::ShortFormat);
        if (!fmt.contains(u"yyyy"_s))
            fmt.replace(u"yy"_s, u"yyyy"_s);
        result = locale.toString(QDate(y, m, d), fmt);
    }
    if (hasTime) {
        QString fmt = locale.timeFormat(QLocale::LongFormat);
        // The long time format ends in a time zone field, which a script date does not have. The
        // form with a leading blank goes first so that the blank leaves with it.
        fmt.remove(u" t"_s);
        fmt.remove(u't');
        const QString time = locale.toString(QTime(hh, mm, ss), fmt.trimmed());
        result = result.isEmpty() ? time : result + u' ' + time;
    }
    return result;
}

// Returns false without raising when the text is no date. usOrder puts the month first whatever
// the locale says, though an impossible month may still be swapped with the day.
bool parseDate(const QString& text, double& out, bool usOrder)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QLocale locale = scriptLocale();
    // Date part: numbers separated by / - . ; with a time part after a blank.
    static const QRegularExpression re(u"^(?:(\\d{1,4})[/.-](\\d{1,2}|[A-Za-z]+)(?:[/.-](\\d{1,4}))?)?\\s*"
                                       "(?:(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?)?$"_s);
    const QRegularExpressionMatch mt = re.match(t);
    if (!mt.hasMatch() || t.isEmpty())
        return false;
    // Both halves of the pattern are optional, so a match alone does not prove that a date or a
    // time was found.
    const bool hasDate = !mt.captured(1).isEmpty();
    const bool hasTime = !mt.captured(4).isEmpty();
    if (!hasDate && !hasTime)
        return false;
    // Day zero is the default, so a time alone comes out as a bare fraction: "6:00" gives 0.25.
    int y = 1899, m = 12, d = 30;
    if (hasDate) {
        int a = mt.captured(1).toInt();
        bool monthNumeric = true;
        int b = mt.captured(2).toInt(&monthNumeric);
        if (!monthNumeric) {
            // Month names are compared in English by their first three letters, whatever the
            // script locale, so "3-March-2024" and "3-mar-2024" agree.
            b = 0;
            for (int i = 1; i <= 12; ++i)
                if (QLocale::c()
                        .monthName(i, QLocale::ShortFormat)
                        .compare(mt.captured(2).left(3), Qt::CaseInsensitive) == 0)
                    b = i;
            if (!b)
                return false;
        }
        const QString third = mt.captured(3);
        // A date without a year takes the current one from the script clock.
        int c = third.isEmpty() ? scriptNow().date().year() : third.toInt();
        if (mt.captured(1).size() >= 3) { // year first
            y = a;
            m = b;
            d = c;
        } else {
            // The order of the user's short date format: day first or month first.
            const QString fmt = locale.dateFormat(QLocale::ShortFormat).toLower();
            // Only the relative position of d and m in the locale's format counts. A year-first
            // format has m before d and so reads "3/4/2024" as 4 March.
            const bool dayFirst = !usOrder && fmt.indexOf(u'd') < fmt.indexOf(u'm');
            if (!monthNumeric) {
                d = a;
                m = b;
            } else if (dayFirst) {
                d = a;
                m = b;
            } else {
                m = a;
                d = b;
            }
            // When the number in the month's place cannot be a month but the other can, the two
            // change places: month first, "25/3/2024" still reads as 25 March. The next test does
            // the same for day first.
            if (!dayFirst && monthNumeric && m > 12 && d <= 12)
                std::swap(m, d);
            if (dayFirst && m > 12 && d <= 12)
                std::swap(m, d);
            y = c;
            // Short years pivot at 30: 29 becomes 2029 and 30 becomes 1930. A year filled in from
            // the clock is complete already, so an empty third part is skipped.
            if (third.size() <= 2 && !third.isEmpty())
                y += y < 30 ? 2000 : 1900;
        }
        // Needed because oleDateFromDateTime carries surplus days over and would turn 31 April
        // into 1 May without complaint.
        if (!QDate(y, m, d).isValid())
            return false;
    }
    int hh = 0, mm = 0, ss = 0;
    if (hasTime) {
        hh = mt.captured(4).toInt();
        mm = mt.captured(5).toInt();
        ss = mt.captured(6).toInt();
        const QString ampm = mt.captured(7).toUpper();
        if (!ampm.isEmpty()) {
            // With AM or PM the hour is on the 12-hour clock, so 13 PM is refused, 12 AM becomes 0
            // and 12 PM stays 12.
            if (hh > 12)
                return false;
            if (ampm == u"PM"_s && hh < 12)
                hh += 12;
            if (ampm == u"AM"_s && hh == 12)
                hh = 0;
        }
        if (hh > 23 || mm > 59 || ss > 59)
            return false;
    }
    bool ok = true;
    out = oleDateFromDateTime(y, m, d, hh, mm, ss, &ok);
    return ok;
}

// ---- coercions

Variant valueOf(const Variant& v)
{
    // Replaces an object by its default member, asked for with an empty name. A result that is
    // itself an object raises instead of being followed, so coercions that recurse through here go
    // one level deep. The call may run host code, so operators fetch each operand's value once and
    // keep it. Null and arrays come back unchanged.
    if (!v.isObject())
        return v;
    if (!v.rawObject())
        raise(err::ObjectNotSet);
    Variant result = v.rawObject()->invoke(QString(), Invoke::Get, {});
    if (result.isObject())
        raise(err::TypeMismatch);
    return result;
}

// raise must not return: several cases have no break after it and would run on into the next
// label.
double toDouble(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return 0;
    case VarType::Null:
        raise(err::InvalidNull);
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::Error:
        return double(v.rawInt());
    case VarType::Single:
        return v.rawSingle();
    case VarType::Double:
    case VarType::Date:
        return v.rawDouble();
    case VarType::Currency:
        return double(v.rawInt()) / 10000.0;
    case VarType::String: {
        double d = 0;
        // Numbers are tried before dates because "1.5" also fits the date pattern as a day and a
        // month. toDate tries them the other way round.
        if (parseNumber(v.rawString(), d))
            return d;
        if (v.rawString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return -1;
        if (v.rawString().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        if (parseDate(v.rawString(), d))
            return d;
        raise(err::TypeMismatch);
    }
    case VarType::Object:
        return toDouble(valueOf(v));
    default:
        raise(err::TypeMismatch);
    }
}

qint32 toLong(const Variant& v)
{
    if (v.type() == VarType::Long || v.type() == VarType::Integer || v.type() == VarType::Byte ||
        v.type() == VarType::Boolean)
        return qint32(v.rawInt());
    // Currency is divided back to its amount before rounding: raw 25000 is 2.5 and gives 2.
    if (v.type() == VarType::Currency) {
        const double d = roundHalfEven(double(v.rawInt()) / 10000.0);
        if (d < -2147483648.0 || d > 2147483647.0)
            raise(err::Overflow);
        return qint32(d);
    }
    const double d = roundHalfEven(toDouble(v));
    // The test follows the rounding, so 2147483647.4 still fits. Written as a negation it also
    // refuses NaN, for which each comparison is false.
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        raise(err::Overflow);
    return qint32(d);
}

qint16 toInteger(const Variant& v)
{
    // Integral types skip the text and double conversions; the range test still applies, since a
    // Long can exceed 16 bits.
    const double d = v.isIntegral() ? double(v.rawInt()) : roundHalfEven(toDouble(v));
    if (!(d >= -32768.0 && d <= 32767.0))
        raise(err::Overflow);
    return qint16(d);
}

quint8 toByte(const Variant& v)
{
    const double d = v.isIntegral() ? double(v.rawInt()) : roundHalfEven(toDouble(v));
    if (!(d >= 0 && d <= 255.0))
        raise(err::Overflow);
    return quint8(d);
}

float toSingle(const Variant& v)
{
    if (v.type() == VarType::Single)
        return v.rawSingle();
    const double d = toDouble(v);
    // Tested before the cast, because converting a double beyond float's range is undefined in
    // C++.
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        raise(err::Overflow);
    return float(d);
}

qint64 toCurrencyRaw(const Variant& v)
{
    if (v.type() == VarType::Currency)
        return v.rawInt();
    // Cannot overflow: the widest integral type has 32 bits, and 2147483647 * 10000 is far below
    // the qint64 limit.
    if (v.isIntegral())
        return v.rawInt() * 10000;
    const double d = roundHalfEven(toDouble(v) * 10000.0);
    // The limit is 2^63 as a double. It must be excluded, since qint64 ends one below it and the
    // cast would be undefined; NaN fails the test as well.
    if (!(std::fabs(d) < 9.2233720368547758e18))
        raise(err::Overflow);
    return qint64(d);
}

double toDate(const Variant& v)
{
    double d = 0;
    if (v.type() == VarType::Date) {
        d = v.rawDouble();
    } else if (v.isString()) {
        // Text is read as a date first, so "1.5" becomes a day and month of the current year, and
        // as a day count only if that fails.
        if (!parseDate(v.rawString(), d) && !parseNumber(v.rawString(), d))
            raise(err::TypeMismatch);
    } else {
        d = toDouble(v);
    }
    // Whatever it came from, a date outside the years 100 to 9999 is no date: the calendar code
    // after this would overflow on it.
    if (!(d >= -657434.0 && d < 2958466.0))
        raise(err::Overflow);
    return d;
}

bool toBool(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return false;
    case VarType::Null:
        raise(err::InvalidNull);
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    // The scaling of Currency does not matter here, since raw is zero exactly when the amount is.
    case VarType::Currency:
        return v.rawInt() != 0;
    case VarType::Single:
        return v.rawSingle() != 0;
    case VarType::Double:
    case VarType::Date:
        return v.rawDouble() != 0;
    case VarType::String: {
        const QString& s = v.rawString();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("#TRUE#"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("#FALSE#"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (parseNumber(s, d))
            return d != 0;
        raise(err::TypeMismatch);
    }
    case VarType::Object:
        return toBool(valueOf(v));
    default:
        raise(err::TypeMismatch);
    }
}

QString toStr(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return QString();
    case VarType::Null:
        raise(err::InvalidNull);
    case VarType::Boolean:
        return v.rawInt() ? u"True"_s : u"False"_s;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
        return QString::number(v.rawInt());
    case VarType::Single:
        // Seven digits are about what a Single holds. More would show the conversion error,
        // printing 0.1 as 0.100000001490116.
        return doubleToString(v.rawSingle(), 7);
    case VarType::Double:
        return doubleToString(v.rawDouble());
    case VarType::Currency:
        return currencyToString(v.rawInt());
    case VarType::Date:
        return dateToString(v.rawDouble());
    case VarType::String:
        return v.rawString();
    case VarType::Error:
        return u"Error %1"_s.arg(v.rawInt());
    case VarType::Object:
        return toStr(valueOf(v));
    default:
        raise(err::TypeMismatch);
    }
}

QString typeName(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return u"Empty"_s;
    case VarType::Null:
        return u"Null"_s;
    case VarType::Integer:
        return u"Integer"_s;
    case VarType::Long:
        return u"Long"_s;
    case VarType::Single:
        return u"Single"_s;
    case VarType::Double:
        return u"Double"_s;
    case VarType::Currency:
        return u"Currency"_s;
    case VarType::Date:
        return u"Date"_s;
    case VarType::String:
        return u"String"_s;
    case VarType::Object:
        // Asks the object for its name without calling valueOf, so no default member runs. A null
        // reference is reported as Nothing.
        return v.rawObject() ? v.rawObject()->typeName() : u"Nothing"_s;
    case VarType::Error:
        return u"Error"_s;
    case VarType::Boolean:
        return u"Boolean"_s;
    case VarType::Byte:
        return u"Byte"_s;
    case VarType::Array:
        return u"Variant()"_s;
    default:
        return u"Unknown"_s;
    }
}

int varType(const Variant& v)
{
    // Arrays report the sum of the two type codes, so the numeric values of VarType are visible to
    // callers and must not be renumbered.
    if (v.isArray())
        return int(VarType::Array) + int(VarType::Variant);
    return int(v.type());
}

// ---- operators

namespace op {
namespace {

// The order is the rule: operators take the larger rank of the two operands as the result's type,
// so moving an entry changes arithmetic. arith makes an exception for Single with Long.
enum Rank { RByte, RInteger, RLong, RSingle, RDouble, RCurrency, RDate };

// The rank of an operand of + - *; strings count as Double.
Rank rankOf(const Variant& v)
{
    switch (v.type()) {
    case VarType::Byte:
        return RByte;
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer:
        return RInteger;
    case VarType::Long:
        return RLong;
    case VarType::Single:
        return RSingle;
    case VarType::Currency:
        return RCurrency;
    case VarType::Date:
        return RDate;
    case VarType::Double:
    case VarType::String:
        return RDouble;
    // arith returns Null before ranking its operands, so this is reached only by a caller that
    // skips that step.
    case VarType::Null:
        raise(err::InvalidNull);
    default:
        raise(err::TypeMismatch);
    }
}

// rank is the narrowest type allowed, and the result widens when it does not fit: Byte 200 + 100
// gives Integer 300, Integer 30000 + 10000 gives Long 40000, and anything past Long becomes
// Double. A Long 5 is not narrowed to Integer.
Variant fitInteger(qint64 r, Rank rank)
{
    if (rank == RByte && r >= 0 && r <= 255)
        return Variant::byte(quint8(r));
    if (rank <= RInteger && r >= -32768 && r <= 32767)
        return Variant::integer(qint16(r));
    if (r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max())
        return Variant::lng(qint32(r));
    return Variant(double(r));
}

// Turns infinity and NaN into an Overflow error, so that they do not travel on as script values.
Variant checkedDouble(double d)
{
    if (!std::isfinite(d))
        raise(err::Overflow);
    return Variant(d);
}

// The caller computes in double. A result too large for Single becomes a Double instead of an
// error; infinity and NaN fail the comparison and raise in checkedDouble.
Variant fitSingle(double d)
{
    if (std::fabs(d) <= double(std::numeric_limits<float>::max()))
        return Variant::single(float(d));
    return checkedDouble(d);
}

// raw must already be scaled by 10000; here it is only rounded and checked.
Variant currencyFromDouble(double raw)
{
    raw = roundHalfEven(raw);
    if (!(std::fabs(raw) < 9.2233720368547758e18))
        raise(err::Overflow);
    return Variant::currency(qint64(raw));
}

enum class Arith { Add, Sub, Mul };

// Common body of + - *. It settles Null, takes quick paths for common number pairs, lets + join
// strings, then ranks the operands and computes in the domain of the higher rank.
Variant arith(Arith kind, const Variant& a0, const Variant& b0)
{
    if (a0.isNull() || b0.isNull())
        return Variant::null();
    // Hold the default values of object operands so that a and b can be references and other
    // operands are not copied. They must live as long as a and b.
    Variant ta, tb;
    const Variant& a = a0.isObject() ? (ta = valueOf(a0)) : a0;
    const Variant& b = b0.isObject() ? (tb = valueOf(b0)) : b0;
    // Repeats the test above because an object's default value may itself be Null.
    if (a.isNull() || b.isNull())
        return Variant::null();
    // Fast path: two Integers or Longs.
    if ((a.type() == VarType::Integer || a.type() == VarType::Long) &&
        (b.type() == VarType::Integer || b.type() == VarType::Long)) {
        const qint64 x = a.rawInt(), y = b.rawInt();
        // 64 bits hold any sum or product of two 32-bit values, so overflow is judged afterwards
        // in fitInteger: 2147483647 * 2 becomes the Double 4294967294.
        const qint64 r = kind == Arith::Add ? x + y : kind == Arith::Sub ? x - y : x * y;
        const Rank rank = a.type() == VarType::Long || b.type() == VarType::Long ? RLong : RInteger;
        return fitInteger(r, rank);
    }
    // Fast path: Doubles with Doubles or integers.
    const auto plain = [](VarType t) {
        return t == VarType::Double || t == VarType::Integer || t == VarType::Long;
    };
    if (plain(a.type()) && plain(b.type())) {
        const double x = a.type() == VarType::Double ? a.rawDouble() : double(a.rawInt());
        const double y = b.type() == VarType::Double ? b.rawDouble() : double(b.rawInt());
        return checkedDouble(kind == Arith::Add ? x + y : kind == Arith::Sub ? x - y : x * y);
    }
    if (kind == Arith::Add) {
        // Only two strings join: "1" + "2" is "12", while "1" + 2 ranks as Double and gives 3.
        if (a.isString() && b.isString()) {
            checkLength(qint64(a.rawString().size()) + b.rawString().size());
            return Variant(a.rawString() + b.rawString());
        }
        if (a.isEmpty() && b.isString())
            return b;
        if (b.isEmpty() && a.isString())
            return a;
    }
    if (a.isEmpty() && b.isEmpty())
        return Variant::integer(0);
    Rank ra = rankOf(a), rb = rankOf(b);
    Rank rank = std::max(ra, rb);
    // A Single has 24 bits of precision and cannot hold every Long, 16777217 for one, so this pair
    // is computed as Double.
    if (rank == RSingle && (ra == RLong || rb == RLong))
        rank = RDouble;
    if (rank == RDate) {
        if (kind == Arith::Mul)
            return checkedDouble(toDouble(a) * toDouble(b));
        const double r = kind == Arith::Add ? toDouble(a) + toDouble(b) : toDouble(a) - toDouble(b);
        // The difference of two dates is a number of days, not a date, so it leaves before the
        // date range test. A date plus or minus a number stays a Date.
        if (kind == Arith::Sub && ra == RDate && rb == RDate)
            return checkedDouble(r);
        // The same range toDate accepts. The upper bound is exclusive, which leaves the last day
        // its time of day.
        if (r < -657434.0 || r >= 2958466.0)
            raise(err::Overflow);
        return Variant::date(r);
    }
    switch (rank) {
    case RByte:
    case RInteger:
    case RLong: {
        const qint64 x = a.rawInt(), y = b.rawInt();
        const qint64 r = kind == Arith::Add ? x + y : kind == Arith::Sub ? x - y : x * y;
        return fitInteger(r, rank);
    }
    case RSingle: {
        const double x = toDouble(a), y = toDouble(b);
        return fitSingle(kind == Arith::Add ? x + y : kind == Arith::Sub ? x - y : x * y);
    }
    case RCurrency: {
        const qint64 x = toCurrencyRaw(a), y = toCurrencyRaw(b);
        // Each raw value carries the factor 10000, so the product carries it twice and one is
        // divided out: 1.5 * 2 is 15000 * 20000 / 10000 = 30000, or 3.
        if (kind == Arith::Mul)
            return currencyFromDouble(double(static_cast<long double>(x) * y / 10000.0L));
        return currencyFromDouble(kind == Arith::Add ? double(x) + double(y) : double(x) - double(y));
    }
    default: {
        const double x = toDouble(a), y = toDouble(b);
        return checkedDouble(kind == Arith::Add ? x + y : kind == Arith::Sub ? x - y : x * y);
    }
    }
}

// The integer rank of an operand of \, Mod and the logical operators.
Rank intRank(const Variant& v)
{
    switch (v.type()) {
    case VarType::Byte:
        return RByte;
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer:
        return RInteger;
    default:
        // Wider numbers and strings land here because toLong turns them into a Long before the
        // operation.
        return RLong;
    }
}

} // namespace

Variant add(const Variant& a, const Variant& b)
{
    return arith(Arith::Add, a, b);
}

Variant sub(const Variant& a, const Variant& b)
{
    return arith(Arith::Sub, a, b);
}

Variant mul(const Variant& a, const Variant& b)
{
    return arith(Arith::Mul, a, b);
}

// Divides in floating point even for integers, so 1 / 2 is 0.5.
Variant div(const Variant& a0, const Variant& b0)
{
    if (a0.isNull() || b0.isNull())
        return Variant::null();
    const Variant a = valueOf(a0), b = valueOf(b0);
    if (a.isNull() || b.isNull())
        return Variant::null();
    const double x = toDouble(a), y = toDouble(b);
    // Zero divided by zero raises Overflow; any other dividend raises DivisionByZero.
    if (y == 0)
        raise(x == 0 ? err::Overflow : err::DivisionByZero);
    if (a.type() == VarType::Single && (b.type() == VarType::Single || b.isIntegral()))
        return fitSingle(x / y);
    return checkedDouble(x / y);
}

Variant intDiv(const Variant& a0, const Variant& b0)
{
    if (a0.isNull() || b0.isNull())
        return Variant::null();
    const Variant a = valueOf(a0), b = valueOf(b0);
    if (a.isNull() || b.isNull())
        return Variant::null();
    const qint64 x = toLong(a), y = toLong(b);
    if (y == 0)
        raise(err::DivisionByZero);
    const qint64 r = x / y;
    if (r > std::numeric_limits<qint32>::max())
        raise(err::Overflow);
    const Rank rank = std::max(intRank(a), intRank(b));
    return rank == RLong ? Variant::lng(qint32(r)) : fitInteger(r, rank);
}

Variant mod(const Variant& a0, const Variant& b0)
{
    if (a0.isNull() || b0.isNull())
        return Variant::null();
    const Variant a = valueOf(a0), b = valueOf(b0);
    if (a.isNull() || b.isNull())
        return Variant::null();
    const qint64 x = toLong(a), y = toLong(b);
    if (y == 0)
        raise(err::DivisionByZero);
    const Rank rank = std::max(intRank(a), intRank(b));
    // The remainder takes the sign of the dividend: -7 Mod 3 is -1. It is smaller in size than the
    // divisor, so it fits a Long without a range test.
    return rank == RLong ? Variant::lng(qint32(x % y)) : fitInteger(x % y, rank);
}

Variant pow(const Variant& a0, const Variant& b0)
{
    if (a0.isNull() || b0.isNull())
        return Variant::null();
    const double x = toDouble(valueOf(a0)), y = toDouble(valueOf(b0));
    // Caught beforehand because std::pow returns infinity here, which checkedDouble would report
    // as Overflow.
    if (x == 0 && y < 0)
        raise(err::DivisionByZero);
    const double r = std::pow(x, y);
    // A negative base with a fractional exponent, such as (-8) ^ 0.5, gives NaN. It must be tested
    // before checkedDouble to raise InvalidCall instead of Overflow.
    if (std::isnan(r))
        raise(err::InvalidCall);
    return checkedDouble(r);
}

Variant concat(const Variant& a0, const Variant& b0)
{
    const Variant a = valueOf(a0), b = valueOf(b0);
    // Null results only when both sides are Null. A single Null joins as an empty string, and it
    // must bypass toStr, which raises on Null.
    if (a.isNull() && b.isNull())
        return Variant::null();
    if (a.isArray() || b.isArray())
        raise(err::TypeMismatch);
    QString s = a.isNull() ? QString() : toStr(a);
    const QString right = b.isNull() ? QString() : toStr(b);
    checkLength(qint64(s.size()) + right.size());
    s += right;
    return Variant(std::move(s));
}

Variant neg(const Variant& a0)
{
    const Variant a = valueOf(a0);
    switch (a.type()) {
    case VarType::Null:
        return a;
    case VarType::Empty:
        return Variant::integer(0);
    case VarType::Byte:
    case VarType::Boolean:
    case VarType::Integer:
        // Ranking as Integer lets the result widen: Byte 5 becomes Integer -5, and -(-32768)
        // becomes Long 32768.
        return fitInteger(-a.rawInt(), RInteger);
    case VarType::Long:
        return fitInteger(-a.rawInt(), RLong);
    case VarType::Single:
        return Variant::single(-a.rawSingle());
    case VarType::Double:
        return Variant(-a.rawDouble());
    case VarType::Currency:
        return Variant::currency(-a.rawInt());
    case VarType::Date:
        return Variant::date(-a.rawDouble());
    case VarType::String:
        return Variant(-toDouble(a));
    default:
        raise(err::TypeMismatch);
    }
}

namespace {

// Operands of the logical operators as integers, with the subtype of the result.
struct LogicalOperands
{
    qint64 x, y;
    bool boolean;
    Rank rank;
};

// Text is read as a number first and as True or False after that. True becomes -1, all bits set,
// so that the bitwise operators also work as truth logic.
qint64 logicalValue(const Variant& v)
{
    if (v.isString()) {
        double d = 0;
        if (parseNumber(v.rawString(), d))
            return toLong(Variant(d));
        return toBool(v) ? -1 : 0;
    }
    return toLong(v);
}

Variant logicalResult(qint64 r, bool boolean, Rank rank)
{
    // Must come first, as two Booleans have the rank of Integer and would otherwise yield an
    // Integer.
    if (boolean)
        return Variant(r != 0);
    if (rank == RByte)
        return Variant::byte(quint8(r));
    if (rank == RInteger)
        return Variant::integer(qint16(r));
    return Variant::lng(qint32(r));
}

bool isFalse(const Variant& v)
{
    return !v.isNull() && logicalValue(v) == 0;
}

bool isAllOnes(const Variant& v)
{
    return !v.isNull() && logicalValue(v) == -1;
}

enum class Logic { And, Or, Xor, Eqv, Imp };

Variant logical(Logic kind, const Variant& a0, const Variant& b0)
{
    const Variant a = valueOf(a0), b = valueOf(b0);
    if (a.isArray() || b.isArray())
        raise(err::TypeMismatch);
    // Null means unknown, so the result is known only when the other operand settles it alone: 0
    // And Null is 0, -1 Or Null is -1. Imp depends on the side: Null Imp -1 is -1 and 0 Imp Null
    // is True. Xor and Eqv need both operands and give Null.
    if (a.isNull() || b.isNull()) {
        const Variant& other = a.isNull() ? b : a;
        switch (kind) {
        case Logic::And:
            return isFalse(other) ? other : Variant::null();
        case Logic::Or:
            return isAllOnes(other) ? other : Variant::null();
        case Logic::Imp:
            if (a.isNull())
                return isAllOnes(b) ? b : Variant::null();
            return isFalse(a) ? Variant(true) : Variant::null();
        default:
            return Variant::null();
        }
    }
    // The result is Boolean only if both operands are; a Boolean with a number works bit by bit
    // and gives a number.
    const bool boolean = a.type() == VarType::Boolean && b.type() == VarType::Boolean;
    const Rank rank = std::max(intRank(a), intRank(b));
    const qint64 x = logicalValue(a), y = logicalValue(b);
    qint64 r = 0;
    switch (kind) {
    case Logic::And:
        r = x & y;
        break;
    case Logic::Or:
        r = x | y;
        break;
    case Logic::Xor:
        r = x ^ y;
        break;
    case Logic::Eqv:
        // Sets the bits in which x and y agree: 5 Eqv 3 is ~6 = -7.
        r = ~(x ^ y);
        break;
    case Logic::Imp:
        r = ~x | y;
        break;
    }
    // The complement in Eqv and Imp sets the bits above the low eight, which a Byte cannot hold:
    // for Bytes 5 and 3, -7 becomes 249.
    if (rank == RByte)
        r &= 0xFF;
    return logicalResult(r, boolean, rank);
}

} // namespace

// Flips bits within the operand's own type where it can: Integer 5 gives -6, Byte 5 gives 250, and
// a Boolean stays Boolean. Other numbers are rounded to Long first, so 2.5 gives ~2 = -3.
Variant logicalNot(const Variant& a0)
{
    const Variant a = valueOf(a0);
    switch (a.type()) {
    case VarType::Null:
        return a;
    case VarType::Boolean:
        return Variant(a.rawInt() == 0);
    case VarType::Byte:
        return Variant::byte(quint8(~a.rawInt() & 0xFF));
    case VarType::Empty:
        return Variant::integer(-1);
    case VarType::Integer:
        return Variant::integer(qint16(~a.rawInt()));
    case VarType::String: {
        // Numeric text gives a Long, while "True" and "False" give a Boolean.
        double d = 0;
        if (parseNumber(a.rawString(), d))
            return Variant::lng(~toLong(Variant(d)));
        return Variant(!toBool(a));
    }
    default:
        return Variant::lng(~toLong(a));
    }
}

Variant logicalAnd(const Variant& a, const Variant& b)
{
    return logical(Logic::And, a, b);
}

Variant logicalOr(const Variant& a, const Variant& b)
{
    return logical(Logic::Or, a, b);
}

Variant logicalXor(const Variant& a, const Variant& b)
{
    return logical(Logic::Xor, a, b);
}

Variant logicalEqv(const Variant& a, const Variant& b)
{
    return logical(Logic::Eqv, a, b);
}

Variant logicalImp(const Variant& a, const Variant& b)
{
    return logical(Logic::Imp, a, b);
}

namespace {
int sign(double d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int compareStrings(const QString& a, const QString& b, bool text)
{
    // QString::compare promises only a sign. Reducing it to -1, 0 or 1 keeps an ordinary result
    // from being taken for the 2 that compare returns for Null.
    const int c = a.compare(b, text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
} // namespace

// Returns -1, 0 or 1, or 2 when either side is Null, so a caller must test for 2 before reading
// the sign. The literal flags matter only when a string meets a non-string.
int compare(const Variant& a0, const Variant& b0, bool aLiteral, bool bLiteral, bool textCompare)
{
    Variant ta, tb;
    const Variant& a = a0.isObject() ? (ta = valueOf(a0)) : a0;
    const Variant& b = b0.isObject() ? (tb = valueOf(b0)) : b0;
    if (a.isNull() || b.isNull())
        return 2;
    if (a.isArray() || b.isArray())
        raise(err::TypeMismatch);
    if (a.isString() && b.isString())
        return compareStrings(a.rawString(), b.rawString(), textCompare);
    // r is worked out as number against string and turned round at the end if the string was on
    // the left. A literal string is compared as a number, a literal number as text, and with
    // neither the number is the lesser. So a non-literal "10" against a literal 9 compares "9"
    // with "10", gets 1, and returns -1.
    if (a.isString() || b.isString()) {
        const Variant& num = a.isString() ? b : a;
        const Variant& str = a.isString() ? a : b;
        const bool strLiteral = a.isString() ? aLiteral : bLiteral;
        const bool numLiteral = a.isString() ? bLiteral : aLiteral;
        int r;
        if (num.isEmpty())
            r = compareStrings(QString(), str.rawString(), textCompare);
        else if (strLiteral)
            r = sign(toDouble(num) - toDouble(str));
        else if (numLiteral)
            r = compareStrings(toStr(num), str.rawString(), textCompare);
        else
            r = -1; // a number is less than a string
        return a.isString() ? -r : r;
    }
    // Equal scaling lets the raw integers be compared directly, without the rounding a trip
    // through double could bring.
    if (a.type() == VarType::Currency && b.type() == VarType::Currency)
        return a.rawInt() < b.rawInt() ? -1 : a.rawInt() > b.rawInt() ? 1 : 0;
    if (a.isIntegral() && b.isIntegral())
        return a.rawInt() < b.rawInt() ? -1 : a.rawInt() > b.rawInt() ? 1 : 0;
    return sign(toDouble(a) - toDouble(b));
}

// Compares the references and does not fetch default values, so two objects with equal contents
// still differ, while two null references are identical.
bool identical(const Variant& a, const Variant& b)
{
    if (!a.isObject() || !b.isObject())
        raise(err::ObjectRequired);
    return a.rawObject() == b.rawObject();
}

} // namespace op

// ---- host objects

std::vector<Variant> ScriptObject::items()
{
    // Fallback for an object that does not provide a list of its elements.
    raise(err::NotCollection);
}

// Names are stored in lower case and looked up the same way, so scripts may use any case. An empty
// set makes the property read-only.
void HostObject::addProperty(const QString& name, Getter get, Setter set)
{
    m_members.insert(name.toLower(), Member{std::move(get), std::move(set), false});
}

void HostObject::addMethod(const QString& name, Getter method)
{
    // Methods share the table with properties, so the two cannot have the same name. The empty
    // setter and the flag make an assignment to a method fail as NoSuchMember.
    m_members.insert(name.toLower(), Member{std::move(method), {}, true});
}

Variant HostObject::invoke(const QString& name, Invoke kind, std::span<Variant> args)
{
    // An empty name selects the default member, which is how valueOf reaches it. m_defaultMember
    // is used as it stands, so it must already be in lower case.
    const QString key = name.isEmpty() ? m_defaultMember : name.toLower();
    const auto it = m_members.constFind(key);
    if (it == m_members.constEnd())
        raise(err::NoSuchMember);
    if (kind == Invoke::Let || kind == Invoke::Set) {
        if (!it->set || args.empty())
            raise(it->method ? err::NoSuchMember : err::WrongArguments);
        // The new value comes last and any index arguments before it: arguments 3 and 7 mean store
        // 7 under index 3.
        it->set(args.first(args.size() - 1), args.back());
        return {};
    }
    if (!it->get)
        raise(err::WrongArguments);
    return it->get(args);
}

} // namespace kestrel::script
