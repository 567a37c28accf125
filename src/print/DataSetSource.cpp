/*
 * Presents a data set to the report engine row by row. Without a row order the calls go straight
 * to the data set's cursor; with one, m_pos counts through the bookmarks and the cursor is moved
 * to each in turn.
 */
#include "print/DataSetSource.h"

namespace kestrel::print {

DataSetSource::DataSetSource(QString name, data::DataSet& dataSet, DisplayRule rule)
    : m_name(std::move(name)), m_dataSet(dataSet), m_rule(std::move(rule))
{
}

void DataSetSource::first()
{
    m_pos = 0;
    if (!m_order)
        m_dataSet.first();
    else if (!m_order->empty())
        m_dataSet.gotoBookmark(m_order->front());
}

void DataSetSource::next()
{
    if (!m_order) {
        m_dataSet.next();
    } else if (m_pos < m_order->size()) {
        // Past the last row the data set stays on it, as a walked data set does.
        if (++m_pos < m_order->size())
            m_dataSet.gotoBookmark((*m_order)[m_pos]);
    }
}

bool DataSetSource::eof() const
{
    // With two bookmarks m_pos runs 0, 1, 2 and 2 is the end; an empty order is at its end at
    // once.
    return m_order ? m_pos >= m_order->size() : m_dataSet.eof();
}

int DataSetSource::fieldIndex(const QString& fieldName) const
{
    const data::Field* f = m_dataSet.findField(fieldName);
    return f ? f->index() : -1;
}

QString DataSetSource::displayText(int fieldIndex) const
{
    if (m_dataSet.isEmpty())
        return {};
    const data::Field& f = m_dataSet.fieldByNumber(fieldIndex);
    // A rule that returns nothing falls through to the plain value.
    if (m_rule)
        if (std::optional<QString> text = m_rule(f))
            return *text;
    return f.asString();
}

} // namespace kestrel::print
