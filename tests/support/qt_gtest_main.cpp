// GoogleTest entry point with a QCoreApplication, so tests can run Qt event loops (sockets, timers).
#include "support/ci_skips.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    relvo::test::failSkipsInCi();
    return RUN_ALL_TESTS();
}
