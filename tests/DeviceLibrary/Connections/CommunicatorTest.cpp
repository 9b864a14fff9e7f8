// The communicator over a scripted in-memory link: command framing, the
// one's-complement switch, reads in time-out units, log lines, mode scopes.
#include <gtest/gtest.h>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "LinkTestSupport.h"
#include "Platform/Clock.h"
#include "tools/sim/MemoryLink.h"

namespace {

// Each int becomes one char, so bytes above 0x7F, such as the complement bytes in the framing
// table, can be written as numbers.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

class CommunicatorTest : public ::testing::Test {
protected:
    // The clock starts at 1000 ms. The link is opened and the state set to DIRECT before any test
    // runs, so every time-out below uses DIRECT units unless a test changes the type. state is
    // declared before link, so the pointer link receives refers to a state that is already built.
    CommunicatorTest() : clock(1000), scoped(clock), link(linktest::commsLog(), &state) {
        link.bOpen();
        state.vSetDirect();
    }
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TConnectionState state;
    kvsim::MemoryLink link;
};

// In prefix mode a prefix byte comes before the letter: '0' for ckTerminal, '1' for ckSurvey, and
// the letter itself for ckControl. In complement mode each byte is preceded by its one's
// complement, so 'r' (0x72) gets 0x8D and '0' (0x30) gets 0xCF.
TEST_F(CommunicatorTest, commandFramingTable) {
    struct Case {
        bool prefix, complement;
        uint8_t letter;
        TCommandKind kind;
        std::string wire;
    } cases[] = {
        {true, true, 'r', ckTerminal, bytes({0xCF, '0', 0x8D, 'r'})},
        {true, true, 's', ckSurvey, bytes({0xCE, '1', 0x8C, 's'})},
        {true, true, ']', ckControl, bytes({0xA2, ']', 0xA2, ']'})},
        {true, false, ']', ckControl, "]]"},
        {true, false, 's', ckSurvey, "1s"},
        {true, false, 'r', ckTerminal, "0r"},
        {false, false, 's', ckSurvey, "s"},
        {false, false, '!', ckControl, "!"},
        {false, true, 'e', ckSurvey, bytes({0x9A, 'e'})},
    };
    for (const auto& c : cases) {
        // Each case sets both flags itself, so no case depends on the flags the previous case left
        // behind.
        c.prefix ? link.vPrefixModeOn() : link.vPrefixModeOff();
        c.complement ? link.vSetOnesComplementFlag() : link.vClearOnesComplementFlag();
        link.vTxCommand(c.letter, c.kind);
        EXPECT_EQ(link.takeSent(), c.wire) << "letter " << c.letter << " kind " << c.kind << " prefix "
                                           << c.prefix << " complement " << c.complement;
    }
}

TEST_F(CommunicatorTest, newCommunicator_hasAllFlagsOn) {
    EXPECT_TRUE(link.bIsTerminalMode());
    EXPECT_TRUE(link.bIsOnesComplementMode());
    EXPECT_TRUE(link.bIsPrefixMode());
}

// The off switch is framed while complement mode is still on, so "]]" goes out with a complement
// byte before each ']'. The on switch is sent after the flag is already clear, so "[[" goes out as
// plain bytes.
TEST_F(CommunicatorTest, onesComplementOff_sendsSwitchStillComplemented) {
    // The tool answers each switch with ">]" once it has received it.
    link.setSendHook([this](const std::string&) { link.feed(">]"); });
    EXPECT_TRUE(link.bOnesComplementOff());
    EXPECT_EQ(link.takeSent(), bytes({0xA2, ']', 0xA2, ']'}));
    EXPECT_FALSE(link.bIsOnesComplementMode());
    EXPECT_TRUE(link.bOnesComplementOn());
    EXPECT_EQ(link.takeSent(), "[[");
    EXPECT_TRUE(link.bIsOnesComplementMode());
}

// With no reply the switch throws ENoResponse and leaves the flag as it was. The manual clock
// moves at least 10000 ms, which is one unit of a DIRECT link, and less than 10600 ms.
TEST_F(CommunicatorTest, onesComplementSwitch_silentTool_keepsFlag) {
    const int64_t start = clock.nowMs();
    EXPECT_THROW(link.bOnesComplementOff(), ENoResponse);
    EXPECT_TRUE(link.bIsOnesComplementMode());
    EXPECT_GE(clock.nowMs() - start, 10000) << "one unit of a DIRECT link";
    EXPECT_LT(clock.nowMs() - start, 10600);
}

// While the cancel flag is set, every transfer throws EConnCancelOverride and nothing is sent.
// Once the link is closed, sends and expects throw ENotConnected, while iRxInput just returns 0.
TEST_F(CommunicatorTest, cancelledLink_refusesEveryTransfer) {
    state.vSetCancel();
    uint8_t buf[8];
    EXPECT_THROW(link.vTxCommand('r', ckTerminal), EConnCancelOverride);
    EXPECT_THROW(link.vTxChar('r'), EConnCancelOverride);
    EXPECT_THROW(link.vRxNumChars(buf, 2, 100), EConnCancelOverride);
    EXPECT_EQ(link.takeSent(), "");
    state.vClearCancel();
    link.bClose();
    EXPECT_THROW(link.vTxChar('r'), ENotConnected);
    EXPECT_THROW(link.vRxExpectChar('>', 100), ENotConnected);
    EXPECT_EQ(link.iRxInput(buf, 8), 0u);
}

// The wait is the number of units times the type's time-out. Two MODEM units give 2 x 20000 =
// 40000 ms and one UNKNOWN unit gives 20000 ms. The measured wait must be over that figure and no
// more than 260 ms beyond it.
TEST_F(CommunicatorTest, unitsScaleWithConnectionType) {
    struct Case {
        void (TConnectionState::*set)();
        uint16_t units;
        int64_t ms;
    } cases[] = {{&TConnectionState::vSetDirect, 1, 10000},
                 {&TConnectionState::vSetModem, 2, 40000},
                 {&TConnectionState::vSetUnknown, 1, 20000}};
    for (const auto& c : cases) {
        (state.*c.set)();
        const int64_t start = clock.nowMs();
        EXPECT_THROW(link.vExpectChar('>', c.units), ENoResponse);
        const int64_t took = clock.nowMs() - start;
        EXPECT_GT(took, c.ms) << c.units << " units";
        EXPECT_LE(took, c.ms + 260) << c.units << " units";
    }
}

// In terminal mode the received text is kept as it is, with control bytes written as <0x0D>. With
// terminal mode off, each byte is written as two hex digits: '[' is 5B, '0' is 30 and CR is 0D.
TEST_F(CommunicatorTest, receivedBytesLoggedAsTextOrHex) {
    linktest::LogWatch watch(linktest::commsLog());
    uint8_t buf[16];
    link.feed("[0\r");
    link.vRxNumChars(buf, 3, 1000);
    EXPECT_EQ(link.sGetLastReceived(), "[0<0x0D>");
    link.vTerminalModeOff();
    link.feed("[0\r");
    link.vRxNumChars(buf, 3, 1000);
    EXPECT_EQ(link.sGetLastReceived(), "5B300D");
    EXPECT_TRUE(watch.waitFor("<<RCV: [0<0x0D>"));
    EXPECT_TRUE(watch.waitFor("<<RCV: 5B300D"));
    EXPECT_TRUE(watch.waitFor("MemoryLink::vRxNumChars")) << "label from its second character";
}

TEST_F(CommunicatorTest, sentBytesLoggedWithComplements) {
    linktest::LogWatch watch(linktest::commsLog());
    // The send log pairs each byte with the complement sent ahead of it, as "<0x8D r>". After the
    // flag is cleared, a CR is logged by itself.
    link.vTxChar('r');
    link.vClearOnesComplementFlag();
    link.vTxChar('\r');
    EXPECT_TRUE(watch.waitFor("SND>>: <0x8D r>"));
    EXPECT_TRUE(watch.waitFor("SND>>: <0x0D>"));
}

TEST_F(CommunicatorTest, failedSend_logsAndRaises) {
    linktest::LogWatch watch(linktest::commsLog());
    // A send that fails is logged at error level under "##FAIL SND##", with the bytes it tried to
    // send, and then raises ETxConn.
    link.setSendFails(true);
    EXPECT_THROW(link.vTxChar('r'), ETxConn);
    EXPECT_TRUE(watch.waitFor(":Erro:##FAIL SND##: <0x8D r>"));
}

TEST_F(CommunicatorTest, untilChar_storesUpToAndIncludingCharacter) {
    uint8_t buf[11] = {};
    link.feed("[000]>rest");
    // The target '>' is stored in the buffer with the bytes before it. The four bytes after it,
    // "rest", stay unread in the link.
    link.vRxUntilChar('>', buf, 10, 1000);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "[000]>");
    EXPECT_EQ(link.pending(), 4u);
}

