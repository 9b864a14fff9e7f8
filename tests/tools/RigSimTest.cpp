// The simulated rig seen from raw TCP clients: what it answers, how it
// serves several connections and how its faults look on the wire.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "DeviceLibrary/Codec/LittleEndian.h"
#include "Platform/Exceptions.h"
#include "Platform/TcpClient.h"
#include "support/TestSupport.h"
#include "tools/sim/Rig/RigSim.h"

namespace {

// Builds a 54-byte request: the length 54 at offset 0, a fixed 1 at offset 4, the request type at
// 6, the axis at 8 and the target as a double at 10. In these tests type 3 reads an axis, type 7
// moves it to the target, and any other type gets a failed answer.
std::array<uint8_t, 54> request(uint16_t type, uint16_t axis, double target = 0) {
    std::array<uint8_t, 54> r{};
    lePut<uint32_t>(&r[0], 54);
    lePut<uint16_t>(&r[4], 1);
    lePut<uint16_t>(&r[6], type);
    lePut<uint16_t>(&r[8], axis);
    lePut<double>(&r[10], target);
    return r;
}

struct Reply {
    uint32_t count = 0;
    uint16_t flags = 0;
    uint16_t axis = 0;
    double position = 0;
};

// Sends one request and waits for one length-prefixed reply of at most 1024 bytes. A block shorter
// than 22 bytes leaves flags, axis and position at zero, so a short reply shows up as zeros and is
// never read past its end.
Reply ask(plat::TcpClient& client, const std::array<uint8_t, 54>& r, uint32_t timeoutMs = 3000) {
    client.sendAll(r.data(), r.size(), 1000);
    const auto block = client.readLengthPrefixed(1024, timeoutMs);
    Reply reply;
    reply.count = block.count;
    if (block.bytes.size() >= 22) {
        reply.flags = leGet<uint16_t>(&block.bytes[8]);
        reply.axis = leGet<uint16_t>(&block.bytes[12]);
        reply.position = leGet<double>(&block.bytes[14]);
    }
    return reply;
}

// Port 0 lets the rig pick a free port, which the tests read back with rig.port(); moveTimeMs 0
// makes moves end at once. Axes 1, 2 and 3 start at 10, 20 and 30, so each axis can be told apart
// by its value.
kvsim::RigSimConfig quickConfig() {
    kvsim::RigSimConfig config;
    config.port = 0;
    config.moveTimeMs = 0;
    // Far enough after a read's 100 ms time-out that a loaded machine
    // cannot wake the reader only once the reply is there.
    config.lateReplyMs = 1000;
    config.azimuth = 10;
    config.dip = 20;
    config.toolFace = 30;
    return config;
}

TEST(RigSimTest, answersReadsAndMoves_andRecordsEveryRequestWithItsConnection) {
    kvsim::RigSim rig(quickConfig());
    ASSERT_TRUE(rig.start()) << rig.error();
    plat::TcpClient a, b;
    a.connect("127.0.0.1", rig.port(), 2000);
    b.connect("127.0.0.1", rig.port(), 2000);

    // Reads axis 2 (dip, 20) on connection a; 38 is the length a normal reply carries.
    Reply r = ask(a, request(3, 2));
    EXPECT_EQ(r.count, 38u);
    EXPECT_EQ(r.axis, 2);
    EXPECT_EQ(r.position, 20);
    // A move on connection b answers with the new position and also changes what the rig itself
    // holds.
    r = ask(b, request(7, 3, 123.5));
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.position, 123.5);
    EXPECT_EQ(rig.position(3), 123.5);
    r = ask(a, request(9, 1));
    EXPECT_EQ(r.flags, 0xFF) << "an unknown request type is answered as failed";

    // Three requests were sent, a, b, a, so the first and third share a connection id and the
    // second has another one.
    const auto seen = rig.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].connection, seen[1].connection);
    EXPECT_EQ(seen[0].connection, seen[2].connection);
    EXPECT_EQ(seen[1].type, 7);
    EXPECT_EQ(seen[1].target, 123.5);
    EXPECT_EQ(rig.connectionsAccepted(), 2);
}

TEST(RigSimTest, slowMoveOnOneConnection_doesNotHoldUpAnother) {
    // The reader is answered with the old position: before the move ended,
    // so the move did not hold it up. The move lasts long enough that a
    // loaded machine cannot delay that answer past it.
    kvsim::RigSimConfig config = quickConfig();
    config.moveTimeMs = 3000;
    kvsim::RigSim rig(config);
    ASSERT_TRUE(rig.start());
    plat::TcpClient mover, reader;
    mover.connect("127.0.0.1", rig.port(), 2000);
    reader.connect("127.0.0.1", rig.port(), 2000);
    // The move is sent without reading its reply, so the mover's reply stays pending while the
    // reader asks.
    const auto move = request(7, 1, 45);
    mover.sendAll(move.data(), move.size(), 1000);
    // Waits until the rig has the move before reading; otherwise the read could come first and
    // prove nothing.
    ASSERT_TRUE(rig.waitForRequests(1, kvtest::WAIT_LIMIT_MS));
    EXPECT_EQ(ask(reader, request(3, 1)).position, 10) << "the move has not ended yet";
    const auto limitMs = config.moveTimeMs + kvtest::WAIT_LIMIT_MS;
    // The move's reply may take the whole move time, so its limit is the move time plus the usual
    // wait.
    EXPECT_EQ(mover.readLengthPrefixed(1024, limitMs).count, 38u);
    EXPECT_EQ(rig.position(1), 45);
}

