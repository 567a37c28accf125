#pragma once
// Field references in the texts of a template: [Plats."SrcINN"] or [Plats.SrcINN] reads the field
// SrcINN of the data set Plats in its current row. Brackets that do not hold such a reference are
// plain text. Binding resolves every reference once, before the layout, so that a template naming a
// data set or a field that is not there fails with a message naming the object and the reference.

#include "data/Error.h"

#include <QString>
#include <vector>

namespace kestrel::report {

class ReportDataSet;

class BindError : public Error
{
public:
    using Error::Error;
};

// A text split into static parts and resolved references.
class BoundText
{
public:
    // With `asMarkup`, field values are escaped for rich text: their characters print as they are.
    QString evaluate(bool asMarkup = false) const;
    bool isStatic() const { return m_refs == 0; }

private:
    friend class ExpressionBinder;
    struct Part
    {
        QString text; // static text, or the reference as written
        const ReportDataSet* dataSet = nullptr;
        int field = -1;
    };
    std::vector<Part> m_parts;
    int m_refs = 0;
};

class ExpressionBinder
{
public:
    explicit ExpressionBinder(std::vector<ReportDataSet*> dataSets) : m_dataSets(std::move(dataSets)) {}

    ReportDataSet* findDataSet(const QString& name) const; // without regard to letter case
    // `objectName` only names the object in a message.
    BoundText bind(const QString& text, const QString& objectName) const;

private:
    std::vector<ReportDataSet*> m_dataSets;
};

} // namespace kestrel::report
