// The D2XX transport on the fake driver: device choice by description, the
// open and configuration failures, transfers and their failures.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/D2XXConn.h"
#include "LinkTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/TestSupport.h"

namespace {

using Call = plat::FakeFtdiApi::Call;

class D2XXConnTest : public ::testing::Test {
protected:
    // The members are built in declaration order, so the state and the fake driver exist before
    // conn receives a pointer to the state and a share of the driver.
    D2XXConnTest()
        : clock(1000), scoped(clock), api(std::make_shared<plat::FakeFtdiApi>()),
          conn(std::make_unique<TD2XXConn>(linktest::commsLog(), &state, api)) {}
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TConnectionState state;
    std::shared_ptr<plat::FakeFtdiApi> api;
    std::unique_ptr<TD2XXConn> conn;
};

// Matching is by exact, case-sensitive prefix: "VRK 2DNSGyro" with or without a suffix means
// DIRECT. A Wireline Interface ending in R0 is the old modem, revision 0; one ending in R1, or
// with no suffix, is the new modem, revision 1. A lowercase or cut-short description matches
// nothing and leaves the type UNKNOWN.
TEST_F(D2XXConnTest, descriptionMatching) {
    struct Case {
        const char* description;
        bool matches;
        const char* type;
        uint8_t revision;
        const char* line;
    } cases[] = {
        {"VRK 2DNSGyro", true, "DIRECT", 0, "Connected By: DIRECT"},
        {"VRK 2DNSGyro B", true, "DIRECT", 0, "Connected By: DIRECT"},
        {"VRK Wireline Interface R0", true, "MODEM", 0, "Connected By: OLD MODEM"},
        {"VRK Wireline Interface R1", true, "MODEM", 1, "Connected By: NEW MODEM"},
        {"VRK Wireline Interface", true, "MODEM", 1, "Connected By: NEW MODEM"},
        {"vrk 2dnsgyro", false, "UNKNOWN", 0, "Description Not Recognized"},
        {"VRK 2DNSGyr", false, "UNKNOWN", 0, "Description Not Recognized"},
        {"FT232R USB UART", false, "UNKNOWN", 0, "Description Not Recognized"},
    };
    for (const auto& c : cases) {
        // Each case starts from a disconnected state, so no type is carried over from the case
        // before.
        state.vSetDisconnected();
        linktest::LogWatch watch(linktest::commsLog());
        EXPECT_EQ(conn->bMatchDescription(c.description), c.matches) << c.description;
        EXPECT_EQ(state.sGetTypeName(), c.type) << c.description;
        EXPECT_EQ(state.iGetModemRevision(), c.revision) << c.description;
        EXPECT_TRUE(watch.waitFor(c.line)) << c.description;
    }
}

TEST_F(D2XXConnTest, skipsDeviceOpenElsewhere_opensFirstFreeMatch) {
    // The first device is the one already open elsewhere, and the third is the gyro on port 7. The
    // open skips the busy wireline and the non-matching UART, opens GY0042 at 9600 baud, and
    // reports COM7.
    api->addDevice("VRK Wireline Interface R0", "WL0001", 1);
    api->addDevice("FT232R USB UART", "A1", 0);
    api->addDevice("VRK 2DNSGyro", "GY0042", 0, 7);
    linktest::LogWatch watch(linktest::commsLog());
    ASSERT_TRUE(conn->bOpen());
    EXPECT_TRUE(conn->bIsOpen());
    EXPECT_EQ(api->openedSerial(), "GY0042");
    EXPECT_TRUE(state.bIsDirect());
    EXPECT_EQ(api->lastBaud(), 9600u);
    EXPECT_EQ(conn->sGetPortName(), "COM7");
    EXPECT_EQ(conn->sGetConnectionType(), "Direct");
    EXPECT_TRUE(conn->bIsDevicePresent());
    const std::string text = watch.flush();
    for (const char* line :
         {"Checking Device: VRK Wireline Interface R0", "Device Already Connected", "Not Correct Device",
          "Connected to tool", "9600, 8Bits, 1STOPBIT, NOPARITY, NOFLOW"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    // Calling bOpen again on an open link does not build a new device list.
    const int lists = api->callCount(Call::CreateList);
    EXPECT_TRUE(conn->bOpen()) << "an open link stays open";
    EXPECT_EQ(api->callCount(Call::CreateList), lists);

    // Closing resets the port name to "-", the type to UNKNOWN and closes the driver handle.
    EXPECT_TRUE(conn->bClose());
    EXPECT_EQ(conn->sGetPortName(), "-");
    EXPECT_TRUE(state.bIsUnknown());
    EXPECT_FALSE(api->isOpen());
}

TEST_F(D2XXConnTest, listFailures_andNoMatch_failTheOpen) {
    struct Case {
        Call failing;
        const char* line;
    } cases[] = {{Call::CreateList, "Create Device List Error"},
                 {Call::GetList, "Get Device List Error."},
                 {Call::Open, "Unable To Open Device: GY1"}};
    api->addDevice("VRK 2DNSGyro", "GY1");
    // Each case turns on one failing call and turns it off again afterwards, so every open fails
    // for that one reason alone.
    for (const auto& c : cases) {
        api->setFailure(c.failing);
        linktest::LogWatch watch(linktest::commsLog());
        EXPECT_FALSE(conn->bOpen()) << c.line;
        EXPECT_FALSE(conn->bIsOpen()) << c.line;
        EXPECT_TRUE(watch.waitFor(c.line)) << c.line;
        api->setFailure(c.failing, false);
    }
    EXPECT_TRUE(state.bIsUnknown()) << "a refused device leaves no type behind";

    auto other = std::make_shared<plat::FakeFtdiApi>();
    other->addDevice("Something Else", "X");
    TD2XXConn none(linktest::commsLog(), &state, other);
    linktest::LogWatch watch(linktest::commsLog());
    EXPECT_FALSE(none.bOpen());
    EXPECT_TRUE(watch.waitFor("No Matches In Device List"));
}

// libusb cannot flag a device claimed by another process in the list; the
// refusal of the open stands for the flag, and the next match is tried.
TEST_F(D2XXConnTest, deviceRefusedByDriver_nextMatchIsOpened) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    api->addDevice("VRK Wireline Interface R1", "WL2");
    api->refuseOpen("GY1");
    linktest::LogWatch watch(linktest::commsLog());
    ASSERT_TRUE(conn->bOpen());
    EXPECT_EQ(api->openedSerial(), "WL2");
    EXPECT_TRUE(state.bIsModem()) << "the type of the device opened, not of the refused one";
    EXPECT_EQ(state.iGetModemRevision(), 1);
    const std::string text = watch.flush();
    // The refusal is logged as an error and the search goes on: the next device's "Device Already
    // Connected" and "Connected to tool" lines come after it in the log.
    const size_t refused = text.find(":Erro:Unable To Open Device: GY1");
    ASSERT_NE(refused, std::string::npos) << text;
    EXPECT_NE(text.find("Device Already Connected", refused), std::string::npos) << text;
    EXPECT_NE(text.find("Connected to tool", refused), std::string::npos) << text;
    conn->bClose();

    // GY1 is still refused, and now WL2 is too, so no match can be opened.
    api->refuseOpen("WL2");
    EXPECT_FALSE(conn->bOpen()) << "every match refused: a failed open";
    EXPECT_FALSE(conn->bIsOpen());
    EXPECT_TRUE(state.bIsUnknown()) << "no type left behind";
    EXPECT_EQ(state.sGetTypeName(), "UNKNOWN");
    EXPECT_EQ(state.iGetTimeout(), 2u) << "disconnected, not DIRECT or MODEM";
}

// A failing configuration step is logged as an error but does not fail the open. Each case closes
// the link and turns its failure off before the next one.
TEST_F(D2XXConnTest, eachConfigurationStepFailing_logsAndOpens) {
    struct Case {
        Call step;
        const char* line;
    } cases[] = {{Call::SetBaudRate, "BaudRate set error."},
                 {Call::SetDataCharacteristics, "Data Characteristics set error."},
                 {Call::SetFlowControl, "Flow Control set error."},
                 {Call::SetTimeouts, "Read/Write Timeout set error."}};
    api->addDevice("VRK 2DNSGyro", "GY1");
    for (const auto& c : cases) {
        api->setFailure(c.step);
        linktest::LogWatch watch(linktest::commsLog());
        EXPECT_TRUE(conn->bOpen()) << c.line;
        EXPECT_TRUE(watch.waitFor(std::string(":Erro:") + c.line)) << c.line;
        conn->bClose();
        api->setFailure(c.step, false);
    }
}

// With 12000 bytes waiting and a 10000-byte buffer, 9998 bytes are taken and the byte at index
// 9998 is set to 0. That leaves 12000 - 9998 = 2002 bytes waiting. A failing status call makes
// both the read and the count throw ERxConn.
TEST_F(D2XXConnTest, rxInput_takesAtMostMaxMinusTwo) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(conn->bOpen());
    api->feedRx(std::string(12000, 'x'));
    std::vector<uint8_t> buf(10000, 0xEE);
    EXPECT_EQ(conn->iRxInput(buf.data(), 10000), 9998u);
    EXPECT_EQ(buf[9998], 0);
    EXPECT_EQ(conn->iBytesWaiting(), 2002u);
    api->setFailure(Call::GetStatus);
    EXPECT_THROW(conn->iRxInput(buf.data(), 10000), ERxConn);
    EXPECT_THROW(conn->iBytesWaiting(), ERxConn);
}

TEST_F(D2XXConnTest, failedWrites_raiseSendError) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(conn->bOpen());
    api->setFailure(Call::Write);
    linktest::LogWatch watch(linktest::commsLog());
    // The message gives the character as a number, and 'r' is 114. The log shows the complement
    // byte 0x8D before it.
    try {
        conn->vTxChar('r');
        FAIL() << "no exception";
    } catch (const ETxConn& e) {
        EXPECT_STREQ(e.what(), "Unable To Send: 114");
    }
    EXPECT_TRUE(watch.waitFor(":Erro:##FAIL SND##: <0x8D r>"));
    const uint8_t two[] = {'0', 'r'};
    EXPECT_THROW(conn->vTxChars(two, 2), ETxConn) << "a failed buffer write is no success";
}

