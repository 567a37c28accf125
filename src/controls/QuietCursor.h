#pragma once
// Reading rows away from a data set's current row without anyone noticing. While a QuietCursor
// lives, the data set may be moved freely: its controls are frozen and its scroll hook is held
// back; at the end the cursor goes back to the row it was on (by First or Last when it stood at
// the beginning or the end, so that those flags come back too). Rows are remembered by RowKey,
// the identity a bookmark needs.

#include "data/DataSet.h"

#include <QHashFunctions>

namespace kestrel {

struct RowKey
{
    qint64 rowid = 0;
    qint64 pos = -1;
    friend bool operator==(const RowKey&, const RowKey&) = default;
};

inline size_t qHash(const RowKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.rowid, k.pos);
}

inline RowKey keyOf(const data::Row& row)
{
    return RowKey{row.rowid, row.pos};
}

// A bookmark that finds the row of `key` again (values are re-read from storage).
data::Bookmark bookmarkOf(const RowKey& key);

class QuietCursor
{
public:
    explicit QuietCursor(data::DataSet& dataSet);
    ~QuietCursor();
    QuietCursor(const QuietCursor&) = delete;
    QuietCursor& operator=(const QuietCursor&) = delete;

    // Whether some QuietCursor is moving `dataSet` now: notifications it sends then are not news.
    static bool moving(const data::DataSet* dataSet);

private:
    data::DataSet& m_dataSet;
    data::Bookmark m_bookmark;
    bool m_atBeginning = false;
    bool m_atEnd = false;
    std::function<void(data::DataSet&)> m_afterScroll;
};

} // namespace kestrel
