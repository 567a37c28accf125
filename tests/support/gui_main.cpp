// Test entry point for suites that need widgets: one QApplication for the whole run, fitting its
// windows to their screens as the program's does.
#include "controls/ScreenFit.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kestrel::fitWindowsAsShown(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
