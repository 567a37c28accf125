/*
 * Builds the paths of files that belong to the program, choosing between the executable's folder
 * and a per-user one. Reading asks only whether the user's copy exists, while writing also tests
 * permissions and may create folders. No result is cached, so a copy that appears later changes
 * the next answer.
 */
#include "data/Dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

QString withSeparator(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString slashed(const QString& relativeName)
{
    QString name = relativeName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// The nearest folder on the way to `path` that exists.
QString existingParent(const QString& path)
{
    // The climb starts at the containing folder: for /opt/k/log/a.txt with no log folder it stops
    // at /opt/k.
    QFileInfo info(QFileInfo(path).absolutePath());
    while (!info.exists() && !info.isRoot())
        info = QFileInfo(info.absolutePath());
    return info.absoluteFilePath();
}

} // namespace

QString OriginDir()
{
    return withSeparator(QCoreApplication::applicationDirPath());
}

QString OriginDirFile(const QString& relativeName)
{
    return OriginDir() + slashed(relativeName);
}

QString UserDir()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, since it would shift with the current directory.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + u"/.local/share"_s;
    return withSeparator(base) + u"Kestrel/"_s;
}

QString ProgramFileIn(const QString& programDir, const QString& relativeName)
{
    const QString name = slashed(relativeName);
    const QString own = UserDir() + name;
    if (QFileInfo::exists(own))
        return own;
    return withSeparator(programDir) + name;
}

QString WritableProgramFileIn(const QString& programDir, const QString& relativeName)
{
    const QString name = slashed(relativeName);
    const QString own = UserDir() + name;
    const QString beside = withSeparator(programDir) + name;
    // A writer may replace the file through a new one beside it: the folder must take files too.
    const QFileInfo besideInfo(beside);
    const bool besideWritable =
        QFileInfo(existingParent(beside)).isWritable() && (!besideInfo.exists() || besideInfo.isWritable());
    // An existing user's copy is chosen even over a writable program folder: ProgramFileIn finds
    // that copy first, so a file written beside the program would never be read.
    if (QFileInfo::exists(own) || !besideWritable) {
        // `relativeName` may hold subfolders, so the whole chain is made.
        QDir().mkpath(QFileInfo(own).absolutePath());
        return own;
    }
    return beside;
}

QString ProgramFile(const QString& relativeName)
{
    return ProgramFileIn(OriginDir(), relativeName);
}

QString WritableProgramFile(const QString& relativeName)
{
    return WritableProgramFileIn(OriginDir(), relativeName);
}

} // namespace kestrel
