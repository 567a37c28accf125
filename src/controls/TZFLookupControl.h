#pragma once
// The base of the data-aware lookup controls. It links a data field of an edited data set
// (DataSource, DataField) to a lookup data set (LookupSource): the lookup records are identified by
// LookupField and shown by the fields of LookupDisplay (";"-separated), the display field being the
// one at LookupDisplayIndex. The control keeps its key value (the data field's text) and display
// value in step with the field, locates lookup records by key or by display text and writes a
// selected key back into the field. When the data field is itself a lookup field of the edited data
// set, the control takes its lookup definition instead (lookup mode).
//
// The lookup link keeps the rows on display: a few consecutive records of the lookup data set around
// its current one, read by position from its row source; the rest of the lookup data set is never
// read.

#include "controls/QuietCursor.h"
#include "controls/RecordLocator.h"
#include "data/DataLink.h"

#include <QFrame>
#include <QList>
#include <functional>
#include <vector>

namespace kestrel::data {
class DataSet;
class Field;
struct Row;
} // namespace kestrel::data

namespace kestrel {

class TZFLookupControl;

enum class TLookupListStyle { lsFixed, lsDelimited };

// The link to the lookup data set with its buffer of consecutive records. Like the toolkit's data
// link buffers, the buffer scrolls as little as it can when the data set moves by some records,
// starts at the top after First, ends at the bottom after Last and centres a record reached by a jump.
class LookupLink : public data::DataLink
{
public:
    explicit LookupLink(TZFLookupControl& owner) : m_owner(owner) {}

    bool active() const;
    void setBufferCount(int count);
    // The buffer row of the data set's current record, and how many rows the buffer holds.
    int activeRecord() const { return m_active; }
    int recordCount() const { return int(m_rows.size()); }
    const data::Row& row(int index) const { return m_rows[size_t(index)]; }

    void activeChanged() override;
    void layoutChanged() override;
    void dataSetChanged() override;
    void dataSetScrolled(int distance) override;
    void recordChanged(data::Field* field) override;

private:
    void fill(int wantedBefore);
    void refillAfterJump();
    bool stillOnActiveRecord() const;

    TZFLookupControl& m_owner;
    std::vector<data::Row> m_rows;
    int m_active = 0;
    int m_bufferCount = 1;
};

class TZFLookupControl : public QFrame
{
    Q_OBJECT
public:
    // Supplies a picture drawn at the left of a row and the width kept for it.
    using TGetImageEvent =
        std::function<void(TZFLookupControl* sender, bool isEmpty, QPixmap& graphic, int& textMargin)>;

    explicit TZFLookupControl(QWidget* parent = nullptr);
    ~TZFLookupControl() override;

    data::DataSet* dataSource() const;
    void setDataSource(data::DataSet* dataSet);
    const QString& dataField() const { return m_dataFieldName; }
    void setDataField(const QString& name);
    // Read as empty in lookup mode.
    data::DataSet* lookupSource() const;
    void setLookupSource(data::DataSet* dataSet);
    QString lookupField() const;
    void setLookupField(const QString& name);
    const QString& lookupDisplay() const { return m_lookupDisplay; }
    void setLookupDisplay(const QString& names);
    void setLookupDisplayIndex(int index);
    const QString& displayEmpty() const { return m_displayEmpty; }
    void setDisplayEmpty(const QString& text);
    const QColor& emptyItemColor() const { return m_emptyItemColor; }
    void setEmptyItemColor(const QColor& color);
    bool indexSwitch() const { return m_indexSwitch; }
    void setIndexSwitch(bool on) { m_indexSwitch = on; }
    TLookupListStyle listStyle() const { return m_listStyle; }
    void setListStyle(TLookupListStyle style);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    TGetImageEvent OnGetImage;

    // Locates `text` in `field` of the lookup data set (by prefix unless `exact`); a text that is no
    // value of the field's type is not found, a failure of the storage throws. A record found by the
    // display field gives its key as the new key value, without KeyValueChanged.
    bool Locate(data::Field* field, const QString& text, bool exact);
    bool LocateKey();
    // Writes `key` into the data field as the user's choice, then raises Click.
    void SelectKeyValue(const QString& key);

    const QString& keyValue() const { return m_keyValue; }
    void setKeyValue(const QString& value);
    bool keyIsEmpty() const;
    const QString& displayValue() const { return m_displayValue; }
    // The control's own text (what choosing the empty row shows).
    const QString& text() const { return m_text; }

    data::Field* field() const { return m_dataField; }
    data::Field* masterField() const { return m_masterField; }
    data::Field* keyField() const { return m_keyField; }
    data::Field* displayField() const { return m_displayField; }
    const QList<data::Field*>& listFields() const { return m_listFields; }
    bool listActive() const { return m_listActive; }
    bool isPopup() const { return m_popup; }
    // The lookup data set the list shows: LookupSource, or the lookup field's in lookup mode.
    data::DataSet* listDataSet() const { return m_listLink.dataSet(); }
    // Active, not read-only and, with a data source, a master field that can be written.
    bool canModify() const;

signals:
    void clicked();
    void doubleClicked();

protected:
    friend class LookupLink;

    virtual void KeyValueChanged() {}
    virtual void ListLinkActiveChanged();
    virtual void ListLinkDataChanged() {}
    virtual void UpdateDisplayEmpty(const QString&) {}
    virtual QPixmap GetPicture(bool current, bool empty, int& textMargin);
    virtual void ResetField();
    virtual void Click();
    // The data set asks for the data field's control to take the focus.
    virtual void FocusRequested();

    void UpdateDisplayValue();
    void setPopup(bool popup) { m_popup = popup; }
    LookupLink& listLink() { return m_listLink; }
    const LookupLink& listLink() const { return m_listLink; }

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    QString m_searchText;

private:
    class DataSourceLink;
    void DataLinkActiveChanged();
    void DataLinkLayoutChanged();
    void DataLinkRecordChanged(data::Field* field);
    void DataLinkFocus(data::Field* field);
    void CheckNotCircular() const;
    void CheckNotLookupMode() const;
    void setLookupMode(bool on);
    void attachList(data::DataSet* dataSet);
    void listLinkActivated();

    std::unique_ptr<DataSourceLink> m_dataLink;
    LookupLink m_listLink;
    data::DataSet* m_lookupSource = nullptr; // the published LookupSource
    QString m_dataFieldName;
    QString m_lookupFieldName;
    QString m_lookupDisplay;
    int m_lookupDisplayIndex = 0;
    data::Field* m_dataField = nullptr;
    data::Field* m_masterField = nullptr;
    data::Field* m_keyField = nullptr;
    data::Field* m_displayField = nullptr;
    QList<data::Field*> m_listFields;
    QString m_keyValue;
    QString m_displayValue;
    QString m_displayEmpty;
    QString m_text;
    QColor m_emptyItemColor;
    bool m_listActive = false;
    bool m_popup = false;
    RecordLocator m_locator;
    bool m_indexSwitch = true;
    TLookupListStyle m_listStyle = TLookupListStyle::lsFixed;
    bool m_lookupMode = false;
    bool m_readOnly = false;
};

} // namespace kestrel
