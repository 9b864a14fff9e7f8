// The AMD2A040 encoder: its reply parser, and polled reads over a
// pseudo-terminal from the simulated unit (metric and imperial lines,
// silence, a unit that disappears). Time-outs run on the test clock, held
// while a read waits for the unit's answer or hang-up.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/AMD2A040Encoder.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialReader.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"
#include "tools/sim/Depth/SerialEncoderSim.h"

namespace {

// The outcome each parser row expects: no exception, or the exception family the parser must
// raise. Range stands for EArgumentOutOfRangeException, Argument for EArgumentException, and List
// for EStringListError.
enum class Error { None, Argument, Range, List };

TEST(AMD2A040EncoderTest, parser_readsUnitsDirectionAndValues_andRaisesTheRightFamily) {
    // One reply per row, with the values and direction it must give or the message its exception
    // must carry. The messages show the field after the direction joined in front of the depth:
    // "0" and "1x" give "01x", and "-" and "100" give -100. An "s" status piece is not counted, so
    // "M D s 0 1 2" still has only 5 of the 6 fields. The tension message keeps the reply's line
    // end.
    const struct {
        const char* reply;
        Error error;
        double depth, speed, tension;
        TDepthPoint::TDirection direction;
        const char* message;
    } rows[] = {
        {"M D 0 1523.4 12.5 830\n", Error::None, 1523.4, 12.5, 830, TDepthPoint::Down, ""},
        {"M U s 0 12.5 3 4\n", Error::None, 12.5, 3, 4, TDepthPoint::Up, ""},
        {"E S 0 3281 32.81 2205\n", Error::None, 1000, 10, 1000, TDepthPoint::Stopped, ""},
        {"G D 0 3281 0 100\r\n", Error::None, 1000, 0, 100, TDepthPoint::Down, ""},
        {"F D  - 100   0 2205\n", Error::None, -100, 0, 1000, TDepthPoint::Down, ""},
        {"X D 0 1 2 3\n", Error::Range, 0, 0, 0, TDepthPoint::Stopped, "Unknown Unit Character: X"},
        {"M Q 0 1 2 3\n", Error::Range, 0, 0, 0, TDepthPoint::Stopped, "Unknown Direction: Q"},
        {"M D 0 1x 2 3\n", Error::Argument, 0, 0, 0, TDepthPoint::Stopped, "Can't Convert Depth Value: 01x"},
        {"M D 0 1 fast 3\n", Error::Argument, 0, 0, 0, TDepthPoint::Stopped,
         "Can't Convert Speed Value: fast"},
        {"M D 0 1 2 1,5\n", Error::Argument, 0, 0, 0, TDepthPoint::Stopped,
         "Can't Convert Tension Value: 1,5\n"},
        {"M D 0 1 2\n", Error::List, 0, 0, 0, TDepthPoint::Stopped, "Depth reply has 5 of 6 fields"},
        {"M D s 0 1 2\n", Error::List, 0, 0, 0, TDepthPoint::Stopped, "Depth reply has 5 of 6 fields"},
    };
    // Device numbers have a decimal point whatever the user's format.
    plat::ScopedDecimalSeparator comma(',');
    // Handlers are tried in order, with the out-of-range one before the argument one. An exception
    // of none of the three types escapes the loop, and gtest reports the test as failed.
    for (const auto& row : rows) {
        TDepthPoint p;
        try {
            TAMD2A040Encoder::vParseReply(row.reply, p);
            // If a row that expects an error parses without one, this ASSERT fails and returns
            // from the test, so the rows after it are not checked.
            ASSERT_EQ(row.error, Error::None) << row.reply;
            EXPECT_NEAR(p.depth, row.depth, 1e-9) << row.reply;
            EXPECT_NEAR(p.speed, row.speed, 1e-9) << row.reply;
            EXPECT_NEAR(p.tension, row.tension, 1e-9) << row.reply;
            EXPECT_EQ(p.direction, row.direction) << row.reply;
            // The point keeps the whole reply, line end included, exactly as it was passed in.
            EXPECT_EQ(p.text, row.reply);
        } catch (const plat::EArgumentOutOfRangeException& e) {
            EXPECT_EQ(row.error, Error::Range) << row.reply;
            EXPECT_EQ(std::string(e.what()), row.message);
        } catch (const plat::EArgumentException& e) {
            EXPECT_EQ(row.error, Error::Argument) << row.reply;
            EXPECT_EQ(std::string(e.what()), row.message);
        } catch (const plat::EStringListError& e) {
            EXPECT_EQ(row.error, Error::List) << row.reply << " (not of the argument family)";
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
}

// Members are built in declaration order. The test clock is installed before the simulator and
// encoder exist, and the temporary directory exists before the encoder is given its log path
// inside it. The cable is frozen at fixed values, so every reply carries 1523.4, 12.0 and 830.0.
// If the simulator fails to start, mapping stays null, and each test stops on its first assertion
// and shows sim.error(). Destruction runs in reverse, so the encoder goes first.
class AMD2A040OverPtyTest : public ::testing::Test {
protected:
    AMD2A040OverPtyTest()
        : scoped(clock), sim(kvsim::SerialEncoderModel::Amd2a040), encoder(dir.file("Logs/x.txt")) {
        sim.cable().set({1523.4, 12.0, 830.0});
        sim.cable().setFrozen(true);
        if (sim.start())
            mapping = std::make_unique<depthtest::ComMapping>(61, sim.slavePath());
    }
    /// A read the unit answers: the clock is held from the poll until the
    /// reply is in.
    TDepthPoint read() {
        // The hold ends when this function returns, so reads made outside it run on the unheld
        // clock.
        depthtest::ClockHold held(clock);
        TDepthPoint p;
        EXPECT_TRUE(encoder.bReadCheckedPoint(p));
        return p;
    }
    depthtest::HoldableClock clock;
    plat::ScopedClock scoped;
    kvtest::TempDir dir;
    kvsim::SerialEncoderSim sim;
    std::unique_ptr<depthtest::ComMapping> mapping;
    TAMD2A040Encoder encoder;
};

// The second read is looser: 0.005 for depth and speed, and 0.05 for tension. This allows for the
// rounding in the feet-and-pounds line when it is read back into the metric values.
TEST_F(AMD2A040OverPtyTest, pollsAndReads_metricAndImperialLines_andLogsTheTraffic) {
    ASSERT_TRUE(mapping) << sim.error();
    ASSERT_TRUE(encoder.bConnect("COM61"));
    EXPECT_TRUE(encoder.bIsConnected());
    EXPECT_TRUE(encoder.bIsOpen());
    EXPECT_EQ(encoder.sGetDisplayName(), "COM61");

    TDepthPoint p = read();
    EXPECT_NEAR(p.depth, 1523.4, 1e-9);
    EXPECT_NEAR(p.speed, 12.0, 1e-9);
    EXPECT_NEAR(p.tension, 830.0, 1e-9);
    EXPECT_EQ(p.direction, TDepthPoint::Down);
    EXPECT_EQ(p.text, "M D 0 1523.40 12.00 830.0\n");
    EXPECT_EQ(sim.polls(), 1u);

    sim.setUnits({false, true}); // the unit switched to feet and pounds
    // The status piece makes the reply carry the "s" field, as in "E D s ", and the parser skips
    // it.
    sim.setStatusPiece(true);
    p = read();
    EXPECT_EQ(p.text.substr(0, 6), "E D s ");
    EXPECT_NEAR(p.depth, 1523.4, 0.005);
    EXPECT_NEAR(p.speed, 12.0, 0.005);
    EXPECT_NEAR(p.tension, 830.0, 0.05);

    encoder.bDisconnect();
    EXPECT_FALSE(encoder.bIsConnected());
    EXPECT_FALSE(encoder.bIsOpen());
    // The log is read only after the disconnect. It records the poll as "Sent" and writes the
    // reply's line feed as "<LF>".
    const std::string log = kvtest::readAll(dir.file("Logs/x.txt"));
    EXPECT_NE(log.find("Sent"), std::string::npos) << log;
    EXPECT_NE(log.find("M D 0 1523.40 12.00 830.0<LF>"), std::string::npos) << log;
}

TEST_F(AMD2A040OverPtyTest, silentUnit_failsTheReadAfterTheReadTimeOut_andStaysConnected) {
    ASSERT_TRUE(mapping) << sim.error();
    ASSERT_TRUE(encoder.bConnect("COM61"));
    // This first read shows the link answers, so the failure that follows comes from silence
    // alone.
    read();
    sim.setSilent(true);
    // The read ends by its time-out, on the clock unheld.
    const int64_t before = clock.nowMs();
    TDepthPoint p;
    EXPECT_THROW(encoder.bReadCheckedPoint(p), plat::ESerialTimeout);
    // At least READ_TIMEOUT_MS of test clock must pass, which shows the read gave up by its
    // time-out and not earlier.
    EXPECT_GE(clock.nowMs() - before, TAMD2A040Encoder::READ_TIMEOUT_MS);
    EXPECT_TRUE(encoder.bIsConnected()) << "a silent unit may answer the next poll";
    sim.setSilent(false);
    EXPECT_NEAR(read().depth, 1523.4, 1e-9) << "a late reply is discarded before the next poll";
}

TEST_F(AMD2A040OverPtyTest, unitThatDisappears_failsAtOnce_andLeavesTheEncoderNotConnected) {
    ASSERT_TRUE(mapping) << sim.error();
    ASSERT_TRUE(encoder.bConnect("COM61"));
    read();
    sim.vanish();
    TDepthPoint p;
    const int64_t before = clock.nowMs();
    try {
        // Whether the poll's write or the wait for the reply meets the
        // hang-up first, the read fails the same way. Held: the port is
        // given the time to see the hang-up.
        depthtest::ClockHold held(clock);
        encoder.bReadCheckedPoint(p);
        FAIL() << "read after the unit disappeared";
    } catch (const plat::ESerialTimeout&) {
        FAIL() << "a port that is gone is no time-out";
    } catch (const plat::EComError& e) {
        EXPECT_NE(std::string(e.what()).find("Depth encoder port COM61 failed"), std::string::npos)
            << e.what();
    }
    // Less than the read time-out passes, so the failure came from the hang-up and not from
    // waiting.
    EXPECT_LT(clock.nowMs() - before, TAMD2A040Encoder::READ_TIMEOUT_MS);
    EXPECT_FALSE(encoder.bIsConnected());
    EXPECT_FALSE(encoder.bIsOpen());
    // Once the failure has left the encoder not connected, a further read raises EActionError.
    EXPECT_THROW(encoder.bReadCheckedPoint(p), plat::EActionError) << "not connected any more";
}

} // namespace
