// The POSIX TCP client against a loopback peer played by the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Platform/Exceptions.h"
#include "Platform/TcpClient.h"
#include "support/TestSupport.h"

namespace {

/// A listening socket on a free loopback port, and the one connection it accepts.
class Peer {
public:
    // Binds with port 0, left zero by a{}, so the system picks a free loopback port, which
    // getsockname reads back. backlog is passed to listen so a test can make the queue small.
    explicit Peer(int backlog = 4) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, backlog);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Peer() {
        closeConnection();
        closeListener();
    }
    // Waits up to 5 seconds for a connection. It returns false on a time-out or a failed accept,
    // so a test can ASSERT on it.
    bool accept() {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        m_conn = ::accept(m_listen, nullptr, nullptr);
        return m_conn >= 0;
    }
    // MSG_NOSIGNAL makes sending to a closed connection return an error instead of raising SIGPIPE
    // in the test process.
    void send(const std::string& bytes) { ::send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Collects up to n bytes, reading no more than what is still wanted and at most 256 per recv.
    // It stops early after 5 seconds of silence, on end of stream or on error, so the result may
    // be shorter than n.
    std::string receive(size_t n) {
        std::string out;
        while (out.size() < n) {
            pollfd p{m_conn, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            char buf[256];
            const ssize_t r = ::recv(m_conn, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0)
                break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }
    // Setting the descriptor to -1 makes a second call, or the destructor after an explicit close,
    // do nothing.
    void closeConnection() {
        if (m_conn >= 0)
            ::close(m_conn);
        m_conn = -1;
    }
    void closeListener() {
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }
    int port = 0;

private:
    int m_listen = -1;
    int m_conn = -1;
};

// The string starts as n NUL bytes and readExact overwrites all of them, or raises.
std::string readString(plat::ITcpClient& client, size_t n, uint32_t timeoutMs = 2000) {
    std::string out(n, '\0');
    client.readExact(reinterpret_cast<uint8_t*>(out.data()), n, timeoutMs);
    return out;
}

int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

/// The most a wait that has ended may have taken (real time): what a loaded
/// machine may add to it, far below what a wait that never ends would take.
const int64_t SLACK_MS = kvtest::WAIT_LIMIT.count();

TEST(TcpClientTest, bytesTravelBothWays_andTheLinkReportsConnected) {
    Peer peer;
    plat::TcpClient client;
    EXPECT_FALSE(client.connected());
    client.connect("127.0.0.1", peer.port, 2000);
    ASSERT_TRUE(peer.accept());
    EXPECT_TRUE(client.connected());

    // The length is given explicitly because the bytes contain NULs that would otherwise end the
    // string.
    const std::string request("\x36\x00\x00\x00\x01\x00", 6);
    client.sendAll(reinterpret_cast<const uint8_t*>(request.data()), request.size(), 2000);
    EXPECT_EQ(peer.receive(request.size()), request);

    peer.send(std::string("rig\0reply", 9));
    EXPECT_TRUE(client.connected()) << "waiting bytes are not an end of stream";
    EXPECT_EQ(readString(client, 9), std::string("rig\0reply", 9));

    client.close();
    EXPECT_FALSE(client.connected());
}

TEST(TcpClientTest, lengthPrefixedBlock_readsCountAndBytes_refusesOverCapWithoutReading) {
    Peer peer;
    plat::TcpClient client;
    client.connect("127.0.0.1", peer.port, 2000);
    ASSERT_TRUE(peer.accept());

    // The count is read as a 4-byte big-endian number: 00 00 00 03 gives 3, and 00 01 00 00 gives
    // 65536, which is over the cap of 1024.
    peer.send(std::string("\x00\x00\x00\x03"
                          "abc",
                          7));
    auto block = client.readLengthPrefixed(1024, 2000);
    EXPECT_FALSE(block.refused);
    EXPECT_EQ(block.count, 3u);
    EXPECT_EQ(std::string(block.bytes.begin(), block.bytes.end()), "abc");

    // A count over the cap: the client reads the count only, so what
    // follows is still there to read.
    peer.send(std::string("\x00\x01\x00\x00"
                          "next",
                          8));
    block = client.readLengthPrefixed(1024, 2000);
    EXPECT_TRUE(block.refused);
    EXPECT_EQ(block.count, 65536u);
    EXPECT_TRUE(block.bytes.empty());
    EXPECT_EQ(readString(client, 4), "next");
}

TEST(TcpClientTest, readWithNothingComing_timesOutWithinItsLimit) {
    Peer peer;
    plat::TcpClient client;
    client.connect("127.0.0.1", peer.port, 2000);
    ASSERT_TRUE(peer.accept());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(readString(client, 4, 150), plat::ENetTimeout);
    const int64_t elapsed = msSince(start);
    // The lower bound of 140 rather than 150 allows for timers that end a few milliseconds early.
    // The upper bound allows SLACK_MS for a loaded machine.
    EXPECT_GE(elapsed, 140);
    EXPECT_LT(elapsed, 150 + SLACK_MS);
    EXPECT_TRUE(client.connected()) << "a time-out alone does not end the connection";
}

// The peer sends 2 of the 4 wanted bytes and then closes, so the read hits end of stream and must
// raise ENetClosed rather than time out.
TEST(TcpClientTest, peerClosingMidRead_raisesClosed_andTheLinkIsNoLongerConnected) {
    Peer peer;
    plat::TcpClient client;
    client.connect("127.0.0.1", peer.port, 2000);
    ASSERT_TRUE(peer.accept());
    peer.send("ab");
    peer.closeConnection();
    EXPECT_THROW(readString(client, 4), plat::ENetClosed);
    EXPECT_FALSE(client.connected());
}

TEST(TcpClientTest, peerClosingWhileIdle_isSeenWithoutAnyRead) {
    Peer peer;
    plat::TcpClient client;
    client.connect("127.0.0.1", peer.port, 2000);
    ASSERT_TRUE(peer.accept());
    peer.closeConnection();
    // No read is made, so connected() itself must detect that the peer has closed; waitUntil polls
    // it until then.
    EXPECT_TRUE(kvtest::waitUntil([&] { return !client.connected(); }));
}

TEST(TcpClientTest, failedConnects_raiseNetErrorsAndLeaveTheClientClosed) {
    struct Case {
        const char* name;
        int32_t port;
    };
    Peer closed;
    const int closedPort = closed.port;
    // The port was just in use and now has no listener, so a connect there is refused at once.
    closed.closeListener(); // nothing listens there any more: refused
    const Case cases[] = {
        {"refused", closedPort}, {"port 0", 0}, {"port above 65535", 70000}, {"negative", -1}};
    // A time-out far beyond the slack: an error that waits for it shows.
    const auto timeoutMs = static_cast<uint32_t>(4 * SLACK_MS);
    for (const Case& c : cases) {
        plat::TcpClient client;
        const auto start = std::chrono::steady_clock::now();
        try {
            client.connect("127.0.0.1", c.port, timeoutMs);
            ADD_FAILURE() << c.name << ": connected";
        } catch (const plat::ENetTimeout&) {
            ADD_FAILURE() << c.name << ": a time-out instead of an error at once";
        } catch (const plat::ENetError& e) {
            EXPECT_FALSE(std::string(e.what()).empty()) << c.name;
        }
        EXPECT_LT(msSince(start), SLACK_MS) << c.name;
        EXPECT_FALSE(client.connected()) << c.name;
    }
}

TEST(TcpClientTest, connectThatIsNeverAnswered_timesOut) {
    // A listener with a backlog of 0 that never accepts completes one
    // handshake; Linux drops the SYNs of further attempts while its queue is
    // full, so the next connect hangs until the client gives up.
    Peer peer(0);
    // The fillers stay alive until the end of the test, so their pending connections keep the
    // listener's queue full. Their time-outs are expected and ignored.
    std::vector<plat::TcpClient> fillers(2);
    for (auto& f : fillers) {
        try {
            f.connect("127.0.0.1", peer.port, 100);
        } catch (const plat::ENetTimeout&) {
        }
    }
    plat::TcpClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.connect("127.0.0.1", peer.port, 200), plat::ENetTimeout);
    const int64_t elapsed = msSince(start);
    // As with reads, 190 allows the time-out timer to end slightly early.
    EXPECT_GE(elapsed, 190);
    EXPECT_LT(elapsed, 200 + SLACK_MS);
    EXPECT_FALSE(client.connected());
}

// A client that never connected must raise ENetClosed on both send and read, whatever the
// time-out.
TEST(TcpClientTest, sendAndReadWhileClosed_raiseClosed) {
    plat::TcpClient client;
    const uint8_t byte = 0;
    uint8_t in = 0;
    EXPECT_THROW(client.sendAll(&byte, 1, 100), plat::ENetClosed);
    EXPECT_THROW(client.readExact(&in, 1, 100), plat::ENetClosed);
}

} // namespace
