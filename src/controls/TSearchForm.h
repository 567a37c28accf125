#pragma once
// The record search dialog ("Поиск"): the user picks a field and types a sample (the template).
// Plain: OK locates the first record whose field equals the template, any letter case, and stays
// open with "Record not found" when there is none. Extended: the list below shows the field's value
// of every record, sorted without regard to case; typing selects the first value not less than the
// template and the data set follows the selected value. Context: the list keeps only the values
// that contain the template. Cancel puts the data set back on the record it started on.
// The values are read as one column in the data set's order and sorted by folded letters, the
// order the storage keeps its letter-case-blind indexes in, so a field the data set is ordered by
// needs no sorting; filtering keeps that order and narrows what the last filter kept.

#include "controls/QuietCursor.h"
#include "data/DataSet.h"

#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace kestrel {

class TSearchForm : public QDialog
{
    Q_OBJECT
public:
    // Null when the data set has no field that can be searched (no dialog then).
    static std::unique_ptr<TSearchForm> CreateWithDataSet(QWidget* owner, data::DataSet* dataSet,
                                                          const QList<data::Field*>& fields,
                                                          data::Field* field);
    ~TSearchForm() override;

    // The position of the first value not less than `text` (compared up to its length, any case);
    // -1 when every value is less, or for an empty text.
    int FindValue(const QString& text) const;
    data::Field* currentField() const { return m_field; }
    bool extended() const;
    bool context() const;
    // The values as the list shows them, and the selected one (-1 for none).
    QStringList values() const;
    int selectedValue() const;
    void selectValue(int row);

    void done(int result) override;

    QWidget* paTop = nullptr;
    QLabel* laFields = nullptr;
    QComboBox* cbFields = nullptr;
    QLabel* laTemplate = nullptr;
    QLineEdit* edTemplate = nullptr;
    QWidget* paMiddle = nullptr;
    QListView* lbFindValues = nullptr;
    QWidget* paBottom = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QCheckBox* ckExtendedSearch = nullptr;
    QCheckBox* ckContext = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Values;
    // A value's text is a run of m_texts (its folded letters the same run of m_foldedTexts); equal
    // dates share one run.
    struct Value
    {
        quint32 start = 0;
        quint32 size = 0;
        int record = 0; // position in FRecords
    };
    friend class Values;

    TSearchForm(QWidget* owner, data::DataSet* dataSet);
    void FormCreate(QWidget* owner);
    bool CreateFieldList(const QList<data::Field*>& fields, data::Field* field);
    void cbFieldsChange();
    void ckExtendedSearchClick();
    void ckContextClick();
    void edTemplateChange();
    bool edTemplateKeyPress(QChar key) const;
    void SetFilter(const QString& text);
    void SetDefaultButton();
    bool ValidText();
    bool CMChildKey(QObject* watched, QKeyEvent* event);
    void buildValues();
    void readValues();
    QStringView textOf(const Value& v) const
    {
        return QStringView(m_texts.data() + v.start, qsizetype(v.size));
    }
    QStringView foldedOf(const Value& v) const
    {
        return QStringView(m_foldedTexts.data() + v.start, qsizetype(v.size));
    }
    QString shownText(int row) const;
    void followSelection(int row);
    void setTemplateQuietly(const QString& text);
    bool plainSearchable(const data::Field* field) const;
    bool locateLookupValue(const data::Field* field, const QString& text);
    void fitToContents();
    int listHeight() const;

    data::DataSet* m_dataSet;
    data::Bookmark FBookMark;
    std::vector<RowKey> FRecords;
    std::vector<Value> m_values; // sorted
    std::vector<char16_t> m_texts;
    std::vector<char16_t> m_foldedTexts;
    QString m_filter; // folded text the shown values were narrowed by
    QList<data::Field*> m_fieldList;
    data::Field* m_field = nullptr;
    Values* m_shown = nullptr; // what lbFindValues shows, sorted
    bool m_templateQuiet = false;
    bool m_forwarding = false; // a key sent on to lbFindValues
};

} // namespace kestrel
