#pragma once
// A one-line edit that finds records as the user types: it moves its data set to the record whose
// field (DataField) begins with the typed text, letters compared without regard to case, and
// completes the text with the rest of that field's value, selected. It does not show or edit the
// current record; its text is only the search text.

#include "controls/QuietCursor.h"
#include "controls/RecordLocator.h"
#include "controls/SearchProbe.h"

#include <QLineEdit>

namespace kestrel::data {
class DataSet;
}

namespace kestrel {

class TZfDBSearchEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TZfDBSearchEdit(QWidget* parent = nullptr);

    data::DataSet* dataSource() const { return rdDataSource(); }
    void setDataSource(data::DataSet* dataSet) { wrDataSource(dataSet); }
    const QString& dataField() const { return fField; }
    void setDataField(const QString& name) { fField = name; }

    // Locates the current text and completes it; errors of the locate reach the caller.
    void Search();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    data::DataSet* rdDataSource() const { return fSrc; }
    void wrDataSource(data::DataSet* dataSet) { fSrc = dataSet; }
    void locateText(const QString& typed);

    RecordLocator fLocator;
    SearchProbe fProbe;
    // Where the last search found its text: no record before it begins with a longer one.
    struct Found
    {
        QString folded;
        RowKey row;
        const data::DataSet* dataSet = nullptr;
        QString field;
    };
    std::optional<Found> fFound;
    QString fField;
    data::DataSet* fSrc = nullptr;
    bool fChanging = false;
};

} // namespace kestrel
