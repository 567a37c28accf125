#pragma once
// Files kept beside the program ("log.ini", "web.ini", "Readme.txt", "Numb.ini", "event.log.txt"):
// read through the user's folder first and written where data/Dirs says. Tests point the program
// folder at a folder of their own.

#include <QString>
#include <QStringList>

namespace kestrel {

QString programFile(const QString& relativeName);
QString writableProgramFile(const QString& relativeName);
// Both places of a program-folder item, the program's first and then the user's (for folders whose
// files add up, such as "plugins").
QStringList programFolders(const QString& relativeName);
// A document of the program ("Readme.txt"): the user's or the program folder's copy when there is one,
// else the installed package's, which keeps its documents in <prefix>/share/doc/kestrel beside the
// program folder <prefix>/lib/kestrel.
QString programDocument(const QString& name);

namespace test {
// Resolves programFile() in `dir` instead of the executable's folder; an empty text restores it.
void setProgramFolder(const QString& dir);
} // namespace test

} // namespace kestrel
