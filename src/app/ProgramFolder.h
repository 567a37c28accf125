#pragma once
// Files kept beside the program ("log.ini", "web.ini", "Readme.txt", "Numb.ini"): resolved in the
// program folder by OriginDirFile. Tests point the resolution at a folder of their own.

#include <QString>

namespace kestrel {

QString programFile(const QString& relativeName);

namespace test {
// Resolves programFile() in `dir` instead of the executable's folder; an empty text restores it.
void setProgramFolder(const QString& dir);
} // namespace test

} // namespace kestrel
