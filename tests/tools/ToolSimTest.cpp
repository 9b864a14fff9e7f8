// The simulated tool's decoder and command table, and the simulated tool
// behind the fake D2XX driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <cstdlib>
#include <future>
#include <thread>

#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/D2XXConn.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/Packets/SystemInfoPacket.h"
#include "Platform/Clock.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/TestSupport.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/SimPackets.h"
#include "tools/sim/ToolSim.h"

namespace {

// Collects every byte the tool sends into one string and ignores the second argument of the output
// callback.
struct Captured {
    std::string bytes;
    void attach(kvsim::ToolSim& tool) {
        tool.setOutput([this](const std::string& b, uint32_t) { bytes += b; });
    }
};

TEST(ToolSimTest, decodesComplementedPrefixedCommands) {
    kvsim::ToolSim tool;
    Captured out;
    out.attach(tool);
    tool.receive(std::string("\xCE"
                             "1\xD9&"      // 1 '&'
                             "\xA4[\xA4["  // 2 '['
                             "\xE4\x1B")); // ESC
    // Three commands are decoded with no complement error, and the reply includes the status
    // packet as hex text.
    EXPECT_EQ(tool.commands(), (std::vector<std::string>{"1&", "2[", "-1\x1B"}));
    EXPECT_EQ(tool.complementErrors(), 0);
    EXPECT_NE(out.bytes.find(kvsim::toHexText(kvsim::statusPacket(0, true, true, true))), std::string::npos);
}

TEST(ToolSimTest, wrongComplement_isCountedAndResynchronised) {
    kvsim::ToolSim tool;
    // The explicit length of 5 keeps the leading zero byte, which a plain C-string constructor
    // would take as the end. The bad byte is counted once, and the command after it still decodes.
    tool.receive(std::string("\x00"
                             "\xCE"
                             "1\xD9&",
                             5));
    EXPECT_EQ(tool.complementErrors(), 1);
    EXPECT_EQ(tool.commands(), (std::vector<std::string>{"1&"}));
}

TEST(ToolSimTest, plainModeAfterSwitchOff) {
    kvsim::ToolSim tool;
    Captured out;
    out.attach(tool);
    // That input makes the tool answer ">]" and stop expecting complemented bytes, so plain "1&"
    // is then accepted as a command.
    tool.receive(std::string("\xA2]\xA2]"));
    EXPECT_EQ(out.bytes, ">]");
    EXPECT_FALSE(tool.config().expectsComplement);
    tool.receive("1&");
    EXPECT_EQ(tool.commands().back(), "1&");
}

TEST(ToolSimTest, tableGrowsWithNewCommands) {
    kvsim::ToolSim tool;
    Captured out;
    out.attach(tool);
    // A command added at run time is dispatched like a built-in one, and its handler's output is
    // all that is sent.
    tool.registerCommand(1, 'q', [](kvsim::ToolSim& t) { t.send("Q?"); });
    tool.receive(std::string("\xCE"
                             "1\x8Eq"));
    EXPECT_EQ(out.bytes, "Q?");
}

TEST(ToolSimTest, faultCountRunsOut) {
    kvsim::ToolSim tool;
    Captured out;
    out.attach(tool);
    // With a count of 1, only the first packet is corrupted; the second goes out intact and the
    // fault returns to None.
    tool.setFault(kvsim::Fault::BadCrc, 1);
    const auto good = kvsim::systemInfoPacket(1, 2, 3, 4);
    tool.sendPacket(good, false);
    tool.sendPacket(good, false);
    EXPECT_NE(out.bytes.substr(0, 20), std::string(good.begin(), good.end()));
    EXPECT_EQ(out.bytes.substr(20), std::string(good.begin(), good.end()));
    EXPECT_EQ(tool.currentFault(), kvsim::Fault::None);
}

TEST(ToolSimTest, measurementsPointWhereTheSourceSays_andDriftOnlyAtTheirAzimuth) {
    constexpr double kDeg = M_PI / 180;
    kvsim::ToolSimConfig config;
    config.expectsComplement = false;
    config.sendProcessed = true;
    config.measurementDelayMs = 0;
    std::optional<double> pointing; // degrees; none: the source has no answer
    // The orientation comes from the source on each shot. An empty optional means the source has
    // no answer, and the tool keeps its last orientation.
    config.orientationSource = [&]() -> std::optional<kvsim::ToolOrientation> {
        if (!pointing)
            return std::nullopt;
        return kvsim::ToolOrientation{*pointing * kDeg, 60 * kDeg, 30 * kDeg};
    };
    config.driftAzimuth = 90 * kDeg;
    config.driftPerShot = 2 * kDeg;
    kvsim::ToolSim tool(config);
    Captured out;
    out.attach(tool);

    struct Row {
        const char* name;
        std::optional<double> pointing;
        double read; ///< the processed azimuth, degrees
    };
    // Shots at the drift azimuth add 2 degrees each: 90 reads 92, and 90.4 reads 90.4 + 4 = 94.4.
    // The unanswered shot stays at 90.4, still at the drift, so it reads 96.4. Shots away from the
    // drift read their true azimuth.
    const Row rows[] = {
        {"away from the drift", 10, 10},
        {"first shot at the drift", 90, 92},
        {"away again", 10, 10},
        {"second shot, within half a degree", 90.4, 94.4},
        {"no answer keeps where it was", std::nullopt, 96.4},
        {"elsewhere", 200, 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pointing = row.pointing;
        // Plain "1n", since this tool does not expect complemented bytes.
        tool.receive("1n");
        const std::vector<uint8_t> processed = tool.lastPacket('U');
        ASSERT_GE(processed.size(), 16u);
        float azimuth = 0;
        // The processed azimuth is a float at byte 12 of the 'U' packet. angleDiff compares it
        // modulo 360.
        std::memcpy(&azimuth, processed.data() + 12, sizeof azimuth);
        EXPECT_LE(kvtest::angleDiff(azimuth / kDeg, row.read, 360), 1e-3) << azimuth / kDeg;
        // 90.4 is the orientation kept when the source gave no answer.
        EXPECT_NEAR(tool.config().orientation.azimuth / kDeg, row.pointing.value_or(90.4), 1e-9)
            << "the other packets follow where the tool points, without the drift";
    }
}

TEST(ToolSimTest, answersOverTheFakeD2XXDriver) {
    // The manual clock does not advance on its own.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    auto api = std::make_shared<plat::FakeFtdiApi>();
    api->addDevice("VRK Wireline Interface R1", "WL77");
    kvsim::ToolSim tool;
    // The simulated tool answers through the fake driver's single device.
    kvsim::attach(tool, *api);
    TConnectionState state;
    TD2XXConn conn(nullptr, &state, api);
    ASSERT_TRUE(conn.bOpen());
    // Opening this device marks the link as a modem with revision 1.
    EXPECT_TRUE(state.bIsModem());
    EXPECT_EQ(state.iGetModemRevision(), 1);
    TStatusPacket status;
    ASSERT_TRUE(status.bGetPacket(&conn, 1));
    EXPECT_TRUE(status.bIsSynchronized());
    TSystemInfoPacket info;
    EXPECT_TRUE(info.bGetPacket(&conn, 1));
}

// Nobody reads the slave side and the pseudo-terminal's buffer is full: the
// serving thread must still see the stop request rather than block in a
// write for ever (a test that fails half-way leaves exactly this behind).
TEST(PtyHostTest, stopEndsWhileNobodyReadsTheToolsBytes) {
    kvsim::ToolSim tool;
    kvsim::PtyHost host(tool);
    ASSERT_TRUE(host.start()) << host.error();
    // Sends a megabyte with no reader, then sleeps so the serving thread can fill the
    // pseudo-terminal and block in its write.
    tool.send(std::string(1 << 20, 'x')); // far more than a pty holds
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto stopped = std::async(std::launch::async, [&host] { host.stop(); });
    // The future from std::async waits for its thread when destroyed, so a stop that never returns
    // would hang the test; aborting ends it instead.
    if (stopped.wait_for(kvtest::WAIT_LIMIT) != std::future_status::ready) {
        std::fprintf(stderr, "PtyHost::stop() blocked in a write\n");
        std::abort(); // the blocked thread cannot be joined
    }
}

} // namespace
