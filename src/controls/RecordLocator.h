#pragma once
// The record locator of the lookup and search controls: moves a data set to a record whose field
// matches a text. The current record is tried first; otherwise the first match counts, in the order
// of the searched field's index when there is one that fits (IndexSwitch lets it take an index other
// than the current one), else in the data set's current order. When nothing matches, the data set
// stays where it was. A pending edit is posted first.

#include <QString>

namespace kestrel::data {
class DataSet;
}

namespace kestrel {

class RecordLocator
{
public:
    void setDataSet(data::DataSet* dataSet) { m_dataSet = dataSet; }
    data::DataSet* dataSet() const { return m_dataSet; }
    bool indexSwitch() const { return m_indexSwitch; }
    void setIndexSwitch(bool on) { m_indexSwitch = on; }

    // `exact`: the whole field text must match, else its first text.size() characters.
    // `fromCurrent`: the first match at or after the current record, for a caller that knows no
    // record before it matches. Throws the engine's error for a field the data set does not have.
    bool locate(const QString& fieldName, const QString& text, bool exact, bool caseSensitive,
                bool fromCurrent = false);

private:
    data::DataSet* m_dataSet = nullptr;
    bool m_indexSwitch = true;
};

} // namespace kestrel
