// The survey commands against the simulated tool in virtual time: what goes
// on the wire in each sending mode, what the tool records, which values are
// refused before anything is sent, and the link flags afterwards.
#include <gtest/gtest.h>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Packets/GyroDataPacket.h"
#include "DeviceLibrary/Public/QZSurveyCommand.h"
#include "DialogueTestSupport.h"

namespace {

using namespace dialoguetest;

// Flattens the tool's recorded survey values into one text so a whole case can be compared at
// once. Each value gives its letter, then its index if that is non-zero, then "=" and the value if
// the value is not empty, then ";". For example, bin 6 with value "0250" gives "b6=0250;", an
// index with no value gives "b9;", and a bare letter gives "x;".
std::string recorded(const std::vector<kvsim::SurveyValue>& values) {
    std::string out;
    for (const auto& v : values) {
        out += v.letter;
        if (v.index)
            out += v.index;
        if (!v.value.empty())
            out += "=" + v.value;
        out += ";";
    }
    return out;
}

using QZSurveyCommandTest = DialogueTest;

// Each case gives the call, its expected return, the segments expected on the wire before wire()
// frames them for the mode, and the tool's record. Numbers are zero-padded to a fixed width: four
// digits for bins (250 becomes "0250", so 10000 is refused) and three for the l and c values (12
// becomes "012", so 1000 is refused). A refused value sends nothing. A bin or flip count of 0 is
// skipped yet still returns true.
TEST_F(QZSurveyCommandTest, commandsOnTheWireAndAtTheTool) {
    struct Case {
        const char* name;
        std::function<bool(ICommunicator*)> run;
        bool result;
        std::vector<Seg> sent;
        const char* atTool; ///< the values the tool recorded
    } cases[] = {
        {"bin value",
         [](ICommunicator* c) { return bSendSurveyValue(c, 6, 250); },
         true,
         {cmd('b', 1), text("6"), text("0250")},
         "b6=0250;"},
        {"bin value 0 is skipped", [](ICommunicator* c) { return bSendSurveyValue(c, 1, 0); }, true, {}, ""},
        {"bin value too large",
         [](ICommunicator* c) { return bSendSurveyValue(c, 1, 10000); },
         false,
         {},
         ""},
        {"negative bin value refused",
         [](ICommunicator* c) { return bSendSurveyValue(c, 2, -5); },
         false,
         {},
         ""},
        {"bin index 9 without echo",
         [](ICommunicator* c) { return bSendSurveyValue(c, 9, 7); },
         true,
         {cmd('b', 1), text("9")},
         "b9;"},
        {"unknown bin index left with '!'",
         [](ICommunicator* c) { return bSendSurveyValue(c, 5, 7); },
         false,
         {cmd('b', 1), text("!")},
         ""},
        {"all bins, 0 skipped",
         [](ICommunicator* c) { return bSendSurveyValues(c, 100, 200, 0, 9999); },
         true,
         {cmd('b', 1), text("0"), text("0100"), cmd('b', 1), text("1"), text("0200"), cmd('b', 1), text("6"),
          text("9999")},
         "b0=0100;b1=0200;b6=9999;"},
        {"bins stop at the first refusal",
         [](ICommunicator* c) { return bSendSurveyValues(c, 1, 10000, 3, 4); },
         false,
         {cmd('b', 1), text("0"), text("0001")},
         "b0=0001;"},
        {"filter code",
         [](ICommunicator* c) { return bSendFilterCode(c, "A1"); },
         true,
         {cmd('s', 1), text("A1")},
         "s=A1;"},
        {"filter code under its other name",
         [](ICommunicator* c) { return bSendSurveySValue(c, "B2"); },
         true,
         {cmd('s', 1), text("B2")},
         "s=B2;"},
        {"empty filter code", [](ICommunicator* c) { return bSendFilterCode(c, ""); }, false, {}, ""},
        {"data acceptance 0",
         [](ICommunicator* c) { return bSendSurveyLValue(c, 0); },
         true,
         {cmd('l', 1), text("000")},
         "l=000;"},
        {"data acceptance 999",
         [](ICommunicator* c) { return bSendSurveyLValue(c, 999); },
         true,
         {cmd('l', 1), text("999")},
         "l=999;"},
        {"data acceptance too large",
         [](ICommunicator* c) { return bSendSurveyLValue(c, 1000); },
         false,
         {},
         ""},
        {"negative data acceptance refused",
         [](ICommunicator* c) { return bSendSurveyLValue(c, -1); },
         false,
         {},
         ""},
        {"flip count",
         [](ICommunicator* c) { return bSendSurveyCValue(c, 12); },
         true,
         {cmd('c', 1), text("012")},
         "c=012;"},
        {"flip count 0 is skipped", [](ICommunicator* c) { return bSendSurveyCValue(c, 0); }, true, {}, ""},
        {"negative flip count is skipped",
         [](ICommunicator* c) { return bSendSurveyCValue(c, -3); },
         true,
         {},
         ""},
        {"flip count too large", [](ICommunicator* c) { return bSendSurveyCValue(c, 1000); }, false, {}, ""},
        {"debug data on",
         [](ICommunicator* c) { return bSendSurveyDPFlag(c, true); },
         true,
         {cmd('d', 1)},
         "d;"},
        {"debug data off",
         [](ICommunicator* c) { return bSendSurveyDPFlag(c, false); },
         true,
         {cmd('p', 1)},
         "p;"},
        {"motion packets on",
         [](ICommunicator* c) { return bSendSurveyDXFlag(c, true); },
         true,
         {cmd('D', 1)},
         "D;"},
        {"motion packets off",
         [](ICommunicator* c) { return bSendSurveyDXFlag(c, false); },
         true,
         {cmd('X', 1)},
         "X;"},
        {"stop measurement",
         [](ICommunicator* c) { return bStopWirelineMeasurement(c); },
         true,
         {cmd('x', 1)},
         "x;"},
        {"last gyro data number 0",
         [](ICommunicator* c) { return bSendLastGyroDataRequest(c, 0); },
         false,
         {},
         ""},
        {"last gyro data number too large",
         [](ICommunicator* c) { return bSendLastGyroDataRequest(c, 100000); },
         false,
         {},
         ""},
    };
    // Each case runs under all three sending modes, each time with a fresh Bench, so the sent
    // bytes and the tool's record hold only that case.
    for (const Modes& m : {kBothOn, kPrefixOnly, kComplementOnly}) {
        for (const auto& c : cases) {
            const std::string ctx = std::string(c.name) + " (" + m.name() + ")";
            Bench b(m);
            // Terminal mode is turned off before the flags are captured, so the last check shows
            // the command puts back the flags it found, not some default.
            b.link.vTerminalModeOff();
            const std::string before = b.flags();
            EXPECT_EQ(c.run(b.comm()), c.result) << ctx;
            // wire() frames the expected segments for this mode, and shown() makes both byte
            // strings readable in a failure message.
            EXPECT_EQ(shown(b.link.takeSent()), shown(wire(c.sent, m))) << ctx;
            EXPECT_EQ(recorded(b.tool.terminalRecord().surveyValues), c.atTool) << ctx;
            // No bytes may be left unread; a command that skipped an echo would leave some pending
            // and spoil the next dialogue.
            EXPECT_EQ(b.link.pending(), 0u) << ctx << ": every echo read back";
            EXPECT_EQ(b.flags(), before) << ctx << ": flags as before";
            EXPECT_EQ(b.tool.complementErrors(), 0) << ctx;
        }
    }
    // The wire form the tool documents for 'D' with both modes on.
    EXPECT_EQ(wire({cmd('D', 1)}, kBothOn), "\xCE"
                                            "1\xBB"
                                            "D");
}

// Stale bytes are queued on the link before the request, so the check on what was sent and the
// clean packet read afterwards show that the input was emptied first. The number 12 goes out
// zero-padded to five digits as "00012".
TEST_F(QZSurveyCommandTest, lastGyroData_requestedAgainAndReadBack) {
    Bench b;
    b.link.vTerminalModeOff();
    b.link.feed("stale bytes");
    EXPECT_TRUE(bRequestLastGyroData(b.comm(), 12, 2));
    EXPECT_EQ(shown(b.link.takeSent()), shown(wire({cmd('q', 1), text("00012")}, kBothOn)))
        << "one request; the stale bytes were emptied first";
    EXPECT_EQ(recorded(b.tool.terminalRecord().surveyValues), "q=00012;");
    TGyroDataPacket gyro;
    uint16_t letter = 0;
    // Reading the answer through the packet class checks that the tool replied with an 'N' packet
    // for measurement 12, and not just with an echo.
    gyro.vRxPacket(b.comm(), letter);
    EXPECT_EQ(letter, 'N');
    EXPECT_EQ(gyro.iGetMeasurementNumber(), 12) << "the gyro data of that measurement";
}

// Neither a set cancel flag nor a refused measurement number (0) puts any byte on the wire.
TEST_F(QZSurveyCommandTest, lastGyroData_cancelOrRefusalSendsNothing) {
    Bench cancelled;
    cancelled.state.vSetCancel();
    EXPECT_FALSE(bRequestLastGyroData(cancelled.comm(), 12, 2));
    EXPECT_EQ(cancelled.link.takeSent(), "");

    Bench refused;
    EXPECT_FALSE(bRequestLastGyroData(refused.comm(), 0, 2));
    EXPECT_EQ(refused.link.takeSent(), "");
}

// The tool starts away from its terminal. Unlike the survey value commands, stopping the survey
// leaves the link's terminal flag on afterwards, and the tool ends up at its terminal.
TEST_F(QZSurveyCommandTest, stopSurvey_leavesTheTerminalFlagOn) {
    Bench b;
    b.configure([](kvsim::ToolSimConfig& k) { k.atTerminal = false; });
    b.link.vTerminalModeOff();
    EXPECT_TRUE(bStopSurvey(b.comm()));
    EXPECT_EQ(shown(b.link.takeSent()), shown(wire({cmd('!', 2)}, kBothOn)));
    EXPECT_TRUE(b.link.bIsTerminalMode());
    EXPECT_TRUE(b.tool.config().atTerminal);
}

TEST_F(QZSurveyCommandTest, missingEcho_isALinkErrorAndTheFlagsAreRestored) {
    Bench b;
    b.link.vTerminalModeOff();
    b.tool.setFault(kvsim::Fault::Silent);
    // The clock is virtual, so the elapsed time measures the library's echo timeout without any
    // real waiting.
    const int64_t start = clock.nowMs();
    EXPECT_THROW(bSendSurveyLValue(b.comm(), 5), ENoResponse);
    EXPECT_GE(clock.nowMs() - start, 10000) << "one unit for the echo";
    // The terminal flag was off before the call and is off again after the exception, so the flags
    // are restored on the failure path too.
    EXPECT_FALSE(b.link.bIsTerminalMode());
}

} // namespace
