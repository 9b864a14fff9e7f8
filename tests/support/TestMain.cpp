// Test main of the core tests: isolates the environment and makes the main
// thread the GUI thread of the dispatcher (tests drive serve() themselves).
#include <gtest/gtest.h>
#include <clocale>
#include <filesystem>

#include "Platform/GuiDispatcher.h"
#include "TestSupport.h"

int main(int argc, char** argv) {
    kvtest::isolateEnvironment();
    setlocale(LC_ALL, "C");
    plat::GuiDispatcher::instance().setGuiThread();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(kvtest::scratchRoot(), ec);
    return rc;
}
