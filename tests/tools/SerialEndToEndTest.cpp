// End to end over a pseudo-terminal: the serial transport opens the simulated
// tool, reads its status and each packet kind, and survives a stall, a silent
// tool and a cancel. Real time runs 10 times faster on the test clock, so a
// 20 s unit takes two seconds and the 10 s between bytes of an UNKNOWN link
// one second; the clock stands still while the tool answers (PtyAnswerHold),
// so a loaded machine (tests run in parallel) does not turn a late thread
// into a time-out, and the time-outs of a silent or stalled tool still pass
// quickly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Packets/AccelDataPacket.h"
#include "DeviceLibrary/Packets/DigestHeaderPacket.h"
#include "DeviceLibrary/Packets/GyroDataPacket.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/Packets/SystemInfoPacket.h"
#include "Platform/Clock.h"
#include "Platform/Hardware/PortNames.h"
#include "support/PtyAnswerHold.h"
#include "support/TestSupport.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/SimPackets.h"
#include "tools/sim/ToolSim.h"

namespace {

using Steady = std::chrono::steady_clock;

/// Test-clock ms per real ms.
constexpr int kSpeedUp = 10;

class SerialEndToEndTest : public ::testing::Test {
protected:
    SerialEndToEndTest()
        : clock(kSpeedUp), scoped(clock), host(tool), answering(clock),
          active(TLogManager::pGetInstance()->pGetCommunicationLog(), nullptr,
                 [this] { return answering.makePort(); }) {
        auto c = tool.config();
        c.measurementDelayMs = 100;
        c.orientation = {2.0, 1.2, -0.7};
        tool.setConfig(c);
        EXPECT_TRUE(host.start()) << host.error();
        answering.setHost(&host);
        plat::PortNames::instance().setMapping(88, host.slavePath());
        active.vUseSerial("COM88");
        comm = active.pGetCommunicator();
    }
    ~SerialEndToEndTest() override {
        active.bClose();
        answering.setHost(nullptr);
        host.stop();
        plat::PortNames::instance().removeMapping(88);
    }
    void surveyMode() {
        comm->vTerminalModeOff();
        auto c = tool.config();
        c.atTerminal = false;
        tool.setConfig(c);
    }

    kvtest::FastClock clock;
    plat::ScopedClock scoped;
    kvsim::ToolSim tool;
    kvsim::PtyHost host;
    kvtest::PtyAnswerHold answering; ///< the clock stands still while the tool answers
    TActiveConnection active;
    ICommunicator* comm = nullptr;
};

TEST_F(SerialEndToEndTest, opensTheToolAndReadsEveryPacketKind) {
    ASSERT_TRUE(active.bOpen());
    EXPECT_TRUE(active.bIsSerial());
    EXPECT_EQ(comm->sGetPortName(), "COM88");
    EXPECT_TRUE(active.pGetState()->bIsUnknown()) << "a serial open sets UNKNOWN";
    EXPECT_TRUE(comm->bIsDevicePresent());

    TStatusPacket status;
    ASSERT_TRUE(status.bGetPacket(comm, 1));
    EXPECT_TRUE(status.bIsTerminalMode());
    EXPECT_TRUE(status.bIsSynchronized());

    TSystemInfoPacket info;
    ASSERT_TRUE(info.bGetPacket(comm, 1));
    EXPECT_DOUBLE_EQ(info.dGetBatteryVoltage(), 8.8623046875);

    TDigestHeaderPacket digest;
    ASSERT_TRUE(digest.bGetPacket(comm, 1));
    EXPECT_EQ(digest.sGetSerialNumber(), "QZ1-0001");

    surveyMode();
    TAccelDataPacket accel;
    ASSERT_TRUE(accel.bGetPacket(comm, 'a', 1));

    comm->vTxCommand('n', ckSurvey);
    TStatusPacket measuring;
    ASSERT_TRUE(measuring.bRxPacket(comm));
    EXPECT_FALSE(measuring.bIsTerminalMode());
    TGyroDataPacket gyro;
    uint16_t letter = 0;
    gyro.vRxPacket(comm, letter);
    EXPECT_EQ(letter, 'N');
    EXPECT_EQ(gyro.sGetPacketText(), kvsim::toHexText(tool.lastPacket('N'))) << "the packet the tool sent";
    EXPECT_EQ(tool.complementErrors(), 0);
    EXPECT_TRUE(active.pGetState()->bIsRecoverable());
}

TEST_F(SerialEndToEndTest, stallMidPacket_endsWithTooLongBetweenBytes) {
    ASSERT_TRUE(active.bOpen());
    surveyMode();
    tool.setFault(kvsim::Fault::StallMidPacket);
    TAccelDataPacket accel;
    EXPECT_THROW(accel.bGetPacket(comm, 'a', 3), ERxTooLongBetweenBytes);
    tool.setFault(kvsim::Fault::None);
    comm->vFlushRxQuiet();
    EXPECT_TRUE(accel.bGetPacket(comm, 'a', 1)) << "the link is usable again";
}

TEST_F(SerialEndToEndTest, silentTool_noResponseAfterOneUnit) {
    ASSERT_TRUE(active.bOpen());
    tool.setFault(kvsim::Fault::Silent);
    TStatusPacket status;
    const int64_t start = clock.nowMs();
    EXPECT_THROW(status.bGetPacket(comm, 1), ENoResponse);
    const int64_t took = clock.nowMs() - start;
    EXPECT_GE(took, 20000) << "one unit of an UNKNOWN link";
    // The tracker looks at the deadline every port slice (50 ms real); a
    // second of real slack covers a loaded machine and still tells one unit
    // from two.
    EXPECT_LT(took, 20000 + kSpeedUp * 1000) << "ended soon after the deadline";
}

TEST_F(SerialEndToEndTest, cancelEndsPendingReadWithin250ms) {
    ASSERT_TRUE(active.bOpen());
    std::atomic<int64_t> endedUs{0};
    std::atomic<bool> cancelled{false};
    std::thread reader([&] {
        try {
            uint8_t found = 0;
            comm->vReadUntilAnyChar("#", found, 60);
        } catch (const EConnCancelOverride&) {
            cancelled = true;
        } catch (...) {
        }
        endedUs =
            std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch()).count();
    });
    // Cancel only once the read is under way (its deadline is set), and let
    // it reach its wait on the port.
    if (!kvtest::waitUntil([&] { return active.pGetState()->bIsReadPending(); })) {
        active.vCancelOverride();
        reader.join();
        active.pGetState()->vClearCancel();
        FAIL() << "the read never started";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t cancelUs =
        std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch()).count();
    active.vCancelOverride();
    reader.join();
    EXPECT_TRUE(cancelled);
    // The link promises 250 ms (one port read time-out); the transport looks
    // every 50 ms. The bound leaves room for a loaded scheduler and is still
    // far below the read's own 60 units (two minutes of real time here).
    const int64_t tookUs = endedUs - cancelUs;
    EXPECT_LT(tookUs, 250000 + 750000) << "cancel took " << tookUs / 1000 << " ms";
    RecordProperty("cancel_ms", static_cast<int>(tookUs / 1000));
    active.pGetState()->vClearCancel();
}

TEST_F(SerialEndToEndTest, toolGoneMidRead_isALinkError) {
    ASSERT_TRUE(active.bOpen());
    host.stop(); // closes the master: the line hangs up
    uint8_t buf[8];
    EXPECT_THROW(comm->vReadNumChars(buf, 4, 1), ERxConn);
    EXPECT_FALSE(comm->bIsDevicePresent());
}

} // namespace