TEST_F(CommunicatorTest, untilChar_missingCharacter_afterMaxMinusOneBytes) {
    linktest::LogWatch watch(linktest::commsLog());
    uint8_t buf[11] = {};
    link.feed("123456789abc");
    try {
        // With a maximum of 10, the read gives up after 9 bytes and leaves room for a terminator.
        // The exception carries the bytes received and the characters searched for, and the state
        // counts one failure.
        link.vRxUntilChar(']', buf, 10, 1000);
        FAIL() << "no exception";
    } catch (const ERxCharNotFound& e) {
        EXPECT_STREQ(e.what(), "Could Not Find Starting Byte");
        EXPECT_EQ(e.sGetReceived(), "123456789");
        ASSERT_EQ(e.GetSearched().size(), 1u);
        EXPECT_EQ(e.GetSearched()[0], ']');
    }
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "123456789");
    EXPECT_EQ(state.iGetFailures(), 1u);
    EXPECT_TRUE(watch.waitFor("<<RCV: 123456789"));
}

TEST_F(CommunicatorTest, anyChar_skipsOthersAndHandsBackTheOneFound) {
    uint8_t found = 0;
    link.feed("xyzLq");
    // Bytes that are not in "cL" are skipped but still reported as received. found is set to the
    // first listed character that arrives, here 'L', and the read counts as one success.
    link.vReadUntilAnyChar("cL", found, 1);
    EXPECT_EQ(found, 'L');
    EXPECT_EQ(link.sGetLastReceived(), "xyzL");
    EXPECT_EQ(state.iGetSuccesses(), 1u);
}

