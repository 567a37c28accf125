#pragma once
// Money columns of a database made by the previous version: declared "MONEY" and holding REAL
// (or, for whole amounts, INTEGER) currency units. The upgrade turns each into the exact form, an
// INTEGER count of ten-thousandths declared as the schema now declares it.

class QSqlDatabase;

namespace kestrel::data {

// Whether a table of the schema still has a money column of the previous form.
bool needsMoneyUpgrade(QSqlDatabase& db);

// Converts every money column of the previous form, in one transaction (a savepoint, so it may
// run inside a caller's transaction): each number x becomes round(x × 10000); a value that is no
// amount of the currency range is kept to be reported when read, never as another amount (a text
// as it is, a number of 922 337 203 685 477.5808 or more as the bytes of its text). SQLite cannot change a
// declared type, so the table is rebuilt: its columns, rows and row ids, indexes, triggers and autoincrement
// sequence stay as they were. Throws DatabaseError and changes nothing when a step fails.
void upgradeMoneyColumns(QSqlDatabase& db);

} // namespace kestrel::data
