#pragma once
// kestrel-cli script FILE [--set NAME=VALUE ...]: runs a VBScript file with a WScript object whose
// Echo prints its arguments, separated by blanks, as one line. kestrel-cli script --eval EXPR
// [--set ...] prints the value of one expression. --set gives the script a global variable (a
// number when VALUE reads as one, otherwise text).

#include <QStringList>
#include <QTextStream>

namespace kestrel::cli {

// Exit code 0; 1 on a script error (its message, with the line, goes to `err`); 2 for a usage
// error; WScript.Quit N ends the script with N.
int scriptCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace kestrel::cli
