// GoogleTest entry point with a QApplication, for tests that create widgets (run on the offscreen platform).
#include "support/ci_skips.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    // Listing the cases (as ctest's discovery does at build time) needs no display, and may have none.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    relvo::test::failSkipsInCi();
    return RUN_ALL_TESTS();
}
