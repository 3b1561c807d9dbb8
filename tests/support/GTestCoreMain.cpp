// Test entry for the GoogleTest suites: a QCoreApplication (no widgets)
// exists for the whole run and is the link's host, so the timer's ticks and
// the port component's timers run while a test spins Qt's event loop.
// Suites that need windows are QtTest suites under qt/.
#include "qthost/QtHostLoop.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetLinkHost(&QtHostLoop());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
