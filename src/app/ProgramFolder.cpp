/*
 * Resolves the names of program files against one folder, the override in g_folder or else
 * OriginDir(). The choice is made anew at each call, so a changed override takes effect at once.
 */
#include "app/ProgramFolder.h"

#include "data/Dirs.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {
QString g_folder;

QString folder()
{
    return g_folder.isEmpty() ? OriginDir() : g_folder;
}
} // namespace

QString programFile(const QString& relativeName)
{
    return ProgramFileIn(folder(), relativeName);
}

QString writableProgramFile(const QString& relativeName)
{
    return WritableProgramFileIn(folder(), relativeName);
}

QStringList programFolders(const QString& relativeName)
{
    QString own = folder();
    // The slash is added only when missing: "/opt/k" and "/opt/k/" both give "/opt/k/plugins".
    if (!own.endsWith(u'/'))
        own += u'/';
    return {own + relativeName, UserDir() + relativeName};
}

QString programDocument(const QString& name)
{
    const QString beside = programFile(name);
    if (QFileInfo::exists(beside))
        return beside;
    // dist/CMakeLists.txt puts the package's documents there (KESTREL_DOC_DIR).
    const QString installed = QDir(folder()).filePath(u"../../share/doc/kestrel/"_s + name);
    // With neither copy present the path beside the program is returned, so the result need not
    // exist.
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : beside;
}

void test::setProgramFolder(const QString& dir)
{
    g_folder = dir;
}

} // namespace kestrel
