// The auto-connect window's run against the simulated tool and modem pair in
// virtual time: the lines of each path of the connection sequence and of the
// tool setup, the questions it asks, what it leaves in the tool record and
// on disk, the restarts after switching the modem power (automatic restarts
// are capped; a Restart that connects is a success), Stop, and a serial
// device arriving.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "DeviceLibrary/Support/FileNames.h"
#include "DeviceLibrary/ToolState/QZSystemFlags.h"
#include "Platform/Paths.h"
#include "support/SimToolBench.h"

namespace {

using namespace Autoconnectrs;
using kvtest::SimToolBench;

// S, W, F and N each return the text with a one-letter kind and a space in front, so
// S("Finished.") gives "S Finished.". The window records its lines in this form, so hasLine, count
// and missingInOrder compare against these whole strings.
std::string S(const std::string& t) {
    return "S " + t;
}
std::string W(const std::string& t) {
    return "W " + t;
}
std::string F(const std::string& t) {
    return "F " + t;
}
std::string N(const std::string& t) {
    return "N " + t;
}

/// A flag word with one bit raised (the word is active-low).
uint32_t raised(int bit) {
    // The word is active-low, so the raised bit is the one that is clear. raised(6) is ~0x40 =
    // 0xFFFFFFBF and raised(0) is 0xFFFFFFFE. By the same rule, the all-ones word in the first
    // test's digest line has no flag raised.
    return ~(1u << bit);
}

// Counts exact whole-line matches only, so a line with extra text is not counted. The result is
// cast to int so it compares directly with the int constants the tests expect.
int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// rfind(prefix, 0) only looks for a match starting at position 0, so it tests "begins with"
// without searching the rest of the line. An empty prefix matches any line, and an empty vector
// gives false.
bool anyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The default bench: USB wireline interface, live wireline, a powered tool in step and no flags
// raised. This is the reference path the other tests vary from.
TEST(AutoConnectFormTest, modemLinkOnUsb_connectsSetsTheToolUpAndKeepsItsCache) {
    SimToolBench bench;
    bench.viaUsbModems();
    bench.autoConnect();
    const auto& w = *bench.windows;
    // missingInOrder returns an empty string when every wanted line is found in this order;
    // otherwise it returns what it could not find. The full transcript is streamed only to make a
    // failure readable. The order is the connection, then the uphole and then the downhole modem
    // status, the modem power, and then the tool setup: wake, status, synchronisation, digest,
    // system info, flags and calibration.
    EXPECT_EQ(w.missingInOrder({N(_OpeningConnection),
                                S(_ConnectionOpened),
                                N(_CheckingUHModem),
                                N(_WaitingForResponse),
                                S(_UHStatusReceived),
                                N(_CheckingDHModem),
                                S(_DHStatusReceived),
                                N(_ToolShouldUseModemPower),
                                S(_ToolUsingModemPower),
                                N(_SettingUpTool),
                                N(_WakingTool),
                                S(_ToolAwake),
                                N(_GettingToolStatus),
                                S(_GotToolStatus),
                                S(_TalkingToTool),
                                N(_SynchronizingCommunication),
                                S(_CommunicationSynchronized),
                                N(_GettingToolDigest),
                                S(_GotToolDigest),
                                S("QZ1-0001 / 2.150 / 3.0 / 0xFFFFFFFF"),
                                N(_SystemInfoUpdate),
                                S(_UpdatedSystemInfo),
                                N(_ToolSystemFlagsClear),
                                N("No transient flags to clear on tool"),
                                N("Updating calibration"),
                                S("Calibration updated"),
                                S("Connection established."),
                                S("Finished.")}),
              "")
        << w.allLines();
    // The verification line appears only when the link first had to be brought into step (see
    // toolOutOfStep_isSynchronisedAndVerified).
    EXPECT_FALSE(w.hasLine(N("Verifying communication has synchronized")))
        << "a tool already in both modes needs no verification";
    // succeeded gains one entry each time a window closes, so {true} means exactly one window,
    // closed as a success.
    EXPECT_EQ(w.succeeded, std::vector<bool>{true}) << "the window closes by itself";
    EXPECT_TRUE(bench.qzTool.bHasToolDetails());
    EXPECT_EQ(bench.qzTool.sGetSerialNumber(), "QZ1-0001");
    EXPECT_TRUE(bench.qzTool.bCalibrationMatchesTool());
    EXPECT_TRUE(bench.comm()->bIsOpen());
    // The cache file is named after the serial number from the digest and lives under the log
    // manager's folder in Cache/.
    EXPECT_TRUE(plat::fileExists(
        plat::path::combine(TLogManager::pGetInstance()->sGetFolder(), "Cache/QZ1-0001.cache")))
        << "the tool cache is kept";
}

// Three ways to read the port text. An empty text selects USB, a port name selects that serial
// port, and AUTO_CONNECT_KEEP_LINK leaves the link as it was before the run.
TEST(AutoConnectFormTest, portTextSelectsTheLink) {
    struct Case {
        const char* name;
        std::string portText;
        // serialBefore decides whether the bench switches to COM5 before the run. serialAfter and
        // portAfter are what the link must be once the run is over.
        bool serialBefore; ///< the link is serial COM5 before the window
        bool serialAfter;
        std::string portAfter; ///< port name of the open serial link
    } cases[] = {
        {"empty selects USB", "", true, false, ""},
        {"a port name selects that serial port", "COM7", false, true, "COM7"},
        {"-1 keeps the link", AUTO_CONNECT_KEEP_LINK, true, true, "COM5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        // The same tool answers on the USB and on the serial line.
        bench.configurePair([](kvsim::ModemPairConfig& p) { p.present = false; });
        kvsim::attach(bench.pair, *bench.api);
        bench.api->addDevice("VRK 2DNSGyro", "GY1");
        // Bytes written to the serial line go into the simulated pair. The output hook below sends
        // the pair's replies back as received bytes, closing the loop for the serial cases.
        bench.line.setWriteHook([&](const std::string& bytes) { bench.pair.receive(bytes); });
        // The return path and the "No, connected directly" answer are needed only when a serial
        // link is in use at some point. The USB-only case leaves them unset.
        if (c.serialBefore || c.serialAfter) {
            bench.pair.setOutput([&](const std::string& bytes, uint32_t) { bench.line.feedReceived(bytes); });
            bench.dialogs.answer(_AskUserConnectionTitle, {plat::IDNO});
        }
        // Starting on COM5 lets the keep case show that the port stays COM5, and the empty case
        // show that the run moves to USB.
        if (c.serialBefore)
            bench.manager.vUseSerial("COM5");
        bench.autoConnect(c.portText);
        // The link must also be open afterwards in every case; the transcript is printed when it
        // is not.
        EXPECT_EQ(bench.comm()->bIsSerial(), c.serialAfter);
        EXPECT_TRUE(bench.comm()->bIsOpen()) << bench.windows->allLines();
        if (c.serialAfter) {
            EXPECT_EQ(bench.comm()->sGetPortName(), c.portAfter);
        }
    }
}

// The link is already open before the window starts.
TEST(AutoConnectFormTest, openLinkIsClosedFirst_theRunOpensItAfresh) {
    SimToolBench bench;
    bench.viaUsbModems();
    ASSERT_TRUE(bench.open());
    bench.autoConnect();
    // "Opening connection" without "Connected" shows that the run closed the link and opened it
    // again instead of reusing the open one.
    EXPECT_TRUE(bench.windows->hasLine(N(_OpeningConnection)));
    EXPECT_FALSE(bench.windows->hasLine(S(_Connected)));
    EXPECT_EQ(bench.windows->succeeded, std::vector<bool>{true});
}

// OPEN and DISCONNECTED each add their own error message. Any other state gets only the two
// generic lines, so that every failed pass still states why.
TEST(AutoConnectFormTest, wirelineNotLive_failsWithTheLineStateAndOffersDiagnostics) {
    struct Case {
        const char* lineState;
        std::vector<std::string> lines;
    } cases[] = {
        {"OPEN", {F(_ModemLineNotLive), F("Line is OPEN"), F(_ErrorMessage2)}},
        {"DISCONNECTED", {F(_ModemLineNotLive), F("Line is DISCONNECTED"), F(_ErrorMessage3)}},
        // Any other state is told too, so the run never ends without a reason.
        {"SHORTED", {F(_ModemLineNotLive), F("Line is SHORTED")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineState);
        SimToolBench bench;
        bench.configurePair([&](kvsim::ModemPairConfig& p) { p.lineState = c.lineState; });
        bench.viaUsbModems();
        bench.autoConnect();
        const auto& w = *bench.windows;
        std::vector<std::string> wanted = c.lines;
        // Every case must end with the same two failure lines, after its own lines.
        wanted.insert(wanted.end(), {F("Connection not established."), F("Finished.")});
        EXPECT_EQ(w.missingInOrder(wanted), "") << w.allLines();
        // The not-live line must appear exactly once, not once per retry or check.
        EXPECT_EQ(count(w.lines(), F(_ModemLineNotLive)), 1) << "told once" << w.allLines();
        // No "Connection Failed: " summary line appears; the pass ends on the line-state lines
        // alone.
        EXPECT_FALSE(anyStartsWith(w.lines(), F("Connection Failed: "))) << "the pass simply ends";
        EXPECT_TRUE(bench.dialogs.asked("Start Modem Diagnostics?"));
        EXPECT_EQ(w.succeeded, std::vector<bool>{false});
        // recorder.lastBar is the last state the progress bar was set to; a not-live wireline must
        // leave it at Error.
        EXPECT_EQ(w.recorder.lastBar, TLongProgressBar::Error);
    }
}

// A silent downhole modem brings up the "Error Message 11" box. The answers are given in order,
// one per box, so each Yes adds one retry line and the closing No stops the run.
TEST(AutoConnectFormTest, silentDownholeModem_asksToRetry) {
    struct Case {
        const char* name;
        std::vector<int> answers;
        int retries;
    } cases[] = {
        {"no stops at once", {plat::IDNO}, 0},
        {"yes retries, then no stops", {plat::IDYES, plat::IDNO}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        bench.configurePair([](kvsim::ModemPairConfig& p) { p.downholeAnswers = false; });
        bench.viaUsbModems();
        bench.dialogs.answer("Error Message 11", c.answers);
        bench.autoConnect();
        const auto& w = *bench.windows;
        EXPECT_EQ(count(w.lines(), W("Retrying connection attempt.")), c.retries) << w.allLines();
        EXPECT_EQ(w.missingInOrder({F("Connecting unsuccessfully. Further attempts stopped by user."),
                                    F("Connection not established.")}),
                  "")
            << w.allLines();
        const auto boxes = bench.dialogs.boxes();
        ASSERT_FALSE(boxes.empty());
        // The first box's text is the error message followed by the Yes/No instructions, joined
        // with CR LF exactly as compared here.
        EXPECT_EQ(boxes.front().text,
                  std::string(_ErrorMessage11) + "\n\r\nClick 'Yes' to continue.\r\nClick 'No' to abort.");
    }
}

// With the tool unpowered, the window switches the modem power on, waits, checks the uphole modem
// again and connects within the same window.
TEST(AutoConnectFormTest, modemPowerOff_isSwitchedOnAndTheRestartConnects) {
    SimToolBench bench;
    bench.configurePair([](kvsim::ModemPairConfig& p) { p.toolPowered = false; });
    bench.viaUsbModems();
    bench.autoConnect();
    const auto& w = *bench.windows;
    EXPECT_EQ(
        w.missingInOrder({N(_ToolShouldUseModemPower), N(_TurningOnModemPower), N(_TurnOnModemPowerFirst),
                          N("Waiting for tool to turn on."), N(_ModemPowerTurnedOn), N(_CheckingUHModem),
                          S(_ToolUsingModemPower), S("Connection established.")}),
        "")
        << w.allLines();
    // The "No response" warning must not appear, because once the power is on the simulated tool
    // answers.
    EXPECT_FALSE(w.hasLine(W("No response from tool yet. Continuing."))) << "the tool greets when powered";
    EXPECT_EQ(w.succeeded, std::vector<bool>{true})
        << "a run that restarted by itself and connected succeeds";
    // The pair's recorded command string must be exactly "SOS". The battery test records "SoS"
    // when the modem power is switched off and the run starts again.
    EXPECT_EQ(bench.pair.commands(), "SOS");
}

// With NoEffect the power never reaches the tool, so every automatic restart fails the same way
// until the cap is hit.
TEST(AutoConnectFormTest, toolThatNeverPowersUp_stopsAfterThreeAutomaticRestarts) {
    SimToolBench bench;
    bench.configurePair([](kvsim::ModemPairConfig& p) {
        p.toolPowered = false;
        p.powerOn = kvsim::PowerOn::NoEffect;
    });
    bench.viaUsbModems();
    bench.autoConnect();
    const auto& w = *bench.windows;
    // The first power-on note is written once. Each automatic restart writes one _NoModemReset
    // line instead.
    EXPECT_EQ(count(w.lines(), N(_TurnOnModemPowerFirst)), 1) << w.allLines();
    EXPECT_EQ(count(w.lines(), S(_NoModemReset)), TAutoConnectForm::MAX_AUTOMATIC_RESTARTS);
    // There is one warning for the first pass plus one per restart. With a cap of 3 that gives 4
    // warnings.
    EXPECT_EQ(count(w.lines(), W("No response from tool yet. Continuing.")),
              TAutoConnectForm::MAX_AUTOMATIC_RESTARTS + 1);
    EXPECT_EQ(
        w.missingInOrder({F("Connection Failed: Modem power to tool turned on. Stopped after 3 automatic "
                            "restarts."),
                          F("Connection not established.")}),
        "")
        << w.allLines();
    const std::string commands = bench.pair.commands();
    // The 'O' commands must number one more than the cap, the same as the warnings: the first pass
    // plus each restart.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 'O'),
              TAutoConnectForm::MAX_AUTOMATIC_RESTARTS + 1);
}

// Switching the power on resets the downhole modem, so the window asks what to do. Cancel aborts.
// No carries on with the tool's batteries, and succeeds only because toolBatteries is true for
// that case. Yes resets the modem and tries again; the simulated reset happens again, and the
// second answer, Cancel, ends the run.
TEST(AutoConnectFormTest, downholeModemResetWhilePowering_asksTheOperator) {
    // clang-format off
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool batteries;
        std::vector<std::string> lines;
        bool connected;
    } cases[] = {
        {"cancel aborts",                        {plat::IDCANCEL},              false, {W(_DHModemReset), F(_ModemResetAbort), F(_ErrorMessage6), F("Connection Failed: Modem Reset Enabling Power."), F("Connection not established.")}, false},
        {"no goes on with the tool's batteries", {plat::IDNO},                  true,  {W(_DHModemReset), S("Power setting updated. Tool using batteries."), N(_SettingUpTool), S("Connection established.")},                            true},
        {"yes resets the modem and tries again", {plat::IDYES, plat::IDCANCEL}, false, {W(_DHModemReset), W(_ResettingModem), W(_TurnOnModemPowerRetry), N(_ModemPowerTurnedOn), W(_DHModemReset), F(_ModemResetAbort)},                  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        bench.configurePair([&](kvsim::ModemPairConfig& p) {
            p.toolPowered = false;
            p.powerOn = kvsim::PowerOn::ResetsDownhole;
            p.toolBatteries = c.batteries;
        });
        bench.viaUsbModems();
        bench.dialogs.answer(_DHModemResetTitle, c.answers);
        bench.autoConnect();
        const auto& w = *bench.windows;
        EXPECT_EQ(w.missingInOrder(c.lines), "") << w.allLines();
        EXPECT_EQ(w.succeeded, std::vector<bool>{c.connected});
    }
}

// The firmware version 1.005 is at or below 1.006, so the tool should use its batteries, yet it is
// found on modem power and the window asks which to use.
TEST(AutoConnectFormTest, toolPoweredByModemWhenBatteriesAreWanted_asksWhichPowerToUse) {
    // clang-format off
    struct Case {
        const char* name;
        int answer;
        std::vector<std::string> lines;
        std::string modemCommands;
    } cases[] = {
        {"yes switches the modem power off and runs again", plat::IDYES, {N(_ConfirmUsingModemPower), N(_TurningOffModemPower), N(_ConfirmModemPowerOff), N(_CheckingUHModem), S(_ToolUsingBatteries), S("Connection established.")}, "SoS"},
        {"no keeps the modem power",                        plat::IDNO,  {N(_ConfirmUsingModemPower), N(_ContinuingUsingModemPower), N(_SettingUpTool), S("Connection established.")},                                                "S"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        // Downhole firmware up to 1.006: the tool should use its batteries.
        bench.configurePair([](kvsim::ModemPairConfig& p) {
            p.uphole.firmware = p.downhole.firmware = "1.005";
            p.toolBatteries = true;
        });
        bench.viaUsbModems();
        bench.dialogs.answer(_ConfirmUsingModemTitle, {c.answer});
        bench.autoConnect();
        const auto& w = *bench.windows;
        EXPECT_EQ(w.missingInOrder(c.lines), "") << w.allLines();
        // Yes records "SoS", with the switch-off and the second run's status check. No records
        // only "S".
        EXPECT_EQ(bench.pair.commands(), c.modemCommands);
        EXPECT_EQ(w.succeeded, std::vector<bool>{true});
    }
}

// With no modem pair on a serial line, the tool itself answers the status request, so the window
// cannot tell how it is connected and asks the operator.
TEST(AutoConnectFormTest, toolAnsweringTheModemStatusItself_asksHowItIsConnected) {
    struct Case {
        const char* name;
        int answer;
        std::string note;
        bool direct;
    } cases[] = {
        {"no: connected directly", plat::IDNO, N(_ToolConnectedDirect), true},
        {"yes: through an older modem", plat::IDYES, N(_ToolConnectedModem), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        bench.configurePair([](kvsim::ModemPairConfig& p) { p.present = false; });
        bench.viaSerial();
        bench.dialogs.answer(_AskUserConnectionTitle, {c.answer});
        bench.autoConnect();
        const auto& w = *bench.windows;
        EXPECT_EQ(w.missingInOrder({N(_CheckingConnection), c.note, N(_SettingUpTool), N(_GettingToolStatus),
                                    S("Connection established.")}),
                  "")
            << w.allLines();
        // Whichever answer is given, the setup runs straight to the status request; no wake-up
        // line appears.
        EXPECT_FALSE(w.hasLine(N(_WakingTool))) << "the setup runs without waking";
        TConnectionState* state = bench.comm()->pGetState();
        EXPECT_EQ(state->bIsDirect(), c.direct);
        EXPECT_EQ(state->bIsModem(), !c.direct);
        if (!c.direct) {
            // A modem link chosen by the operator reports revision 0; only the USB wireline
            // interface case below reports 1.
            EXPECT_EQ(state->iGetModemRevision(), 0);
        }
    }
}

// The link becomes MODEM once the uphole modem has answered the status
// request, through the same status update as the tool operations use: a
// serial line (opened UNKNOWN) through the modems ends MODEM, also when the
// wireline then proves not live (so the diagnostics are offered); a link
// whose type the open or the operator decided keeps it.
TEST(AutoConnectFormTest, modemCheck_marksTheLinkModemOnceTheUpholeModemAnswered) {
    struct Case {
        const char* name;
        // link prepares the bench's connection for the case. revision is the modem revision the
        // link state must report after the run: 1 only for the USB wireline interface.
        std::function<void(SimToolBench&)> link;
        const char* lineState;
        bool connected;
        std::string type;
        uint8_t revision;
    } cases[] = {
        {"serial through the modems", [](SimToolBench& b) { b.viaSerial(); }, "LIVE", true, "MODEM", 0},
        {"serial through the modems, wireline open", [](SimToolBench& b) { b.viaSerial(); }, "OPEN", false,
         "MODEM", 0},
        {"USB wireline interface", [](SimToolBench& b) { b.viaUsbModems(); }, "LIVE", true, "MODEM", 1},
        {"USB, tool directly", [](SimToolBench& b) { b.viaUsbDirect(); }, "LIVE", true, "DIRECT", 0},
        {"serial, tool directly (the operator says so)",
         [](SimToolBench& b) {
             // This case removes the pair so that the tool answers the status itself and the
             // operator's "No" makes the link DIRECT.
             b.configurePair([](kvsim::ModemPairConfig& p) { p.present = false; });
             b.viaSerial();
         },
         "LIVE", true, "DIRECT", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        // The line state is set before link runs, so the OPEN case fails after the uphole modem
        // has already answered.
        bench.configurePair([&](kvsim::ModemPairConfig& p) { p.lineState = c.lineState; });
        c.link(bench);
        bench.dialogs.answer(_AskUserConnectionTitle, {plat::IDNO});
        // The watch starts before the run, so flush returns only what this run wrote to the
        // software log.
        linktest::LogWatch watch(linktest::softwareLog());
        bench.autoConnect();
        const auto& w = *bench.windows;
        EXPECT_EQ(w.succeeded, std::vector<bool>{c.connected}) << w.allLines();
        TConnectionState* state = bench.comm()->pGetState();
        EXPECT_EQ(state->sGetTypeName(), c.type);
        EXPECT_EQ(state->bIsModem(), c.type == "MODEM");
        EXPECT_EQ(state->iGetModemRevision(), c.revision);
        // The diagnostics question appears exactly when the run fails, here only in the
        // wireline-open case.
        EXPECT_EQ(bench.dialogs.asked("Start Modem Diagnostics?"), !c.connected);
        const std::string log = watch.flush();
        // rfind picks the last "Connected By: " entry, so a type logged earlier in the run and
        // changed later is ignored.
        const size_t at = log.rfind("Connected By: ");
        ASSERT_NE(at, std::string::npos) << log;
        // The line ends at the first CR or LF. If there is none, find_first_of returns npos, and
        // substr then takes the rest of the log.
        EXPECT_EQ(log.substr(at, log.find_first_of("\r\n", at) - at), "Connected By: " + c.type)
            << "the last type logged; " << log;
    }
}

// With the uphole modem silent, the result depends on the link. The R0 interface name selects the
// older USB behaviour, while the default interface treats silence as no power. On serial, the tool
// is woken directly.
TEST(AutoConnectFormTest, silentUpholeModem_dependsOnTheLink) {
    struct Case {
        const char* name;
        std::function<void(SimToolBench&)> link;
        std::vector<std::string> lines;
        bool connected;
    } cases[] = {
        {"older USB interface: set up with wake-up",
         [](SimToolBench& b) { b.viaUsbModems("VRK Wireline Interface R0"); },
         {N(_ConnectedModemOld), N(_SettingUpTool), N(_WakingTool), S("Connection established.")},
         true},
        {"newer USB interface: not powered",
         [](SimToolBench& b) { b.viaUsbModems(); },
         {F(_ErrorMessage1), F(std::string("Connection Failed: ") + _ErrorMessage1)},
         false},
        {"serial: the tool is woken with '!' and its status used as read",
         [](SimToolBench& b) { b.viaSerial(); },
         {N("Waiting for tool to wake up."), N(_EstablishCommunication), N(_ToolConnectedDirect),
          N(_SettingUpTool), S(_TalkingToTool), S("Connection established.")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        bench.configurePair([](kvsim::ModemPairConfig& p) { p.silent = true; });
        c.link(bench);
        bench.dialogs.answer(_AskUserConnectionTitle, {plat::IDNO});
        bench.autoConnect();
        const auto& w = *bench.windows;
        EXPECT_EQ(w.missingInOrder(c.lines), "") << w.allLines();
        EXPECT_EQ(w.succeeded, std::vector<bool>{c.connected});
    }
}

// When the tool is woken on a serial line, the status it sends back is used as the status read.
TEST(AutoConnectFormTest, serialWakeUpStatus_isUsedWithoutASecondRead) {
    SimToolBench bench;
    bench.configurePair([](kvsim::ModemPairConfig& p) { p.silent = true; });
    bench.viaSerial();
    bench.dialogs.answer(_AskUserConnectionTitle, {plat::IDNO});
    bench.autoConnect();
    EXPECT_FALSE(bench.windows->hasLine(N(_GettingToolStatus))) << bench.windows->allLines();
    const auto commands = bench.tool.commands();
    // The tool's recorded commands must contain the status request exactly once, so no second
    // request follows the wake-up.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "-1\x1b"), 1) << "one status request";
}

// A tool that expects neither the prefix nor the complement is out of step, so synchronisation
// runs and is then verified.
TEST(AutoConnectFormTest, toolOutOfStep_isSynchronisedAndVerified) {
    SimToolBench bench;
    bench.configureTool([](kvsim::ToolSimConfig& t) {
        t.expectsPrefix = false;
        t.expectsComplement = false;
    });
    bench.viaUsbModems();
    bench.autoConnect();
    const auto& w = *bench.windows;
    EXPECT_EQ(w.missingInOrder({N(_SynchronizingCommunication), N("Verifying communication has synchronized"),
                                S(_CommunicationSynchronized), S("Connection established.")}),
              "")
        << w.allLines();
    // After synchronisation, no transfer may have failed its complement check.
    EXPECT_EQ(bench.tool.complementErrors(), 0);
}

// A tool that is surveying and not at its terminal is set up only as far as the system
// information. The flags and the calibration are left alone, and the survey keeps running.
TEST(AutoConnectFormTest, surveyingTool_isSetUpOnlyUpToItsSystemInformation) {
    SimToolBench bench;
    bench.configureTool([](kvsim::ToolSimConfig& t) { t.atTerminal = false; });
    bench.qzTool.vStartSurvey(true);
    bench.viaUsbModems();
    bench.autoConnect();
    const auto& w = *bench.windows;
    EXPECT_EQ(w.missingInOrder({S(_UpdatedSystemInfo), S("Connection established.")}), "") << w.allLines();
    EXPECT_FALSE(w.hasLine(N(_ToolSystemFlagsClear)));
    EXPECT_FALSE(w.hasLine(N("Updating calibration")));
    EXPECT_FALSE(bench.qzTool.bCalibrationMatchesTool());
    EXPECT_TRUE(bench.qzTool.bIsSurveyRunning());
}

// Bit 6 is raised as a transient flag, so the "Transient Flags Set!" warning always appears. The
// later "Continue With Flags Set?" answer decides whether the flags get cleared.
TEST(AutoConnectFormTest, transientFlags_areClearedWhenTheOperatorAgrees) {
    struct Case {
        const char* name;
        int answer;
        std::string line;
        std::string cleared;
    } cases[] = {
        {"yes clears them", plat::IDYES, S("Flags cleared"), "MDFR"},
        {"no leaves them", plat::IDNO, N("No transient flags to clear on tool"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        bench.configureTool([](kvsim::ToolSimConfig& t) { t.systemFlags = raised(6); });
        bench.viaUsbModems();
        bench.dialogs.answer("Continue With Flags Set?", {c.answer});
        bench.autoConnect();
        const auto& w = *bench.windows;
        EXPECT_TRUE(w.hasLine(c.line)) << w.allLines();
        // The terminal record holds which flags the tool was told to clear. It is empty when the
        // operator declines.
        EXPECT_EQ(bench.tool.terminalRecord().clearedFlags, c.cleared);
        EXPECT_TRUE(bench.dialogs.asked("Transient Flags Set!"));
        // Clearing the flags makes the window read the digest again, which gives two "got digest"
        // lines instead of one.
        EXPECT_EQ(count(w.lines(), S(_GotToolDigest)), c.cleared.empty() ? 1 : 2)
            << "the digest is read again after clearing";
    }
}

TEST(AutoConnectFormTest, calibrationNotLoaded_isAWarningNotAnUpdate) {
    SimToolBench bench;
    // A calibration record of another tool: nothing valid for this one.
    bench.configureTool([](kvsim::ToolSimConfig& t) { t.calibration.assign(3280, 0); });
    bench.viaUsbModems();
    bench.autoConnect();
    const auto& w = *bench.windows;
    EXPECT_TRUE(w.hasLine(W("Calibration not loaded"))) << w.allLines();
    EXPECT_FALSE(w.hasLine(S("Calibration updated")));
    EXPECT_FALSE(bench.qzTool.bCalibrationMatchesTool());
}

// Bit 0 counts as a fatal flag. Over a modem the window only advises fetching the log later and
// never offers to fetch it.
TEST(AutoConnectFormTest, fatalFlagsOverAModem_onlyAdviseFetchingTheLogLater) {
    SimToolBench bench;
    bench.configureTool([](kvsim::ToolSimConfig& t) { t.systemFlags = raised(0); });
    bench.viaUsbModems();
    bench.autoConnect();
    const auto& w = *bench.windows;
    EXPECT_EQ(
        w.missingInOrder({F("Fatal Flags Set"),
                          N("Please download tool log next time tool is connected directly to computer."),
                          S("Connection established.")}),
        "")
        << w.allLines();
    EXPECT_TRUE(bench.dialogs.asked("Fatal Flags Set!"));
    EXPECT_FALSE(bench.dialogs.asked("Retrieve Log From Tool?"));
    // Even though "Connection established." is written, the window closes as not succeeded and
    // keeps its failure line on screen.
    EXPECT_EQ(w.succeeded, std::vector<bool>{false}) << "the window stays open on its failure line";
}

TEST(AutoConnectFormTest, fatalFlagsOnADirectLink_offerTheToolLog) {
    struct Case {
        const char* name;
        bool serial;
        // When stall is set, a fault is injected into the tool the moment the log question is
        // shown, so the log transfer breaks off part-way.
        bool stall; ///< the log read breaks off
        std::string estimate;
    } cases[] = {
        {"usb", false, false, "It will take several seconds to complete."},
        {"serial", true, false, "It may take up to several minutes to complete."},
        {"failed read", false, true, "It will take several seconds to complete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        // A serial number that is no safe file name.
        bench.configureTool([](kvsim::ToolSimConfig& t) {
            t.systemFlags = raised(0);
            t.serial = "QZ/1:0*";
        });
        if (c.serial) {
            bench.configurePair([](kvsim::ModemPairConfig& p) { p.present = false; });
            bench.viaSerial();
            bench.dialogs.answer(_AskUserConnectionTitle, {plat::IDNO});
        } else {
            bench.viaUsbDirect();
        }
        bench.dialogs.answer("Retrieve Log From Tool?", {plat::IDYES});
        if (c.stall)
            bench.dialogs.onBox("Retrieve Log From Tool?",
                                [&] { bench.tool.setFault(kvsim::Fault::StallMidPacket, 1); });
        bench.autoConnect();
        const auto& w = *bench.windows;
        const auto boxes = bench.dialogs.boxes();
        const auto question = std::find_if(
            boxes.begin(), boxes.end(), [](const auto& b) { return b.caption == "Retrieve Log From Tool?"; });
        ASSERT_NE(question, boxes.end()) << w.allLines();
        // The time estimate differs by link: seconds over USB, minutes over serial.
        EXPECT_EQ(question->text, "Do you want to get the tool log right now?\r\n" + c.estimate);
        EXPECT_TRUE(w.hasLine(N("Getting log from tool"))) << w.allLines();

        const std::string documents = plat::documentsFolder();
        const std::string logName = sSafeFileName("QZ/1:0*") + " Log - Flags Set.txt";
        // Each of '/', ':' and '*' becomes '_': "QZ/1:0*" gives "QZ_1_0_".
        EXPECT_EQ(logName, "QZ_1_0_ Log - Flags Set.txt");
        std::vector<std::string> archives;
        // Archives are the files in the documents folder whose names begin with "AllLogs#".
        for (const std::string& f : plat::listFiles(documents))
            if (plat::path::extractFileName(f).rfind("AllLogs#", 0) == 0)
                archives.push_back(f);
        if (c.stall) {
            EXPECT_TRUE(w.hasLine(F("Failed to get log from tool."))) << w.allLines();
            EXPECT_FALSE(w.hasLine(S("Received log from tool."))) << "nothing was received";
            EXPECT_TRUE(archives.empty());
            // A broken read must leave no archive, and the archive checks below do not apply.
            continue;
        }
        EXPECT_TRUE(w.hasLine(S("Received log from tool."))) << w.allLines();
        ASSERT_EQ(archives.size(), 1u);
        // The archive's path is shown as a success line and in a message box with an empty
        // caption.
        EXPECT_TRUE(w.hasLine(S(archives[0])));
        EXPECT_TRUE(bench.dialogs.asked("")) << "the message box with the archive's path";
        const auto entries = kvtest::zipEntries(archives[0]);
        EXPECT_NE(std::find(entries.begin(), entries.end(), logName), entries.end());
        // The log file is moved into the archive, so no loose copy stays next to it.
        EXPECT_FALSE(plat::fileExists(plat::path::combine(documents, logName))) << "moved into the archive";
        // Deleting the archive keeps the next case's count at exactly one.
        plat::deleteFile(archives[0]);
    }
}

// The first run fills in the tool details. The second run must not report success from those stale
// details once the wireline is open.
TEST(AutoConnectFormTest, failedRunAfterAnEarlierConnection_isNotReportedEstablished) {
    SimToolBench bench;
    bench.viaUsbModems();
    bench.autoConnect();
    ASSERT_TRUE(bench.qzTool.bHasToolDetails());
    bench.configurePair([](kvsim::ModemPairConfig& p) { p.lineState = "OPEN"; });
    bench.autoConnect();
    EXPECT_FALSE(bench.windows->hasLine(S("Connection established."))) << bench.windows->allLines();
    EXPECT_TRUE(bench.windows->hasLine(F("Connection not established.")));
    // There is one entry per window, in order: the first run succeeded and the second failed.
    EXPECT_EQ(bench.windows->succeeded, (std::vector<bool>{true, false}));
}

TEST(AutoConnectFormTest, restartThatConnects_closesTheWindowAsASuccess) {
    SimToolBench bench;
    bench.configurePair([](kvsim::ModemPairConfig& p) { p.lineState = "OPEN"; });
    bench.viaUsbModems();
    // One restart is allowed. beforeRestart makes the wireline live just before that restart, so
    // the first pass fails and the restart connects.
    bench.windows->restarts = 1;
    bench.windows->beforeRestart = [&] {
        bench.configurePair([](kvsim::ModemPairConfig& p) { p.lineState = "LIVE"; });
    };
    bench.autoConnect();
    const auto& w = *bench.windows;
    // "--" separates the first pass's lines from the restart's lines within the same window.
    EXPECT_EQ(w.missingInOrder({F(_ErrorMessage2), F("Connection not established."), "--",
                                S("Connection established."), S("Finished.")}),
              "")
        << w.allLines();
    // A single entry shows that the restart ran in the same window, and that its success decides
    // how the window closes.
    EXPECT_EQ(w.succeeded, std::vector<bool>{true});
}

TEST(AutoConnectFormTest, stop_endsTheRunAtItsNextTransfer) {
    SimToolBench bench;
    bench.configureTool([](kvsim::ToolSimConfig& t) { t.systemFlags = raised(6); });
    bench.viaUsbModems();
    // The operator presses Stop while the flag warning is up.
    bench.dialogs.onBox("Transient Flags Set!", [&] { bench.windows->current->CancelBtnClick(); });
    bench.autoConnect();
    const auto& w = *bench.windows;
    EXPECT_EQ(w.missingInOrder(
                  {F("Unexpected Error Occured: Override Cancel Action"), F("Connection not established.")}),
              "")
        << w.allLines();
    // At most one of the two lines may appear, so the system information update is never both
    // started and completed.
    EXPECT_FALSE(w.hasLine(N(_SystemInfoUpdate)) && w.hasLine(S(_UpdatedSystemInfo)));
    // The run ends before it reaches the question about continuing with flags set.
    EXPECT_FALSE(bench.dialogs.asked("Continue With Flags Set?"));
}

TEST(AutoConnectFormTest, serialDeviceArriving_closesAnIdleWindowOnly) {
    SimToolBench bench;
    bench.configureTool([](kvsim::ToolSimConfig& t) { t.systemFlags = raised(6); });
    bench.viaUsbModems();
    // During the run (the flag warning comes from the worker): a line only.
    int closedDuringRun = -1;
    // The device change is sent while the worker is showing its warning, so the run is still under
    // way.
    bench.dialogs.onBox("Transient Flags Set!", [&] {
        bench.windows->current->vOnDeviceChange("COM9");
        // closedWith is read at that moment, before the run goes on to finish.
        closedDuringRun = bench.windows->recorder.closedWith;
    });
    bench.autoConnect();
    EXPECT_TRUE(bench.windows->hasLine(S("New device added."))) << bench.windows->allLines();
    EXPECT_EQ(closedDuringRun, TLongProgress::mrNone) << "a run under way is not closed";
    EXPECT_TRUE(bench.windows->hasLine(S("Connection established.")));

    // After the failed run the window waits: a COM port closes it, another
    // device name does nothing.
    TAutoConnectForm form(bench.qzTool, bench.manager);
    kvtest::LineRecorder recorder;
    form.vAttachView(&recorder);
    // A name that is not a COM port leaves the window open.
    form.vOnDeviceChange("/dev/ttyACM0");
    EXPECT_EQ(recorder.closedWith, TLongProgress::mrNone);
    form.vOnDeviceChange("COM12");
    // A COM port name closes the idle window and sets its step text.
    EXPECT_NE(recorder.closedWith, TLongProgress::mrNone);
    EXPECT_EQ(form.sGetStepText(), "New device added.");
    // The recorder is declared after the form, so it is destroyed first. Detaching it here means
    // the form holds no pointer to it by then.
    form.vAttachView(nullptr);
}

} // namespace
