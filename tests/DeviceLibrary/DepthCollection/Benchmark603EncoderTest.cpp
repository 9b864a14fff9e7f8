// The 603 series encoder: its line parser, and the lines the simulated unit
// streams over a pseudo-terminal: metric and imperial lines, a line that
// cannot be read, silence (the last good line stands in a few times, then
// the read fails), a burst over the purge limit and a unit that disappears.
// The unit's stream and the encoder's time-outs run on the test clock, held
// while a read waits for what the unit sends in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/Benchmark603Encoder.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/ReadingFallback.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialReader.h"
#include "Platform/Text.h"
#include "tools/sim/Depth/SerialEncoderSim.h"

namespace {

constexpr double FT = 3.2808398950132;
constexpr double LB = 2.2046226218488;

TEST(Benchmark603EncoderTest, parser_takesTheFirstThreeNumbers_withUnitsFromTheLetters) {
    const struct {
        const char* line;
        bool parsed;
        double depth, speed, tension;
    } rows[] = {
        {"#01 DEPTH 1523.40m SPEED 12.50m/min TENSION 830.0 kg\r", true, 1523.4, 12.5, 830.0},
        {"#01 DEPTH 4998.03f SPEED 41.01f/MIN TENSION 1830.0 lb\r", true, 4998.03 / FT, 41.01 / FT,
         1830.0 / LB},
        {"#01 DEPTH 100.00m SPEED -5.00m/min TENSION 1830.0 lb\r", true, 100.0, -5.0, 1830.0 / LB},
        {"#1,100.5,2.5,300,77\r", true, 100.5 / FT, 2.5 / FT, 300.0},
        {"#01 DEPTH 12.5m\r", true, 12.5, 0.0, -1.0},
        {"01 DEPTH 12.5m SPEED 1m TENSION 3 kg\r", false, 0, 0, 0},
        {"#01 12.5\r", false, 0, 0, 0},
        {"#01 DEPTH SPEED TENSION kg\r", false, 0, 0, 0},
    };
    plat::ScopedDecimalSeparator comma(',');
    for (const auto& row : rows) {
        TDepthPoint p;
        p.direction = TDepthPoint::Up;
        EXPECT_EQ(TBenchmark603Encoder::bParseLine(row.line, p), row.parsed) << row.line;
        if (!row.parsed)
            continue;
        EXPECT_NEAR(p.depth, row.depth, 1e-9) << row.line;
        EXPECT_NEAR(p.speed, row.speed, 1e-9) << row.line;
        EXPECT_NEAR(p.tension, row.tension, 1e-9) << row.line;
        EXPECT_EQ(p.direction, TDepthPoint::Up) << "the direction is left alone";
        EXPECT_EQ(p.text, row.line);
    }
}

class Benchmark603OverPtyTest : public ::testing::Test {
protected:
    Benchmark603OverPtyTest() : scoped(clock), sim(kvsim::SerialEncoderModel::Benchmark603), encoder("") {
        sim.cable().set({100.0, 0.0, 500.0});
    }
    /// The unit's period when it streams on its own.
    static constexpr uint32_t STREAM_PERIOD_MS = 100;

    /// Starts the unit streaming at that period (it sends a line at once)
    /// and connects the encoder to it.
    void begin(uint32_t streamPeriodMs) {
        sim.setStreamPeriodMs(streamPeriodMs);
        ASSERT_TRUE(sim.start()) << sim.error();
        mapping = std::make_unique<depthtest::ComMapping>(63, sim.slavePath());
        ASSERT_TRUE(encoder.bConnect(mapping->name()));
    }
    /// The unit sends its line at start, then only what the test asks for.
    void beginSendingOnRequest() { begin(100000000); }
    void sendLine(double depth) {
        sim.cable().setDepth(depth);
        sim.send(sim.currentReply());
    }
    /// A read of what the unit has sent or is sending: the clock is held
    /// until the line is in.
    TDepthPoint read() {
        depthtest::ClockHold held(clock);
        TDepthPoint p;
        EXPECT_TRUE(encoder.bReadCheckedPoint(p));
        return p;
    }
    depthtest::HoldableClock clock;
    plat::ScopedClock scoped;
    kvsim::SerialEncoderSim sim;
    std::unique_ptr<depthtest::ComMapping> mapping;
    TBenchmark603Encoder encoder;
};

TEST_F(Benchmark603OverPtyTest, streamedLines_followTheCable_inMetresAndAfterASwitchToFeet) {
    sim.cable().setSpeed(60.0); // a metre a second
    begin(STREAM_PERIOD_MS);
    // The unit sends a line as each period of the test clock passes: one
    // at start, then one as the test moves the clock on, each read before
    // the next is due.
    double last = -1;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            clock.advance(STREAM_PERIOD_MS);
        const TDepthPoint p = read();
        EXPECT_GE(p.depth, last) << "read " << i;
        EXPECT_NEAR(p.speed, 60.0, 1e-9);
        EXPECT_NEAR(p.tension, 500.0, 1e-9);
        EXPECT_NE(p.text.find("m/min"), std::string::npos) << p.text;
        last = p.depth;
    }
    sim.setUnits({false, true});
    // The line after the switch is imperial and reads back in metres.
    clock.advance(STREAM_PERIOD_MS);
    const TDepthPoint p = read();
    ASSERT_NE(p.text.find("f/MIN"), std::string::npos) << p.text;
    EXPECT_GE(p.depth, last);
    EXPECT_NEAR(p.speed, 60.0, 0.005);
    EXPECT_NEAR(p.tension, 500.0, 0.05);
}

