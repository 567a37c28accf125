#include "app/ProgramFolder.h"

#include "data/Dirs.h"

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
    if (!own.endsWith(u'/'))
        own += u'/';
    return {own + relativeName, UserDir() + relativeName};
}

void test::setProgramFolder(const QString& dir)
{
    g_folder = dir;
}

} // namespace kestrel
