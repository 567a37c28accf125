#pragma once
// What the engine reads of a data set: a name the template refers to, the names of its fields, and
// its rows one after another, each field as the text that is to be printed. The printing layer
// adapts the storage's query to it; MemoryDataSet holds rows given in code.

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::report {

class ReportDataSet
{
public:
    virtual ~ReportDataSet() = default;

    virtual QString name() const = 0;
    // The index of a field, matched without regard to letter case; -1 when there is none.
    virtual int fieldIndex(const QString& fieldName) const = 0;

    // Row walking: first() moves to the first row; eof() is true past the last one.
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The number of rows, or -1 when it is not known before walking them.
    virtual int rowCount() const { return -1; }

    // The text of a field in the current row: the field's display text where it has one, its plain
    // value otherwise. Empty for a data set without rows; past the last row the data set may keep
    // giving the last row's texts (summary bands read them).
    virtual QString displayText(int fieldIndex) const = 0;
    // The same by field name; empty when the data set has no such field.
    QString textOf(const QString& fieldName) const
    {
        const int i = fieldIndex(fieldName);
        return i < 0 ? QString() : displayText(i);
    }
};

class MemoryDataSet : public ReportDataSet
{
public:
    MemoryDataSet(QString name, QStringList fields, std::vector<QStringList> rows = {});

    void addRow(QStringList values) { m_rows.push_back(std::move(values)); }

    QString name() const override { return m_name; }
    int fieldIndex(const QString& fieldName) const override;
    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool eof() const override { return m_pos >= m_rows.size(); }
    int rowCount() const override { return int(m_rows.size()); }
    QString displayText(int fieldIndex) const override;

private:
    QString m_name;
    QStringList m_fields;
    std::vector<QStringList> m_rows;
    size_t m_pos = 0;
};

} // namespace kestrel::report
