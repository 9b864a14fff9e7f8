// The serial transport over a fake port: open and close, port names, reads
// and sends with their failures.
#include <gtest/gtest.h>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/SerialConn.h"
#include "LinkTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialPort.h"
#include "support/FakeSerialPort.h"

namespace {

class SerialConnTest : public ::testing::Test {
protected:
    // The connection takes the communication log, the shared state and a port made by the fake
    // line. COM4 is set while the port is closed, so bOpen uses it.
    SerialConnTest() : clock(1000), scoped(clock), conn(linktest::commsLog(), &state, line.makePort()) {
        conn.vSetPort("COM4");
    }
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TConnectionState state;
    kvtest::FakeSerialLine line;
    TSerialConn conn;
};

TEST_F(SerialConnTest, openAndClose) {
    // While closed the port name reads empty, and closing an already closed port still returns
    // true.
    EXPECT_EQ(conn.sGetPortName(), "") << "closed";
    EXPECT_TRUE(conn.bClose()) << "closing a closed port";
    linktest::LogWatch watch(linktest::commsLog());
    ASSERT_TRUE(conn.bOpen());
    EXPECT_EQ(line.openedNames(), std::vector<std::string>{"COM4"});
    EXPECT_EQ(conn.sGetPortName(), "COM4");
    EXPECT_TRUE(state.bIsUnknown());
    EXPECT_EQ(state.sGetTypeName(), "UNKNOWN");
    // Opening leaves the state UNKNOWN with a 20000 ms timeout. Closing later drops the timeout to
    // 2.
    EXPECT_EQ(state.iGetTimeout(), 20000u) << "UNKNOWN, not disconnected";
    conn.vSetPort("COM9");
    // A port set while open is not applied, and a second bOpen on an open port still returns true.
    EXPECT_EQ(conn.sGetPortName(), "COM4") << "ignored while open";
    EXPECT_TRUE(conn.bOpen());
    EXPECT_TRUE(conn.bClose());
    EXPECT_EQ(state.iGetTimeout(), 2u);
    const std::string text = watch.flush();
    EXPECT_NE(text.find("Connecting To ComPort"), std::string::npos) << text;
    // The log must also name the device the fake line opened for COM4.
    EXPECT_NE(text.find("/dev/ttyS3"), std::string::npos) << "the device opened\n" << text;
    EXPECT_NE(text.find("Connected Serial: COM4"), std::string::npos) << text;
    EXPECT_NE(text.find("SERIAL CONNECTION CLOSED"), std::string::npos) << text;
}

TEST_F(SerialConnTest, refusedOpen_isFalseAndLogged) {
    line.setOpenResult(false, "Access denied");
    linktest::LogWatch watch(linktest::commsLog());
    EXPECT_FALSE(conn.bOpen());
    EXPECT_FALSE(conn.bIsOpen());
    EXPECT_TRUE(watch.waitFor(":Erro:Access denied"));
}

TEST_F(SerialConnTest, rxInput_takesAtMostMaxMinusTwo) {
    ASSERT_TRUE(conn.bOpen());
    struct Case {
        size_t waiting;
        uint32_t max, got;
    } cases[] = {{100, 50, 48}, {50, 50, 48}, {3, 50, 3}, {0, 50, 0}};
    for (const auto& c : cases) {
        // Old input is discarded so each case starts from exactly its own waiting count.
        line.discardReceived();
        line.feedReceived(std::string(c.waiting, 'x'));
        std::vector<uint8_t> buf(c.max, 0xEE);
        EXPECT_EQ(conn.iRxInput(buf.data(), c.max), c.got) << c.waiting << " waiting, max " << c.max;
        EXPECT_EQ(buf[c.got], 0);
    }
}

TEST_F(SerialConnTest, sendWithComplement_andFailedSend) {
    ASSERT_TRUE(conn.bOpen());
    linktest::LogWatch watch(linktest::commsLog());
    conn.vTxChar(13);
    // One character goes out as two bytes, its complement first: 0xFF minus 0x0D is 0xF2.
    EXPECT_EQ(line.writtenData(), "\xF2\x0D");
    EXPECT_TRUE(watch.waitFor("SND>>: <0xF2 0x0D>"));
    EXPECT_TRUE(watch.waitFor("SerialConn::vTxChar"));
    clock.advance(500);
    line.injectError(kvtest::FakeSerialLine::Fault::Write, "Write timed out");
    const uint8_t two[] = {'1', 's'};
    try {
        conn.vTxChars(two, 2);
        FAIL() << "no exception";
    } catch (const ETxConn& e) {
        EXPECT_STREQ(e.what(), "Write timed out");
    }
    // Activity is 500 ms old because the clock advanced before the failed send, and a failed send
    // does not reset it.
    EXPECT_EQ(state.iGetMsSinceActivity(), 500u) << "a failed send is no activity";
    // The failure line pairs each character with its complement: '1' (0x31) with 0xCE and 's'
    // (0x73) with 0x8C.
    EXPECT_TRUE(watch.waitFor(":Erro:##FAIL SND##: Write timed out -- <0xCE 1><0x8C s>"));
}

TEST_F(SerialConnTest, silentLine_endsByTheTrackerNotThePort) {
    ASSERT_TRUE(conn.bOpen());
    uint8_t buf[4];
    const int64_t start = clock.nowMs();
    // The error comes only after the clock has gone past the 1200 ms limit.
    EXPECT_THROW(conn.vRxNumChars(buf, 2, 1200), ENoResponse);
    EXPECT_GT(clock.nowMs() - start, 1200);
}

TEST_F(SerialConnTest, portErrors_reachTheCallerAsLinkErrors) {
    ASSERT_TRUE(conn.bOpen());
    uint8_t buf[8];
    line.injectError(kvtest::FakeSerialLine::Fault::Count, "Device removed");
    // With a Count fault, both the waiting count and a plain read raise ERxConn.
    EXPECT_THROW(conn.iBytesWaiting(), ERxConn);
    EXPECT_THROW(conn.iRxInput(buf, 8), ERxConn);
    line.clearError(kvtest::FakeSerialLine::Fault::Count);
    line.injectError(kvtest::FakeSerialLine::Fault::Gone, "Serial device gone");
    EXPECT_THROW(conn.vRxNumChars(buf, 2, 1000), ERxConn);
    // After a Gone fault the connection no longer reports the device as present.
    EXPECT_FALSE(conn.bIsDevicePresent());
}

TEST_F(SerialConnTest, untilChar_promptAndMissingChar) {
    ASSERT_TRUE(conn.bOpen());
    uint8_t buf[11] = {};
    line.feedReceived("[000]>");
    // Reading stops at '>', leaving the prompt in buf. The buffer is zeroed and one byte longer
    // than the limit of 10, so it reads as a C string.
    conn.vRxUntilChar('>', buf, 10, 1000);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "[000]>");
    line.feedReceived(std::string(12, 'z'));
    // Twelve bytes without '>' fail with ERxCharNotFound, and three of them remain unread.
    EXPECT_THROW(conn.vRxUntilChar('>', buf, 10, 1000), ERxCharNotFound);
    EXPECT_EQ(line.receivedLeft(), 3u) << "nine bytes taken";
}

} // namespace
