#pragma once
// The template file: UTF-8 JSON text with the keys sorted and every length in millimetres, so that
// a change in the designer shows as a small diff. Two keys name the format and its version:
// {"format": "kestrel-report", ..., "version": 1}. The saver writes a canonical text:
// loading a saved file and saving it again gives the same bytes.
//
// A file that is not such a template (another program's file, a truncated text, a newer version,
// an object kind this engine does not draw) fails to load with TemplateError, whose Russian message
// names the file and what is wrong; nothing of the caller's state is touched.

#include "data/Error.h"
#include "print/engine/ReportTemplate.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrel::report {

class TemplateError : public Error
{
public:
    using Error::Error;
};

namespace TemplateFile {

inline constexpr auto FormatName = "kestrel-report";
inline constexpr int Version = 1;

// `fileName` only names the source in messages.
ReportTemplate parse(const QByteArray& text, const QString& fileName);
QByteArray serialize(const ReportTemplate& t);

ReportTemplate load(const QString& fileName);
// Replaces the file as a whole: on a failure the old file stays as it was.
void save(const ReportTemplate& t, const QString& fileName);

// Every object kind this engine reads and draws, in the order of the format's list, and the name
// the file gives each (a designer's palette offers them all).
std::vector<ObjectKind> objectKinds();
QString kindName(ObjectKind kind);

} // namespace TemplateFile
} // namespace kestrel::report
