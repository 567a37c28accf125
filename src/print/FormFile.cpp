#include "print/FormFile.h"

#include "data/TextFile.h"
#include "print/engine/TemplateFile.h"

#include <QFile>

namespace kestrel::print {

using namespace Qt::StringLiterals;

QString backupName(const QString& formFile)
{
    return formFile + u".bak"_s;
}

void saveForm(const report::ReportTemplate& form, const QString& formFile)
{
    const QString text = QString::fromUtf8(report::TemplateFile::serialize(form));
    if (QFile::exists(formFile)) {
        // The backup is written whole, the same way, before the form is touched.
        const QByteArray old = readFileBytes(formFile);
        writeTextFile(backupName(formFile), QString::fromUtf8(old));
    }
    writeTextFile(formFile, text);
}

} // namespace kestrel::print
