#include "data/KeySort.h"

#include "data/Statement.h"

#include <algorithm>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace kestrel::data {

namespace {

// Storage classes in SQLite's order of comparison.
enum Class : quint8 { Null, Number, Text, Blob };

struct Entry
{
    qint64 rowid;
    union {
        qint64 integer;
        double real;
        qint64 offset; // of a text or blob in the bytes read, until it is ranked
        qint64 rank;   // of a text or blob among the distinct ones of its class
    };
    quint32 size; // of a text or blob
    Class cls;
    bool isReal;
};

// Numbers compare as SQLite compares them: an integer with a real exactly, through long double.
int compareNumbers(const Entry& a, const Entry& b)
{
    if (!a.isReal && !b.isReal)
        return a.integer < b.integer ? -1 : a.integer > b.integer;
    const long double x = a.isReal ? (long double)a.real : (long double)a.integer;
    const long double y = b.isReal ? (long double)b.real : (long double)b.integer;
    return x < y ? -1 : x > y;
}

int compareValues(const Entry& a, const Entry& b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1;
    switch (a.cls) {
    case Null:
        return 0;
    case Number:
        return compareNumbers(a, b);
    case Text:
    case Blob:
        return a.rank < b.rank ? -1 : a.rank > b.rank;
    }
    return 0;
}

// Texts (or blobs) replaced by their rank in byte order (std::string_view compares as memcmp
// does, a prefix first). Each distinct value is sorted once: columns of names and codes repeat
// their values many times, and the rows are then sorted by integers. The values are looked up
// after the whole read, in one pass of their own, which keeps the table in the caches that the
// read would flush. Returns the number of distinct values.
qint64 rankValues(std::vector<Entry>& rows, Class cls, const std::string& bytes)
{
    std::vector<std::string_view> values; // distinct, in order of first appearance
    // Open addressing: a slot holds the value's hash (high half) and its number plus one (low
    // half); 0 is a free slot.
    std::vector<quint64> table(4096, 0);
    const auto insert = [&table](quint64 slot) {
        const size_t mask = table.size() - 1;
        size_t s = size_t(slot >> 32) & mask;
        while (table[s] != 0)
            s = (s + 1) & mask;
        table[s] = slot;
    };
    for (Entry& e : rows) {
        if (e.cls != cls)
            continue;
        const std::string_view v(bytes.data() + e.offset, e.size);
        const quint32 hash = quint32(std::hash<std::string_view>{}(v));
        const size_t mask = table.size() - 1;
        size_t s = hash & mask;
        qint64 number = -1;
        for (; table[s] != 0 && number < 0; s = (s + 1) & mask)
            if (quint32(table[s] >> 32) == hash && values[quint32(table[s]) - 1] == v)
                number = qint64(quint32(table[s])) - 1;
        if (number < 0) {
            values.push_back(v);
            number = qint64(values.size()) - 1;
            table[s] = quint64(hash) << 32 | quint32(values.size());
            if (values.size() * 2 > table.size()) {
                std::vector<quint64> old(table.size() * 2, 0);
                old.swap(table);
                for (const quint64 slot : old)
                    if (slot != 0)
                        insert(slot);
            }
        }
        e.rank = number;
    }
    std::vector<std::pair<std::string_view, qint64>> order;
    order.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        order.emplace_back(values[i], qint64(i));
    std::sort(order.begin(), order.end());
    std::vector<qint64> rank(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        rank[size_t(order[i].second)] = qint64(i);
    for (Entry& e : rows)
        if (e.cls == cls)
            e.rank = rank[size_t(e.rank)];
    return qint64(rank.size());
}

} // namespace

std::vector<qint64> sortedRowids(Statement& scan, bool descending)
{
    std::vector<Entry> rows;
    std::string bytes;
    bool texts = false, blobs = false, numbers = false, reals = false;
    while (scan.step()) {
        Entry e{};
        e.rowid = scan.columnInt(0);
        switch (scan.columnStorage(1)) {
        case SQLITE_NULL:
            e.cls = Null;
            break;
        case SQLITE_INTEGER:
            numbers = true;
            e.cls = Number;
            e.integer = scan.columnInt(1);
            break;
        case SQLITE_FLOAT:
            numbers = reals = true;
            e.cls = Number;
            e.isReal = true;
            e.real = scan.columnDouble(1);
            break;
        default: {
            const bool text = scan.columnStorage(1) == SQLITE_TEXT;
            (text ? texts : blobs) = true;
            e.cls = text ? Text : Blob;
            const QByteArrayView v = scan.columnBytes(1);
            e.offset = qint64(bytes.size());
            e.size = quint32(v.size());
            bytes.append(v.data(), size_t(v.size()));
            break;
        }
        }
        rows.push_back(e);
    }
    scan.reset();
    const qint64 textCount = texts ? rankValues(rows, Text, bytes) : 0;
    const qint64 blobCount = blobs ? rankValues(rows, Blob, bytes) : 0;
    bytes = std::string();

    // The read went in row id order; ties keep it.
    if (!std::is_sorted(rows.begin(), rows.end(),
                        [](const Entry& a, const Entry& b) { return a.rowid < b.rowid; }))
        std::sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) { return a.rowid < b.rowid; });
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    if (!numbers) {
        // Null, texts and blobs only: every value is a small integer, counted into place.
        const qint64 blobBase = 1 + textCount;
        const auto keyOf = [&](const Entry& e) {
            return e.cls == Null ? 0 : e.cls == Text ? 1 + e.rank : blobBase + e.rank;
        };
        std::vector<qint64> start(size_t(blobBase + blobCount) + 1, 0);
        for (const Entry& e : rows)
            ++start[size_t(keyOf(e)) + 1];
        if (descending)
            std::reverse(start.begin() + 1, start.end());
        std::partial_sum(start.begin(), start.end(), start.begin());
        ids.resize(rows.size());
        const qint64 last = blobBase + blobCount - 1;
        for (const Entry& e : rows)
            ids[size_t(start[size_t(descending ? last - keyOf(e) : keyOf(e))]++)] = e.rowid;
        return ids;
    }
    const int sign = descending ? -1 : 1;
    if (!reals) // one integer per value: the class, then the number or the rank
        std::stable_sort(rows.begin(), rows.end(), [descending](const Entry& a, const Entry& b) {
            if (a.cls != b.cls)
                return (a.cls < b.cls) != descending;
            if (a.integer != b.integer)
                return (a.integer < b.integer) != descending;
            return false;
        });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [sign](const Entry& a, const Entry& b) { return compareValues(a, b) * sign < 0; });
    for (const Entry& e : rows)
        ids.push_back(e.rowid);
    return ids;
}

