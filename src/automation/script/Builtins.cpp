// The built-in functions, the vb... constants and the few system objects (Err, Dictionary).

#include "automation/script/Engine.h"
#include "automation/script/RegExp.h"
#include "automation/script/ScriptClock.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace kestrel::script {

namespace {

using Args = std::span<Variant>;

// An argument left out in the middle of a call arrives as an Error value with code 0x80020004, so
// it counts as not given, just like one past the end. The size test comes first because it guards
// the access to a[i].
bool given(Args a, size_t i)
{
    return a.size() > i && !(a[i].type() == VarType::Error && a[i].rawInt() == qint32(0x80020004));
}

// Stops at the first Null. DateSerial uses it to refuse Null in its three parts before it converts
// them.
bool anyNull(Args a)
{
    for (const Variant& v : a)
        if (v.isNull())
            return true;
    return false;
}

// The fallback also serves callers as a mark for "not given": InStrRev passes -1 and then replaces
// it, so a script that writes -1 itself gets the same result as one that omits the argument.
int intArg(Args a, size_t i, int fallback)
{
    return given(a, i) ? toLong(a[i]) : fallback;
}

// The compare argument: vbBinaryCompare (0) or vbTextCompare (1); anything else is refused.
bool textCompare(Args a, size_t i)
{
    if (!given(a, i))
        return false;
    const qint32 mode = toLong(a[i]);
    if (mode != 0 && mode != 1)
        raise(err::InvalidCall);
    return mode == 1;
}

Qt::CaseSensitivity sensitivity(bool text)
{
    return text ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Builds a one-dimensional array with lower bound 0. An empty list gives an upper bound of -1,
// which is what UBound then reports for Array() or for Split of an empty text.
Variant makeArray(std::vector<Variant> items)
{
    auto data = std::make_shared<ArrayData>();
    // The size has to be read here, before the items are moved away on the next line.
    data->bounds.push_back({0, qint32(items.size()) - 1});
    data->items = std::move(items);
    return Variant::array(std::move(data));
}

// The reference points into the array held by the argument, so it must not be kept longer than
// that argument lives.
const ArrayData& arrayArg(const Variant& v)
{
    if (!v.isArray())
        raise(err::TypeMismatch);
    return *v.rawArray();
}

// ---- conversions

Variant fCBool(Engine&, Args a)
{
    // The conversion functions differ only in the conversion they call and the type of the result.
    // They read a[0] without a check because their table entries demand one argument.
    return Variant(toBool(a[0]));
}
Variant fCByte(Engine&, Args a)
{
    return Variant::byte(toByte(a[0]));
}
Variant fCCur(Engine&, Args a)
{
    // Currency is held as a whole number of ten-thousandths, so 2.5 is stored as 25000.
    return Variant::currency(toCurrencyRaw(a[0]));
}
Variant fCDate(Engine&, Args a)
{
    return Variant::date(toDate(a[0]));
}
Variant fCDbl(Engine&, Args a)
{
    return Variant(toDouble(a[0]));
}
Variant fCInt(Engine&, Args a)
{
    return Variant::integer(toInteger(a[0]));
}
Variant fCLng(Engine&, Args a)
{
    return Variant::lng(toLong(a[0]));
}
Variant fCSng(Engine&, Args a)
{
    return Variant::single(toSingle(a[0]));
}
Variant fCStr(Engine&, Args a)
{
    return Variant(toStr(a[0]));
}

// ---- math

Variant numericArg(const Variant& v)
{
    // The type tests below have to see the result of valueOf, not the raw argument.
    const Variant x = valueOf(v);
    // Text is converted to Double, so Abs("-3") gives a Double and not an Integer.
    if (x.isString())
        return Variant(toDouble(x));
    if (x.isEmpty())
        return Variant::integer(0);
    if (x.type() == VarType::Boolean)
        return Variant::integer(qint16(x.rawInt()));
    // Null passes through on purpose. Each caller decides about it: Abs, Int, Fix and Round return
    // it, while Sgn refuses it.
    if (!x.isNumeric() && !x.isNull())
        raise(err::TypeMismatch);
    return x;
}

// Applies F and gives the result in the type of the argument. Whole-number types and Null come
// back unchanged, since rounding to a whole number cannot alter them. F is a template argument, so
// Int and Fix share this one body.
template <double (*F)(double)> Variant keepType(const Variant& v)
{
    const Variant x = numericArg(v);
    switch (x.type()) {
    case VarType::Null:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        return x;
    case VarType::Single:
        return Variant::single(float(F(x.rawSingle())));
    case VarType::Currency:
        // The raw value is brought to whole units, rounded, and scaled back. For Int(-2.5) the raw
        // value -25000 becomes -2.5, floor gives -3, and -30000 is stored.
        return Variant::currency(qint64(F(double(x.rawInt()) / 10000.0)) * 10000);
    case VarType::Date:
        return Variant::date(F(x.rawDouble()));
    default:
        return Variant(F(x.rawDouble()));
    }
}

// A plain function with one signature, because the overloaded std::floor cannot be named directly
// as a template argument without choosing an overload. The same holds for truncD.
double floorD(double d)
{
    return std::floor(d);
}
double truncD(double d)
{
    return std::trunc(d);
}

// Int rounds down and Fix cuts towards zero, so Int(-2.5) is -3 and Fix(-2.5) is -2. They agree
// for numbers that are not negative.
Variant fInt(Engine&, Args a)
{
    return keepType<floorD>(a[0]);
}
Variant fFix(Engine&, Args a)
{
    return keepType<truncD>(a[0]);
}

// Keeps the type of the argument for each numeric type. A Byte cannot be negative, so it is
// returned with Null at once.
Variant fAbs(Engine&, Args a)
{
    const Variant x = numericArg(a[0]);
    switch (x.type()) {
    case VarType::Null:
    case VarType::Byte:
        return x;
    case VarType::Integer:
    case VarType::Long:
        // The negation is left to op::neg, which settles what becomes of a value whose positive
        // counterpart does not fit its type, such as the Integer -32768.
        return x.rawInt() < 0 ? op::neg(x) : x;
    case VarType::Single:
        return Variant::single(std::fabs(x.rawSingle()));
    case VarType::Currency:
        return Variant::currency(x.rawInt() < 0 ? -x.rawInt() : x.rawInt());
    case VarType::Date:
        return Variant::date(std::fabs(x.rawDouble()));
    default:
        return Variant(std::fabs(x.rawDouble()));
    }
}

// The result is an Integer whatever the type of the argument. Null has no sign to report and
// raises an error here, unlike in Abs.
Variant fSgn(Engine&, Args a)
{
    const Variant x = numericArg(a[0]);
    if (x.isNull())
        raise(err::InvalidNull);
    const double d = toDouble(x);
    return Variant::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}

// Unlike Abs, Int and Fix, these take a number only: Null is "Invalid use of Null".
Variant mathFn(const Variant& v, double (*f)(double), bool positive = false, bool nonNegative = false)
{
    const double d = toDouble(v);
    // The domain is tested before f runs. Log asks for positive and Sqr for nonNegative, so Log(0)
    // and Sqr(-1) raise an invalid call and do not reach the overflow test as minus infinity or
    // NaN.
    if ((positive && d <= 0) || (nonNegative && d < 0))
        raise(err::InvalidCall);
    const double r = f(d);
    // Catches results too large for a Double: Exp(710) is infinite in double arithmetic and ends
    // as an overflow error.
    if (!std::isfinite(r))
        raise(err::Overflow);
    return Variant(r);
}

Variant fAtn(Engine&, Args a)
{
    return mathFn(a[0], [](double d) { return std::atan(d); });
}
Variant fCos(Engine&, Args a)
{
    return mathFn(a[0], [](double d) { return std::cos(d); });
}
Variant fSin(Engine&, Args a)
{
    return mathFn(a[0], [](double d) { return std::sin(d); });
}
Variant fTan(Engine&, Args a)
{
    return mathFn(a[0], [](double d) { return std::tan(d); });
}
Variant fExp(Engine&, Args a)
{
    return mathFn(a[0], [](double d) { return std::exp(d); });
}
Variant fLog(Engine&, Args a)
{
    return mathFn(
        a[0], [](double d) { return std::log(d); }, true);
}
Variant fSqr(Engine&, Args a)
{
    return mathFn(
        a[0], [](double d) { return std::sqrt(d); }, false, true);
}

// Rounds in the type of the argument. The digit count is checked before the early return, so a
// negative count is refused even for a whole number or Null.
Variant fRound(Engine&, Args a)
{
    const Variant x = numericArg(a[0]);
    const int digits = intArg(a, 1, 0);
    if (digits < 0)
        raise(err::InvalidCall);
    if (x.isNull() || x.isIntegral())
        return x;
    const double scale = std::pow(10.0, digits);
    if (x.type() == VarType::Currency) {
        // Currency has four decimals, so with four or more digits there is nothing to round.
        if (digits >= 4)
            return x;
        // The unit is how many ten-thousandths make one step of the last digit kept. Round(1.235,
        // 2) on a Currency has raw value 12350 and unit 100; 123.5 rounds to 124, and 12400 is
        // stored, which is 1.24.
        const double unit = std::pow(10.0, 4 - digits);
        return Variant::currency(qint64(roundHalfEven(double(x.rawInt()) / unit) * unit));
    }
    const double d = toDouble(x);
    // A Double carries about 15 significant decimal digits, so beyond 15 decimals the value is
    // left alone. This also keeps a huge scale from turning the quotient into infinity divided by
    // infinity.
    const double r = digits > 15 ? d : roundHalfEven(d * scale) / scale;
    if (x.type() == VarType::Single)
        return Variant::single(float(r));
    if (x.type() == VarType::Date)
        return Variant::date(r);
    return Variant(r);
}

// Writes a negative number in two's complement, with a width that depends on the type of the
// argument. An Integer -1 gives FFFF in base 16, while a Long -1 gives FFFFFFFF. Text, Long,
// Currency and floating-point arguments take the 32-bit form.
QString radixText(const Variant& v0, int base)
{
    const Variant v = valueOf(v0);
    const qint32 n = toLong(v);
    const bool narrow =
        (v.type() == VarType::Integer || v.type() == VarType::Byte || v.type() == VarType::Boolean ||
         v.type() == VarType::Empty) ||
        (n >= -32768 && n < 0 && v.type() != VarType::Long && v.type() != VarType::Double &&
         v.type() != VarType::Single && v.type() != VarType::Currency && v.type() != VarType::String);
    // The cast to quint16 drops the sign extension. Without it a negative Integer would print
    // eight hexadecimal digits instead of four.
    const quint32 u = narrow && n < 0 ? quint32(quint16(qint16(n))) : quint32(n);
    return QString::number(u, base).toUpper();
}

Variant fHex(Engine&, Args a)
{
    if (a[0].isNull())
        return a[0];
    return Variant(radixText(a[0], 16));
}

Variant fOct(Engine&, Args a)
{
    if (a[0].isNull())
        return a[0];
    return Variant(radixText(a[0], 8));
}

// One step of a linear congruential generator with 24 bits of state. The mask keeps the state
// below 16777216, and a float holds 24 bits exactly, so the result is at least 0 and never rounds
// up to 1. From state 0 the next state is 12820163, which gives about 0.764.
float nextRandom(Engine& e)
{
    e.rndSeed = (e.rndSeed * 1140671485u + 12820163u) & 0xFFFFFFu;
    return float(e.rndSeed) / 16777216.0f;
}

// The sign of the argument selects the behaviour: zero repeats the last number, a negative one
// reseeds and then draws, and a positive or omitted one draws the next number of the sequence.
Variant fRnd(Engine& e, Args a)
{
    if (given(a, 0)) {
        const float n = toSingle(a[0]);
        if (n == 0)
            return Variant::single(float(e.rndLast));
        if (n < 0) {
            quint32 bits;
            std::memcpy(&bits, &n, sizeof bits);
            // The new state depends on the argument alone, so the same negative number gives the
            // same result each time. For -1 the bits are BF800000 in hexadecimal; adding the top
            // byte BF and masking leaves 8000BF. Adding the top byte lets the sign and most of the
            // exponent take part, which the mask would otherwise cut off.
            e.rndSeed = (bits + (bits >> 24)) & 0xFFFFFFu;
        }
    }
    e.rndLast = nextRandom(e);
    return Variant::single(float(e.rndLast));
}

// Without an argument the seed is the number of seconds since midnight, with its milliseconds as a
// fraction.
Variant fRandomize(Engine& e, Args a)
{
    const double seed =
        given(a, 0) ? toDouble(a[0]) : double(scriptNow().time().msecsSinceStartOfDay()) / 1000.0;
    quint64 bits;
    std::memcpy(&bits, &seed, sizeof bits);
    const quint32 mixed = quint32(bits >> 32) ^ quint32(bits);
    // Only the upper 16 bits of the state are replaced; the low byte stays. The same argument
    // therefore repeats a sequence only when the low byte is the same too. For a seed of 1 the
    // folded bits are 3FF0 in hexadecimal, so the state becomes 3FF000 plus the old low byte.
    e.rndSeed = (e.rndSeed & 0xFF) | (((mixed >> 16) ^ mixed) & 0xFFFF) << 8;
    return {};
}

// ---- strings

Variant fLen(Engine&, Args a)
{
    // Null gives Null. Other values are measured by their text, so Len(123) is 3.
    if (a[0].isNull())
        return a[0];
    return Variant::lng(qint32(toStr(a[0]).size()));
}

// The count is checked before the text, so a negative count raises an error even when the text is
// Null. A count longer than the text gives the whole text. Right follows the same order.
Variant fLeft(Engine&, Args a)
{
    const int n = toLong(a[1]);
    if (n < 0)
        raise(err::InvalidCall);
    if (a[0].isNull())
        return a[0];
    return Variant(toStr(a[0]).left(n));
}

Variant fRight(Engine&, Args a)
{
    const int n = toLong(a[1]);
    if (n < 0)
        raise(err::InvalidCall);
    if (a[0].isNull())
        return a[0];
    return Variant(toStr(a[0]).right(n));
}

// Positions in a script start at 1 and in QString at 0: Mid("abcdef", 3, 2) reads two characters
// from index 2 and gives "cd".
Variant fMid(Engine&, Args a)
{
    const int start = toLong(a[1]);
    // QString::mid reads -1 as "to the end". The check below must therefore ask again whether the
    // length was given, to refuse a -1 written by the script.
    const int len = given(a, 2) ? toLong(a[2]) : -1;
    if (start < 1 || (given(a, 2) && len < 0))
        raise(err::InvalidCall);
    if (a[0].isNull())
        return a[0];
    return Variant(toStr(a[0]).mid(start - 1, len));
}

Variant fLCase(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant(toStr(a[0]).toLower());
}

Variant fUCase(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant(toStr(a[0]).toUpper());
}

// Removes only the space character, unlike QString::trimmed, which would also take tabs and line
// breaks. For a text of spaces the first loop runs to the end, and the test e > b keeps the second
// from going past it, so the result is empty.
QString trimSpaces(const QString& s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && s[b] == u' ')
            ++b;
    if (right)
        while (e > b && s[e - 1] == u' ')
            --e;
    return s.mid(b, e - b);
}

Variant fTrim(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant(trimSpaces(toStr(a[0]), true, true));
}
Variant fLTrim(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant(trimSpaces(toStr(a[0]), true, false));
}
Variant fRTrim(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant(trimSpaces(toStr(a[0]), false, true));
}

Variant fInStr(Engine&, Args a)
{
    // InStr([start, ]string1, string2[, compare])
    size_t i = 0;
    int start = 1;
    // The number of arguments decides their meaning. With three or four the first is the start
    // position and the texts move up by one; a compare mode can therefore only be given together
    // with a start.
    if (a.size() >= 3) {
        if (a[0].isNull())
            raise(err::InvalidNull);
        start = toLong(a[0]);
        i = 1;
    }
    if (start < 1)
        raise(err::InvalidCall);
    if (a[i].isNull() || a[i + 1].isNull())
        return Variant::null();
    const QString s1 = toStr(a[i]), s2 = toStr(a[i + 1]);
    const bool text = a.size() == 4 && textCompare(a, 3);
    // This test comes before the one for an empty search text, so InStr("", "") gives 0 and not 1.
    if (start > s1.size())
        return Variant::lng(0);
    if (s2.isEmpty())
        return Variant::lng(start);
    // indexOf counts from 0 and gives -1 for no match, so adding 1 yields both the script position
    // and 0 for "not found". InStr(3, "abcabc", "b") searches from index 2, finds index 4 and
    // returns 5.
    return Variant::lng(qint32(s1.indexOf(s2, start - 1, sensitivity(text)) + 1));
}

// The start is the last position that the match may cover, not the place where it may begin.
// Omitted or -1, it is the end of the text.
Variant fInStrRev(Engine&, Args a)
{
    if (a[0].isNull() || a[1].isNull())
        return Variant::null();
    const QString s1 = toStr(a[0]), s2 = toStr(a[1]);
    int start = intArg(a, 2, -1);
    if (start == 0 || start < -1)
        raise(err::InvalidCall);
    if (start == -1)
        start = int(s1.size());
    if (start > s1.size())
        return Variant::lng(0);
    if (s2.isEmpty())
        return Variant::lng(start);
    // The highest index where a match can begin and still end by the start. InStrRev("abcabc",
    // "bc", 5) gives 5 - 2 = 3, so the match at index 4 is passed over and the one at index 1 is
    // returned as 2.
    const qsizetype from = start - s2.size();
    // A negative index would make lastIndexOf count from the end of the text, so it has to be
    // caught here.
    if (from < 0)
        return Variant::lng(0);
    return Variant::lng(qint32(s1.lastIndexOf(s2, from, sensitivity(textCompare(a, 3))) + 1));
}

Variant fReplace(Engine&, Args a)
{
    if (a[0].isNull() || a[1].isNull() || a[2].isNull())
        raise(err::InvalidNull);
    QString s = toStr(a[0]);
    const QString find = toStr(a[1]), with = toStr(a[2]);
    const int start = intArg(a, 3, 1);
    int count = intArg(a, 4, -1);
    if (start < 1 || count < -1)
        raise(err::InvalidCall);
    const Qt::CaseSensitivity cs = sensitivity(textCompare(a, 5));
    // The result begins at the start position; the text before it is dropped, not copied.
    // Replace("abcabc", "b", "x", 3) gives "caxc".
    s = s.mid(start - 1);
    if (find.isEmpty())
        return Variant(s);
    QString out;
    qsizetype pos = 0;
    // A count of -1 is never decremented, so it replaces every match, and a count of 0 replaces
    // none.
    while (count != 0) {
        const qsizetype hit = s.indexOf(find, pos, cs);
        if (hit < 0)
            break;
        out += QStringView(s).mid(pos, hit - pos);
        out += with;
        // Checked after every replacement, so that a short search text with a long substitute is
        // stopped while the result grows and not once it is complete.
        checkLength(out.size());
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again and the loop ends even if the substitute contains the search text.
        pos = hit + find.size();
        if (count > 0)
            --count;
    }
    out += QStringView(s).mid(pos);
    return Variant(out);
}

Variant fSpace(Engine&, Args a)
{
    const int n = toLong(a[0]);
    if (n < 0)
        raise(err::InvalidCall);
    // The length must be checked before the string is built, or a huge count would first allocate
    // its memory.
    checkLength(n);
    return Variant(QString(n, u' '));
}

// The second argument is either a text, of which the first character is repeated, or a character
// code. Null in either argument gives Null, but a negative count is refused before the second one
// is looked at.
Variant fString(Engine&, Args a)
{
    if (a[0].isNull())
        return a[0];
    const int n = toLong(a[0]);
    if (n < 0)
        raise(err::InvalidCall);
    checkLength(n);
    if (a[1].isNull())
        return a[1];
    QChar c;
    if (a[1].isString()) {
        if (a[1].rawString().isEmpty())
            raise(err::InvalidCall);
        c = a[1].rawString()[0];
    } else {
        // Only the low byte of the code counts: 321 is 256 + 65, so String(3, 321) gives "AAA".
        c = QChar(char16_t(toLong(a[1]) & 0xFF));
    }
    return Variant(QString(n, c));
}

Variant fStrComp(Engine&, Args a)
{
    if (a[0].isNull() || a[1].isNull())
        return Variant::null();
    const int c = toStr(a[0]).compare(toStr(a[1]), sensitivity(textCompare(a, 2)));
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1 for
    // scripts that compare with these numbers.
    return Variant::integer(c < 0 ? -1 : c > 0 ? 1 : 0);
}

Variant fStrReverse(Engine&, Args a)
{
    if (a[0].isNull())
        raise(err::InvalidNull);
    QString s = toStr(a[0]);
    std::reverse(s.begin(), s.end());
    return Variant(s);
}

// Asc and Chr use the Windows-1251 code page the program's data is kept in.
Variant fAsc(Engine&, Args a)
{
    const QString s = toStr(a[0]);
    if (s.isEmpty())
        raise(err::InvalidCall);
    // The first 128 codes are the same in Unicode and in the code page, so no encoder is needed
    // for them.
    if (s[0].unicode() < 128)
        return Variant::integer(qint16(s[0].unicode()));
    QStringEncoder enc("windows-1251");
    const QByteArray bytes = enc.encode(s.left(1));
    // A character that the code page lacks gives 63, the code of a question mark.
    if (enc.hasError() || bytes.size() != 1)
        return Variant::integer(63);
    // The cast to quint8 is needed where char is signed: the Cyrillic capital A is byte C0 in
    // hexadecimal and must give 192, not -64.
    return Variant::integer(qint16(quint8(bytes[0])));
}

// The code is returned as a signed Integer, so characters from U+8000 up give negative numbers:
// U+FFFD gives -3. ChrW takes these negative codes back.
Variant fAscW(Engine&, Args a)
{
    const QString s = toStr(a[0]);
    if (s.isEmpty())
        raise(err::InvalidCall);
    return Variant::integer(qint16(s[0].unicode()));
}

Variant fChr(Engine&, Args a)
{
    const int n = toLong(a[0]);
    if (n < 0 || n > 255)
        raise(err::InvalidCall);
    if (n < 128)
        return Variant(QString(QChar(char16_t(n))));
    // The counterpart of the encoder in Asc: Chr(192) gives the Cyrillic capital A, for which Asc
    // returns 192.
    QStringDecoder dec("windows-1251");
    const char byte = char(n);
    return Variant(QString(dec.decode(QByteArrayView(&byte, 1))));
}

Variant fChrW(Engine&, Args a)
{
    // Accepts both the signed codes that AscW returns and plain unsigned ones. Masking with FFFF
    // maps -3 and 65533 to the same character.
    const int n = toLong(a[0]);
    if (n < -32768 || n > 65535)
        raise(err::InvalidCall);
    return Variant(QString(QChar(char16_t(n & 0xFFFF))));
}

Variant fSplit(Engine&, Args a)
{
    if (a[0].isNull())
        raise(err::InvalidNull);
    const QString s = toStr(a[0]);
    const QString delim = given(a, 1) ? toStr(a[1]) : u" "_s;
    int count = intArg(a, 2, -1);
    if (count < -1)
        raise(err::InvalidCall);
    std::vector<Variant> parts;
    // An empty text gives an array without elements, not one with an empty element, so a loop from
    // 0 to UBound does not run.
    if (s.isEmpty() || count == 0)
        return makeArray({});
    if (delim.isEmpty())
        return makeArray({Variant(s)});
    const Qt::CaseSensitivity cs = sensitivity(textCompare(a, 3));
    qsizetype pos = 0;
    // A positive count limits the number of parts. The loop stops one short of it, because the
    // rest of the text always becomes the last part: Split("a,b,c", ",", 2) gives "a" and "b,c".
    while (count < 0 || qsizetype(parts.size()) < count - 1) {
        const qsizetype hit = s.indexOf(delim, pos, cs);
        if (hit < 0)
            break;
        parts.push_back(Variant(s.mid(pos, hit - pos)));
        pos = hit + delim.size();
    }
    parts.push_back(Variant(s.mid(pos)));
    return makeArray(std::move(parts));
}

// Joins the text of each element. A Null element adds no text but keeps its delimiter, so "a",
// Null and "b" joined with a comma give "a,,b".
Variant fJoin(Engine&, Args a)
{
    const ArrayData& arr = arrayArg(a[0]);
    if (arr.bounds.size() > 1)
        raise(err::TypeMismatch);
    const QString delim = given(a, 1) ? toStr(a[1]) : u" "_s;
    QString out;
    for (size_t i = 0; i < arr.items.size(); ++i) {
        if (i)
            out += delim;
        if (!arr.items[i].isNull())
            out += toStr(arr.items[i]);
        checkLength(out.size());
    }
    return Variant(out);
}

// Keeps the elements that contain the value, or with a false third argument those that do not. The
// result is a new array of texts in the old order, numbered from 0, whatever types the elements
// had.
Variant fFilter(Engine&, Args a)
{
    const ArrayData& arr = arrayArg(a[0]);
    const QString value = toStr(a[1]);
    const bool include = given(a, 2) ? toBool(a[2]) : true;
    const Qt::CaseSensitivity cs = sensitivity(textCompare(a, 3));
    std::vector<Variant> out;
    for (const Variant& v : arr.items) {
        const QString s = toStr(v);
        if (s.contains(value, cs) == include)
            out.push_back(Variant(s));
    }
    return makeArray(std::move(out));
}

// ---- formatting

QString formatFixed(double d, int digits, int leading, int parens, int group)
{
    const QLocale locale = scriptLocale();
    const double scale = std::pow(10.0, digits);
    // Works on the magnitude and adds the sign at the end, so both signs round alike.
    double r = std::round(std::fabs(d) * scale) / scale; // half away from zero, as the formatter does
    // The test uses the rounded value, so -0.004 with two digits is written as 0.00 without a
    // minus sign.
    const bool negative = d < 0 && r != 0;
    QLocale l = locale;
    l.setNumberOptions(group == 0 ? QLocale::OmitGroupSeparator : QLocale::DefaultNumberOptions);
    QString s = l.toString(r, 'f', digits);
    // The zero is removed only when something other than a digit follows it: 0.50 becomes .50, but
    // a lone 0 stays, since the text would otherwise be empty.
    if (leading == 0 && s.startsWith(u'0') && s.size() > 1 && !s[1].isDigit())
        s.remove(0, 1);
    if (negative)
        s = parens == -1 ? u'(' + s + u')' : l.negativeSign() + s;
    return s;
}

// The switches of the Format functions are -1 for yes, 0 for no and -2 for the default. An omitted
// switch is read as -2, so both ways of asking for the default take the fallback.
int tristate(Args a, size_t i, int fallback)
{
    const int v = intArg(a, i, -2);
    return v == -2 ? fallback : v;
}

Variant fFormatNumber(Engine&, Args a)
{
    if (a[0].isNull())
        raise(err::InvalidNull);
    const double d = toDouble(a[0]);
    // -1 stands for the default of two decimals, whether it was written or the argument was left
    // out. Other negative counts are refused.
    int digits = intArg(a, 1, -1);
    if (digits == -1)
        digits = 2;
    if (digits < 0 || digits > 255)
        raise(err::InvalidCall);
    return Variant(formatFixed(d, digits, tristate(a, 2, -1), tristate(a, 3, 0), tristate(a, 4, -1)));
}

Variant fFormatPercent(Engine&, Args a)
{
    if (a[0].isNull())
        raise(err::InvalidNull);
    int digits = intArg(a, 1, -1);
    if (digits == -1)
        digits = 2;
    if (digits < 0 || digits > 255)
        raise(err::InvalidCall);
    return Variant(formatFixed(toDouble(a[0]) * 100.0, digits, tristate(a, 2, -1), tristate(a, 3, 0),
                               tristate(a, 4, -1)) +
                   u'%');
}

Variant fFormatCurrency(Engine&, Args a)
{
    if (a[0].isNull())
        raise(err::InvalidNull);
    int digits = intArg(a, 1, -1);
    if (digits == -1)
        digits = 2;
    const double d = toDouble(a[0]);
    const QLocale locale = scriptLocale();
    // The magnitude is formatted with brackets off, because sign and brackets have to go around
    // the currency symbol as well and are added at the end.
    const QString number = formatFixed(std::fabs(d), digits, tristate(a, 2, -1), 0, tristate(a, 4, -1));
    // The locale's pattern: where the symbol goes.
    const QString pattern = locale.toCurrencyString(1.0, locale.currencySymbol(), 0);
    // The locale formats the amount 1 without decimals, and the 1 in that text is replaced by the
    // finished number. This keeps the symbol and its spacing where the locale puts them: in a US
    // locale "$1" becomes "$1,234.50".
    QString s = pattern;
    s.replace(locale.toString(1), number);
    // A sign is written only when a digit other than 0 is left after rounding, so a tiny negative
    // amount appears as plain zero.
    if (d < 0 && number.contains(QRegularExpression(u"[1-9]"_s)))
        s = tristate(a, 3, 0) == -1 ? u'(' + s + u')' : locale.negativeSign() + s;
    return Variant(s);
}

Variant fFormatDateTime(Engine&, Args a)
{
    if (a[0].isNull())
        raise(err::InvalidNull);
    const double d = toDate(a[0]);
    const int format = intArg(a, 1, 0);
    int y, m, dd, hh, mm, ss;
    dateTimeFromOleDate(d, y, m, dd, hh, mm, ss);
    const QLocale locale = scriptLocale();
    switch (format) {
    case 0:
        return Variant(dateToString(d));
    case 1:
        return Variant(locale.toString(QDate(y, m, dd), QLocale::LongFormat));
    case 2:
        // Cutting off the fraction leaves midnight of that day, so that only the date remains.
        return Variant(dateToString(std::trunc(d)));
    case 3:
        // In an automation date the fraction is the time of day counted forward, even when the day
        // number is negative: -1.25 is six in the morning, not six in the evening. Hence the
        // absolute value; TimeValue does the same.
        return Variant(dateToString(std::fabs(d - std::trunc(d)) + 0.0));
    case 4:
        // This format is fixed at 24 hours and does not follow the locale.
        return Variant(QTime(hh, mm).toString(u"HH:mm"_s));
    default:
        raise(err::InvalidCall);
    }
}

// ---- dates

double nowOle()
{
    // The clock is read once, so date and time belong to the same moment even around midnight.
    // Milliseconds are dropped; Timer reads the clock itself because it needs them.
    const QDateTime now = scriptNow();
    const QDate d = now.date();
    const QTime t = now.time();
    return oleDateFromDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

Variant fNow(Engine&, Args)
{
    return Variant::date(nowOle());
}
Variant fDate(Engine&, Args)
{
    return Variant::date(std::trunc(nowOle()));
}
Variant fTime(Engine&, Args)
{
    const double n = nowOle();
    return Variant::date(n - std::trunc(n));
}
Variant fTimer(Engine&, Args)
{
    return Variant::single(float(scriptNow().time().msecsSinceStartOfDay()) / 1000.0f);
}

// Years 0 to 29 fall in the 2000s and 30 to 99 in the 1900s, so 29 becomes 2029 and 30 becomes
// 1930. Other years are left as they are.
int twoDigitYear(int y)
{
    if (y >= 0 && y < 30)
        return 2000 + y;
    if (y >= 30 && y < 100)
        return 1900 + y;
    return y;
}

Variant fDateSerial(Engine&, Args a)
{
    if (anyNull(a.first(3)))
        raise(err::InvalidNull);
    bool ok = true;
    // The date is built for the first of the month and the day is added as a number, so days
    // outside the month roll over: DateSerial(2024, 3, 0) is one day before 1 March, which is 29
    // February.
    const double d =
        oleDateFromDateTime(twoDigitYear(toLong(a[0])), toLong(a[1]), 1, 0, 0, 0, &ok) + (toLong(a[2]) - 1);
    // The same limits as in DateAdd. The upper one is exclusive, so a time on the last valid day
    // still passes.
    if (!ok || d < -657434.0 || d >= 2958466.0)
        raise(err::InvalidCall);
    return Variant::date(d);
}

Variant fTimeSerial(Engine&, Args a)
{
    // The parts are summed in seconds and need not lie within their usual ranges: TimeSerial(12,
    // 90, 0) is 48600 seconds, or 0.5625 of a day, which is 13:30. The sum is made in double, so
    // large hours do not overflow an int.
    const double secs = double(toLong(a[0])) * 3600.0 + toLong(a[1]) * 60.0 + toLong(a[2]);
    double d = secs / 86400.0;
    if (d < 0) // a negative time counts back from the epoch day
        d = -(std::floor(d) * 2 - d) + std::floor(d) * 0;
    return Variant::date(d);
}

Variant fDateValue(Engine&, Args a)
{
    if (a[0].isNull())
        return a[0];
    return Variant::date(std::trunc(toDate(a[0])));
}

Variant fTimeValue(Engine&, Args a)
{
    if (a[0].isNull())
        return a[0];
    const double d = toDate(a[0]);
    return Variant::date(std::fabs(d - std::trunc(d)));
}

struct Parts
{
    int y, m, d, hh, mm, ss;
};

// Splits a date value into calendar and clock parts. The other date functions work on these parts
// and not on the raw number, because its fraction runs forward even for negative days.
Parts partsOf(const Variant& v)
{
    Parts p{};
    dateTimeFromOleDate(toDate(v), p.y, p.m, p.d, p.hh, p.mm, p.ss);
    return p;
}

Variant fYear(Engine&, Args a)
{
    // Null is returned before the conversion to a date is tried. The other functions that extract
    // one part do the same.
    return a[0].isNull() ? a[0] : Variant::integer(qint16(partsOf(a[0]).y));
}
Variant fMonth(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant::integer(qint16(partsOf(a[0]).m));
}
Variant fDay(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant::integer(qint16(partsOf(a[0]).d));
}
Variant fHour(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant::integer(qint16(partsOf(a[0]).hh));
}
Variant fMinute(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant::integer(qint16(partsOf(a[0]).mm));
}
Variant fSecond(Engine&, Args a)
{
    return a[0].isNull() ? a[0] : Variant::integer(qint16(partsOf(a[0]).ss));
}

// 1 = Sunday ... 7 = Saturday, counted from `firstDay`.
int weekdayOf(double ole, int firstDay)
{
    const Parts p = partsOf(Variant::date(ole));
    const int iso = QDate(p.y, p.m, p.d).dayOfWeek(); // 1 = Monday
    const int sundayBased = iso % 7 + 1;              // 1 = Sunday
    // Adding 7 keeps the operand of the remainder from going negative. With Monday (2) as first
    // day, a Sunday gives (1 - 2 + 7) % 7 + 1 = 7, and a Monday gives 1.
    return (sundayBased - firstDay + 7) % 7 + 1;
}

int firstDayArg(Args a, size_t i)
{
    int first = intArg(a, i, 1);
    // 0 asks for the first day of the locale. Qt numbers Monday 1 to Sunday 7, while scripts
    // number Sunday 1 to Saturday 7; the remainder turns 7 into 1 and 1 into 2.
    if (first == 0)
        first = scriptLocale().firstDayOfWeek() % 7 + 1;
    if (first < 1 || first > 7)
        raise(err::InvalidCall);
    return first;
}

Variant fWeekday(Engine&, Args a)
{
    if (a[0].isNull())
        return a[0];
    return Variant::integer(qint16(weekdayOf(toDate(a[0]), firstDayArg(a, 1))));
}

Variant fWeekdayName(Engine&, Args a)
{
    const int n = toLong(a[0]);
    const bool abbreviate = given(a, 1) && toBool(a[1]);
    const int first = firstDayArg(a, 2);
    if (n < 1 || n > 7)
        raise(err::InvalidCall);
    // Turns a number counted from the chosen first day into one counted from Sunday. With Monday
    // as first day, 1 gives (0 + 1) % 7 + 1 = 2, and the next line makes that Qt's 1 for Monday.
    const int sundayBased = (n - 1 + first - 1) % 7 + 1; // 1 = Sunday
    const int qtDay = sundayBased == 1 ? 7 : sundayBased - 1;
    return Variant(scriptLocale().dayName(qtDay, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}

Variant fMonthName(Engine&, Args a)
{
    const int n = toLong(a[0]);
    if (n < 1 || n > 12)
        raise(err::InvalidCall);
    const bool abbreviate = given(a, 1) && toBool(a[1]);
    // The standalone form is the one for a month named without a day, which differs from the form
    // inside a date in languages such as Russian.
    return Variant(
        scriptLocale().standaloneMonthName(n, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}

double addMonths(double ole, int months)
{
    Parts p = partsOf(Variant::date(ole));
    // Counts months from year 0 with January as 0, so that carrying into the next or previous year
    // comes out of one division.
    int total = p.y * 12 + (p.m - 1) + months;
    const int y = total / 12, m = total % 12 + 1;
    // The day is cut to the length of the new month, so 31 January 2024 plus one month is 29
    // February. Without this the day would not exist.
    const int d = std::min(p.d, QDate(y, m, 1).daysInMonth());
    bool ok = true;
    const double r = oleDateFromDateTime(y, m, d, p.hh, p.mm, p.ss, &ok);
    if (!ok)
        raise(err::InvalidCall);
    return r;
}

Variant fDateAdd(Engine&, Args a)
{
    const QString interval = toStr(a[0]).toLower();
    if (a[1].isNull() || a[2].isNull())
        return Variant::null();
    const double n = toDouble(a[1]);
    const double d = toDate(a[2]);
    double r;
    // Calendar units and days use the whole part only, while hours, minutes and seconds use n with
    // its fraction: 1.5 hours adds 90 minutes, but 1.5 days adds one day. Note that "m" is months
    // and "n" is minutes.
    const int whole = int(std::trunc(n));
    if (interval == u"yyyy")
        r = addMonths(d, whole * 12);
    else if (interval == u"q")
        r = addMonths(d, whole * 3);
    else if (interval == u"m")
        r = addMonths(d, whole);
    else if (interval == u"y" || interval == u"d" || interval == u"w")
        r = d + whole;
    else if (interval == u"ww")
        r = d + whole * 7;
    else if (interval == u"h")
        r = d + n / 24.0;
    else if (interval == u"n")
        r = d + n / 1440.0;
    else if (interval == u"s")
        r = d + n / 86400.0;
    else
        raise(err::InvalidCall);
    if (r < -657434.0 || r >= 2958466.0)
        raise(err::InvalidCall);
    return Variant::date(r);
}

// Puts a date on an even scale of seconds, so that two dates can simply be subtracted. The raw
// date number is not even around day 0, where the fraction of negative days runs forward. The
// Julian day is 64 bits wide, so the product does not overflow.
qint64 secondsOf(double ole)
{
    const Parts p = partsOf(Variant::date(ole));
    const qint64 day = QDate(p.y, p.m, p.d).toJulianDay();
    return day * 86400 + p.hh * 3600 + p.mm * 60 + p.ss;
}

// Counts the boundaries between the dates, not the time that has passed: 31 December 2023 to 1
// January 2024 is one year with "yyyy". It is negative when the second date is the earlier one.
// The unit "w" is the exception and gives whole spans of seven days.
Variant fDateDiff(Engine&, Args a)
{
    const QString interval = toStr(a[0]).toLower();
    if (a[1].isNull() || a[2].isNull())
        return Variant::null();
    const double d1 = toDate(a[1]), d2 = toDate(a[2]);
    const Parts p1 = partsOf(Variant::date(d1)), p2 = partsOf(Variant::date(d2));
    const qint64 s1 = secondsOf(d1), s2 = secondsOf(d2);
    // Rounds down, where the division of C++ rounds towards zero, so that every unit covers
    // equally many seconds on both sides of 0: floorDiv(-1, 60) is -1.
    const auto floorDiv = [](qint64 x, qint64 y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    qint64 r;
    if (interval == u"yyyy")
        r = p2.y - p1.y;
    else if (interval == u"q")
        r = (p2.y * 4 + (p2.m - 1) / 3) - (p1.y * 4 + (p1.m - 1) / 3);
    else if (interval == u"m")
        r = (p2.y * 12 + p2.m) - (p1.y * 12 + p1.m);
    else if (interval == u"y" || interval == u"d")
        r = floorDiv(s2, 86400) - floorDiv(s1, 86400);
    else if (interval == u"w")
        r = (floorDiv(s2, 86400) - floorDiv(s1, 86400)) / 7;
    else if (interval == u"ww") {
        const int first = firstDayArg(a, 3);
        // Moves each date back to the first day of its week, so the difference is a multiple of 7
        // and counts week starts. From a Saturday to the next day, with weeks from Sunday, the
        // days go back by 6 and by 0; the difference is 7 and the result 1, where "w" gives 0.
        const qint64 day1 = floorDiv(s1, 86400) - (weekdayOf(d1, first) - 1);
        const qint64 day2 = floorDiv(s2, 86400) - (weekdayOf(d2, first) - 1);
        r = (day2 - day1) / 7;
    } else if (interval == u"h")
        r = floorDiv(s2, 3600) - floorDiv(s1, 3600);
    else if (interval == u"n")
        r = floorDiv(s2, 60) - floorDiv(s1, 60);
    else if (interval == u"s")
        r = s2 - s1;
    else
        raise(err::InvalidCall);
    // fromInt64 is asked only whether the value needs a Double. Otherwise the result is a Long;
    // seconds pass the range of a Long after about 68 years.
    return Variant::fromInt64(r).type() == VarType::Double ? Variant(double(r)) : Variant::lng(qint32(r));
}

Variant fDatePart(Engine&, Args a)
{
    const QString interval = toStr(a[0]).toLower();
    if (a[1].isNull())
        return Variant::null();
    const double d = toDate(a[1]);
    const Parts p = partsOf(Variant::date(d));
    const QDate date(p.y, p.m, p.d);
    int r;
    if (interval == u"yyyy")
        r = p.y;
    else if (interval == u"q")
        r = (p.m - 1) / 3 + 1;
    else if (interval == u"m")
        r = p.m;
    else if (interval == u"y")
        r = date.dayOfYear();
    else if (interval == u"d")
        r = p.d;
    else if (interval == u"w")
        r = weekdayOf(d, firstDayArg(a, 2));
    else if (interval == u"ww") {
        const int first = firstDayArg(a, 2);
        const int jan1 = weekdayOf(oleDateFromDateTime(p.y, 1, 1, 0, 0, 0), first);
        // Week 1 is the one that holds 1 January, however short it is. In 2024 that day is a
        // Monday, so jan1 is 2 with weeks from Sunday: 6 January gives 6 / 7 + 1 = 1, and Sunday 7
        // January gives 7 / 7 + 1 = 2.
        r = (date.dayOfYear() + jan1 - 2) / 7 + 1;
    } else if (interval == u"h")
        r = p.hh;
    else if (interval == u"n")
        r = p.mm;
    else if (interval == u"s")
        r = p.ss;
    else
        raise(err::InvalidCall);
    return Variant::integer(qint16(r));
}

// ---- inspection

Variant fIsArray(Engine&, Args a)
{
    return Variant(a[0].isArray());
}
Variant fIsEmpty(Engine&, Args a)
{
    return Variant(a[0].isEmpty());
}
Variant fIsNull(Engine&, Args a)
{
    return Variant(a[0].isNull());
}
Variant fIsObject(Engine&, Args a)
{
    return Variant(a[0].isObject());
}

// A text counts as numeric when parseNumber accepts it; the parsed value is not used. Dates are
// excluded by an explicit test.
Variant fIsNumeric(Engine&, Args a)
{
    const Variant& v = a[0];
    if (v.isString()) {
        double d = 0;
        return Variant(parseNumber(v.rawString(), d));
    }
    return Variant(v.isNumeric() && v.type() != VarType::Date);
}

// Answers only for dates and for text that parses as one, so a plain number gives False.
Variant fIsDate(Engine&, Args a)
{
    const Variant& v = a[0];
    if (v.type() == VarType::Date)
        return Variant(true);
    if (v.isString()) {
        double d = 0;
        return Variant(parseDate(v.rawString(), d));
    }
    return Variant(false);
}

Variant fTypeName(Engine&, Args a)
{
    return Variant(typeName(a[0]));
}
Variant fVarType(Engine&, Args a)
{
    return Variant::integer(qint16(varType(a[0])));
}

// Dimensions are numbered from 1 in a script and from 0 in the vector. An array that has no
// dimensions yet fails the range test for every number, so its bounds cannot be read.
Variant bound(Args a, bool upper)
{
    const ArrayData& arr = arrayArg(a[0]);
    const int dim = intArg(a, 1, 1);
    if (dim < 1 || dim > int(arr.bounds.size()))
        raise(err::SubscriptOutOfRange);
    const ArrayBound& b = arr.bounds[size_t(dim - 1)];
    return Variant::lng(upper ? b.upper : b.lower);
}

Variant fLBound(Engine&, Args a)
{
    return bound(a, false);
}
Variant fUBound(Engine&, Args a)
{
    return bound(a, true);
}

// The arguments are copied into a vector of their own, because the span only refers to values held
// by the caller.
Variant fArray(Engine&, Args a)
{
    return makeArray(std::vector<Variant>(a.begin(), a.end()));
}

// ---- the script itself

Variant fEval(Engine& e, Args a)
{
    return e.evalText(toStr(a[0]));
}
Variant fExecute(Engine& e, Args a)
{
    // Runs statements and hands back a default Variant, whereas Eval returns the value of its
    // expression.
    e.executeLocal(toStr(a[0]));
    return {};
}
Variant fExecuteGlobal(Engine& e, Args a)
{
    e.executeGlobal(toStr(a[0]));
    return {};
}
Variant fErr(Engine& e, Args)
{
    return Variant::object(e.errRef());
}

Variant fMsgBox(Engine& e, Args a)
{
    // Both the permission and an attached interface are required, and the test comes before any
    // argument is converted. InputBox applies the same rule.
    if (!e.allowUi || !e.ui)
        raise(err::PermissionDenied);
    const QString title = given(a, 2) ? toStr(a[2]) : u"VBScript"_s;
    return Variant::integer(qint16(e.ui->messageBox(toStr(a[0]), intArg(a, 1, 0), title)));
}

Variant fInputBox(Engine& e, Args a)
{
    if (!e.allowUi || !e.ui)
        raise(err::PermissionDenied);
    const auto answer = e.ui->inputBox(toStr(a[0]), given(a, 1) ? toStr(a[1]) : u"VBScript"_s,
                                       given(a, 2) ? toStr(a[2]) : QString());
    // When no answer comes back the script gets an empty string, so it cannot tell this from an
    // empty input.
    return Variant(answer.value_or(QString()));
}

Variant fScriptEngine(Engine&, Args)
{
    return Variant(u"VBScript"_s);
}
Variant fMajor(Engine&, Args)
{
    return Variant::lng(5);
}
Variant fMinor(Engine&, Args)
{
    return Variant::lng(8);
}
Variant fBuild(Engine&, Args)
{
    return Variant::lng(16384);
}

// ---- Scripting.Dictionary

class Dictionary : public ScriptObject
{
public:
    QString typeName() const override { return u"Dictionary"_s; }

    // Turns a key into text for the index, with a prefix for its kind so that the number 1 and the
    // text "1" stay different keys. Numbers pass through Double, so 1 as Integer, Long or Double
    // is one key, and 17 digits keep different Doubles apart. Arrays cannot be keys.
    QString keyOf(const Variant& v0) const
    {
        const Variant v = v0.isObject() ? v0 : v0;
        if (v.isArray())
            raise(err::TypeMismatch);
        // Objects are compared by identity: two objects with equal content are two keys.
        if (v.isObject())
            return u"o:%1"_s.arg(quintptr(v.rawObject().get()));
        if (v.isString())
            return u"s:"_s + (m_textCompare ? v.rawString().toLower() : v.rawString());
        if (v.isNull())
            return u"null"_s;
        if (v.isEmpty())
            return u"empty"_s;
        return u"n:"_s + QString::number(toDouble(v), 'g', 17);
    }

    // Gives the position in both vectors, or -1 when the key is absent.
    qsizetype find(const Variant& key) const
    {
        const auto it = m_index.constFind(keyOf(key));
        return it == m_index.constEnd() ? -1 : *it;
    }

    void add(const Variant& key, const Variant& value)
    {
        const QString k = keyOf(key);
        if (m_index.contains(k))
            raise(err::KeyExists);
        // The position is the size before the key is appended, so this line must stay ahead of the
        // two push_back calls.
        m_index.insert(k, qsizetype(m_keys.size()));
        m_keys.push_back(key);
        m_values.push_back(value);
    }

    // Keeps the remaining entries in insertion order. Every entry behind the removed one moves
    // down by one, which makes the positions in the index stale, so it is rebuilt at a cost that
    // grows with the number of entries.
    void removeAt(qsizetype i)
    {
        m_keys.erase(m_keys.begin() + i);
        m_values.erase(m_values.begin() + i);
        rebuild();
    }

    void rebuild()
    {
        m_index.clear();
        for (size_t i = 0; i < m_keys.size(); ++i)
            m_index.insert(keyOf(m_keys[i]), qsizetype(i));
    }

    // Dispatches a member call by its name in lower case; an empty name is the default member,
    // Item. In an assignment the new value is the last argument, so setting an item takes two
    // arguments and reading one uses the first.
    Variant invoke(const QString& name0, Invoke kind, std::span<Variant> args) override
    {
        const QString name = name0.isEmpty() ? u"item"_s : name0.toLower();
        const bool put = kind == Invoke::Let || kind == Invoke::Set;
        if (name == u"item") {
            if (args.empty())
                raise(err::WrongArguments);
            const qsizetype i = find(args[0]);
            if (put) {
                if (args.size() != 2)
                    raise(err::WrongArguments);
                // Assigning to a missing key creates it, while the Add method raises an error for
                // a key that exists.
                if (i < 0)
                    add(args[0], args[1]);
                else
                    m_values[size_t(i)] = args[1];
                return {};
            }
            if (i < 0) { // reading a missing key adds it, as the system object does
                add(args[0], Variant());
                return Variant();
            }
            return m_values[size_t(i)];
        }
        if (name == u"add") {
            if (args.size() != 2)
                raise(err::WrongArguments);
            add(args[0], args[1]);
            return {};
        }
        if (name == u"exists") {
            if (args.size() != 1)
                raise(err::WrongArguments);
            return Variant(find(args[0]) >= 0);
        }
        if (name == u"count")
            return Variant::lng(qint32(m_keys.size()));
        // makeArray receives a copy, so the script can change the dictionary while it walks the
        // array. The same holds for Items.
        if (name == u"keys")
            return makeArray(m_keys);
        if (name == u"items")
            return makeArray(m_values);
        if (name == u"remove") {
            if (args.size() != 1)
                raise(err::WrongArguments);
            const qsizetype i = find(args[0]);
            if (i < 0)
                raise(err::ElementNotFound);
            removeAt(i);
            return {};
        }
        if (name == u"removeall") {
            m_keys.clear();
            m_values.clear();
            m_index.clear();
            return {};
        }
        if (name == u"comparemode") {
            if (put) {
                // The index holds keys in the form made for the current mode, so the mode may
                // change only while there are none. Any value other than 1 means binary
                // comparison.
                if (!m_keys.empty())
                    raise(err::InvalidCall);
                m_textCompare = toLong(args.back()) == 1;
                return {};
            }
            return Variant::lng(m_textCompare ? 1 : 0);
        }
        // Renames a key in place: the value and the position stay. Only assignment is supported,
        // so reading Key falls through to the error at the end.
        if (name == u"key" && put && args.size() == 2) {
            const qsizetype i = find(args[0]);
            if (i < 0)
                raise(err::ElementNotFound);
            if (find(args[1]) >= 0)
                raise(err::KeyExists);
            m_keys[size_t(i)] = args[1];
            // The index is filed under the text of the old key, so it has to be built again.
            rebuild();
            return {};
        }
        raise(err::NoSuchMember);
    }

    // Returns the keys, although the script member called Items returns the values.
    std::vector<Variant> items() override { return m_keys; }
    // Visits keys as well as values, since a key can hold an object too.
    void forEachValue(const std::function<void(const Variant&)>& visit) const override
    {
        for (const Variant& v : m_keys)
            visit(v);
        for (const Variant& v : m_values)
            visit(v);
    }
    // Empties the dictionary and hands its contents to the caller, keys first and then values.
    // They are released only when the caller drops the result, at which point the dictionary is
    // already empty and consistent.
    std::vector<Variant> takeValues() override
    {
        std::vector<Variant> taken = std::move(m_keys);
        taken.insert(taken.end(), std::make_move_iterator(m_values.begin()),
                     std::make_move_iterator(m_values.end()));
        // A vector that was moved from is left in an unspecified state, so it is cleared
        // explicitly; the second still holds its moved-from elements.
        m_keys.clear();
        m_values.clear();
        m_index.clear();
        return taken;
    }

private:
    // The two vectors run in parallel in insertion order, and the index maps the text from keyOf
    // to a position in both. All three must change together.
    std::vector<Variant> m_keys;
    std::vector<Variant> m_values;
    QHash<QString, qsizetype> m_index;
    bool m_textCompare = false;
};

Variant fCreateObject(Engine& engine, Args a)
{
    const QString progId = toStr(a[0]);
    if (progId.compare(QLatin1String("Scripting.Dictionary"), Qt::CaseInsensitive) == 0) {
        auto dictionary = std::make_shared<Dictionary>();
        // The engine must be given the dictionary before the next line moves the pointer away.
        engine.adopt(dictionary);
        return Variant::object(std::move(dictionary));
    }
    if (progId.compare(QLatin1String("VBScript.RegExp"), Qt::CaseInsensitive) == 0)
        return Variant::object(makeRegExp(engine));
    // The name that was asked for is added to the description, so the script author sees which
    // object is not available.
    ScriptError e(err::CannotCreateObject);
    e.description += u": '%1'"_s.arg(progId);
    throw e;
}

// ---- locale and other small ones

struct LocaleId
{
    qint32 lcid;
    QLocale::Language language;
    QLocale::Territory territory;
};

// The order matters: lcidOf falls back to the first entry of a language, so the main country of a
// language stands before its others, as with the United States before the United Kingdom.
const LocaleId localeIds[] = {
    {1033, QLocale::English, QLocale::UnitedStates}, {2057, QLocale::English, QLocale::UnitedKingdom},
    {1049, QLocale::Russian, QLocale::Russia},       {1058, QLocale::Ukrainian, QLocale::Ukraine},
    {1059, QLocale::Belarusian, QLocale::Belarus},   {1087, QLocale::Kazakh, QLocale::Kazakhstan},
    {1031, QLocale::German, QLocale::Germany},       {3079, QLocale::German, QLocale::Austria},
    {2055, QLocale::German, QLocale::Switzerland},   {1036, QLocale::French, QLocale::France},
    {1040, QLocale::Italian, QLocale::Italy},        {3082, QLocale::Spanish, QLocale::Spain},
    {2070, QLocale::Portuguese, QLocale::Portugal},  {1046, QLocale::Portuguese, QLocale::Brazil},
    {1043, QLocale::Dutch, QLocale::Netherlands},    {1045, QLocale::Polish, QLocale::Poland},
    {1029, QLocale::Czech, QLocale::CzechRepublic},  {1051, QLocale::Slovak, QLocale::Slovakia},
    {1038, QLocale::Hungarian, QLocale::Hungary},    {1048, QLocale::Romanian, QLocale::Romania},
    {1026, QLocale::Bulgarian, QLocale::Bulgaria},   {2074, QLocale::Serbian, QLocale::Serbia},
    {1050, QLocale::Croatian, QLocale::Croatia},     {1060, QLocale::Slovenian, QLocale::Slovenia},
    {1061, QLocale::Estonian, QLocale::Estonia},     {1062, QLocale::Latvian, QLocale::Latvia},
    {1063, QLocale::Lithuanian, QLocale::Lithuania}, {1035, QLocale::Finnish, QLocale::Finland},
    {1053, QLocale::Swedish, QLocale::Sweden},       {1044, QLocale::NorwegianBokmal, QLocale::Norway},
    {1030, QLocale::Danish, QLocale::Denmark},       {1032, QLocale::Greek, QLocale::Greece},
    {1055, QLocale::Turkish, QLocale::Turkey},       {1068, QLocale::Azerbaijani, QLocale::Azerbaijan},
    {1067, QLocale::Armenian, QLocale::Armenia},     {1079, QLocale::Georgian, QLocale::Georgia},
    {1091, QLocale::Uzbek, QLocale::Uzbekistan},     {1064, QLocale::Tajik, QLocale::Tajikistan},
    {1088, QLocale::Kyrgyz, QLocale::Kyrgyzstan},    {1090, QLocale::Turkmen, QLocale::Turkmenistan},
    {1104, QLocale::Mongolian, QLocale::Mongolia},   {1037, QLocale::Hebrew, QLocale::Israel},
    {1025, QLocale::Arabic, QLocale::SaudiArabia},   {1041, QLocale::Japanese, QLocale::Japan},
    {1042, QLocale::Korean, QLocale::SouthKorea},    {2052, QLocale::Chinese, QLocale::China},
    {1028, QLocale::Chinese, QLocale::Taiwan},       {1054, QLocale::Thai, QLocale::Thailand},
    {1066, QLocale::Vietnamese, QLocale::Vietnam},   {1057, QLocale::Indonesian, QLocale::Indonesia},
    {1081, QLocale::Hindi, QLocale::India},          {4105, QLocale::English, QLocale::Canada},
    {3084, QLocale::French, QLocale::Canada},        {3081, QLocale::English, QLocale::Australia},
};

// Looks for language and country together first, then for the language alone, so English in
// Ireland gives 1033 and German in Luxembourg gives 1031. A language missing from the table also
// gives 1033.
qint32 lcidOf(const QLocale& l)
{
    for (const LocaleId& id : localeIds)
        if (id.language == l.language() && id.territory == l.territory())
            return id.lcid;
    for (const LocaleId& id : localeIds)
        if (id.language == l.language())
            return id.lcid;
    return 1033;
}

Variant fGetLocale(Engine&, Args)
{
    return Variant::lng(lcidOf(scriptLocale()));
}

// SetLocale(LCID or "ll-cc"), 0 or "" for the program's own; gives the locale it replaced.
Variant fSetLocale(Engine& engine, Args a)
{
    // Has to be read before the change, since it is the return value. Without an argument the call
    // only reports it.
    const qint32 previous = lcidOf(scriptLocale());
    if (!given(a, 0))
        return Variant::lng(previous);
    // Stays unset for 0 and for an empty name, which is how the script goes back to the program's
    // own locale.
    std::optional<QLocale> chosen;
    if (a[0].isString()) {
        const QString name = a[0].rawString().trimmed().replace(u'-', u'_');
        if (!name.isEmpty()) {
            const QLocale l(name);
            // QLocale turns a name it does not know into the C locale, so that result is taken as
            // an invalid name.
            if (l.language() == QLocale::C)
                raise(err::InvalidCall);
            chosen = l;
        }
    } else {
        const qint32 lcid = toLong(a[0]);
        if (lcid != 0) {
            const auto it = std::find_if(std::begin(localeIds), std::end(localeIds),
                                         [&](const LocaleId& id) { return id.lcid == lcid; });
            if (it == std::end(localeIds))
                raise(err::InvalidCall);
            chosen = QLocale(it->language, it->territory);
        }
    }
    engine.locale = chosen;
    // The pointer goes to the copy held by the engine, which lives on after this call, unlike the
    // local variable. The assignment above must therefore come first.
    ScriptLocaleScope::replace(engine.locale ? &*engine.locale : nullptr);
    return Variant::lng(previous);
}

// Red is the lowest byte, which matches the colour constants below: RGB(255, 128, 0) is 255 + 128
// * 256 = 33023. Parts above 255 are cut to 255, and negative ones raise an error.
Variant fRGB(Engine&, Args a)
{
    qint32 parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = toLong(a[size_t(i)]);
        if (parts[i] < 0)
            raise(err::InvalidCall);
        parts[i] = std::min(parts[i], 255);
    }
    return Variant::lng(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

// Escape and Unescape: %XX for characters below 256, %uXXXX above, as the script engines write.
Variant fEscape(Engine&, Args a)
{
    if (a[0].isNull())
        return a[0];
    const QString s = toStr(a[0]);
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // ASCII letters and digits and the few listed signs stay as they are. A space becomes %20
        // and the Cyrillic capital A becomes %u0410; toUpper applies only to the digits, so the u
        // stays small.
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
            QStringView(u"@*_+-./").contains(c))
            out += c;
        else if (u < 256)
            out += u'%' + u"%1"_s.arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += u"%u"_s + u"%1"_s.arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
        // One character can grow to six, so the limit is checked as the text grows.
        checkLength(out.size());
    }
    return Variant(out);
}

Variant fUnescape(Engine&, Args a)
{
    if (a[0].isNull())
        return a[0];
    const QString s = toStr(a[0]);
    QString out;
    out.reserve(s.size());
    // Reads a fixed number of hexadecimal digits and reports whether all were there. toUInt alone
    // is too lenient, since it also accepts a sign or surrounding spaces, so each character is
    // checked to be an ASCII letter or digit.
    const auto hex = [&](qsizetype from, int digits, uint& value) {
        if (from + digits > s.size())
            return false;
        bool ok = false;
        value = s.mid(from, digits).toUInt(&ok, 16);
        for (int k = 0; ok && k < digits; ++k)
            ok = s[from + k].isLetterOrNumber() && s[from + k].unicode() < 128;
        return ok;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        uint value = 0;
        if (s[i] == u'%' && i + 1 < s.size() && s[i + 1] == u'u' && hex(i + 2, 4, value)) {
            out += QChar(char16_t(value));
            // The loop adds one more, so the six characters of %uXXXX are passed in total, and
            // three for the short form below.
            i += 5;
        } else if (s[i] == u'%' && hex(i + 1, 2, value)) {
            out += QChar(char16_t(value));
            i += 2;
        } else {
            // A percent sign without valid digits behind it is ordinary text, so "100%" comes back
            // unchanged.
            out += s[i];
        }
    }
    return Variant(out);
}

// Gives the same kind of object as CreateObject("VBScript.RegExp"); the table lists it under "new
// regexp".
Variant fNewRegExp(Engine& engine, Args)
{
    return Variant::object(makeRegExp(engine));
}

Variant fGetRef(Engine& engine, Args a)
{
    // Procedure names are kept in lower case, so the name is lowered before the search.
    return engine.procedureRef(toStr(a[0]).toLower());
}

// ---- constants

#define CONSTANT(fname, expr)                                                                                \
    Variant fname(Engine&, Args)                                                                             \
    {                                                                                                        \
        return expr;                                                                                         \
    }

// Constants are functions without arguments, so that they share one table and one lookup with the
// real functions. The truth constants are the Integers -1 and 0, not Booleans.
CONSTANT(cCrLf, Variant(u"\r\n"_s))
CONSTANT(cCr, Variant(u"\r"_s))
CONSTANT(cLf, Variant(u"\n"_s))
CONSTANT(cTab, Variant(u"\t"_s))
CONSTANT(cNullChar, Variant(QString(QChar(0))))
CONSTANT(cNullString, Variant(QString()))
CONSTANT(cFormFeed, Variant(u"\f"_s))
CONSTANT(cVerticalTab, Variant(u"\v"_s))
CONSTANT(cTrue, Variant::integer(-1))
CONSTANT(cFalse, Variant::integer(0))
CONSTANT(cUseDefault, Variant::integer(-2))
CONSTANT(cObjectError, Variant::lng(qint32(0x80040000)))
#undef CONSTANT

template <int N> Variant intConstant(Engine&, Args)
{
    // The cast would silently wrap a number above 32767; larger constants have to use
    // longConstant.
    return Variant::integer(qint16(N));
}

template <qint32 N> Variant longConstant(Engine&, Args)
{
    // Needed for the colours, which take up to 24 bits and do not fit an Integer.
    return Variant::lng(N);
}

// Each entry holds the name, the fewest and the most arguments, and the function. Names must be in
// lower case, because the lookup is exact. The functions index their required arguments without
// checking, so the lower limit must match what the function reads; optional arguments go through
// given. Several names may share one function, as vbcrlf and vbnewline do.
const Builtin table[] = {
    {"cbool", 1, 1, fCBool},
    {"cbyte", 1, 1, fCByte},
    {"ccur", 1, 1, fCCur},
    {"cdate", 1, 1, fCDate},
    {"cdbl", 1, 1, fCDbl},
    {"cint", 1, 1, fCInt},
    {"clng", 1, 1, fCLng},
    {"csng", 1, 1, fCSng},
    {"cstr", 1, 1, fCStr},
    {"abs", 1, 1, fAbs},
    {"atn", 1, 1, fAtn},
    {"cos", 1, 1, fCos},
    {"exp", 1, 1, fExp},
    {"fix", 1, 1, fFix},
    {"int", 1, 1, fInt},
    {"log", 1, 1, fLog},
    {"rnd", 0, 1, fRnd},
    {"randomize", 0, 1, fRandomize},
    {"round", 1, 2, fRound},
    {"sgn", 1, 1, fSgn},
    {"sin", 1, 1, fSin},
    {"sqr", 1, 1, fSqr},
    {"tan", 1, 1, fTan},
    {"hex", 1, 1, fHex},
    {"oct", 1, 1, fOct},
    {"asc", 1, 1, fAsc},
    {"ascb", 1, 1, fAsc},
    {"ascw", 1, 1, fAscW},
    {"chr", 1, 1, fChr},
    {"chrb", 1, 1, fChr},
    {"chrw", 1, 1, fChrW},
    {"instr", 2, 4, fInStr},
    {"instrrev", 2, 4, fInStrRev},
    {"lcase", 1, 1, fLCase},
    {"ucase", 1, 1, fUCase},
    {"left", 2, 2, fLeft},
    {"right", 2, 2, fRight},
    {"mid", 2, 3, fMid},
    {"len", 1, 1, fLen},
    {"ltrim", 1, 1, fLTrim},
    {"rtrim", 1, 1, fRTrim},
    {"trim", 1, 1, fTrim},
    {"replace", 3, 6, fReplace},
    {"space", 1, 1, fSpace},
    {"string", 2, 2, fString},
    {"strcomp", 2, 3, fStrComp},
    {"strreverse", 1, 1, fStrReverse},
    {"split", 1, 4, fSplit},
    {"join", 1, 2, fJoin},
    {"filter", 2, 4, fFilter},
    {"formatnumber", 1, 5, fFormatNumber},
    {"formatcurrency", 1, 5, fFormatCurrency},
    {"formatpercent", 1, 5, fFormatPercent},
    {"formatdatetime", 1, 2, fFormatDateTime},
    {"date", 0, 0, fDate},
    {"time", 0, 0, fTime},
    {"now", 0, 0, fNow},
    {"timer", 0, 0, fTimer},
    {"dateadd", 3, 3, fDateAdd},
    {"datediff", 3, 5, fDateDiff},
    {"datepart", 2, 4, fDatePart},
    {"dateserial", 3, 3, fDateSerial},
    {"datevalue", 1, 1, fDateValue},
    {"day", 1, 1, fDay},
    {"month", 1, 1, fMonth},
    {"monthname", 1, 2, fMonthName},
    {"weekday", 1, 2, fWeekday},
    {"weekdayname", 1, 3, fWeekdayName},
    {"year", 1, 1, fYear},
    {"hour", 1, 1, fHour},
    {"minute", 1, 1, fMinute},
    {"second", 1, 1, fSecond},
    {"timeserial", 3, 3, fTimeSerial},
    {"timevalue", 1, 1, fTimeValue},
    {"isarray", 1, 1, fIsArray},
    {"isdate", 1, 1, fIsDate},
    {"isempty", 1, 1, fIsEmpty},
    {"isnull", 1, 1, fIsNull},
    {"isnumeric", 1, 1, fIsNumeric},
    {"isobject", 1, 1, fIsObject},
    {"typename", 1, 1, fTypeName},
    {"vartype", 1, 1, fVarType},
    {"lbound", 1, 2, fLBound},
    {"ubound", 1, 2, fUBound},
    {"array", 0, 1 << 16, fArray},
    {"eval", 1, 1, fEval},
    {"execute", 1, 1, fExecute},
    {"executeglobal", 1, 1, fExecuteGlobal},
    {"err", 0, 0, fErr},
    {"msgbox", 1, 5, fMsgBox},
    {"inputbox", 1, 7, fInputBox},
    {"createobject", 1, 2, fCreateObject},
    {"new regexp", 0, 0, fNewRegExp},
    {"getref", 1, 1, fGetRef},
    {"getlocale", 0, 0, fGetLocale},
    {"setlocale", 0, 1, fSetLocale},
    {"rgb", 3, 3, fRGB},
    {"escape", 1, 1, fEscape},
    {"unescape", 1, 1, fUnescape},
    {"scriptengine", 0, 0, fScriptEngine},
    {"scriptenginemajorversion", 0, 0, fMajor},
    {"scriptengineminorversion", 0, 0, fMinor},
    {"scriptenginebuildversion", 0, 0, fBuild},
    {"vbcrlf", 0, 0, cCrLf},
    {"vbnewline", 0, 0, cCrLf},
    {"vbcr", 0, 0, cCr},
    {"vblf", 0, 0, cLf},
    {"vbtab", 0, 0, cTab},
    {"vbnullchar", 0, 0, cNullChar},
    {"vbnullstring", 0, 0, cNullString},
    {"vbformfeed", 0, 0, cFormFeed},
    {"vbverticaltab", 0, 0, cVerticalTab},
    {"vbtrue", 0, 0, cTrue},
    {"vbfalse", 0, 0, cFalse},
    {"vbusedefault", 0, 0, cUseDefault},
    {"vbobjecterror", 0, 0, cObjectError},
    {"vbbinarycompare", 0, 0, intConstant<0>},
    {"vbtextcompare", 0, 0, intConstant<1>},
    {"vbempty", 0, 0, intConstant<0>},
    {"vbnull", 0, 0, intConstant<1>},
    {"vbinteger", 0, 0, intConstant<2>},
    {"vblong", 0, 0, intConstant<3>},
    {"vbsingle", 0, 0, intConstant<4>},
    {"vbdouble", 0, 0, intConstant<5>},
    {"vbcurrency", 0, 0, intConstant<6>},
    {"vbdate", 0, 0, intConstant<7>},
    {"vbstring", 0, 0, intConstant<8>},
    {"vbobject", 0, 0, intConstant<9>},
    {"vberror", 0, 0, intConstant<10>},
    {"vbboolean", 0, 0, intConstant<11>},
    {"vbvariant", 0, 0, intConstant<12>},
    {"vbdataobject", 0, 0, intConstant<13>},
    {"vbdecimal", 0, 0, intConstant<14>},
    {"vbbyte", 0, 0, intConstant<17>},
    {"vbarray", 0, 0, intConstant<8192>},
    {"vbokonly", 0, 0, intConstant<0>},
    {"vbokcancel", 0, 0, intConstant<1>},
    {"vbabortretryignore", 0, 0, intConstant<2>},
    {"vbyesnocancel", 0, 0, intConstant<3>},
    {"vbyesno", 0, 0, intConstant<4>},
    {"vbretrycancel", 0, 0, intConstant<5>},
    {"vbcritical", 0, 0, intConstant<16>},
    {"vbquestion", 0, 0, intConstant<32>},
    {"vbexclamation", 0, 0, intConstant<48>},
    {"vbinformation", 0, 0, intConstant<64>},
    {"vbdefaultbutton1", 0, 0, intConstant<0>},
    {"vbdefaultbutton2", 0, 0, intConstant<256>},
    {"vbdefaultbutton3", 0, 0, intConstant<512>},
    {"vbdefaultbutton4", 0, 0, intConstant<768>},
    {"vbapplicationmodal", 0, 0, intConstant<0>},
    {"vbsystemmodal", 0, 0, intConstant<4096>},
    {"vbok", 0, 0, intConstant<1>},
    {"vbcancel", 0, 0, intConstant<2>},
    {"vbabort", 0, 0, intConstant<3>},
    {"vbretry", 0, 0, intConstant<4>},
    {"vbignore", 0, 0, intConstant<5>},
    {"vbyes", 0, 0, intConstant<6>},
    {"vbno", 0, 0, intConstant<7>},
    {"vbusesystemdayofweek", 0, 0, intConstant<0>},
    {"vbsunday", 0, 0, intConstant<1>},
    {"vbmonday", 0, 0, intConstant<2>},
    {"vbtuesday", 0, 0, intConstant<3>},
    {"vbwednesday", 0, 0, intConstant<4>},
    {"vbthursday", 0, 0, intConstant<5>},
    {"vbfriday", 0, 0, intConstant<6>},
    {"vbsaturday", 0, 0, intConstant<7>},
    {"vbusesystem", 0, 0, intConstant<0>},
    {"vbfirstjan1", 0, 0, intConstant<1>},
    {"vbfirstfourdays", 0, 0, intConstant<2>},
    {"vbfirstfullweek", 0, 0, intConstant<3>},
    {"vbgeneraldate", 0, 0, intConstant<0>},
    {"vblongdate", 0, 0, intConstant<1>},
    {"vbshortdate", 0, 0, intConstant<2>},
    {"vblongtime", 0, 0, intConstant<3>},
    {"vbshorttime", 0, 0, intConstant<4>},
    {"vbblack", 0, 0, longConstant<0x000000>},
    {"vbred", 0, 0, longConstant<0x0000FF>},
    {"vbgreen", 0, 0, longConstant<0x00FF00>},
    {"vbyellow", 0, 0, longConstant<0x00FFFF>},
    {"vbblue", 0, 0, longConstant<0xFF0000>},
    {"vbmagenta", 0, 0, longConstant<0xFF00FF>},
    {"vbcyan", 0, 0, longConstant<0xFFFF00>},
    {"vbwhite", 0, 0, longConstant<0xFFFFFF>},
};

} // namespace

// Expects the name already in lower case and returns nullptr when it is not built in. The index is
// built once, on the first call, and the pointers lead into the static table, so they stay valid
// for the life of the program. If a name stood in the table twice, the later entry would win.
const Builtin* findBuiltin(const QString& lowerName)
{
    static const QHash<QString, const Builtin*> index = [] {
        QHash<QString, const Builtin*> h;
        for (const Builtin& b : table)
            h.insert(QString::fromLatin1(b.name), &b);
        return h;
    }();
    return index.value(lowerName, nullptr);
}

} // namespace kestrel::script
