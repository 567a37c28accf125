/*
 * Prints payment orders through a report template. The constructor prepares the query, its
 * calculated fields and the template; setList then supplies the order numbers, and layout opens
 * the query and connects it to the template, with prepare running the result. Texts reach the
 * report in two ways: QryCalcFields fills the calculated fields of a row, while displayText
 * formats stored fields when m_plats asks for them. Both use the same formats, so a date or an
 * amount looks the same either way.
 */
#include "print/TReportForm.h"

#include "data/Currency.h"
#include "data/Error.h"
#include "data/OrderView.h"
#include "print/FormFile.h"
#include "print/PaymentQr.h"
#include "print/engine/TemplateFile.h"
#include "words/DateUtilities.h"
#include "words/Dig2Str.h"

#include <QRegularExpression>
#include <algorithm>

namespace kestrel::print {

using namespace Qt::StringLiterals;

namespace {

// Money enters the print fields through these two functions only.
bool amountIsBlank(const data::Field& total)
{
    // Kept apart from amountOf because a blank amount and a stored 0 differ in words: the blank
    // one leaves TotalByWords empty, while TotalText formats both as 0.
    return total.isNull();
}
// The stored amount, exact; a blank amount counts as 0.
Currency amountOf(const data::Field& total)
{
    return total.asCurrency();
}

bool named(const data::Field& f, QLatin1StringView name)
{
    // Case is ignored, so the display rules apply however the column name is spelled in the table.
    return f.fieldName().compare(name, Qt::CaseInsensitive) == 0;
}

// "INN name", or blank when either part is.
QString fullName(const data::DataSet& ds, const QString& inn, const QString& name)
{
    const QString i = ds.fieldByName(inn).asString(), n = ds.fieldByName(name).asString();
    return i.isEmpty() || n.isEmpty() ? QString() : i + u' ' + n;
}

} // namespace

QString TReportForm::templateName()
{
    return u"Forms/Plat.frf"_s;
}

TReportForm::TReportForm(const QString& templateFile, PrintSettings settings)
    : m_settings(std::move(settings)),
      m_plats(u"Plats"_s, Qry, [this](const data::Field& f) { return displayText(f); })
{
    Qry.setSql(QStringList{u"SELECT "_s, u"  *"_s, u"FROM "_s, u"  Plat "_s, u"  LEFT OUTER JOIN"_s,
                           u"  PlatKind "_s, u"  ON"_s, u"  Plat.PlatKind=PlatKind.PK_ID"_s, u"WHERE "_s,
                           u"  ID in (%LIST)"_s});
    const std::pair<const char*, int> computed[] = {
        {"SrcFullName", 250}, {"DstFullName", 250}, {"TotalText", 20},     {"DateText", 20},
        {"PlatDateText", 20}, {"DocDateOr0", 10},   {"TotalByWords", 200}, {"PaymentQR", 2000}};
    // Added before the query is opened, since QryCalcFields looks each of them up by name and sets
    // it.
    for (const auto& [name, size] : computed)
        Qry.addCalculatedField(QString::fromLatin1(name), data::FieldType::String, size);
    Qry.onCalcFields = [this](data::DataSet& ds) { QryCalcFields(ds); };

    m_dateFormat = m_settings.prnDateFmt();
    Report = report::TemplateFile::load(templateFile);
}

QString TReportForm::idList(const QList<qint64>& ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

void TReportForm::setList(const QString& ids)
{
    // The text becomes part of the SQL through the LIST macro, so only digits with single commas
    // between them pass: "12,7,30" does, while "12, 7", "12," and an empty text throw before the
    // query or m_ids is changed.
    static const QRegularExpression decimalList(u"^[0-9]+(,[0-9]+)*$"_s);
    if (!decimalList.match(ids).hasMatch())
        throw Error(
            u"Список платежек для печати «%1» должен состоять из номеров, разделенных запятыми."_s.arg(ids));
    Qry.setMacro(u"LIST"_s, ids);
    // Keeps the numbers in the order given, repeats included, for orderRowsByList.
    m_ids.clear();
    for (const QString& id : ids.split(u','))
        m_ids << id.toLongLong();
}

void TReportForm::orderRowsByList()
{
    // The query asks for no ordering; the rows are put in the list's order here.
    std::vector<std::pair<qsizetype, data::Bookmark>> rows;
    const data::Field& id = Qry.fieldByName(u"ID"_s);
    // Each row is paired with the place of its ID in the list. For the list 12,7,30 and rows read
    // as 7,12,30 the places are 1,0,2, and sorting by them gives 12,7,30. A repeated ID resolves
    // to its first place.
    for (Qry.first(); !Qry.eof(); Qry.next())
        rows.emplace_back(m_ids.indexOf(qint64(id.asInteger())), Qry.bookmark());
    // Stable, so rows with the same place keep the order the query gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<data::Bookmark> order;
    for (auto& [pos, b] : rows)
        order.push_back(std::move(b));
    m_plats.setRowOrder(std::move(order));
}

void TReportForm::QryCalcFields(data::DataSet& ds) const
{
    auto set = [&](const char* name, const QString& value) {
        ds.fieldByName(QString::fromLatin1(name)).setValue(value);
    };
    set("SrcFullName", fullName(ds, u"SrcINN"_s, u"SrcName"_s));
    set("DstFullName", fullName(ds, u"DstINN"_s, u"DstName"_s));
    const data::Field& total = ds.fieldByName(u"Total"_s);
    set("TotalText", CurToStr(m_settings.totalFmt(), amountOf(total)));
    set("DateText", fmtDateTime(m_dateFormat, ds.fieldByName(u"Date"_s).asDate()));
    set("PlatDateText", fmtDateTime(m_settings.spDateFormat(), ds.fieldByName(u"PlatDate"_s).asDate()));

    const QDate docDate = ds.fieldByName(u"DocDate"_s).asDate();
    // Without a usable date, a budget payment shows "0" and an ordinary one an empty text.
    if (docDate.isValid() && docDate != QDate(1899, 12, 30))
        set("DocDateOr0", formatDatePattern(u"ddddd"_s, docDate));
    else
        set("DocDateOr0", data::OrderView::fromRow(ds).isBudget() ? u"0"_s : QString());

    set("TotalByWords", amountIsBlank(total) ? QString() : CurToString(amountOf(total)));
    set("PaymentQR", PaymentQr::ofOrder(ds));
}

std::optional<QString> TReportForm::displayText(const data::Field& f) const
{
    // Calculated fields already hold finished text; returning nothing makes DataSetSource print it
    // unchanged.
    if (f.kind() != data::FieldKind::Data)
        return std::nullopt;
    if (named(f, "Date"_L1))
        return fmtDateTime(m_dateFormat, f.asDate());
    if (named(f, "PlatDate"_L1))
        return fmtDateTime(m_settings.spDateFormat(), f.asDate());
    if (named(f, "Total"_L1))
        return CurToStr(m_settings.totalFmt(), amountOf(f));
    // Field 22 holds «0» when the payment has no UIN.
    if (named(f, "UIN"_L1))
        return f.isBad() || f.asString().trimmed().isEmpty() ? u"0"_s : f.asString().trimmed();
    // Field 105 of an ordinary payment stays empty although the recipient's OKATO is stored.
    if (named(f, "OKATO"_L1))
        return data::OrderView::fromRow(f.dataSet()).field105();
    // Any other stored field is printed as its plain value.
    return std::nullopt;
}

report::LaidReport TReportForm::prepare()
{
    return layout()->run();
}

std::unique_ptr<report::ReportLayout> TReportForm::layout()
{
    if (!Qry.active())
        Qry.open();
    // A single number needs no sorting, so the source then walks the query's own cursor.
    if (m_ids.size() > 1)
        orderRowsByList();
    // The layout receives a pointer to m_plats, a member, so this form must outlive the layout it
    // returns.
    return std::make_unique<report::ReportLayout>(Report, std::vector<report::ReportDataSet*>{&m_plats});
}

void TReportForm::Save(const QString& templateFile) const
{
    // saveForm's result is dropped: a form equal to the file is not written and counts as saved,
    // while a write failure still reaches the caller as an exception.
    saveForm(Report, templateFile);
}

} // namespace kestrel::print