namespace {

// One value as the storage compares it, held whole: a candidate for the first rows.
struct Candidate
{
    qint64 rowid = 0;
    Class cls = Null;
    bool isReal = false;
    qint64 integer = 0;
    double real = 0;
    std::string_view live; // the row's bytes while the statement stands on it
    std::string held;      // a copy once the row is kept
    bool kept = false;
    std::string_view bytes() const { return kept ? std::string_view(held) : live; }
};

int compareCandidates(const Candidate& a, const Candidate& b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1;
    if (a.cls == Null)
        return 0;
    if (a.cls == Number) {
        Entry x{}, y{};
        x.isReal = a.isReal, y.isReal = b.isReal;
        if (a.isReal)
            x.real = a.real;
        else
            x.integer = a.integer;
        if (b.isReal)
            y.real = b.real;
        else
            y.integer = b.integer;
        return compareNumbers(x, y);
    }
    const int c = a.bytes().compare(b.bytes());
    return c < 0 ? -1 : c > 0;
}

} // namespace

std::vector<qint64> firstRowids(Statement& scan, bool descending, size_t count)
{
    // Ties by row id, ascending either way, as the whole sort gives them.
    const auto before = [descending](const Candidate& a, const Candidate& b) {
        const int c = compareCandidates(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.rowid < b.rowid;
    };
    // A heap whose top is the last of the best so far: a row goes in only when it comes before it.
    std::vector<Candidate> best;
    best.reserve(count + 1);
    Candidate c;
    while (count > 0 && scan.step()) {
        c.rowid = scan.columnInt(0);
        c.isReal = false;
        c.live = {};
        switch (scan.columnStorage(1)) {
        case SQLITE_NULL:
            c.cls = Null;
            break;
        case SQLITE_INTEGER:
            c.cls = Number;
            c.integer = scan.columnInt(1);
            break;
        case SQLITE_FLOAT:
            c.cls = Number;
            c.isReal = true;
            c.real = scan.columnDouble(1);
            break;
        default: {
            c.cls = scan.columnStorage(1) == SQLITE_TEXT ? Text : Blob;
            const QByteArrayView v = scan.columnBytes(1);
            c.live = std::string_view(v.data(), size_t(v.size()));
            break;
        }
        }
        // Compared while the row's bytes are the statement's; copied only when kept.
        const auto keep = [&c](Candidate& slot) {
            slot.rowid = c.rowid;
            slot.cls = c.cls;
            slot.isReal = c.isReal;
            slot.integer = c.integer;
            slot.real = c.real;
            slot.held.assign(c.live);
            slot.kept = true;
        };
        if (best.size() < count) {
            keep(best.emplace_back());
            std::push_heap(best.begin(), best.end(), before);
        } else if (before(c, best.front())) {
            std::pop_heap(best.begin(), best.end(), before);
            keep(best.back());
            std::push_heap(best.begin(), best.end(), before);
        }
    }
    scan.reset();
    std::sort_heap(best.begin(), best.end(), before);
    std::vector<qint64> ids;
    ids.reserve(best.size());
    for (const Candidate& b : best)
        ids.push_back(b.rowid);
    return ids;
}

} // namespace kestrel::data
