// The UDP listener over loopback: the newest datagram with its sequence, the
// sender filter, the local address, the errors, and a stop that ends a wait.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/UdpReceiver.h"
#include "support/TestSupport.h"

namespace {

/// Sends one datagram to 127.0.0.1:port from the given local address.
void sendFrom(const char* fromAddress, uint16_t port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Zeroing leaves the port at 0, so binding picks a free source port and sets the source
    // address that the receiver reports as sender. Every 127.x address is loopback.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, fromAddress, &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

// The datagram's bytes as a string, for comparison with the text that was sent.
std::string text(const plat::UdpDatagram& d) {
    return std::string(d.bytes.begin(), d.bytes.end());
}

// Each test gets a fresh receiver set to a port the support code reports as free. Start is left to
// the test, so filters and addresses can be set first.
class UdpReceiverTest : public ::testing::Test {
protected:
    UdpReceiverTest() : port(kvtest::freeUdpPort()) { receiver.setPort(port); }
    uint16_t port;
    plat::UdpReceiver receiver;
};

// waitNewer(seq, ms) returns the newest datagram whose sequence is above seq, or nothing at
// time-out. "two" may be replaced before it is read, so the loop waits for "three". Its sequence
// is two past the one for "one" because every datagram takes a number, whether it is read or not.
TEST_F(UdpReceiverTest, keepsTheNewestDatagram_andAReaderSeesEachSequenceOnce) {
    receiver.start();
    ASSERT_TRUE(receiver.isActive());
    sendFrom("127.0.0.1", port, "one");
    auto first = receiver.waitNewer(0, kvtest::WAIT_LIMIT_MS);
    ASSERT_TRUE(first);
    EXPECT_EQ(text(*first), "one");
    EXPECT_EQ(first->sender, "127.0.0.1");

    sendFrom("127.0.0.1", port, "two");
    sendFrom("127.0.0.1", port, "three");
    std::optional<plat::UdpDatagram> newest;
    const auto end = std::chrono::steady_clock::now() + kvtest::WAIT_LIMIT;
    while (std::chrono::steady_clock::now() < end && (!newest || text(*newest) != "three"))
        newest = receiver.waitNewer(first->sequence, 100);
    ASSERT_TRUE(newest);
    EXPECT_EQ(text(*newest), "three");
    EXPECT_EQ(newest->sequence, first->sequence + 2);
    EXPECT_EQ(receiver.lastSequence(), newest->sequence);

    // The 2000 ms time-out is measured on the installed ManualClock.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    const int64_t before = clock.nowMs();
    EXPECT_FALSE(receiver.waitNewer(newest->sequence, 2000)) << "nothing newer: a time-out";
    EXPECT_GE(clock.nowMs() - before, 2000);
}

TEST_F(UdpReceiverTest, senderFilter_dropsOtherHosts) {
    receiver.setSenderFilter("127.0.0.2");
    receiver.start();
    sendFrom("127.0.0.1", port, "stranger");
    sendFrom("127.0.0.2", port, "the unit");
    auto got = receiver.waitNewer(0, kvtest::WAIT_LIMIT_MS);
    ASSERT_TRUE(got);
    EXPECT_EQ(text(*got), "the unit");
    EXPECT_EQ(got->sender, "127.0.0.2");
    // The drop is counted on the receiving side, possibly after "the unit" has been delivered, so
    // the test waits for a nonzero count before checking that it is exactly 1.
    EXPECT_TRUE(kvtest::waitUntil([&] { return receiver.filteredCount() != 0; }));
    EXPECT_EQ(receiver.filteredCount(), 1u);
}

TEST_F(UdpReceiverTest, localAddress_bindsThatInterfaceOnly) {
    receiver.setLocalAddress("127.0.0.3");
    receiver.start();
    // A datagram to 127.0.0.1 does not reach a listener bound to 127.0.0.3.
    sendFrom("127.0.0.1", port, "elsewhere");
    // Nothing can arrive here, so the check only needs the short time-out to pass.
    EXPECT_FALSE(receiver.waitNewer(0, 50));
}

// bytes is cut to MAX_DATAGRAM, while fullSize keeps the 5000 bytes that were sent.
TEST_F(UdpReceiverTest, oversizeDatagram_isCutToTheBuffer_withItsFullSize) {
    receiver.start();
    sendFrom("127.0.0.1", port, std::string(5000, 'z'));
    auto got = receiver.waitNewer(0, kvtest::WAIT_LIMIT_MS);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes.size(), plat::UdpReceiver::MAX_DATAGRAM);
    EXPECT_EQ(got->fullSize, 5000u);
}

// An unparsable local address or sender filter makes start throw ENetError and leaves the receiver
// inactive.
TEST_F(UdpReceiverTest, badAddressesAndABusyPort_raiseAndStayStopped) {
    const struct {
        const char* local;
        const char* sender;
    } rows[] = {{"not-an-address", ""}, {"", "999.1.1.1"}};
    for (const auto& row : rows) {
        plat::UdpReceiver r;
        r.setPort(port);
        r.setLocalAddress(row.local);
        r.setSenderFilter(row.sender);
        EXPECT_THROW(r.start(), plat::ENetError) << row.local << " / " << row.sender;
        EXPECT_FALSE(r.isActive());
    }
    // A port held by a socket without address reuse cannot be bound.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_THROW(receiver.start(), plat::ENetError);
    EXPECT_FALSE(receiver.isActive());
    ::close(holder);
}

TEST_F(UdpReceiverTest, stop_endsAWaitOnAnotherThread_andARestartKeepsTheSequenceGoing) {
    // waitSteps counts the clock's wait steps, which lets the test see that the other thread is
    // inside waitNewer before it stops the receiver.
    kvtest::WatchedSteadyClock steady;
    plat::ScopedClock real(steady);
    receiver.start();
    sendFrom("127.0.0.1", port, "before");
    auto first = receiver.waitNewer(0, kvtest::WAIT_LIMIT_MS);
    ASSERT_TRUE(first);
    const int stepsBefore = steady.waitSteps();
    // A 60 s wait can end in time only through stop, which makes waitNewer throw ENetError with
    // "UDP listener stopped".
    auto waiting = std::async(std::launch::async, [&] {
        try {
            receiver.waitNewer(first->sequence, 60000);
        } catch (const plat::ENetError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    });
    // Stopped only once the other thread waits (a wait begun after the stop
    // would end the same way without showing anything).
    EXPECT_TRUE(kvtest::waitUntil([&] { return steady.waitSteps() > stepsBefore; })) << "it never waited";
    receiver.stop();
    ASSERT_EQ(waiting.wait_for(kvtest::WAIT_LIMIT), std::future_status::ready);
    EXPECT_EQ(waiting.get(), "UDP listener stopped");

    // After a restart lastSequence reads 0, yet numbering goes on, so "after" gets a sequence
    // above the one taken before the stop.
    receiver.start();
    EXPECT_EQ(receiver.lastSequence(), 0u) << "nothing taken since the restart";
    sendFrom("127.0.0.1", port, "after");
    auto second = receiver.waitNewer(first->sequence, kvtest::WAIT_LIMIT_MS);
    ASSERT_TRUE(second);
    EXPECT_EQ(text(*second), "after");
    EXPECT_GT(second->sequence, first->sequence);
}

} // namespace
