// Test main of the core tests: isolates the environment and makes the main
// thread the GUI thread of the dispatcher (tests drive serve() themselves).
#include <gtest/gtest.h>
#include <clocale>

#include "Platform/GuiDispatcher.h"
#include "TestSupport.h"

int main(int argc, char** argv) {
    kvtest::isolateEnvironment();
    setlocale(LC_ALL, "C");
    plat::GuiDispatcher::instance().setGuiThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
