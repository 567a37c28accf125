#pragma once
// Dig2Str: the two texts of a money amount on a payment order - the amount in words (whole units
// spelled by NumbSpell, kopecks in digits with their noun) and the short numeric form from a user
// template. The noun forms, the currency gender and the zero-kopecks switch are module state that
// the settings window sets; each setter takes effect with the next call.

#include "data/Currency.h"
#include "words/NumbSpell.h"

#include <QChar>
#include <QString>

namespace kestrel {

// "Одна тысяча двести тридцать четыре рубля 56 копеек". A negative amount fails with RangeError.
QString CurToString(Currency amount);

// The template with its directives expanded: "%Р" whole units in digits, "%к" kopecks as two
// digits, "%К" the same or nothing for 0 kopecks, "%%" one "%" (Р, к, К are Cyrillic letters).
// A negative amount puts "-" before the whole units of "%Р"; kopecks are written without sign.
QString CurToStr(const QString& tmpl, Currency amount);

// The whole units in words with the currency noun, first letter in capitals.
QString UpDig2Str(qint64 units);

// Upper case of one character as the old single-byte rule had it: "а" to "я" and "a" to "z"
// become capitals, every other character (ё included) stays as it is.
QChar UpCase(QChar c);

// Whole units, truncated toward zero.
qint64 RubPart(Currency amount);
// The fraction in hundredths, rounded to the nearest with halves to even.
int KopPart(Currency amount);

void setRub1(const QString& form);
void setRub2(const QString& form);
void setRub3(const QString& form);
void setRubSex(Gender gender);
void setKop1(const QString& form);
void setKop2(const QString& form);
void setKop3(const QString& form);
// Kept for the settings window; no text depends on it.
void setKopSex(Gender gender);
void setPrintZeroKops(bool on);

const NounForms& rubForms();
Gender rubSex();
Gender kopSex();
bool printZeroKops();

// Back to рубль/рубля/рублей male, копейка/копейки/копеек female, zero kopecks printed.
void restoreDig2StrDefaults();

} // namespace kestrel
