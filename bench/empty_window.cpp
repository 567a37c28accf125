// The yardstick of the start-up benchmark: a bare main window with a menu bar, started as the program
// is and reporting its first paint through the same probe.

#include "app/FirstPaintProbe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(u"&Файл"_s);
    window.resize(900, 650);
    window.show();
    kestrel::FirstPaintProbe::watch(&window);
    return QApplication::exec();
}
