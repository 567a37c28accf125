#include "data/Dirs.h"

#include <QCoreApplication>
#include <QDir>

namespace kestrel {

QString OriginDir()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString OriginDirFile(const QString& relativeName)
{
    QString name = relativeName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return OriginDir() + name;
}

} // namespace kestrel
