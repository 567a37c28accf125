#pragma once
// A prepared report on disk: the laid-out pages exactly as the preview shows them, so that a report
// saved today opens tomorrow without the database or the template. UTF-8 JSON, named by
// {"format": "kestrel-prepared-report", "version": 1}; every length in mm. Loading gives back pages
// equal to those saved. A file that is not such a report (another program's file, a truncated text,
// a newer version) fails with PreparedReportError, whose Russian message names the file and what is
// wrong.

#include "data/Error.h"
#include "print/engine/ReportLayout.h"

#include <QByteArray>
#include <QString>

namespace kestrel::report {

class PreparedReportError : public Error
{
public:
    using Error::Error;
};

namespace PreparedReportFile {

inline constexpr auto FormatName = "kestrel-prepared-report";
inline constexpr int Version = 1;
// The extension the preview offers.
inline constexpr auto Suffix = "kpr";

QByteArray serialize(const LaidReport& report);
// `fileName` only names the source in messages.
LaidReport parse(const QByteArray& text, const QString& fileName);

void save(const LaidReport& report, const QString& fileName);
LaidReport load(const QString& fileName);

} // namespace PreparedReportFile
} // namespace kestrel::report
