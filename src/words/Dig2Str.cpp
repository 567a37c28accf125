/*
 * Rounds a money amount to whole kopecks, splits it into units and kopecks, and writes it either
 * in words or by a template. Both texts round before they split, so that a fraction rounding up to
 * 100 kopecks carries into the units. The noun forms sit in one shared state object, which the
 * setters change in place.
 */
#include "words/Dig2Str.h"

#include "words/SpellText.h"

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// The member initialisers are the defaults that restoreDig2StrDefaults brings back. Forms stand in
// the order after 1, after 2 to 4, after the rest.
struct MoneyWords
{
    NounForms rub{u"рубль"_s, u"рубля"_s, u"рублей"_s};
    Gender rubSex = Gender::Male;
    NounForms kop{u"копейка"_s, u"копейки"_s, u"копеек"_s};
    Gender kopSex = Gender::Female;
    bool printZeroKops = true;
};

MoneyWords& state()
{
    static MoneyWords words;
    return words;
}

constexpr qint64 kRawPerKopeck = Currency::Scale / 100;

// value / unit rounded to the nearest integer, halves to even.
qint64 divideHalfEven(qint64 value, qint64 unit)
{
    qint64 q = value / unit;
    const qint64 r = value % unit;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    // With unit 100, 12350 leaves q = 123 and an exact half, so the odd q goes to 124, while 12450
    // stays at 124. The step takes its sign from value because q may be 0.
    if (twice > unit || (twice == unit && q % 2 != 0))
        q += value < 0 ? -1 : 1;
    return q;
}

// The amount rounded to whole kopecks, so that its kopecks are 0 to 99: an amount like 0.9951 is
// one rouble, never "0 roubles 100 kopecks".
Currency roundedToKopecks(Currency amount)
{
    return Currency::fromRaw(divideHalfEven(amount.raw(), kRawPerKopeck) * kRawPerKopeck);
}

// n (not negative) in decimal, at least two digits.
template <typename Text> void appendTwoDigits(Text& out, qint64 n)
{
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    // Digits are gathered lowest first and written out backwards, so the padding zero goes in
    // last: 5 becomes "05".
    if (count < 2)
        digits[count++] = u'0';
    while (count > 0)
        out.append(digits[--count]);
}

// Whole units and the currency noun, first letter in capitals.
void appendUpDig2Str(SpellText& out, qint64 units)
{
    const qsizetype start = out.size();
    appendNumberWords(out, state().rubSex, state().rub, units);
    if (out.size() > start)
        out[start] = UpCase(QChar(out[start])).unicode();
}

} // namespace

qint64 RubPart(Currency amount)
{
    return amount.raw() / Currency::Scale;
}

int KopPart(Currency amount)
{
    // An amount not yet rounded can give 100 here: 0.9951 leaves 9951, which rounds to 100
    // hundredths. CurToString and CurToStr therefore pass a rounded amount.
    return int(divideHalfEven(amount.raw() % Currency::Scale, kRawPerKopeck));
}

QChar UpCase(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'а' && u <= u'я') || (u >= u'a' && u <= u'z'))
        return QChar(char16_t(u - 0x20));
    return c;
}

QString UpDig2Str(qint64 units)
{
    SpellText text;
    appendUpDig2Str(text, units);
    return text.toString();
}

QString CurToString(Currency amount)
{
    // Tested before rounding, so -0.001 is refused too, although it would round to zero.
    if (amount.isNegative())
        throw RangeError();
    const Currency rounded = roundedToKopecks(amount);
    SpellText text;
    appendUpDig2Str(text, RubPart(rounded));
    const int k = KopPart(rounded);
    if (k != 0 || state().printZeroKops) {
        text.append(u' ');
        appendTwoDigits(text, k);
        text.append(u' ');
        text.append(NumberName(state().kop, k));
    }
    return text.toString();
}

QString CurToStr(const QString& tmpl, Currency amount)
{
    const Currency rounded = roundedToKopecks(amount);
    // Taken from the rounded amount: -0.004 becomes 0 and loses its sign. For -0.50 rub is 0 and
    // carries no sign, so this flag is what makes "%Р" give "-0".
    const bool negative = rounded.isNegative();
    const qint64 rub = RubPart(rounded);
    const int kop = KopPart(rounded);
    QString out;
    out.reserve(tmpl.size() + 24);
    const qsizetype n = tmpl.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = tmpl.at(i);
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar d = tmpl.at(i + 1);
        if (d == u'%') {
            out += u'%';
        } else if (d == u'Р') {
            if (negative)
                out += u'-';
            out += QString::number(rub < 0 ? -rub : rub);
        } else if (d == u'к' || d == u'К') {
            if (d == u'к' || kop != 0)
                appendTwoDigits(out, kop < 0 ? -kop : kop);
        } else {
            out += c; // the next character goes through these rules on its own
            continue;
        }
        ++i;
    }
    return out;
}

void setRub1(const QString& form)
{
    state().rub[0] = form;
}
void setRub2(const QString& form)
{
    state().rub[1] = form;
}
void setRub3(const QString& form)
{
    state().rub[2] = form;
}
void setRubSex(Gender gender)
{
    state().rubSex = gender;
}
void setKop1(const QString& form)
{
    state().kop[0] = form;
}
void setKop2(const QString& form)
{
    state().kop[1] = form;
}
void setKop3(const QString& form)
{
    state().kop[2] = form;
}
void setKopSex(Gender gender)
{
    state().kopSex = gender;
}
void setPrintZeroKops(bool on)
{
    state().printZeroKops = on;
}

const NounForms& rubForms()
{
    // A reference to the live state: later setter calls and restoreDig2StrDefaults show through
    // it.
    return state().rub;
}
Gender rubSex()
{
    return state().rubSex;
}
Gender kopSex()
{
    return state().kopSex;
}
bool printZeroKops()
{
    return state().printZeroKops;
}

void restoreDig2StrDefaults()
{
    state() = MoneyWords();
}

} // namespace kestrel
