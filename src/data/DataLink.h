#pragma once
// How a data set tells the controls attached to it what happened. Controls derive from DataLink and
// attach with DataSet::attach() or follow(); a link lets go of its data set when it goes. Every
// notification has an empty default.

namespace kestrel::data {

class DataSet;
class Field;

class DataLink
{
public:
    virtual ~DataLink();
    DataSet* dataSet() const { return m_dataSet; }
    // Follows `dataSet` from now on (nullptr: none), leaving the one followed before.
    void follow(DataSet* dataSet);

    virtual void activeChanged() {}
    virtual void layoutChanged() {}
    // A field's value changed (field given), or the whole record was re-read (nullptr).
    virtual void recordChanged(Field*) {}
    // The cursor moved to another record or the rows changed as a whole.
    virtual void dataSetChanged() {}
    // The cursor moved by `distance` rows (Next, Prior, MoveBy).
    virtual void dataSetScrolled(int) { dataSetChanged(); }
    virtual void editingChanged() {}
    // A request to put the focus into the control of `field`.
    virtual void focusControl(Field*) {}
    // Just before a post: controls write pending text into their fields.
    virtual void updateData() {}

private:
    friend class DataSet;
    DataSet* m_dataSet = nullptr;
};

} // namespace kestrel::data
