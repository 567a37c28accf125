#pragma once
// A drop-down list that stores a key. The rows come from a lookup data set: the key is its
// lookupField, the list shows the fields of lookupDisplay (";"-separated, one column each) and the
// closed box shows the column displayIndex. With an empty text set, the list starts with an empty
// row of that text, which is also what the box shows for an empty key. The lookup data set follows
// the key: it stands on the key's row, or on its first row when no row has the key. Where there is
// an empty row, Delete and Backspace choose it, as they empty an edit box.

#include "controls/DBFieldLink.h"

#include <QComboBox>

class QStandardItemModel;

namespace kestrel {

class DBLookupBox : public DataAware<QComboBox>
{
    Q_OBJECT
public:
    explicit DBLookupBox(QWidget* parent = nullptr);
    ~DBLookupBox() override;

    void setLookupSource(data::DataSet* lookup);
    data::DataSet* lookupSource() const;
    void setLookupField(const QString& keyField);
    const QString& lookupField() const { return m_keyField; }
    void setLookupDisplay(const QString& fields);
    const QString& lookupDisplay() const { return m_displayFields; }
    void setDisplayIndex(int column);
    void setDropDownWidth(int pixels);
    int dropDownWidth() const { return m_dropDownWidth; }
    void setEmptyText(const QString& text);
    const QString& emptyText() const { return m_emptyText; }

    // The key of the shown row (null for none); the text of the closed box.
    QVariant keyValue() const;
    QString displayText() const { return currentText(); }

    // Reads the rows of the lookup data set again.
    void reload();
    // Selects a row as the user would: puts the record into edit state and writes its key.
    void selectRow(int row);

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class LookupLink;
    // With `follow`, also moves the lookup data set to the key's row.
    void showValue(bool follow);
    void rowActivated(int row);
    void followKey(const QVariant& key);
    int rowOfKey(const QVariant& key) const;
    static QString keyText(const QVariant& key);

    std::unique_ptr<LookupLink> m_lookupLink;
    QStandardItemModel* m_model;
    QString m_keyField;
    QString m_displayFields;
    QString m_emptyText;
    int m_displayIndex = 0;
    int m_dropDownWidth = 0;
    bool m_busy = false; // reading or moving the lookup data set ourselves
};

} // namespace kestrel