TEST_F(CommunicatorTest, slowBytes_tooLongBetweenBytes_noReceiveLine) {
    linktest::LogWatch watch(linktest::commsLog());
    uint8_t buf[8];
    link.feed("ab");
    // The second pair arrives 6000 ms after the first. That is past DIRECT's 5000 ms limit between
    // bytes, though well inside the 20000 ms overall wait, so the read fails partway through with
    // only "ab" stored.
    link.feedAt(clock.nowMs() + 6000, "cd");
    EXPECT_THROW(link.vRxNumChars(buf, 4, 20000), ERxTooLongBetweenBytes);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[1], 'b');
    EXPECT_EQ(link.sGetLastReceived(), "") << "a failed read leaves the last text";
    const std::string text = watch.flush();
    EXPECT_NE(text.find("Too Long Between Bytes: "), std::string::npos) << text;
    EXPECT_EQ(text.find("<<RCV: ab"), std::string::npos) << text;
}

TEST_F(CommunicatorTest, restorer_restoresFlagsAndLoggingOnException) {
    linktest::LogWatch watch(linktest::commsLog());
    try {
        // The restorer's destructor runs while the exception unwinds, puts back all three flags
        // and turns logging back on; the logging line it writes proves this.
        TConnectionStateRestorer restorer(&link);
        link.vTerminalModeOff();
        link.vClearOnesComplementFlag();
        link.vPrefixModeOff();
        link.vDisableLogging();
        throw ENoResponse(1);
    } catch (const ENoResponse&) {
    }
    EXPECT_TRUE(link.bIsTerminalMode());
    EXPECT_TRUE(link.bIsOnesComplementMode());
    EXPECT_TRUE(link.bIsPrefixMode());
    EXPECT_TRUE(watch.waitFor("====== LOGGING  ENABLED ======"));
}

TEST_F(CommunicatorTest, idleFor_andFlush) {
    EXPECT_TRUE(link.bIdleFor(5000)) << "no send yet reads 99999";
    link.vTxChar('x');
    EXPECT_FALSE(link.bIdleFor(5000));
    // After exactly 5000 ms without a send the link counts as idle, so a gap equal to the limit
    // passes.
    clock.advance(5000);
    EXPECT_TRUE(link.bIdleFor(5000));
    link.feed("junk");
    // The flush returns true when it threw away waiting bytes and false when there was nothing to
    // throw away. The quiet flush does not throw even on a closed link.
    EXPECT_TRUE(link.bFlushRx());
    EXPECT_FALSE(link.bFlushRx());
    link.bClose();
    EXPECT_NO_THROW(link.vFlushRxQuiet());
}

TEST_F(CommunicatorTest, connectionTypeText) {
    EXPECT_EQ(link.sGetConnectionType(), "Direct");
    state.vSetModem();
    EXPECT_EQ(link.sGetConnectionType(), "Modem");
    state.vSetUnknown();
    EXPECT_EQ(link.sGetConnectionType(), "Unknown");
    // A closed link reports "Not Connected" whatever type the state still holds.
    link.bClose();
    EXPECT_EQ(link.sGetConnectionType(), "Not Connected");
}

} // namespace
