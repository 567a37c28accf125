/*
 * Keeps a lookup control in step with two data sets: the edited one, whose field holds the key,
 * and the lookup one, whose records can be chosen. LookupLink buffers a window of consecutive
 * lookup records around the current one and tells the control when it changes. The edited side
 * arrives through DataSourceLink and ends in setKeyValue, which calls KeyValueChanged only for a
 * different key. A choice goes the other way: the cursor is located first, then SelectKeyValue
 * writes the key to the master field, or to the control alone when there is none. Field pointers
 * are resolved again whenever either side opens, closes or changes its layout.
 */
#include "controls/TZFLookupControl.h"

#include "data/DataSet.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/RowSource.h"

#include <QPixmap>

using namespace Qt::StringLiterals;

namespace kestrel {

// ---------------------------------------------------------------- the lookup link's buffer

bool LookupLink::active() const
{
    return dataSet() && dataSet()->active();
}

void LookupLink::setBufferCount(int count)
{
    // At least one row is kept, so the m_bufferCount - 1 used as a row index below cannot become
    // negative.
    count = std::max(1, count);
    if (count == m_bufferCount)
        return;
    m_bufferCount = count;
    // The current record keeps its row if that row still exists. Shrinking from 7 rows to 3 with
    // row 5 active asks for min(5, 2) = 2 records before it, so it becomes the last row.
    if (active())
        fill(std::min(m_active, m_bufferCount - 1));
    m_owner.ListLinkDataChanged();
}

// Reads up to `wantedBefore` records before the current one, then the current and those after it
// until the buffer is full, then more before when the end came first.
void LookupLink::fill(int wantedBefore)
{
    m_rows.clear();
    m_active = 0;
    if (!active())
        return;
    data::DataSet& ds = *dataSet();
    // An empty data set still gets past this test while a record is being added, because that
    // record has to be shown as a row.
    if (ds.isEmpty() && ds.state() != data::DataSetState::Insert)
        return; // no records
    const data::Row current = ds.bookmark().row;
    // Stays -1 unless around() reports where the current record landed in the rows. With a buffer
    // of 7 and 6 records wanted before, but only two existing, it becomes 2.
    int at = -1;
    if (ds.state() != data::DataSetState::Insert)
        m_rows = ds.rowSource().around(current, wantedBefore, m_bufferCount, at);
    if (at < 0) { // a record being added stands alone until it is stored
        m_rows = {current};
        return;
    }
    m_active = at;
    m_rows[size_t(at)] = current; // as the data set holds it, an edit included
}

bool LookupLink::stillOnActiveRecord() const
{
    // The count is tested first because m_rows may be empty, and indexing it would then be out of
    // bounds.
    return m_active < recordCount() && keyOf(dataSet()->bookmark().row) == keyOf(m_rows[size_t(m_active)]);
}

// The same record (a post, a refresh) keeps its row; First starts at the top, Last ends at the
// bottom, and any other jump puts the record in the middle.
void LookupLink::refillAfterJump()
{
    data::DataSet& ds = *dataSet();
    // During an edit the key itself may be changed, so comparing keys is left out and the position
    // decides. In the last case a buffer of 7 gives (7 - 1) / 2 = 3, the fourth row.
    if (!ds.inEditState() && stillOnActiveRecord())
        fill(m_active);
    else if (ds.bof())
        fill(0);
    else if (ds.eof())
        fill(m_bufferCount - 1);
    else
        fill((m_bufferCount - 1) / 2);
}

void LookupLink::activeChanged()
{
    // The old rows go even when the data set has closed, and the owner is told in both cases so
    // that it drops its field pointers too.
    m_rows.clear();
    m_active = 0;
    if (active())
        fill(0);
    m_owner.listLinkActivated();
}

void LookupLink::layoutChanged()
{
    if (active())
        refillAfterJump();
    m_owner.listLinkActivated();
}

void LookupLink::dataSetChanged()
{
    // While QuietCursor reports a move in progress the notification is ignored, so neither the
    // buffer nor the owner follows that move.
    if (!active() || QuietCursor::moving(dataSet()))
        return;
    refillAfterJump();
    m_owner.ListLinkDataChanged();
}

void LookupLink::dataSetScrolled(int distance)
{
    if (!active() || QuietCursor::moving(dataSet()))
        return;
    // Inside the window the rows stay put and only the active row moves; beyond it the window
    // shifts just far enough. With 7 full rows and row 5 active, a distance of 1 gives row 6,
    // while 2 gives 7, which is outside, so the record is placed in the last row.
    const int wanted = m_active + distance;
    if (wanted < 0)
        fill(0);
    else if (wanted >= recordCount())
        fill(m_bufferCount - 1);
    else
        fill(wanted);
    m_owner.ListLinkDataChanged();
}

void LookupLink::recordChanged(data::Field*)
{
    if (!active() || QuietCursor::moving(dataSet()))
        return;
    // The changed field is not looked at: the refill takes the whole current record from the data
    // set and keeps it on its row.
    fill(m_active);
    m_owner.ListLinkDataChanged();
}

// ---------------------------------------------------------------- the edited data set's link

class TZFLookupControl::DataSourceLink : public data::DataLink
{
public:
    explicit DataSourceLink(TZFLookupControl& owner) : m_owner(owner) {}
    void activeChanged() override { m_owner.DataLinkActiveChanged(); }
    void layoutChanged() override { m_owner.DataLinkLayoutChanged(); }
    void recordChanged(data::Field* field) override { m_owner.DataLinkRecordChanged(field); }
    // A null field stands for the whole record, so it passes the filter in DataLinkRecordChanged
    // and the key is read again.
    void dataSetChanged() override { m_owner.DataLinkRecordChanged(nullptr); }
    void dataSetScrolled(int) override { m_owner.DataLinkRecordChanged(nullptr); }
    void focusControl(data::Field* field) override { m_owner.DataLinkFocus(field); }
    bool active() const { return dataSet() && dataSet()->active(); }

private:
    TZFLookupControl& m_owner;
};

TZFLookupControl::TZFLookupControl(QWidget* parent)
    : QFrame(parent), m_dataLink(std::make_unique<DataSourceLink>(*this)), m_listLink(*this)
{
    setFocusPolicy(Qt::StrongFocus);
    // Taken from the palette once; a later palette change does not alter it.
    m_emptyItemColor = palette().color(QPalette::Base);
}

// Defined here because DataSourceLink is a complete type only in this file, which the unique_ptr
// needs to delete it.
TZFLookupControl::~TZFLookupControl() = default;

// ---------------------------------------------------------------- properties

data::DataSet* TZFLookupControl::dataSource() const
{
    return m_dataLink->dataSet();
}

void TZFLookupControl::setDataSource(data::DataSet* dataSet)
{
    if (dataSet == dataSource())
        return;
    m_dataLink->follow(dataSet);
    DataLinkActiveChanged();
}

void TZFLookupControl::setDataField(const QString& name)
{
    if (name == m_dataFieldName)
        return;
    m_dataFieldName = name;
    DataLinkActiveChanged();
}

data::DataSet* TZFLookupControl::lookupSource() const
{
    return m_lookupMode ? nullptr : m_lookupSource;
}

void TZFLookupControl::setLookupSource(data::DataSet* dataSet)
{
    // Throws before anything is changed, since in lookup mode the field definition supplies the
    // list's data set and key field.
    CheckNotLookupMode();
    m_lookupSource = dataSet;
    attachList(dataSet);
    // Reads the key again for the new list. Without a master field this sets the key to empty.
    if (m_listActive)
        DataLinkRecordChanged(nullptr);
}

QString TZFLookupControl::lookupField() const
{
    return m_lookupMode ? QString() : m_lookupFieldName;
}

void TZFLookupControl::setLookupField(const QString& name)
{
    CheckNotLookupMode();
    if (name == m_lookupFieldName)
        return;
    m_lookupFieldName = name;
    ListLinkActiveChanged();
    if (m_listActive)
        DataLinkRecordChanged(nullptr);
}

void TZFLookupControl::setLookupDisplay(const QString& names)
{
    if (names == m_lookupDisplay)
        return;
    m_lookupDisplay = names;
    ListLinkActiveChanged();
    if (m_listActive)
        DataLinkRecordChanged(nullptr);
}

void TZFLookupControl::setLookupDisplayIndex(int index)
{
    if (index == m_lookupDisplayIndex)
        return;
    m_lookupDisplayIndex = index;
    ListLinkActiveChanged();
    if (m_listActive)
        DataLinkRecordChanged(nullptr);
}

void TZFLookupControl::setDisplayEmpty(const QString& text)
{
    if (text == m_displayEmpty)
        return;
    // Called before the member is assigned, so an override sees the new text as its argument while
    // m_displayEmpty still holds the old one.
    UpdateDisplayEmpty(text);
    m_displayEmpty = text;
    update();
}

void TZFLookupControl::setEmptyItemColor(const QColor& color)
{
    m_emptyItemColor = color;
    update();
}

void TZFLookupControl::setListStyle(TLookupListStyle style)
{
    m_listStyle = style;
    update();
}

void TZFLookupControl::CheckNotLookupMode() const
{
    if (m_lookupMode)
        throw DatabaseError(u"Property already defined by lookup field"_s);
}

void TZFLookupControl::CheckNotCircular() const
{
    // Locating a key moves the lookup data set's cursor. If it were also the edited data set,
    // choosing a value would leave the record being edited.
    if (m_dataLink->active() && m_listLink.active() && m_dataLink->dataSet() == m_listLink.dataSet())
        throw DatabaseError(u"Circular datalinks are not allowed"_s);
}

// ---------------------------------------------------------------- following the edited field

void TZFLookupControl::DataLinkActiveChanged()
{
    // Cleared first, so that a closed data set or an exception from the lines below leaves no
    // pointer to a former field.
    m_dataField = nullptr;
    m_masterField = nullptr;
    if (m_dataLink->active() && !m_dataFieldName.isEmpty()) {
        CheckNotCircular();
        m_dataField = &dataSource()->fieldByName(m_dataFieldName);
        m_masterField = m_dataField;
    }
    setLookupMode(m_dataField && m_dataField->kind() == data::FieldKind::Lookup);
    DataLinkRecordChanged(nullptr);
}

void TZFLookupControl::DataLinkLayoutChanged()
{
    if (!m_dataLink->active() || m_dataFieldName.isEmpty())
        return;
    data::Field* f = &dataSource()->fieldByName(m_dataFieldName);
    if (f == m_dataField)
        return;
    CheckNotCircular();
    m_dataField = f;
    m_masterField = f;
    DataLinkRecordChanged(nullptr);
}

void TZFLookupControl::DataLinkRecordChanged(data::Field* field)
{
    // In lookup mode the master field is the key field, not the lookup field named by
    // m_dataFieldName, so it is changes to the key that count.
    if (field && field != m_masterField)
        return;
    setKeyValue(m_masterField ? m_masterField->asString() : QString());
}

void TZFLookupControl::DataLinkFocus(data::Field* field)
{
    if (field && field == m_dataField)
        FocusRequested();
}

void TZFLookupControl::FocusRequested()
{
    if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
        setFocus();
}

void TZFLookupControl::setLookupMode(bool on)
{
    if (on) {
        const data::LookupDef& def = m_dataField->lookup();
        // The key is read from and written to this field, while m_dataField only describes the
        // lookup. With a lookup field CityName keyed by CityId, a choice is stored in CityId.
        m_masterField = &dataSource()->fieldByName(def.keyFields);
        m_lookupFieldName = def.lookupKeyFields;
        // Must be set before attachList, which leads to ListLinkActiveChanged, where this flag
        // decides how the display field is found.
        m_lookupMode = true;
        attachList(def.dataSet);
    } else if (m_lookupMode) {
        m_lookupMode = false;
        // With the name empty the list attached below stays inactive until setLookupField is
        // called.
        m_lookupFieldName.clear();
        m_masterField = m_dataField;
        attachList(m_lookupSource);
    }
}

void TZFLookupControl::setKeyValue(const QString& value)
{
    if (value == m_keyValue)
        return;
    m_keyValue = value;
    KeyValueChanged();
}

bool TZFLookupControl::keyIsEmpty() const
{
    return m_keyValue.isEmpty();
}

// ---------------------------------------------------------------- following the lookup data set

void TZFLookupControl::attachList(data::DataSet* dataSet)
{
    m_listLink.follow(dataSet);
    m_listLink.activeChanged();
}

void TZFLookupControl::listLinkActivated()
{
    ListLinkActiveChanged();
}

void TZFLookupControl::ListLinkActiveChanged()
{
    m_listActive = false;
    m_keyField = nullptr;
    m_displayField = nullptr;
    m_listFields.clear();
    // Its destructor hands the current data set to the locator on every way out, including the
    // early return and an exception from a field lookup.
    struct PointLocator
    {
        TZFLookupControl& c;
        ~PointLocator() { c.m_locator.setDataSet(c.m_listLink.dataSet()); }
    } pointLocator{*this};
    if (!m_listLink.active() || m_lookupFieldName.isEmpty())
        return;
    CheckNotCircular();
    data::DataSet& list = *m_listLink.dataSet();
    m_keyField = &list.fieldByName(m_lookupFieldName);
    m_listFields = list.fieldsByNames(m_lookupDisplay);
    if (m_lookupMode) {
        m_displayField = &list.fieldByName(m_dataField->lookup().resultField);
        // The result field is always among the shown ones: with list fields Code and Region and
        // result field City, the list becomes City, Code, Region.
        if (!m_listFields.contains(m_displayField))
            m_listFields.prepend(m_displayField);
    } else {
        if (m_listFields.isEmpty())
            m_listFields << m_keyField;
        // An index outside the list falls back to the first field, as 3 does with three fields.
        const bool inRange = m_lookupDisplayIndex >= 0 && m_lookupDisplayIndex < m_listFields.size();
        m_displayField = m_listFields.at(inRange ? m_lookupDisplayIndex : 0);
    }
    // Set last, so a missing field that throws above leaves the list inactive.
    m_listActive = true;
}

// ---------------------------------------------------------------- locating and selecting

void TZFLookupControl::UpdateDisplayValue()
{
    // Reads the lookup data set's current record, so the cursor must already be on the record of
    // the key.
    if (keyIsEmpty() || !m_displayField)
        m_displayValue.clear();
    else
        m_displayValue = m_displayField->displayText();
}

bool TZFLookupControl::Locate(data::Field* field, const QString& text, bool exact)
{
    m_locator.setIndexSwitch(m_indexSwitch);
    try {
        if (text.isEmpty() || !field)
            return false;
        if (!m_locator.locate(field->fieldName(), text, exact, false))
            return false;
        UpdateDisplayValue();
        // A search by the display field takes over the key of the record found. It bypasses
        // setKeyValue, so KeyValueChanged is not called and the edited field stays unwritten until
        // SelectKeyValue.
        if (field == m_displayField && m_keyField)
            m_keyValue = m_keyField->asString();
        update();
        return true;
    } catch (const ConvertError&) {
        // A text that is no value of the field's type (letters typed for a date) names no record;
        // a failure of the storage is no "not found" and goes on to the error display.
        return false;
    }
}

bool TZFLookupControl::LocateKey()
{
    if (keyIsEmpty())
        return false;
    return Locate(m_keyField, m_keyValue, true);
}

bool TZFLookupControl::canModify() const
{
    if (!m_listActive || m_readOnly)
        return false;
    // Without an edited data set the control only holds a key of its own, so an active list that
    // is not read-only is enough.
    if (!dataSource())
        return true;
    return m_masterField && m_masterField->canModify() && dataSource()->canModify();
}

void TZFLookupControl::SelectKeyValue(const QString& key)
{
    if (m_masterField) {
        if (!canModify())
            return;
        data::DataSet& ds = *dataSource();
        if (!ds.inEditState())
            ds.edit(); // a refusal reaches the caller: nothing is written, no Click
        if (!ds.inEditState())
            return;
        // m_keyValue is not set here; the new key comes back through the link's recordChanged.
        m_masterField->setAsString(key);
    } else {
        setKeyValue(key);
    }
    UpdateDisplayValue();
    // Draws at once, unlike update(), so the choice is visible before handlers of clicked() run.
    repaint();
    Click();
}

void TZFLookupControl::ResetField()
{
    if (dataSource() && !canModify())
        return;
    if (dataSource() && m_masterField) {
        data::DataSet& ds = *dataSource();
        if (!ds.inEditState())
            ds.edit();
        // clear() is used rather than writing an empty text, so the field holds no value at all.
        if (ds.inEditState())
            m_masterField->clear();
    }
    setKeyValue(QString());
    m_displayValue.clear();
    m_text = m_displayEmpty;
    repaint();
    Click();
}

void TZFLookupControl::Click()
{
    emit clicked();
}

QPixmap TZFLookupControl::GetPicture(bool, bool empty, int& textMargin)
{
    // Both results get defaults first, so without a handler the caller receives a null pixmap and
    // no margin.
    textMargin = 0;
    QPixmap picture;
    if (OnGetImage)
        OnGetImage(this, empty, picture, textMargin);
    return picture;
}

void TZFLookupControl::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    update();
}

void TZFLookupControl::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    update();
}

} // namespace kestrel
