// Test entry for the GoogleTest suites: a QCoreApplication (no widgets)
// exists for the whole run, so queued calls to the main thread and the port
// component's timers work in any test. Suites that need windows are QtTest
// suites under qt/.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