TEST_F(Benchmark603OverPtyTest, unreadableLine_isReplacedByTheLastGoodOne) {
    beginSendingOnRequest();
    EXPECT_NEAR(read().depth, 100.0, 1e-9) << "the line sent at start";

    sim.cable().setDepth(200.0);
    sim.send("this line has no hash mark, so it cannot be a reading at all\r");
    const TDepthPoint p = read();
    EXPECT_NEAR(p.depth, 100.0, 1e-9) << "the last good line again";
    EXPECT_NE(p.text.find("DEPTH 100.00m"), std::string::npos) << p.text;
    sendLine(300.0);
    EXPECT_NEAR(read().depth, 300.0, 1e-9);
}

TEST_F(Benchmark603OverPtyTest, silence_theLastGoodLineStandsInAFewTimes_thenTheReadFails) {
    beginSendingOnRequest();
    EXPECT_NEAR(read().depth, 100.0, 1e-9) << "the line sent at start";
    sim.setSilent(true);
    // These reads end by their time-out, on the clock unheld.
    const int64_t silentAt = clock.nowMs();
    TDepthPoint p;
    for (int i = 1; i <= TReadingFallback::MAX_FAILED_READS; ++i) {
        p = TDepthPoint();
        EXPECT_TRUE(encoder.bReadCheckedPoint(p)) << "stand-in " << i;
        EXPECT_NEAR(p.depth, 100.0, 1e-9) << "stand-in " << i;
    }
    try {
        encoder.bReadCheckedPoint(p);
        FAIL() << "a silent unit is reported, not repeated without end";
    } catch (const EDepthEncoderError& e) {
        EXPECT_NE(std::string(e.what()).find("No valid reading from the depth encoder"), std::string::npos)
            << e.what();
    }
    EXPECT_LE(clock.nowMs() - silentAt,
              2 * (TReadingFallback::MAX_FAILED_READS + 1) * int64_t(TBenchmark603Encoder::READ_TIMEOUT_MS) +
                  100);
    EXPECT_TRUE(encoder.bIsConnected());
    EXPECT_THROW(encoder.bReadCheckedPoint(p), EDepthEncoderError) << "still failing until a good line";
    sim.setSilent(false);
    sendLine(150.0);
    EXPECT_NEAR(read().depth, 150.0, 1e-9) << "a unit that talks again is read again";
}

TEST_F(Benchmark603OverPtyTest, silentFromTheStart_failsWithTheTimeOut) {
    sim.setSilent(true);
    beginSendingOnRequest();
    TDepthPoint p;
    try {
        encoder.bReadCheckedPoint(p);
        FAIL() << "no line, no reading";
    } catch (const EDepthEncoderError& e) {
        EXPECT_NE(std::string(e.what()).find("No reading from the depth encoder yet: Timeout"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(Benchmark603OverPtyTest, burstOverThePurgeLimit_isPurged_andReadingGoesOn) {
    beginSendingOnRequest();
    read();
    const uint64_t before = sim.bytesWritten();
    sim.sendBurst(3000);
    ASSERT_TRUE(depthtest::eventually([&] { return sim.bytesWritten() >= before + 3000; }));
    // Let the port take in the last bytes of the burst. The reader thread
    // queues bytes before it purges: on a loaded machine more than the
    // limit may wait for a moment, so the count that settles is the one
    // that tells.
    size_t previous = SIZE_MAX;
    EXPECT_TRUE(depthtest::eventually([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const size_t now = encoder.iInputWaiting();
        const bool settled = now == previous;
        previous = now;
        return settled && now <= TBenchmark603Encoder::PURGE_LIMIT;
    })) << encoder.iInputWaiting()
        << " bytes waiting: 3000 would have been kept without the purge";
    // What is left of the burst reads first; a cut line left at its end
    // swallows the next line, so the unit's second fresh line is the one
    // that surely reads. The clock is held: bytes still on their way are
    // waited for, not replaced by a stand-in.
    sendLine(120.0);
    sendLine(120.0);
    TDepthPoint p;
    depthtest::ClockHold held(clock);
    for (int i = 0; i < 60 && std::abs(p.depth - 120.0) > 1e-9; ++i)
        ASSERT_TRUE(encoder.bReadCheckedPoint(p));
    EXPECT_NEAR(p.depth, 120.0, 1e-9);
}

TEST_F(Benchmark603OverPtyTest, unitThatDisappears_failsWithoutStandIn_andIsNotConnected) {
    beginSendingOnRequest();
    read();
    sim.vanish();
    TDepthPoint p;
    try {
        // Held: the port is given the time to see the hang-up.
        depthtest::ClockHold held(clock);
        encoder.bReadCheckedPoint(p);
        FAIL() << "read after the unit disappeared";
    } catch (const EDepthEncoderError& e) {
        FAIL() << "the last good line stood in for a port that is gone: " << e.what();
    } catch (const plat::EComError& e) {
        EXPECT_NE(std::string(e.what()).find("failed"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(encoder.bIsConnected());
}

} // namespace
