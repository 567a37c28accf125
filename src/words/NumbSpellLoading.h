#pragma once
// NumbSpellLoading: fills the word tables of NumbSpell from the rules file "Numb.ini". Despite its
// name the file is not key=value: a section header names a table and the lines under it are that
// table's entries in order, one word per line, taken untrimmed (a blank line is an empty word).

#include <QString>

namespace kestrel::NumbSpellLoading {

// Reads the whole file into the tables. A missing or unreadable file fails with FileError, as does
// a file marked as UTF-8 with bytes that are not (naming the line); a section that gets more values
// than its table holds fails with RangeError naming the file and the line, the values before it
// staying loaded. Windows-1251 or UTF-8 as the shared text reader decides (TextFile.h).
void fromFile(const QString& fileName);

} // namespace kestrel::NumbSpellLoading
