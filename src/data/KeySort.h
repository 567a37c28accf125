#pragma once
// Row ids in the order an SQL "ORDER BY column, rowid" gives them, sorted here rather than by the
// storage: the storage's sorter carries every row it sorts through its own record format and, for
// a large result, through temporary files, while here only the key and the row id are held.
//
// The order is SQLite's for a column of the BINARY collation: NULL first, then numbers by value
// (integers and reals compared exactly), then texts, then blobs, both byte by byte with a shorter
// value before a longer one it begins. Descending reverses the values' order; ties stay in row id
// order either way.

#include <QtGlobal>
#include <vector>

namespace kestrel::data {

class Statement;

// Steps `scan` to its end; its column 0 is the row id and column 1 the value to sort by.
std::vector<qint64> sortedRowids(Statement& scan, bool descending);
// The first `count` of them only: what a list's first screen needs, without sorting the rest.
std::vector<qint64> firstRowids(Statement& scan, bool descending, size_t count);

} // namespace kestrel::data
