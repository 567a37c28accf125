/*
 * Splits a template text into literal pieces and field references, then joins the pieces again
 * with the current field values. bind() does every lookup and throws BindError for an unknown data
 * set or field, so evaluate() only asks each data set for its display text. The parts hold bare
 * pointers to the data sets, which must outlive the BoundText.
 */
#include "print/engine/ExpressionBinder.h"

#include "print/engine/ReportDataSet.h"

#include <QRegularExpression>

namespace kestrel::report {

using namespace Qt::StringLiterals;

QString BoundText::evaluate(bool asMarkup) const
{
    if (m_refs == 0)
        return m_parts.empty() ? QString() : m_parts.front().text;
    QString out;
    for (const Part& p : m_parts) {
        if (!p.dataSet) {
            out += p.text;
            continue;
        }
        const QString value = p.dataSet->displayText(p.field);
        // Escaping comes before the line breaks are replaced, or the inserted <br> would be
        // escaped too.
        out += asMarkup ? value.toHtmlEscaped().replace(u'\n', u"<br>"_s) : value;
    }
    return out;
}

ReportDataSet* ExpressionBinder::findDataSet(const QString& name) const
{
    for (ReportDataSet* ds : m_dataSets)
        if (ds->name().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

BoundText ExpressionBinder::bind(const QString& text, const QString& objectName) const
{
    // Group 2 is the quoted field name, which may hold spaces; group 3 is the plain one. [1.2]
    // stays text because a name cannot start with a digit.
    static const QRegularExpression reference(
        uR"re(\[\s*([^\W\d]\w*)\s*\.\s*(?:"([^"\[\]]+)"|([^\W\d]\w*))\s*\])re"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    const QString object = objectName.isEmpty() ? u"без имени"_s : objectName;
    BoundText bound;
    qsizetype from = 0;
    // "N: [A.B]!" gives "N: ", the reference, then "!"; adjacent references add no empty part
    // between them.
    auto addStatic = [&](qsizetype to) {
        if (to > from)
            bound.m_parts.push_back({text.mid(from, to - from)});
    };
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString dataSetName = m.captured(1);
        const QString fieldName =
            m.hasCaptured(2) && !m.captured(2).isEmpty() ? m.captured(2) : m.captured(3);
        ReportDataSet* ds = findDataSet(dataSetName);
        if (!ds)
            throw BindError(u"Объект «%1»: в ссылке %2 набор данных «%3» не найден."_s.arg(
                object, m.captured(0), dataSetName));
        const int field = ds->fieldIndex(fieldName);
        if (field < 0)
            throw BindError(u"Объект «%1»: в ссылке %2 поле «%3» в наборе данных «%4» не найдено."_s.arg(
                object, m.captured(0), fieldName, ds->name()));
        addStatic(m.capturedStart());
        bound.m_parts.push_back({m.captured(0), ds, field});
        ++bound.m_refs;
        from = m.capturedEnd();
    }
    addStatic(text.size());
    return bound;
}

} // namespace kestrel::report
