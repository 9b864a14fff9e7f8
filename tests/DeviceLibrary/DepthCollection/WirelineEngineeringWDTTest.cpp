// The WDT encoder: its reply parser, and polled reads over a pseudo-terminal
// from the simulated unit in metres and in feet, on the test clock held
// while the unit answers.
#include <gtest/gtest.h>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/WirelineEngineeringWDT.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"
#include "tools/sim/Depth/SerialEncoderSim.h"

namespace {

// Each row gives a reply, whether bParseReply should return true, and the exact message when it
// should throw an argument-family exception instead. Feet rows are divided by 3.281, so 100 ft
// reads back as about 30.48 m and 5 ft/s as about 1.524. Direction follows the speed sign: -5
// gives Up, while 0 and positive speeds give Down. Under the comma separator the 2,5 in the last
// row splits into an extra field, and the parser reports that 5 as the unit.
TEST(WirelineEngineeringWDTTest, parser_readsDepthSpeedAndUnit_directionFromTheSpeedSign) {
    const struct {
        const char* reply;
        bool parsed;
        const char* error; ///< message of an argument-family error, or empty
        double depth, speed;
        TDepthPoint::TDirection direction;
    } rows[] = {
        {"D:100.0,S:-5.0,U:M ", true, "", 100.0, -5.0, TDepthPoint::Up},
        {"D:100.0,S:5.0,U:F ", true, "", 100.0 / 3.281, 5.0 / 3.281, TDepthPoint::Down},
        {" 12.5 , 0 ,, M ", true, "", 12.5, 0.0, TDepthPoint::Down},
        {"D: 7,S: 1,U: M ", true, "", 7.0, 1.0, TDepthPoint::Down},
        {"D:1,S:2 ", false, "", 0, 0, TDepthPoint::Stopped},
        {"D:1,S:2,U:X ", false, "Unknown Unit Character: X", 0, 0, TDepthPoint::Stopped},
        {"D:1,S:2,U:m ", false, "Unknown Unit Character: m", 0, 0, TDepthPoint::Stopped},
        {"D:abc,S:2,U:M ", false, "Can't Convert Depth Value: abc", 0, 0, TDepthPoint::Stopped},
        {"D:1,S:2,5,U:M ", false, "Unknown Unit Character: 5", 0, 0, TDepthPoint::Stopped},
    };
    // The dotted numbers in the rows must still convert while the platform separator is a comma,
    // so the parser does not follow the separator.
    plat::ScopedDecimalSeparator comma(',');
    for (const auto& row : rows) {
        TDepthPoint p;
        try {
            // A row with an error expects the throw, so returning normally fails that row at the
            // next check.
            EXPECT_EQ(TWirelineEngineeringWDT::bParseReply(row.reply, p), row.parsed) << row.reply;
            EXPECT_STREQ(row.error, "") << row.reply << ": no error raised";
        } catch (const plat::EArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), row.error) << row.reply;
            continue;
        }
        // A reply without a unit field, as in the fifth row, returns false without throwing, so
        // there is nothing further to compare.
        if (!row.parsed)
            continue;
        EXPECT_NEAR(p.depth, row.depth, 1e-9) << row.reply;
        EXPECT_NEAR(p.speed, row.speed, 1e-9) << row.reply;
        EXPECT_EQ(p.direction, row.direction) << row.reply;
        EXPECT_EQ(p.tension, 0.0) << "the WDT sends no tension";
        // The point keeps the raw reply, trailing blank included.
        EXPECT_EQ(p.text, row.reply);
    }
}

TEST(WirelineEngineeringWDTTest, pollsTheSimulatedUnit_inMetresThenFeet) {
    depthtest::HoldableClock clock;
    plat::ScopedClock scoped(clock);
    kvtest::TempDir dir;
    kvsim::SerialEncoderSim sim(kvsim::SerialEncoderModel::Wdt);
    // Depth 250 and speed -20 in metres. Freezing the cable stops the depth moving between the two
    // reads, so the feet read can be checked against the same 250.
    sim.cable().set({250.0, -20.0, 0.0});
    sim.cable().setFrozen(true);
    ASSERT_TRUE(sim.start()) << sim.error();
    // The encoder connects by COM name, so port 62 is mapped onto the simulator's pseudo-terminal.
    depthtest::ComMapping com(62, sim.slavePath());
    TWirelineEngineeringWDT encoder(dir.file("comm.txt"));
    ASSERT_TRUE(encoder.bConnect(com.name()));
    EXPECT_EQ(encoder.iGetPeriod(), 500);

    // The unit answers each read: the clock is held from the poll until the
    // reply is in.
    depthtest::ClockHold held(clock);
    TDepthPoint p;
    ASSERT_TRUE(encoder.bReadCheckedPoint(p));
    EXPECT_EQ(p.text, "D:250.00,S:-20.00,U:M ");
    EXPECT_NEAR(p.depth, 250.0, 1e-9);
    EXPECT_NEAR(p.speed, -20.0, 1e-9);
    EXPECT_EQ(p.direction, TDepthPoint::Up);

    // The ",U:F " check shows that these flags switch the reply to feet. The reply is rounded to
    // two decimals of a foot before the parser converts it back, so the metres are compared within
    // 0.005 rather than 1e-9.
    sim.setUnits({false, false});
    sim.cable().setSpeed(20.0);
    ASSERT_TRUE(encoder.bReadCheckedPoint(p));
    EXPECT_NE(p.text.find(",U:F "), std::string::npos) << p.text;
    EXPECT_NEAR(p.depth, 250.0, 0.005);
    EXPECT_NEAR(p.speed, 20.0, 0.005);
    EXPECT_EQ(p.direction, TDepthPoint::Down);
}

} // namespace
