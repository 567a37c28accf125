#include "print/FormFile.h"

#include "data/Clock.h"
#include "data/TextFile.h"
#include "print/engine/TemplateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace kestrel::print {

using namespace Qt::StringLiterals;

namespace {

// A dated backup's stamp and number ("-2"…; 1 for none), or nullopt for another file.
struct Generation
{
    QString stamp; // yyyyMMdd-HHmmss; empty for the undated backup of earlier versions
    int number = 1;
    QString path;
    auto key() const { return std::tie(stamp, number); }
};

std::vector<Generation> generations(const QString& formFile)
{
    const QFileInfo form(formFile);
    const QString base = form.fileName() + u".bak"_s;
    static const QRegularExpression dated(u"^-(\\d{8}-\\d{6})(?:-(\\d+))?$"_s);
    std::vector<Generation> out;
    const QDir folder = form.absoluteDir();
    for (const QFileInfo& f : folder.entryInfoList({base + u'*'}, QDir::Files)) {
        const QString rest = f.fileName().mid(base.size());
        if (rest.isEmpty()) {
            out.push_back({QString(), 1, f.filePath()});
        } else if (const auto m = dated.match(rest); m.hasMatch()) {
            out.push_back({m.captured(1), m.hasCaptured(2) ? m.captured(2).toInt() : 1, f.filePath()});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Generation& a, const Generation& b) { return a.key() < b.key(); });
    return out;
}

// The file holds this form already, byte for byte or as a form that reads the same (the shipped
// file is laid out by hand).
bool holds(const QByteArray& old, const QByteArray& text, const report::ReportTemplate& form,
           const QString& formFile)
{
    if (old == text)
        return true;
    try {
        return report::TemplateFile::parse(old, formFile) == form;
    } catch (const std::exception&) {
        return false; // a broken file is replaced
    }
}

void dropOldBackups(const QString& formFile)
{
    const std::vector<Generation> all = generations(formFile);
    // Best effort: a backup that cannot be removed only stays.
    for (size_t i = 0; i + KeptBackups < all.size(); ++i)
        QFile::remove(all[i].path);
}

} // namespace

QString backupName(const QString& formFile, const QDateTime& at)
{
    const QString base = formFile + u".bak-"_s + at.toString(u"yyyyMMdd-HHmmss"_s);
    QString name = base;
    for (int n = 2; QFileInfo(name).isFile(); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

QStringList backupsOf(const QString& formFile)
{
    QStringList out;
    for (const Generation& g : generations(formFile))
        out << g.path;
    return out;
}

bool saveForm(const report::ReportTemplate& form, const QString& formFile)
{
    const QByteArray text = report::TemplateFile::serialize(form);
    if (QFile::exists(formFile)) {
        const QByteArray old = readFileBytes(formFile);
        if (holds(old, text, form, formFile))
            return false;
        // The backup is written whole, the same way, before the form is touched.
        writeFileBytes(backupName(formFile, now()), old);
    }
    writeFileBytes(formFile, text);
    dropOldBackups(formFile);
    return true;
}

} // namespace kestrel::print
