#pragma once
// kestrel-cli spell AMOUNT... [--template T]: each amount in words (CurToString), one line each, or
// expanded by the template T (CurToStr). The words come from "Numb.ini" in the program folder and
// the money settings stored by the settings window, as in the program.

#include <QStringList>
#include <QTextStream>

namespace kestrel::cli {

// `args` are the words after "spell". Exit code 0; 1 when an amount or a file is bad (nothing is
// printed on standard output then); 2 for a usage error.
int spellCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace kestrel::cli
