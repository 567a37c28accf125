#pragma once
// A quick answer for the incremental search before it walks its data set. The data set's locate
// takes the first match in the data set's current order, which for a field outside that order
// means reading the rows one by one until a match: all of them when nothing matches. A second
// cursor over the same table, ordered by the searched field's letter-case-blind index, tells in one
// seek whether anything begins with the text, and when only a few rows do, which of them comes
// first in the data set's order. Only a table without a row callback or master is probed; anything
// else gets no answer and is located as before.

#include "data/Table.h"

#include <QString>
#include <memory>
#include <optional>

namespace kestrel {

class SearchProbe
{
public:
    enum class Answer { Unknown, None, Found };

    // What begins with `text` (any letter case) in field `fieldName` of `dataSet`. Found comes with
    // the row id of the first such row in the data set's order when few rows match.
    Answer probe(data::DataSet* dataSet, const QString& fieldName, const QString& text);
    std::optional<qint64> first() const { return m_first; }

    // Rows read at most to find the first of the matches.
    static constexpr int FewRows = 64;

private:
    bool prepare(data::Table* table, const QString& fieldName);

    std::unique_ptr<data::Table> m_probe;
    const data::DataSet* m_for = nullptr;
    QString m_field;
    QString m_filterField;
    std::optional<qint64> m_first;
};

} // namespace kestrel
