#pragma once
// Writes the rows of a data set to a spreadsheet file (.xlsx): one worksheet, a header row of the
// titles of the data set's visible fields and then every row as the data set currently shows it
// (its filter and its order), one column per visible field. Cells keep their type: numbers are
// numbers, money has two decimals, dates are dates, check marks are booleans; empty values stay
// empty cells. The data set's current row is kept. The file is written under another name beside
// it and takes its name only when complete; a long export shows its progress and can be cancelled,
// and a cancelled or failed one leaves no file behind (an existing file of that name stays as it was).

#include <QString>

class QWidget;

namespace kestrel::data {
class DataSet;
}

namespace kestrel {

class TscExcelExport
{
public:
    void setDataSet(data::DataSet* dataSet) { m_dataSet = dataSet; }
    data::DataSet* dataSet() const { return m_dataSet; }
    // At most 31 characters, none of []:*?/\ (what spreadsheet programs accept).
    void setWorksheetName(const QString& name) { m_worksheetName = name; }
    const QString& worksheetName() const { return m_worksheetName; }

    // Writes the file; false when the user cancelled it on the way. Error when the data set is
    // closed or the file cannot be written.
    bool saveToFile(const QString& fileName, QWidget* parent = nullptr);
    // Asks for the file name in a save dialog, adds ".xlsx" when it has no extension, then writes.
    // False when the user cancelled the dialog or the export.
    bool ExportDataset(QWidget* parent);

    // Data rows written by the last export.
    int rowsWritten() const { return m_rows; }

private:
    data::DataSet* m_dataSet = nullptr;
    QString m_worksheetName = QStringLiteral("Sheet1");
    int m_rows = 0;
};

} // namespace kestrel
