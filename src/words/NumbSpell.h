#pragma once
// NumbSpell: whole numbers in Russian words, the number words agreeing in gender with the counted
// noun and the noun in the right one of its three forms (один рубль, две тысячи, пять рублей).
// The six word tables hold built-in words; the rules-file loader (NumbSpellLoading) overwrites
// them slot by slot at start-up. Every table access is bounds-checked: an index outside a table is
// a RangeError.

#include "data/Error.h"

#include <QString>
#include <array>

namespace kestrel {

enum class Gender { Male = 0, Female = 1 };

// The three forms of a counted noun: after 1 (рубль), after 2 to 4 (рубля), otherwise (рублей).
// Index 0 holds form 1.
using NounForms = std::array<QString, 3>;

// A table indexed from Low to High inclusive.
template <typename T, int Low, int High> class BoundedTable
{
public:
    static constexpr int first = Low;
    static constexpr int last = High;
    static constexpr int size = High - Low + 1;

    const T& operator[](int i) const { return m_items[slot(i)]; }
    T& operator[](int i) { return m_items[slot(i)]; }

private:
    static std::size_t slot(int i)
    {
        if (i < Low || i > High)
            throw RangeError();
        return std::size_t(i - Low);
    }
    std::array<T, size> m_items{};
};

// The word tables, named as the sections of the rules file.
extern BoundedTable<QString, 0, 19> First20M;       // 0 to 19, male
extern BoundedTable<QString, 0, 19> First20MFemale; // 0 to 19, female; empty: use the male word
extern BoundedTable<QString, 2, 9> Decim;           // 20 to 90
extern BoundedTable<QString, 1, 9> Hundr;           // 100 to 900
extern BoundedTable<NounForms, 1, 4> Thous;         // thousands, millions, milliards, trillions
extern BoundedTable<Gender, 1, 4> ThGender;         // gender of each higher group

// Puts the built-in words back into all six tables.
void restoreBuiltInWords();

// `number` (0 to 999 999 999 999 999) in words followed by the right form of the noun, words
// separated by single spaces. A negative or larger number fails with RangeError.
QString NumberToWords(Gender gender, const NounForms& forms, qint64 number);

// The one of the three forms that follows `number` (not negative; RangeError otherwise).
const QString& NumberName(const NounForms& forms, qint64 number);

// One group of three digits (0 to 999) followed by its noun form; a zero group is "ноль" and form 3
// when `sayZero` is set, else the empty text.
QString GroupToWords(int group, Gender gender, const NounForms& forms, bool sayZero);

// The word for 0 to 19 in `gender`.
const QString& SmallNumberWord(Gender gender, int index);

} // namespace kestrel
