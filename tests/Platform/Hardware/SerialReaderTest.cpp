// The serial port with its own reader thread, over a pseudo-terminal whose
// master side the test plays. Read time-outs run on the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialReader.h"
#include "support/PseudoTerminal.h"
#include "support/TestSupport.h"

namespace {

using kvtest::Pty;

/// Real-time wait for a condition another thread makes true (bounded).
bool eventually(const std::function<bool()>& condition) {
    // Callers wrap this in ASSERT_TRUE or EXPECT_TRUE, so a condition that the reader thread never
    // makes true shows up as a failed check rather than a hung test.
    return kvtest::waitUntil(condition);
}

class SerialReaderTest : public ::testing::Test {
protected:
    // Members are built in declaration order (clock, scoped, pty, reader) and destroyed in
    // reverse, so the manual clock is installed before the reader exists and stays in place until
    // the reader is gone.
    SerialReaderTest() : scoped(clock) {
        reader.setDeviceName(pty.slave);
        // The first value is the read time-out that the silence test measures as 1000 ms on the
        // manual clock.
        reader.setTimeouts(1000, 250);
    }
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    Pty pty;
    plat::SerialReader reader;
};

TEST_F(SerialReaderTest, readUntil_returnsOneReplyWithItsTerminator_andKeepsTheRest) {
    reader.open();
    ASSERT_TRUE(reader.isOpen());
    reader.write("D");
    // What the reader writes arrives on the master side of the pseudo-terminal, so the test sees
    // it as the device would.
    EXPECT_EQ(pty.readMaster(1), "D");

    // Two whole replies and a partial one come in one write; each readUntil returns up to and
    // including the terminator and leaves the rest buffered.
    ASSERT_TRUE(pty.writeMaster("first\nsecond\npart"));
    EXPECT_EQ(reader.readUntil('\n'), "first\n");
    EXPECT_EQ(reader.readUntil('\n'), "second\n");
    // The 4 bytes of "part" may still be on their way from the reader thread, so the count is
    // polled before they are taken.
    ASSERT_TRUE(eventually([&] { return reader.inputCount() == 4; }));
    // readAvailable takes everything buffered, terminator or not, which leaves the count at zero.
    EXPECT_EQ(reader.readAvailable(), "part");
    EXPECT_EQ(reader.inputCount(), 0u);
}

TEST_F(SerialReaderTest, silence_timesOutOnTheTestClock_keepingThePartialReply) {
    reader.open();
    ASSERT_TRUE(pty.writeMaster("no end yet"));
    // "no end yet" is 10 bytes; waiting for all of them makes the time-out below act on a complete
    // partial reply.
    ASSERT_TRUE(eventually([&] { return reader.inputCount() == 10; }));
    const int64_t before = clock.nowMs();
    EXPECT_THROW(reader.readUntil('\n'), plat::ESerialTimeout);
    EXPECT_GE(clock.nowMs() - before, 1000);
    EXPECT_LT(clock.nowMs() - before, 1100) << "the time-out is the configured one";
    // The time-out drops nothing, so the later newline completes the same 10 bytes into one reply.
    EXPECT_EQ(reader.inputCount(), 10u);
    ASSERT_TRUE(pty.writeMaster("\n"));
    EXPECT_EQ(reader.readUntil('\n'), "no end yet\n");
}

TEST_F(SerialReaderTest, receivedCallback_canPurgeAPileUpOnTheReaderThread) {
    constexpr size_t limit = 2500;
    std::atomic<size_t> largestSeen{0};
    std::atomic<int> purges{0};
    // The callback runs on the reader thread with the number of bytes waiting; purging from inside
    // it is what the test exercises.
    reader.setOnReceived([&](size_t waiting) {
        largestSeen = std::max(largestSeen.load(), waiting);
        if (waiting > limit) {
            reader.purgeInput();
            ++purges;
        }
    });
    reader.open();
    ASSERT_TRUE(pty.writeMaster(std::string(3000, 'x')));
    ASSERT_TRUE(eventually([&] { return purges.load() > 0; })) << "3000 bytes waiting are purged";
    // Whatever came after the purge stays below the limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(reader.inputCount(), limit);
    // At least one callback saw more than 2500 bytes waiting, so the purge was triggered by the
    // pile-up itself.
    EXPECT_GT(largestSeen.load(), limit);
}

TEST_F(SerialReaderTest, deviceGone_isAnErrorNotATimeout_afterTheBytesAlreadyReceived) {
    reader.open();
    ASSERT_TRUE(pty.writeMaster("last words\n"));
    ASSERT_TRUE(eventually([&] { return reader.inputCount() == 11; }));
    // Closing the master hangs up the slave; the reader thread records a failure text that the
    // next wait polls for.
    pty.closeMaster();
    ASSERT_TRUE(eventually([&] { return !reader.failure().empty(); }));
    // Bytes received before the hang-up are still handed out first.
    EXPECT_EQ(reader.readUntil('\n'), "last words\n");
    try {
        // With nothing buffered and the port failed, the read must raise EComError carrying the
        // same text as failure().
        reader.readUntil('\n');
        FAIL() << "a hung-up port must raise";
    } catch (const plat::ESerialTimeout&) {
        FAIL() << "a hung-up port is not a time-out";
    } catch (const plat::EComError& e) {
        EXPECT_EQ(std::string(e.what()), reader.failure());
    }
    // After the failure, writing raises as well.
    EXPECT_THROW(reader.write("D"), plat::EComError);
}

TEST_F(SerialReaderTest, close_endsAReadWaitingOnAnotherThread) {
    // Real time here: the waiting read must end because of close(), not of
    // its own (long) time-out.
    kvtest::WatchedSteadyClock steady;
    // This ScopedClock puts the watched real clock in place of the fixture's manual clock for the
    // rest of this test.
    plat::ScopedClock real(steady);
    // A time-out long enough that the read can only end through close().
    reader.setTimeouts(60000, 250);
    reader.open();
    // The read runs on its own thread and returns a label for how it ended, so the test thread can
    // call close() meanwhile.
    auto waiting = std::async(std::launch::async, [&] {
        try {
            reader.readUntil('\n');
        } catch (const plat::ESerialTimeout&) {
            return std::string("timeout");
        } catch (const plat::EComError& e) {
            return std::string(e.what());
        }
        return std::string("reply");
    });
    // Closed only once the read waits (a read begun after the close would
    // end the same way without showing anything).
    EXPECT_TRUE(eventually([&] { return steady.waitSteps() > 0; })) << "the read never waited";
    reader.close();
    ASSERT_EQ(waiting.wait_for(kvtest::WAIT_LIMIT), std::future_status::ready);
    // The waiting read ends with an EComError whose text is this exact message.
    EXPECT_EQ(waiting.get(), "Serial port closed");
    EXPECT_FALSE(reader.isOpen());
}

TEST(SerialReaderOpenTest, openFailure_raisesAndStaysClosed) {
    // No fixture here, so the reader runs on whatever clock is installed by default.
    plat::SerialReader reader;
    reader.setDeviceName("/nonexistent/tty");
    EXPECT_THROW(reader.open(), plat::EComError);
    EXPECT_FALSE(reader.isOpen());
    // A reader that never opened raises on a read instead of waiting for data.
    EXPECT_THROW(reader.readUntil('\n'), plat::EComError);
}

} // namespace
