#pragma once
// A number meeting a noun: the count in digits and the noun in the form Russian gives it after that
// count (1 банк, 2 банка, 5 банков, 11 банков, 21 банк). Every message that counts something says
// it through here rather than with a fixed form.

#include "words/NumbSpell.h"

namespace kestrel {

// The form of `forms` that follows `count`; a negative count takes the form of its magnitude.
const QString& countedForm(qint64 count, const NounForms& forms);
// "3 банка".
QString counted(qint64 count, const NounForms& forms);
// The command-line tool speaks English: "1 order", "2 orders".
QString countedEnglish(qint64 count, const QString& one, const QString& other);

} // namespace kestrel
