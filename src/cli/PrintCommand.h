#pragma once
// kestrel-cli print FOLDER --ids 1,2,3 (--pdf FILE | --png DIR) [--template FILE] [--dpi N]: the
// listed orders of the database in FOLDER laid out by the print form ("Forms/Plat.frf" in the
// program folder unless --template names another) and written as one PDF or as one PNG per page
// (<DIR>/Plat-001.png, …, at N dots per inch, 150 by default). Words, formats and month names come
// from the stored settings, as in the program. Runs without a display.

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace kestrel::cli {

// The application object the command `command` needs: a QGuiApplication for print (drawing needs
// fonts), offscreen when there is no display, a QCoreApplication otherwise.
std::unique_ptr<QCoreApplication> makeApplication(const char* command, int& argc, char** argv);

// `args` are the words after "print". Exit code 0; 1 when an order is missing, nothing was printed
// or a file or the template is bad; 2 for a usage error.
int printCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// The listed orders of the open connection "aKestrel" laid out by the program's print form with the
// stored settings, as the CSV of every printed object's place and text: two databases whose orders
// print alike give the same bytes. Needs a QGuiApplication.
QByteArray printedForm(const QString& ids, QTextStream& err);

} // namespace kestrel::cli
