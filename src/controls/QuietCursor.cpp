#include "controls/QuietCursor.h"

#include <QList>

namespace kestrel {

namespace {
QList<const data::DataSet*>& movingSets()
{
    static QList<const data::DataSet*> sets;
    return sets;
}
} // namespace

data::Bookmark bookmarkOf(const RowKey& key)
{
    data::Bookmark b;
    b.row.rowid = key.rowid;
    b.row.pos = key.pos;
    b.valid = true;
    return b;
}

QuietCursor::QuietCursor(data::DataSet& dataSet)
    : m_dataSet(dataSet), m_bookmark(dataSet.bookmark()), m_atBeginning(dataSet.bof()), m_atEnd(dataSet.eof())
{
    movingSets().append(&m_dataSet);
    m_dataSet.disableControls();
    m_afterScroll = std::exchange(m_dataSet.afterScroll, nullptr);
}

QuietCursor::~QuietCursor()
{
    try {
        if (m_dataSet.active()) {
            if (m_atBeginning || !m_bookmark.valid)
                m_dataSet.first();
            else if (m_atEnd)
                m_dataSet.last();
            else if (m_dataSet.bookmarkValid(m_bookmark))
                m_dataSet.gotoBookmark(m_bookmark);
            else
                m_dataSet.first();
        }
    } catch (...) {
        // The row went away meanwhile; the data set stays where the reading left it.
    }
    m_dataSet.afterScroll = std::move(m_afterScroll);
    m_dataSet.enableControls(); // the controls hear of the moves while moving() still says so
    movingSets().removeOne(&m_dataSet);
}

bool QuietCursor::moving(const data::DataSet* dataSet)
{
    return movingSets().contains(dataSet);
}

} // namespace kestrel
