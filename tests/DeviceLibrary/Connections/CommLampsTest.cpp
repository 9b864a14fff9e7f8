// The lamp rule: pending, completed in time, failed, and the 350 ms flash.
#include <gtest/gtest.h>

#include "DeviceLibrary/Connections/CommLamps.h"
#include "DeviceLibrary/Connections/ConnectionPainter.h"
#include "DeviceLibrary/Connections/ConnectionTracker.h"
#include "Platform/Clock.h"

namespace {

class CommLampsTest : public ::testing::Test {
protected:
    CommLampsTest() : scoped(clock) {}
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TConnectionTracker tracker;
};

// The lamp reads the tracker's deadline and its last read result against the installed clock, so
// each clock.advance below moves the time the lamp sees without any real waiting.
TEST_F(CommLampsTest, readLampFollowsEachRead) {
    EXPECT_EQ(TCommLamps::readLamp(tracker).colour, TConnectionPainter::GREY) << "no read yet";

    // The deadline is 12345 ms ahead and 1000 ms then pass, leaving 11345 ms; the label shows this
    // in seconds with one decimal, as "11.3".
    tracker.vSetDeadline(clock.tickMs32() + 12345);
    clock.advance(1000);
    auto look = TCommLamps::readLamp(tracker);
    EXPECT_EQ(look.colour, TConnectionPainter::LIGHT_YELLOW);
    EXPECT_EQ(look.label, "11.3") << "seconds left, one decimal";

    tracker.vReadSucceeded();
    clock.advance(300);
    look = TCommLamps::readLamp(tracker);
    EXPECT_EQ(look.colour, TConnectionPainter::GREEN);
    EXPECT_EQ(look.label, "");
    // The read succeeded 300 ms earlier and the lamp is still green; 100 ms more, 400 ms in all,
    // turns it grey, so the green window ends somewhere between these two checks.
    clock.advance(100);
    EXPECT_EQ(TCommLamps::readLamp(tracker).colour, TConnectionPainter::GREY) << "400 ms after the read";

    tracker.vSetDeadline(clock.tickMs32() + 1000);
    tracker.vReadFailed();
    EXPECT_EQ(TCommLamps::readLamp(tracker).colour, TConnectionPainter::RED);
    // A failed read shows red, and 351 ms later the lamp is grey again.
    clock.advance(351);
    EXPECT_EQ(TCommLamps::readLamp(tracker).colour, TConnectionPainter::GREY);
}

TEST_F(CommLampsTest, activityLampFlashesAfterEverySend) {
    EXPECT_EQ(TCommLamps::activityLamp(tracker), TConnectionPainter::GREY) << "never sent";
    tracker.vMarkActivity();
    // Exactly 350 ms after the mark the lamp is still green, and 1 ms more turns it grey, so the
    // flash lasts up to and including 350 ms.
    clock.advance(350);
    EXPECT_EQ(TCommLamps::activityLamp(tracker), TConnectionPainter::GREEN);
    clock.advance(1);
    EXPECT_EQ(TCommLamps::activityLamp(tracker), TConnectionPainter::GREY);
}

} // namespace
