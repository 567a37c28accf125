#pragma once
// The program folder: where the executable lies, whatever the current directory; and the user's own
// folder beside it for the program-folder files that a user changes.
//
// An installed program folder cannot be written, so the program-folder files that a user may change
// (the print form after a design, plugins, the log switch and the log) have a per-user place,
// $XDG_DATA_HOME/Kestrel (by default ~/.local/share/Kestrel). A file there wins over the one beside
// the program; a file is written there when it has a copy there or the program folder is not
// writable. A build's program folder is writable, so a build keeps its files beside itself.

#include <QString>

namespace kestrel {

// The folder of the executable, ending in a path separator.
QString OriginDir();
// A file kept beside the program: OriginDir() followed by `relativeName`.
QString OriginDirFile(const QString& relativeName);

// The user's folder of program files, ending in a path separator (not created here).
QString UserDir();
// A program-folder file to read: the user's copy when it exists, else the one beside the program.
QString ProgramFile(const QString& relativeName);
// Where a program-folder file is written; its folder is created when it is the user's.
QString WritableProgramFile(const QString& relativeName);

// The same two rules over another program folder (tests point the program folder elsewhere).
QString ProgramFileIn(const QString& programDir, const QString& relativeName);
QString WritableProgramFileIn(const QString& programDir, const QString& relativeName);

} // namespace kestrel
