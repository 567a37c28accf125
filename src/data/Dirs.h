#pragma once
// The program folder: where the executable lies, whatever the current directory.

#include <QString>

namespace kestrel {

// The folder of the executable, ending in a path separator.
QString OriginDir();
// A file kept beside the program: OriginDir() followed by `relativeName`.
QString OriginDirFile(const QString& relativeName);

} // namespace kestrel
