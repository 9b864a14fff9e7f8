// Test main of the widget tests: an offscreen QApplication on the main
// thread, with our GUI-thread hand-over wired into its event loop.
#include <gtest/gtest.h>
#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "Platform/Qt/QtPlatform.h"
#include "TestSupport.h"

int main(int argc, char** argv) {
    kvtest::isolateEnvironment();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    plat::qt::installQtPlatform(/*withDialogs=*/false);
    return RUN_ALL_TESTS();
}
