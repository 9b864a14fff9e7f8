// The simulated encoder: held at start, released by the tracker, and the
// base class's refusal to read an encoder that is not connected.
#include <gtest/gtest.h>

#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/TestEncoder.h"
#include "Platform/Exceptions.h"

namespace {

// Connecting holds the encoder. Once released, reads give 0, 0.5 and 1.0 at 30. Held reads then
// repeat 1.5, the depth after the last half-metre step, at speed 0.
TEST(TestEncoderTest, releasedItStepsHalfAMetreARead_heldItRepeatsAtSpeedZero) {
    TTestEncoder enc;
    EXPECT_EQ(enc.sGetName(), "TEST ENCODER");
    EXPECT_EQ(enc.sGetTypeKey(), "TestEncoder");
    EXPECT_EQ(enc.sGetDisplayName(), "Test Encoder");
    EXPECT_EQ(enc.iGetPeriod(), 500);
    ASSERT_TRUE(enc.bConnect("ignored"));
    EXPECT_TRUE(enc.bIsHeld()) << "connecting holds";
    enc.vSetHold(false);

    const double expected[] = {0.0, 0.5, 1.0};
    for (double depth : expected) {
        TDepthPoint p;
        // Up is set before the read to show that each read replaces the whole point, leaving the
        // direction at Stopped.
        p.direction = TDepthPoint::Up;
        ASSERT_TRUE(enc.bReadCheckedPoint(p));
        EXPECT_EQ(p.depth, depth);
        EXPECT_EQ(p.speed, 30.0);
        EXPECT_EQ(p.text, "TEST");
        EXPECT_EQ(p.direction, TDepthPoint::Stopped) << "a fresh point";
    }
    enc.vSetHold(true);
    for (int i = 0; i < 2; ++i) {
        TDepthPoint p;
        ASSERT_TRUE(enc.bReadCheckedPoint(p));
        EXPECT_EQ(p.depth, 1.5);
        EXPECT_EQ(p.speed, 0.0);
    }
    enc.vSetHold(false);
    // Disconnecting closes the encoder and holds it again, even though it had been released.
    enc.bDisconnect();
    EXPECT_TRUE(enc.bIsHeld()) << "disconnecting holds";
    EXPECT_FALSE(enc.bIsOpen());
}

// Reading an encoder that is not connected raises the action error with this exact text, and
// leaves the depth at 0.
TEST(TestEncoderTest, readingWhileNotConnected_raisesTheActionError) {
    TTestEncoder enc;
    TDepthPoint p;
    try {
        enc.bReadCheckedPoint(p);
        FAIL() << "no error";
    } catch (const plat::EActionError& e) {
        EXPECT_EQ(std::string(e.what()), "Depth Encoder is not connected.");
    }
    EXPECT_EQ(enc.dGetDepth(), 0.0) << "nothing read";
}

} // namespace