TEST_F(D2XXConnTest, sendAndReceive_overTheDriver) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(conn->bOpen());
    // A terminal command with prefix and complement on goes out as 0xCF '0' 0x8D 'r': each byte
    // follows its one's complement.
    conn->vTxCommand('r', ckTerminal);
    EXPECT_EQ(api->takeWritten(), std::string("\xCF"
                                              "0\x8D"
                                              "r"));
    api->feedRx("[000]>");
    uint8_t buf[16];
    conn->vRxUntilChar('>', buf, 10, 1000);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "[000]>");
}

TEST_F(D2XXConnTest, silentDevice_noResponseAfterOneDirectUnit) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(conn->bOpen());
    uint8_t buf[8];
    const int64_t start = clock.nowMs();
    // One unit on a DIRECT link is 10000 ms. The no-response error comes after that and no more
    // than 500 ms later.
    EXPECT_THROW(conn->vReadNumChars(buf, 4, 1), ENoResponse);
    EXPECT_GT(clock.nowMs() - start, 10000);
    EXPECT_LE(clock.nowMs() - start, 10250 + 250);
}

TEST_F(D2XXConnTest, cancelFromAnotherThread_endsPendingRead) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(conn->bOpen());
    // Cancelled once the read is under way (its deadline set): a cancel
    // before it would end it as well, without showing anything.
    std::atomic<bool> pending{false};
    // The canceller waits until the read has set its deadline and then sets cancel, so the
    // 60000-unit read ends with EConnCancelOverride rather than running out its time. pending
    // stays false if that wait gives up.
    std::thread canceller([this, &pending] {
        pending = kvtest::waitUntil([this] { return state.bIsReadPending(); });
        state.vSetCancel();
    });
    uint8_t found = 0;
    EXPECT_THROW(conn->vReadUntilAnyChar("s", found, 60000), EConnCancelOverride);
    canceller.join();
    EXPECT_TRUE(pending.load()) << "the read never set its deadline";
}

TEST_F(D2XXConnTest, unplugged_isNotPresent) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(conn->bOpen());
    // Once the fake driver drops the device, the open link reports the device as no longer
    // present.
    api->unplug();
    EXPECT_FALSE(conn->bIsDevicePresent());
}

} // namespace
