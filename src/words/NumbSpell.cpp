/*
 * Spells whole numbers in Russian words by cutting them into groups of three digits and writing
 * the groups from the highest down, each non-zero one followed by its noun in the matching form.
 * The words, the names of the thousands and their genders sit in global tables read at the time of
 * the call, so a change to a table shows in the next text. The tables are filled at load, and
 * restoreBuiltInWords fills them again.
 */
#include "words/NumbSpell.h"

#include "words/SpellText.h"

using namespace Qt::StringLiterals;

namespace kestrel {

BoundedTable<QString, 0, 19> First20M;
// Holds only the words that differ from the masculine; SmallNumberWord replaces an empty entry
// with the one from First20M.
BoundedTable<QString, 0, 19> First20MFemale;
BoundedTable<QString, 2, 9> Decim;
BoundedTable<QString, 1, 9> Hundr;
// Row k names 1000 to the power k, from thousand to trillion, and ThGender holds the gender its
// numerals take.
BoundedTable<NounForms, 1, 4> Thous;
BoundedTable<Gender, 1, 4> ThGender;

namespace {

template <typename Table, std::size_t N> void fill(Table& table, const std::array<QString, N>& words)
{
    static_assert(int(N) == Table::size);
    for (int i = 0; i < Table::size; ++i)
        table[Table::first + i] = words[std::size_t(i)];
}

struct BuiltInWords
{
    BuiltInWords() { restoreBuiltInWords(); }
};
// Must stay below the tables: objects in one source file are initialised in order of definition,
// and this one writes to them.
const BuiltInWords builtInWordsAtLoad;

// Noun form for the last one or two digits folded to 0..19 (u) as the group algorithm leaves them.
const QString& formForUnits(const NounForms& forms, int u)
{
    if (u == 1)
        return forms[0];
    if (u >= 2 && u <= 4)
        return forms[1];
    return forms[2];
}

// Appends one group (1 to 999, or 0 when `sayZero`) and its noun form to `out`.
// When every word of a non-zero group is empty, no separating space goes before the form: the
// text would otherwise begin with a blank.
void appendGroup(SpellText& out, int group, Gender gender, const NounForms& forms, bool sayZero)
{
    if (group == 0) {
        if (!sayZero)
            return;
        out.append(SmallNumberWord(gender, 0));
        out.append(u' ');
        out.append(forms[2]);
        return;
    }
    // A group of 342 gives h = 3, t = 4, u = 2, hence триста сорок два and forms[1].
    const qsizetype start = out.size();
    const int h = group / 100;
    const int t = (group % 100) / 10;
    int u = group % 10;
    if (h != 0) {
        out.append(Hundr[h]);
        out.append(u' ');
    }
    if (t >= 2) {
        out.append(Decim[t]);
        out.append(u' ');
    } else {
        // Numbers 10 to 19 have words of their own: 112 leaves t = 1 and u = 2, which become 12,
        // so the noun takes forms[2] and not the form for 2.
        u += 10 * t;
    }
    if (u != 0)
        out.append(SmallNumberWord(gender, u));
    if (out.size() > start && !out.endsWith(u' '))
        out.append(u' ');
    out.append(formForUnits(forms, u));
}

} // namespace

void restoreBuiltInWords()
{
    fill(First20M,
         std::array<QString, 20>{u"ноль"_s,        u"один"_s,       u"два"_s,          u"три"_s,
                                 u"четыре"_s,      u"пять"_s,       u"шесть"_s,        u"семь"_s,
                                 u"восемь"_s,      u"девять"_s,     u"десять"_s,       u"одиннадцать"_s,
                                 u"двенадцать"_s,  u"тринадцать"_s, u"четырнадцать"_s, u"пятнадцать"_s,
                                 u"шестнадцать"_s, u"семнадцать"_s, u"восемнадцать"_s, u"девятнадцать"_s});
    // Cleared first, so that entries set since the last fill do not survive beside the two female
    // words.
    First20MFemale = {};
    First20MFemale[1] = u"одна"_s;
    First20MFemale[2] = u"две"_s;
    fill(Decim, std::array<QString, 8>{u"двадцать"_s, u"тридцать"_s, u"сорок"_s, u"пятьдесят"_s,
                                       u"шестьдесят"_s, u"семьдесят"_s, u"восемьдесят"_s, u"девяносто"_s});
    fill(Hundr, std::array<QString, 9>{u"сто"_s, u"двести"_s, u"триста"_s, u"четыреста"_s, u"пятьсот"_s,
                                       u"шестьсот"_s, u"семьсот"_s, u"восемьсот"_s, u"девятьсот"_s});
    Thous[1] = {u"тысяча"_s, u"тысячи"_s, u"тысяч"_s};
    Thous[2] = {u"миллион"_s, u"миллиона"_s, u"миллионов"_s};
    Thous[3] = {u"миллиард"_s, u"миллиарда"_s, u"миллиардов"_s};
    Thous[4] = {u"триллион"_s, u"триллиона"_s, u"триллионов"_s};
    ThGender[1] = Gender::Female;
    ThGender[2] = Gender::Male;
    ThGender[3] = Gender::Male;
    ThGender[4] = Gender::Male;
}

const QString& SmallNumberWord(Gender gender, int index)
{
    if (gender == Gender::Female) {
        const QString& female = First20MFemale[index];
        if (!female.isEmpty())
            return female;
    }
    return First20M[index];
}

QString GroupToWords(int group, Gender gender, const NounForms& forms, bool sayZero)
{
    SpellText text;
    appendGroup(text, group, gender, forms, sayZero);
    return text.toString();
}

QString NumberToWords(Gender gender, const NounForms& forms, qint64 number)
{
    SpellText text;
    appendNumberWords(text, gender, forms, number);
    return text.toString();
}

void appendNumberWords(SpellText& text, Gender gender, const NounForms& forms, qint64 number)
{
    constexpr qint64 limit = 1'000'000'000'000'000; // five groups of three digits
    // Thrown before anything is appended, so the caller's text is left as it was.
    if (number < 0 || number >= limit)
        throw RangeError();

    // groups[0] is the units group, groups[k] the group of row k of Thous.
    std::array<int, 5> groups{};
    qint64 rest = number;
    for (int& g : groups) {
        g = int(rest % 1000);
        rest /= 1000;
    }

    // 1234 makes the groups 234, 1, 0, 0, 0: the zero groups write nothing and get no blank, row 1
    // gives одна тысяча, and the units group follows.
    for (int k = 4; k >= 1; --k) {
        const qsizetype before = text.size();
        appendGroup(text, groups[std::size_t(k)], ThGender[k], Thous[k], false);
        if (text.size() > before)
            text.append(u' ');
    }
    const qsizetype before = text.size();
    appendGroup(text, groups[0], gender, forms, number < 1000);
    // Zero is spoken only for the number 0, so for 5000 the units group is silent and the noun is
    // added alone: пять тысяч рублей.
    if (text.size() == before)
        text.append(forms[2]);
}

const QString& NumberName(const NounForms& forms, qint64 number)
{
    if (number < 0)
        throw RangeError();
    // Values up to 20 stay whole, so 11 takes forms[2], while 21 folds to 1 and takes forms[0].
    qint64 c = number % 100;
    if (c > 20)
        c = number % 10;
    return formForUnits(forms, int(c));
}

} // namespace kestrel
