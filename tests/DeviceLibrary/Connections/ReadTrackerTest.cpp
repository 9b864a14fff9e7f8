// Deadlines of one read: overall, between bytes, cancel; and what the read
// reports to the connection statistics.
#include <gtest/gtest.h>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/ReadTracker.h"
#include "LinkTestSupport.h"
#include "Platform/Clock.h"

namespace {

class ReadTrackerTest : public ::testing::Test {
protected:
    // The manual clock starts at 1000 ms and is installed for the fixture's lifetime, so deadlines
    // move only when a test advances it. The logs are started so vSetLog has a file to write to.
    ReadTrackerTest() : clock(1000), scoped(clock) { linktest::ensureLogsStarted(); }
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TConnectionState state;
};

TEST_F(ReadTrackerTest, silentTool_getsWholeOverallTimeout_thenNoResponse) {
    linktest::LogWatch watch(linktest::commsLog());
    {
        // The limits are 10000 ms overall and 5000 ms between bytes, counted from the clock value
        // at construction, 1000.
        TReadTracker tracker(&state, 10000, 5000);
        tracker.vSetLog(linktest::commsLog());
        clock.advance(10000);
        // At exactly 10000 ms elapsed nothing is raised. A limit counts as exceeded only past it,
        // so 10001 is the first failing value.
        EXPECT_NO_THROW(tracker.vCheck(false)) << "the deadline itself is still in time";
        clock.advance(1);
        try {
            tracker.vCheck(false);
            FAIL() << "no exception";
        } catch (const ENoResponse& e) {
            EXPECT_EQ(e.iGetElapsed(), 10001);
            EXPECT_STREQ(e.what(), "Timed Out: No Response");
        }
    }
    // These are checked after the tracker's block has ended, once the read is over.
    EXPECT_EQ(state.iGetFailures(), 1u);
    EXPECT_FALSE(state.bCompletedInTime());
    // End is the start, 1000, plus the 10000 limit, giving 11000. Last and Next are 0 because no
    // byte arrived.
    EXPECT_TRUE(watch.waitFor(":Erro:No response: Last: 0, Next: 0, Start: 1000, End: 11000"));
}

TEST_F(ReadTrackerTest, firstByteHasNoInterByteDeadline_laterGapDoes) {
    TReadTracker tracker(&state, 20000, 5000);
    clock.advance(6000);
    // 6000 ms without a byte passes even though it exceeds the 5000 gap, because the gap limit
    // starts only after the first byte.
    EXPECT_NO_THROW(tracker.vCheck(false));
    tracker.vByteReceived();
    clock.advance(5000);
    EXPECT_NO_THROW(tracker.vCheck(false));
    // 5001 ms after the byte at 7000 is past the 5000 gap, while 11001 elapsed is still within the
    // 20000 overall limit.
    clock.advance(1);
    try {
        tracker.vCheck(false);
        FAIL() << "no exception";
    } catch (const ERxTooLongBetweenBytes& e) {
        EXPECT_EQ(e.iGetElapsed(), 5001);
        EXPECT_STREQ(e.what(), "Timed Out: Too Long Between Bytes");
    }
}

TEST_F(ReadTrackerTest, lateOverallWinsOverSlowBytes) {
    linktest::LogWatch watch(linktest::commsLog());
    TReadTracker tracker(&state, 10000, 5000);
    tracker.vSetLog(linktest::commsLog());
    clock.advance(6000);
    tracker.vByteReceived();
    clock.advance(4001); // 10001 overall, 4001 since the byte
    try {
        tracker.vCheck(false);
        FAIL() << "no exception";
    } catch (const ERxTooLongBetweenBytes&) {
        FAIL() << "the overall deadline is checked first";
    } catch (const ERxTimedOut& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Timed Out: Did Not Finish Read - Last: 7000, Next: 12000", 0),
                  0u)
            << e.what();
        EXPECT_EQ(e.iGetElapsed(), 10001);
    }
    EXPECT_TRUE(watch.waitFor(":Erro:Incomplete Read: Last: 7000, Next: 12000, Start: 1000, End: 11000"));
}

TEST_F(ReadTrackerTest, cancelBeatsEverything_andCountsAsFailure) {
    {
        TReadTracker tracker(&state, 10, 5);
        clock.advance(100);
        // The cancel flag wins even though both deadlines are long past (100 ms against limits of
        // 10 and 5).
        EXPECT_THROW(tracker.vCheck(true), EConnCancelOverride);
    }
    EXPECT_EQ(state.iGetFailures(), 1u);
}

TEST_F(ReadTrackerTest, completedRead_countsSuccessInTime) {
    {
        TReadTracker tracker(&state, 10000, 5000);
        // Constructing a tracker marks a read pending on the shared state. Completing it and
        // ending the block clears the mark and counts a success.
        EXPECT_TRUE(state.bIsReadPending());
        clock.advance(300);
        tracker.vByteReceived();
        tracker.vComplete();
    }
    EXPECT_EQ(state.iGetSuccesses(), 1u);
    EXPECT_TRUE(state.bCompletedInTime());
    EXPECT_FALSE(state.bIsReadPending());
    EXPECT_TRUE(state.bIsRecoverable());
}

TEST_F(ReadTrackerTest, withoutLog_raisesSameAndWritesNothing) {
    linktest::LogWatch watch(linktest::commsLog());
    TReadTracker tracker(&state, 5, 5);
    clock.advance(6);
    EXPECT_THROW(tracker.vCheck(false), ENoResponse);
    // flush returns everything written since the watch began, so the absence of "No response"
    // shows that a tracker without a log writes nothing.
    EXPECT_EQ(watch.flush().find("No response"), std::string::npos);
}

TEST_F(ReadTrackerTest, deadlinesSurviveTickWrap) {
    // The clock starts 256 ms below 2^32, so the 600 ms advance crosses the 32-bit boundary.
    plat::ManualClock wrapClock(0xFFFFFF00LL);
    plat::ScopedClock s(wrapClock);
    TReadTracker tracker(&state, 1000, 500);
    wrapClock.advance(600); // tick counter wrapped meanwhile
    EXPECT_NO_THROW(tracker.vCheck(false));
    wrapClock.advance(401);
    // 1001 ms elapsed is past the 1000 overall limit despite the wrap. No byte arrived, so the
    // error is ENoResponse.
    EXPECT_THROW(tracker.vCheck(false), ENoResponse);
}

} // namespace
