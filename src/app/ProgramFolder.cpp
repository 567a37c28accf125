#include "app/ProgramFolder.h"

#include "data/Dirs.h"

#include <QDir>

namespace kestrel {

namespace {
QString g_folder;
}

QString programFile(const QString& relativeName)
{
    if (g_folder.isEmpty())
        return OriginDirFile(relativeName);
    QString name = relativeName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(g_folder).filePath(name);
}

void test::setProgramFolder(const QString& dir)
{
    g_folder = dir;
}

} // namespace kestrel