TEST(RigSimTest, faultsOnTheWire) {
    struct Case {
        kvsim::RigFault fault;
        std::function<void(plat::TcpClient&)> check;
    };
    // Each case arms one fault for a single request and checks how that request looks to a raw
    // client.
    const Case cases[] = {
        {kvsim::RigFault::FailMove,
         [](plat::TcpClient& c) {
             // A failed move answers with flags 1 and the unchanged position of 10.
             const Reply r = ask(c, request(7, 1, 90));
             EXPECT_EQ(r.flags, 1);
             EXPECT_EQ(r.position, 10);
         }},
        {kvsim::RigFault::WrongCount,
         [](plat::TcpClient& c) { EXPECT_EQ(ask(c, request(3, 1)).count, 40u); }},
        {kvsim::RigFault::HugeCount,
         [](plat::TcpClient& c) {
             // The huge length is far above the 1024-byte limit, so the client refuses the block
             // but still reports the count it saw.
             c.sendAll(request(3, 1).data(), 54, 1000);
             const auto block = c.readLengthPrefixed(1024, 3000);
             EXPECT_TRUE(block.refused);
             EXPECT_EQ(block.count, 0xFFFFFFF0u);
         }},
        {kvsim::RigFault::NoReply,
         [](plat::TcpClient& c) { EXPECT_THROW(ask(c, request(3, 1), 600), plat::ENetTimeout); }},
        {kvsim::RigFault::LateReply,
         [](plat::TcpClient& c) {
             // The 100 ms read gives up long before the 1000 ms late reply, and the reply then
             // arrives on the same connection within the wait limit.
             EXPECT_THROW(ask(c, request(3, 1), 100), plat::ENetTimeout);
             EXPECT_EQ(c.readLengthPrefixed(1024, kvtest::WAIT_LIMIT_MS).count, 38u)
                 << "the reply still comes, late";
         }},
        {kvsim::RigFault::CloseMidReply,
         [](plat::TcpClient& c) { EXPECT_THROW(ask(c, request(3, 1)), plat::ENetClosed); }},
        {kvsim::RigFault::WrongAxis, [](plat::TcpClient& c) { EXPECT_EQ(ask(c, request(3, 2)).axis, 3); }},
    };
    // A fresh rig for each case keeps a fault, or an unread reply, from leaking into the next
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(kvsim::rigFaultName(c.fault));
        kvsim::RigSim rig(quickConfig());
        ASSERT_TRUE(rig.start());
        plat::TcpClient client;
        client.connect("127.0.0.1", rig.port(), 2000);
        rig.setFault(c.fault, 1);
        c.check(client);
    }
}

TEST(RigSimTest, faultCountAndStart_pickWhichRequestsAreHit) {
    kvsim::RigSim rig(quickConfig());
    ASSERT_TRUE(rig.start());
    plat::TcpClient client;
    client.connect("127.0.0.1", rig.port(), 2000);
    // A count of 2 from index 1: request 0 is untouched, requests 1 and 2 are hit, and request 3
    // is normal again.
    rig.setFault(kvsim::RigFault::WrongAxis, 2, 1);
    // Elements of a braced initializer list are evaluated left to right, so axes[i] is the answer
    // to the i-th request.
    const uint16_t axes[] = {ask(client, request(3, 1)).axis, ask(client, request(3, 1)).axis,
                             ask(client, request(3, 1)).axis, ask(client, request(3, 1)).axis};
    EXPECT_EQ(axes[0], 1);
    EXPECT_EQ(axes[1], 2);
    EXPECT_EQ(axes[2], 2);
    EXPECT_EQ(axes[3], 1);
}

TEST(RigSimTest, refusedConnections_untilTheFaultIsCleared) {
    kvsim::RigSim rig(quickConfig());
    ASSERT_TRUE(rig.start());
    // The port is saved before the fault, so the check after clearing compares against the port
    // the rig had first.
    const uint16_t port = rig.port();
    rig.setFault(kvsim::RigFault::RefuseConnection);
    plat::TcpClient client;
    EXPECT_THROW(client.connect("127.0.0.1", port, 1000), plat::ENetError);
    rig.setFault(kvsim::RigFault::None);
    EXPECT_EQ(rig.port(), port) << "listens on the same port again";
    client.connect("127.0.0.1", port, 1000);
    // Axis 3 answers 30, so the new connection is served normally.
    EXPECT_EQ(ask(client, request(3, 3)).position, 30);
}

TEST(RigSimTest, faultNames_readBack) {
    for (kvsim::RigFault f :
         {kvsim::RigFault::None, kvsim::RigFault::FailMove, kvsim::RigFault::WrongCount,
          kvsim::RigFault::HugeCount, kvsim::RigFault::NoReply, kvsim::RigFault::LateReply,
          kvsim::RigFault::CloseMidReply, kvsim::RigFault::WrongAxis, kvsim::RigFault::RefuseConnection}) {
        kvsim::RigFault back = kvsim::RigFault::None;
        // Each name maps back to its own fault.
        EXPECT_TRUE(kvsim::rigFaultFromName(kvsim::rigFaultName(f), back));
        EXPECT_EQ(back, f) << kvsim::rigFaultName(f);
    }
    kvsim::RigFault unused;
    // A string that names no fault is rejected.
    EXPECT_FALSE(kvsim::rigFaultFromName("sometimes", unused));
}

} // namespace
