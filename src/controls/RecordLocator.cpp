/*
 * Turns the caller's flags into the data set's locate options and leaves the search to it.
 */
#include "controls/RecordLocator.h"

#include "data/DataSet.h"

namespace kestrel {

bool RecordLocator::locate(const QString& fieldName, const QString& text, bool exact, bool caseSensitive,
                           bool fromCurrent)
{
    // A missing or closed data set counts as no match.
    if (!m_dataSet || !m_dataSet->active())
        return false;
    data::LocateOptions options;
    options.caseInsensitive = !caseSensitive;
    options.partial = !exact;
    options.indexSwitch = m_indexSwitch;
    options.fromCurrent = fromCurrent;
    return m_dataSet->locate(fieldName, text, options);
}

} // namespace kestrel
