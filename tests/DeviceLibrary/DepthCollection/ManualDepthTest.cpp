// The manual depth: its limits and texts, and stepping on the GUI thread for
// a caller on another thread.
#include <gtest/gtest.h>

#include <memory>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/ManualDepth.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Testing/ControlFakes.h"
#include "support/TestSupport.h"

namespace {

using depthtest::FakeDisplay;

// Depth and step both start at 30. Steps are clamped: 999990 + 30 stops at 999999, and -990 - 30
// stops at -999. Depth text rounds to three decimals and step text drops trailing zeros, as 30
// shows "30" and 2.5 shows "2.5".
TEST(ManualDepthTest, stepsStopAtTheLimits_andTextsFollowTheirFormats) {
    FakeDisplay display;
    TManualDepth manual(display);
    EXPECT_EQ(manual.dGetDepth(), 30.0);
    EXPECT_EQ(manual.sGetDepthText(), "30");
    EXPECT_EQ(manual.sGetStepText(), "30");
    manual.vSetDepth(999990);
    manual.bStepUp();
    EXPECT_EQ(manual.dGetDepth(), 999999.0);
    manual.vSetDepth(-990);
    manual.bStepDown();
    EXPECT_EQ(manual.dGetDepth(), -999.0);
    manual.vSetDepth(1234.56789);
    EXPECT_EQ(manual.sGetDepthText(), "1234.568");
    manual.vSetStep(2.5);
    EXPECT_EQ(manual.sGetStepText(), "2.5");
    EXPECT_EQ(manual.dLimitDepth(5e6), 999999.0);
}

TEST(ManualDepthTest, stepFromAnotherThread_runsOnTheGuiThread_andShowsTheNewDepthWithItsUnit) {
    // Passing false selects feet, so the depth-with-unit text ends in " ft".
    FakeDisplay display(false);
    TManualDepth manual(display);
    auto depth = std::make_shared<plat::FakeTextControl>();
    auto step = std::make_shared<plat::FakeTextControl>();
    auto withUnit = std::make_shared<plat::FakeTextControl>();
    manual.vAddDepthControl(depth);
    manual.vAddStepControl(step);
    manual.vAddDepthWithUnitControl(withUnit);
    bool down = true;
    bool askedOnGuiThread = false;
    // The callback returns true for up, so with down set it returns false. It records whether the
    // manual depth queried it on the GUI thread.
    manual.vSetDirectionControl([&] {
        askedOnGuiThread = plat::GuiDispatcher::instance().isGuiThread();
        return !down;
    });

    // Stepping down from 30 by 30 gives 0; after down is cleared below, stepping up again gives
    // 30. Each control is updated before the worker call returns.
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] { manual.vStepThreadSafe(); }));
    EXPECT_TRUE(askedOnGuiThread);
    EXPECT_EQ(manual.dGetDepth(), 0.0) << "stepped down";
    EXPECT_EQ(depth->value, "0");
    EXPECT_EQ(step->value, "30");
    EXPECT_EQ(withUnit->value, "0 ft");

    down = false;
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] { manual.vStepThreadSafe(); }));
    EXPECT_EQ(withUnit->value, "30 ft");
}

} // namespace
