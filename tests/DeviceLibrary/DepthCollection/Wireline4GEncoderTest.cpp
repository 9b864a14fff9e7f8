// The 4G wireline encoder: its packet parser against packets laid out byte by
// byte, which datagrams are packets (by their version's length), and reads
// over loopback UDP from the simulated unit (each version, a short version 2
// datagram read, short and stray datagrams ignored, silence, a tension scale of 0, the
// listener's port, addresses and disconnect). Waits run on the test clock;
// a read begins once the listener has taken what the unit sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/ReadingFallback.h"
#include "DeviceLibrary/DepthCollection/Wireline4GEncoder.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/UdpReceiver.h"
#include "support/TestSupport.h"
#include "tools/sim/Depth/Wireline4GSim.h"

namespace {

constexpr double FT = 3.2808398950132;
constexpr double LB = 2.2046226218488;

/// A packet with every byte 0xEE except the fields given, written at the
/// offsets of the unit's layout (little-endian), independently of the
/// encoder's own constants.
struct Fields {
    uint16_t version = 2, scale = 10, units = 1;
    int32_t depth = 12345, oldTension = 500;
    uint32_t speed = 300;
    uint16_t direction = 1;
    uint32_t tensionScale = 0xEEEEEEEE;
    int32_t newTension = int32_t(0xEEEEEEEE);
};

TWireline4GEncoder::TPacket packet(const Fields& f) {
    TWireline4GEncoder::TPacket p;
    p.fill(0xEE);
    auto put = [&](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            p[at + i] = uint8_t(v >> (8 * i));
    };
    put(21, f.version, 2);
    put(29, f.scale, 2);
    put(31, f.units, 2);
    put(33, uint32_t(f.depth), 4);
    put(49, uint32_t(f.oldTension), 4);
    put(61, f.speed, 4);
    put(65, f.direction, 2);
    put(133, f.tensionScale, 4);
    put(137, uint32_t(f.newTension), 4);
    return p;
}

TEST(Wireline4GEncoderTest, parser_readsEachFieldAtItsPlace_forEachVersion) {
    struct Row {
        const char* what;
        Fields fields;
        double depth, speed, tension;
        TDepthPoint::TDirection direction;
    };
    std::vector<Row> rows;
    rows.push_back({"version 2, metric", Fields{}, 1234.5, 30.0, 500.0, TDepthPoint::Up});
    Fields imperial;
    imperial.units = 0;
    rows.push_back(
        {"version 2, feet and pounds", imperial, 1234.5 / FT, 30.0 / FT, 500.0 / LB, TDepthPoint::Up});
    Fields v3;
    v3.version = 3;
    v3.direction = 0;
    v3.tensionScale = 100;
    v3.newTension = 50000;
    v3.oldTension = 777;
    rows.push_back({"version 3, scaled tension", v3, 1234.5, 30.0, 500.0, TDepthPoint::Down});
    Fields v4unscaled;
    v4unscaled.version = 4;
    v4unscaled.scale = 0;
    v4unscaled.depth = -50;
    v4unscaled.oldTension = 321;
    v4unscaled.direction = 7;
    rows.push_back(
        {"version 4, no scale: old tension place", v4unscaled, -50.0, 300.0, 321.0, TDepthPoint::Stopped});
    Fields zeroTensionScale = v3;
    zeroTensionScale.version = 4;
    zeroTensionScale.tensionScale = 0;
    rows.push_back({"tension scale 0: no tension", zeroTensionScale, 1234.5, 30.0, -1.0, TDepthPoint::Down});
    Fields v1;
    v1.version = 1;
    v1.scale = 1;
    v1.depth = -7;
    rows.push_back({"version 1, negative depth", v1, -7.0, 300.0, 500.0, TDepthPoint::Up});

    for (const auto& row : rows) {
        TDepthPoint p;
        p.text = "kept";
        ASSERT_TRUE(TWireline4GEncoder::bParsePacket(packet(row.fields), p)) << row.what;
        EXPECT_NEAR(p.depth, row.depth, 1e-9) << row.what;
        EXPECT_NEAR(p.speed, row.speed, 1e-9) << row.what;
        EXPECT_NEAR(p.tension, row.tension, 1e-9) << row.what;
        EXPECT_EQ(p.direction, row.direction) << row.what;
        EXPECT_EQ(p.text, "kept") << row.what;
    }
    for (uint16_t version : {uint16_t(0), uint16_t(5), uint16_t(0xEEEE)}) {
        Fields f;
        f.version = version;
        TDepthPoint p;
        EXPECT_THROW(TWireline4GEncoder::bParsePacket(packet(f), p), EDepthEncoderError) << version;
        const auto bytes = packet(f);
        EXPECT_FALSE(TWireline4GEncoder::bIsAcceptable({bytes.begin(), bytes.end()})) << version;
    }
}

// Which datagrams are packets: each version needs the bytes up to the end of
// the last field it is read for (the direction for versions 1 and 2, the
// scaled tension for 3 and 4); the rest of the 173 bytes is zero-filled, and
// anything past them is left out.
TEST(Wireline4GEncoderTest, datagramLength_isCheckedAgainstItsVersionsFields_andZeroFilledTo173) {
    struct Row {
        uint16_t version;
        size_t size;
        bool packet;
    };
    const Row rows[] = {
        {1, 67, true},   {1, 66, false},  {2, 67, true},   {2, 66, false},  {3, 141, true},
        {3, 140, false}, {3, 67, false},  {4, 141, true},  {4, 140, false}, {2, 173, true},
        {4, 173, true},  {2, 4095, true}, {0, 173, false}, {5, 173, false}, {0xEEEE, 173, false},
        {2, 23, false},  {2, 22, false},  {2, 0, false},
    };
    for (const Row& row : rows) {
        Fields f;
        f.version = row.version;
        f.tensionScale = 100;
        f.newTension = 50000;
        const auto full = packet(f);
        std::vector<uint8_t> datagram(full.begin(), full.begin() + std::min(row.size, full.size()));
        datagram.resize(row.size, 0x11);
        const std::string what =
            "version " + std::to_string(row.version) + ", " + std::to_string(row.size) + " bytes";

        const auto read = TWireline4GEncoder::packetOf(datagram);
        EXPECT_EQ(TWireline4GEncoder::bIsAcceptable(datagram), row.packet) << what;
        ASSERT_EQ(read.has_value(), row.packet) << what;
        if (!row.packet)
            continue;
        for (size_t i = 0; i < read->size(); ++i)
            ASSERT_EQ((*read)[i], i < datagram.size() ? datagram[i] : 0) << what << " at " << i;
        TDepthPoint p;
        ASSERT_TRUE(TWireline4GEncoder::bParsePacket(*read, p)) << what;
        EXPECT_NEAR(p.depth, 1234.5, 1e-9) << what;
        EXPECT_NEAR(p.speed, 30.0, 1e-9) << what;
        EXPECT_NEAR(p.tension, 500.0, 1e-9) << what;
        EXPECT_EQ(p.direction, TDepthPoint::Up) << what;
    }
}

/// The encoder under test. Each read first waits (real time, up to the
/// tests' limit) until the listener has taken, or filtered out, every
/// datagram the simulated unit has sent. The unit sends on the test's
/// thread and the listener's thread takes the datagram in real time, while
/// the read's time-out runs on the manual clock, tens of times faster: a
/// read begun before that thread has run would race its own time-out.
/// Waited for, a read finds at once what was sent, and one that expects
/// nothing more runs out on the test clock as before.
class ArrivedFirstEncoder : public TWireline4GEncoder {
public:
    explicit ArrivedFirstEncoder(const kvsim::Wireline4GSim& sim) : TWireline4GEncoder(""), m_sim(sim) {}

protected:
    bool bReadReply(plat::UdpReceiver& server, TDepthPoint& point) override {
        const uint64_t sent = m_sim.packetsSent();
        EXPECT_TRUE(kvtest::waitUntil([&] { return server.lastSequence() + server.filteredCount() >= sent; }))
            << "the listener took " << server.lastSequence() << " and filtered " << server.filteredCount()
            << " of " << sent << " datagrams";
        return TWireline4GEncoder::bReadReply(server, point);
    }

private:
    const kvsim::Wireline4GSim& m_sim;
};

class Wireline4GOverUdpTest : public ::testing::Test {
protected:
    Wireline4GOverUdpTest() : scoped(clock), port(kvtest::freeUdpPort()), encoder(sim) {
        kvsim::Wireline4GConfig c;
        c.port = port;
        sim.setConfig(c);
        sim.cable().set({1000.0, 0.0, 750.0});
    }
    void withVersion(uint16_t version, uint32_t tensionScale = 10, bool metric = true) {
        auto c = sim.config();
        c.version = version;
        c.tensionScale = tensionScale;
        c.metric = metric;
        sim.setConfig(c);
    }
    TDepthPoint read() {
        TDepthPoint p;
        EXPECT_TRUE(encoder.bReadCheckedPoint(p));
        return p;
    }
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    uint16_t port;
    kvsim::Wireline4GSim sim;
    ArrivedFirstEncoder encoder;
};

TEST_F(Wireline4GOverUdpTest, eachVersionReadsBack_inMetresAndFromFeet) {
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    EXPECT_TRUE(encoder.bIsConnected());
    EXPECT_TRUE(encoder.bIsOpen());
    EXPECT_EQ(encoder.sGetDisplayName(), "UDP Server Port: " + std::to_string(port));
    for (uint16_t version = 1; version <= 4; ++version) {
        for (bool metric : {true, false}) {
            withVersion(version, 10, metric);
            sim.cable().setSpeed(metric ? 12.0 : -12.0);
            ASSERT_TRUE(sim.sendPacket()) << sim.error();
            const TDepthPoint p = read();
            const std::string row = "version " + std::to_string(version) + (metric ? " metric" : " imperial");
            EXPECT_NEAR(p.depth, 1000.0, 0.001) << row;
            EXPECT_NEAR(p.speed, 12.0, 0.001) << row;
            EXPECT_NEAR(p.tension, 750.0, 0.5) << row;
            EXPECT_EQ(p.direction, metric ? TDepthPoint::Down : TDepthPoint::Up) << row;
            sim.cable().set({1000.0, 0.0, 750.0});
        }
    }
}

TEST_F(Wireline4GOverUdpTest, shortAndStrayDatagrams_areIgnored_andTheLastGoodPacketStandsIn) {
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    ASSERT_TRUE(sim.sendPacket());
    EXPECT_NEAR(read().depth, 1000.0, 0.001);

    // Both of these would read 2000 if taken: the short one holds the
    // version and the depth, the stray one a version of 0.
    sim.cable().setDepth(2000.0);
    ASSERT_TRUE(sim.sendShort(40));
    EXPECT_NEAR(read().depth, 1000.0, 0.001) << "short datagram ignored, the last packet stands in";
    EXPECT_EQ(encoder.iIgnoredDatagrams(), 1u);
    ASSERT_TRUE(sim.sendStray(0));
    EXPECT_NEAR(read().depth, 1000.0, 0.001) << "version 0 ignored";
    EXPECT_EQ(encoder.iIgnoredDatagrams(), 2u);

    ASSERT_TRUE(sim.sendStray(5));
    ASSERT_TRUE(sim.sendPacket());
    EXPECT_NEAR(read().depth, 2000.0, 0.001) << "a good packet after the strays is read";
}

// A unit that sends only the 67 bytes its version 2 fields take: field by
// field, with the bytes not read set to 0xA5.
TEST_F(Wireline4GOverUdpTest, aShortVersion2Datagram_holdingAllItsFields_isRead) {
    const std::vector<uint8_t> datagram = {
        0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
        0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,                   // 0: not read
        0x02, 0x00,                                                             // 21: version 2
        0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,                                     // 23: not read
        0x04, 0x00,                                                             // 29: scale 4
        0x03, 0x00,                                                             // 31: units, metric
        0x40, 0x1F, 0x00, 0x00,                                                 // 33: depth 8000
        0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, // 37: not read
        0xD2, 0x04, 0x00, 0x00,                                                 // 49: tension 1234
        0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,                         // 53: not read
        0x90, 0x01, 0x00, 0x00,                                                 // 61: speed 400
        0x01, 0x00,                                                             // 65: up
    };
    ASSERT_EQ(datagram.size(), 67u);
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    ASSERT_TRUE(sim.sendDatagram(datagram));
    const TDepthPoint p = read();
    EXPECT_NEAR(p.depth, 2000.0, 1e-9);
    EXPECT_NEAR(p.speed, 100.0, 1e-9);
    EXPECT_NEAR(p.tension, 1234.0, 1e-9);
    EXPECT_EQ(p.direction, TDepthPoint::Up);
    EXPECT_EQ(encoder.iIgnoredDatagrams(), 0u);

    // One byte fewer cannot hold the direction: ignored, the packet before
    // stands in.
    ASSERT_TRUE(sim.sendDatagram({datagram.begin(), datagram.end() - 1}));
    EXPECT_NEAR(read().depth, 2000.0, 1e-9);
    EXPECT_EQ(encoder.iIgnoredDatagrams(), 1u);
}

TEST_F(Wireline4GOverUdpTest, silence_isBridgedBrieflyByTheLastPacket_thenReported) {
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    ASSERT_TRUE(sim.sendPacket());
    read();
    const int64_t silentAt = clock.nowMs();
    int standIns = 0;
    TDepthPoint p;
    try {
        for (; standIns < 10; ++standIns) {
            ASSERT_TRUE(encoder.bReadCheckedPoint(p));
            EXPECT_NEAR(p.depth, 1000.0, 0.001);
        }
        FAIL() << "a silent unit must be reported";
    } catch (const EDepthEncoderError& e) {
        EXPECT_NE(std::string(e.what()).find("No valid reading from the depth encoder"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("UDP Server Timeout Occured."), std::string::npos) << e.what();
    }
    EXPECT_GE(standIns, 1);
    EXPECT_LE(standIns, TReadingFallback::MAX_FAILED_READS);
    EXPECT_LE(clock.nowMs() - silentAt,
              TReadingFallback::MAX_AGE_MS + int64_t(TWireline4GEncoder::READ_TIMEOUT_MS) + 100);
}

TEST_F(Wireline4GOverUdpTest, silenceBeforeAnyPacket_failsWithNoPriorPoints) {
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    TDepthPoint p;
    try {
        encoder.bReadCheckedPoint(p);
        FAIL() << "nothing received";
    } catch (const EDepthEncoderError& e) {
        EXPECT_EQ(std::string(e.what()), "UDP Server Timeout Occured. No Prior data Points Received.");
    }
}

TEST_F(Wireline4GOverUdpTest, tensionScaleZero_givesNoTension) {
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    withVersion(3, 0);
    ASSERT_TRUE(sim.sendPacket());
    const TDepthPoint p = read();
    EXPECT_EQ(p.tension, -1.0);
    EXPECT_NEAR(p.depth, 1000.0, 0.001);
}

TEST_F(Wireline4GOverUdpTest, portTextsThatAreNoPortNumber_andABusyPort_raiseAndLeaveItNotConnected) {
    for (const char* text : {"abc", "", "0", "70000", "-5", "$1F", "12.5"}) {
        EXPECT_THROW(encoder.bConnect(text), plat::EConvertError) << "'" << text << "'";
        EXPECT_FALSE(encoder.bIsConnected()) << text;
        EXPECT_FALSE(encoder.bIsOpen()) << text;
    }
    // A port another program holds cannot be listened on.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_THROW(encoder.bConnect(std::to_string(port)), plat::ENetError);
    EXPECT_FALSE(encoder.bIsConnected());
    ::close(holder);

    EXPECT_NO_THROW(encoder.bConnect(" " + std::to_string(port) + " "));
    EXPECT_TRUE(encoder.bIsConnected());
}

TEST_F(Wireline4GOverUdpTest, settingsPage_setsThePort_andRestartsAListeningServer) {
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    const uint16_t other = kvtest::freeUdpPort();
    plat::FakeControlPage page;
    auto edit = std::make_shared<plat::FakeTextControl>();
    page.textControls["UDPEdit"] = edit;

    edit->value = "";
    encoder.vFillSettingsView(page);
    EXPECT_EQ(encoder.iGetPort(), port) << "an empty edit leaves the port";
    edit->value = "not a port";
    EXPECT_THROW(encoder.vFillSettingsView(page), plat::EConvertError);
    edit->value = std::to_string(other);
    encoder.vFillSettingsView(page);
    EXPECT_EQ(encoder.iGetPort(), other);
    EXPECT_TRUE(encoder.bIsOpen()) << "restarted on the new port";

    auto c = sim.config();
    c.port = other;
    sim.setConfig(c);
    ASSERT_TRUE(sim.sendPacket());
    EXPECT_NEAR(read().depth, 1000.0, 0.001);
}

TEST_F(Wireline4GOverUdpTest, senderFilter_takesOnlyTheNamedUnit) {
    encoder.vSetSenderFilter("127.0.0.2"); // the simulated unit sends from 127.0.0.1
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    ASSERT_TRUE(sim.sendPacket());
    TDepthPoint p;
    EXPECT_THROW(encoder.bReadCheckedPoint(p), EDepthEncoderError);
    EXPECT_EQ(encoder.iIgnoredDatagrams(), 0u) << "filtered before the encoder sees it";
}

TEST_F(Wireline4GOverUdpTest, disconnect_endsAWaitingRead_andTheLastPacketDoesNotStandIn) {
    kvtest::WatchedSteadyClock steady; // the read must end by the disconnect, not its time-out
    plat::ScopedClock real(steady);
    ASSERT_TRUE(encoder.bConnect(std::to_string(port)));
    ASSERT_TRUE(sim.sendPacket());
    read();
    const int stepsBefore = steady.waitSteps();
    auto reading = std::async(std::launch::async, [&] {
        TDepthPoint p;
        try {
            encoder.bReadCheckedPoint(p);
        } catch (const plat::ENetError& e) {
            return std::string(e.what());
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
        return std::string("read");
    });
    // Disconnected only once the read waits: a read begun afterwards finds
    // nothing connected and ends otherwise.
    EXPECT_TRUE(kvtest::waitUntil([&] { return steady.waitSteps() > stepsBefore; }))
        << "the read never waited";
    encoder.bDisconnect();
    ASSERT_EQ(reading.wait_for(kvtest::WAIT_LIMIT), std::future_status::ready);
    EXPECT_EQ(reading.get(), "UDP listener stopped");
    EXPECT_FALSE(encoder.bIsConnected());
}

} // namespace
