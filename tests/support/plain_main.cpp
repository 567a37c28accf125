// Test entry point for suites that need no application object at all: the code under test must
// work before one exists, or without one.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
