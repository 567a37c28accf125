#pragma once
// The print object of one print command: the query of the chosen payment orders with their payment
// kind, the computed fields the printed form shows (and PaymentQR, the text of the order's payment
// QR code, PaymentQr.h), the display texts of Date, PlatDate and Total,
// and the print-form template. The template reaches the fields as the data set "Plats".
//
// Settings are read through PrintSettings at the moment of each computation, except the print date
// format, which is taken once when the object is created.

#include "data/Query.h"
#include "print/DataSetSource.h"
#include "print/engine/ReportLayout.h"
#include "print/engine/ReportTemplate.h"
#include "settings/Settings.h"

#include <QList>
#include <functional>
#include <memory>

namespace kestrel::print {

// By default the settings in force (kestrel::settings()); a caller may give its own.
struct PrintSettings
{
    std::function<QString()> prnDateFmt = [] { return settings().prnDateFmt(); };
    std::function<QString()> spDateFormat = [] { return settings().spDateFormat(); };
    std::function<QString()> totalFmt = [] { return settings().totalFmt(); };
};

class TReportForm
{
public:
    // "Forms/Plat.frf", relative to the program folder.
    static QString templateName();

    // Takes the date display format and loads the template; a template that cannot be read throws
    // before any query is run.
    TReportForm(const QString& templateFile, PrintSettings settings = {});

    // Identifiers joined with "," as the query's list macro wants them.
    static QString idList(const QList<qint64>& ids);
    // Sets the list macro; anything but decimal identifiers separated by "," is refused. The
    // orders are laid out in the order of the list (an identifier listed twice prints once).
    void setList(const QString& ids);
    void open() { Qry.open(); }

    // The pages of the orders in the query, laid out by the template: all at once, or page by page
    // (the layout reads Plats, so it must not outlive this object).
    report::LaidReport prepare();
    std::unique_ptr<report::ReportLayout> layout();
    // Writes the template back when it changed, keeping the previous one as a dated backup
    // (saveForm, FormFile.h).
    void Save(const QString& templateFile) const;

    data::Query Qry;
    report::ReportTemplate Report;
    report::ReportDataSet& Plats() { return m_plats; }

private:
    void QryCalcFields(data::DataSet& ds) const;
    std::optional<QString> displayText(const data::Field& f) const;

    PrintSettings m_settings;
    void orderRowsByList();

    QString m_dateFormat; // the display format of the date fields
    QList<qint64> m_ids;  // as listed
    DataSetSource m_plats;
};

} // namespace kestrel::print
