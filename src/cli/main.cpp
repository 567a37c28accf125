/*
 * Starts the command-line program: creates the Qt application, chosen with the first argument in
 * view, and hands the remaining work to run.
 */
#include "cli/CliCommands.h"
#include "cli/PrintCommand.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    const auto app = kestrel::cli::makeApplication(argc > 1 ? argv[1] : "", argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The first argument is the program's own name, which mid(1) drops.
    return kestrel::cli::run(QCoreApplication::arguments().mid(1), out, err);
}
