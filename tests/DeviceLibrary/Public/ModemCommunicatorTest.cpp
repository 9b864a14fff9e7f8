// The modem command mode against the simulated modem pair in front of the
// simulated tool, over the in-memory link in virtual time: the guard before
// "+++", the status blocks of every firmware class and variant, the resets
// and the tool power; and the start of the diagnostics utility (a stub
// script) for a serial link on a pseudo-terminal and a USB link.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Clock.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "tools/sim/MemoryLink.h"
#include "tools/sim/ModemPair.h"
#include "tools/sim/SimHosts.h"
#include "support/TestSupport.h"
#include "tools/sim/ToolSim.h"

namespace {

// Counts refresh calls; it is set as the connection state's observer to show that a status update
// notifies it.
class CountingPresenter : public IPresenter {
public:
    void vRefresh() override { ++refreshes; }
    int refreshes = 0;
};

class ModemCommunicatorTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the clock is scoped before the link, and
    // the state exists before the link takes its address. The modem pair is attached between the
    // link and the simulated tool, so the program's bytes reach the modems first.
    ModemCommunicatorTest() : scoped(clock), link(linktest::commsLog(), &state), pair(tool) {
        kvsim::attach(pair, link);
        link.bOpen();
        state.vSetUnknown(); // as a serial open leaves it
        // A quiet link: the first command goes out at once.
        clock.advance(10000);
    }

    // The modem records are held by the connection state; this returns them for checks after each
    // static call.
    TModemCommunicator& modems() { return *state.pGetModemCommunicator(); }
    // Read, change and write back the pair's configuration, so a caller changes only the fields it
    // names.
    void configure(const std::function<void(kvsim::ModemPairConfig&)>& change) {
        auto c = pair.config();
        change(c);
        pair.setConfig(c);
    }

    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TConnectionState state;
    kvsim::MemoryLink link;
    kvsim::ToolSim tool;
    kvsim::ModemPair pair;
};

// The guard is measured from the last send: 500 ms after one, the command waits about 2000 ms
// more; 2499 ms after, it waits at least 1 ms; after 60 s it goes at once. Each case first sends
// 'x' to restart the quiet time and discards it, so takeSent then holds only the command.
TEST_F(ModemCommunicatorTest, commandWaitsForTheGuardAndGoesOutAsFourPlainBytes) {
    struct Case {
        const char* name;
        int64_t quietMs; // since the last send
        int64_t minWait, maxWait;
    } cases[] = {
        {"500 ms after a send", 500, 2000, 2020},
        {"2499 ms after a send", 2499, 1, 20},
        {"after a long pause", 60000, 0, 0},
    };
    for (const auto& c : cases) {
        link.vTxChar('x');
        link.takeSent();
        clock.advance(c.quietMs);
        ASSERT_TRUE(link.bIsOnesComplementMode()) << c.name;
        const int64_t start = clock.nowMs();
        TModemCommunicator::vSendModemCommand(&link, 'o');
        const int64_t waited = clock.nowMs() - start;
        EXPECT_GE(waited, c.minWait) << c.name;
        EXPECT_LE(waited, c.maxWait) << c.name;
        // "+++o" goes out as four plain bytes even though the link is in complement mode, and that
        // mode is restored afterwards.
        EXPECT_EQ(link.takeSent(), "+++o") << c.name << ": no complements";
        EXPECT_TRUE(link.bIsOnesComplementMode()) << c.name << ": the form is back";
        clock.advance(5000);
    }
    // Each of the three cases delivered one 'o' to the modems.
    EXPECT_EQ(pair.commands(), "ooo");
}

TEST_F(ModemCommunicatorTest, escapeWithoutGuard_passesToTheTool) {
    // With complements off and only 1000 ms since the last send, "+++S" matches an escape byte for
    // byte but lacks the guard, so the modems pass it on as data.
    link.vClearOnesComplementFlag();
    link.vTxChar('x');
    clock.advance(1000);
    link.vTxString("+++S");
    clock.advance(5000);
    EXPECT_EQ(pair.commands(), "") << "not an escape for the modems";
    EXPECT_EQ(link.pending(), 0u) << "no status block came";
}

TEST_F(ModemCommunicatorTest, closedOrCancelledLink_endsTheGuardWait) {
    link.vTxChar('x');
    // A cancelled state, then a closed link, each make the command throw before any guard wait;
    // the unchanged clock shows no time passed.
    state.vSetCancel();
    const int64_t start = clock.nowMs();
    EXPECT_THROW(TModemCommunicator::vSendModemCommand(&link, 'S'), EConnCancelOverride);
    state.vClearCancel();
    link.bClose();
    EXPECT_THROW(TModemCommunicator::vSendModemCommand(&link, 'S'), ENotConnected);
    EXPECT_EQ(clock.nowMs(), start) << "no waiting for a link that cannot send";
}

// Holds one value for each exception the status update can throw, plus Read for a normal return,
// so each case can name the outcome it expects.
enum class Outcome { Read, UHNoReply, DHNoReply, LinkOff, NotLive, Unsupported, BadLine };

TEST_F(ModemCommunicatorTest, statusOfEveryFirmwareClassAndVariant) {
    using Config = kvsim::ModemPairConfig;
    struct Case {
        const char* name;
        std::function<void(Config&)> setup;
        Outcome outcome;
        const char* message;  // start of the exception's message
        const char* firmware; // sGetFirmwareVersions afterwards
        const char* serials;  // uphole/downhole
        bool modemType;       // the link became MODEM
        int64_t minMs;        // virtual time the update took at least
    } cases[] = {
        {"terminated blocks (1.008)", [](Config&) {}, Outcome::Read, "", "1.008/1.008", "W12-3456/W12-3457",
         true, 0},
        {"blocks ending with the serial number (1.005)",
         [](Config& c) { c.uphole.firmware = c.downhole.firmware = "1.005"; }, Outcome::Read, "",
         "1.005/1.005", "W12-3456/W12-3457", true, 0},
        {"old uphole, new downhole", [](Config& c) { c.uphole.firmware = "1.005"; }, Outcome::Read, "",
         "1.005/1.008", "W12-3456/W12-3457", true, 0},
        {"Rev 1.0 pair", [](Config& c) { c.uphole.firmware = c.downhole.firmware = "Rev 1.0"; },
         Outcome::Read, "", "Rev 1.0/Rev 1.0", "-/-", true, 0},
        {"Rev 1.0 downhole behind a new uphole", [](Config& c) { c.downhole.firmware = "Rev 1.0"; },
         Outcome::Read, "", "Rev 1.0/Rev 1.0", "W12-3456/-", true, 0},
        // Firmware 1.006 and 1.007 is in neither end-of-block rule: the
        // block ends only when the read times out.
        {"1.006 pair: uphole block never ends",
         [](Config& c) { c.uphole.firmware = c.downhole.firmware = "1.006"; }, Outcome::UHNoReply,
         "UH Status Not Received: ", "1.006/1.006", "W12-3456/W12-3457", false, 20000},
        {"1.007 uphole: reads on into the downhole block", [](Config& c) { c.uphole.firmware = "1.007"; },
         Outcome::DHNoReply, "DH Status Not Received: ", "1.007/1.008", "W12-3456/W12-3457", true, 20000},
        {"link between the modems off", [](Config& c) { c.linkOn = false; }, Outcome::LinkOff,
         "Waiting For UH-DH Link To Establish", "1.008/-", "W12-3456/-", true, 0},
        {"line open", [](Config& c) { c.lineState = "OPEN"; }, Outcome::NotLive, "OPEN", "1.008/-",
         "W12-3456/-", true, 0},
        {"silent modems", [](Config& c) { c.silent = true; }, Outcome::UHNoReply,
         "UH Status Not Received: ", "-/-", "-/-", false, 3000},
        {"no modems: the tool answers", [](Config& c) { c.present = false; }, Outcome::Unsupported,
         "Incorrect Response For Modem Status", "-/-", "-/-", false, 0},
        {"a serial number the parser refuses", [](Config& c) { c.uphole.serial = "X12-3456"; },
         Outcome::BadLine, "Value Not Starting With 'W'", "1.008/-", "-/-", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset, unknown-type state, so modemType and the records reflect
        // only this case. The 10 s pause meets the guard, and the flush drops bytes a previous
        // case left unread.
        state.vReset();
        state.vSetUnknown();
        Config config;
        c.setup(config);
        pair.setConfig(config);
        clock.advance(10000);
        link.vFlushRxQuiet();
        Outcome got = Outcome::Read;
        std::string message;
        const int64_t start = clock.nowMs();
        try {
            // Returns true when nothing is thrown; the catches below record which exception came
            // and its message.
            EXPECT_TRUE(TModemCommunicator::bUpdateModemStatus(&link, nullptr));
        } catch (const EUHModemNoReply& e) {
            got = Outcome::UHNoReply, message = e.message();
        } catch (const EDHModemNoReply& e) {
            got = Outcome::DHNoReply, message = e.message();
        } catch (const EWirelineLinkOff& e) {
            got = Outcome::LinkOff, message = e.message();
        } catch (const EWirelineNotLive& e) {
            got = Outcome::NotLive, message = e.message();
        } catch (const EModemUnsupported& e) {
            got = Outcome::Unsupported, message = e.message();
        } catch (const EModemStatusLine& e) {
            got = Outcome::BadLine, message = e.message();
        }
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.outcome)) << message;
        // rfind at position 0 checks that the message starts with the expected text, and an empty
        // expected text always matches.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_EQ(modems().sGetFirmwareVersions(), c.firmware);
        EXPECT_EQ(modems().sGetUHSerialNumber() + "/" + modems().sGetDHSerialNumber(), c.serials);
        EXPECT_EQ(state.bIsModem(), c.modemType);
        EXPECT_EQ(modems().pGetUphole()->bIsStatusComplete(), c.modemType) << "the uphole block was read";
        // The time taken lies in [minMs, minMs + 10500): the 1.006 and 1.007 cases read until a 20
        // s time-out, and silent modems take at least 3 s.
        EXPECT_GE(clock.nowMs() - start, c.minMs) << "read until the time-out";
        EXPECT_LT(clock.nowMs() - start, c.minMs + 10500);
    }
}

TEST_F(ModemCommunicatorTest, terminatedBlocks_fillEveryRecordField) {
    CountingPresenter observer;
    state.vSetObserver(&observer);
    plat::FakeListBox lines(1300);
    TProgressView view;
    // The no-op deleter lets the view share the stack-held list box without ever deleting it.
    view.vAddListBox("Status", std::shared_ptr<plat::IListBox>(&lines, [](plat::IListBox*) {}));
    ASSERT_TRUE(TModemCommunicator::bUpdateModemStatus(&link, &view));
    EXPECT_EQ(lines.items, (std::vector<std::string>{"Waiting for UH status.", "UH status received.",
                                                     "Waiting for DH status.", "DH status received."}));
    // The details hold seven bracketed fields for each modem, uphole before the slash and downhole
    // after it.
    EXPECT_EQ(modems().sGetModemDetails(), "[1.008][3.0][W12-3456][Auto 12][97.5 "
                                           "%][3600][7]/[1.008][3.0][W12-3457][Manual 20][96.0 %][3590][7]");
    EXPECT_EQ(modems().sGetLineState(), "LIVE");
    EXPECT_EQ(modems().pGetUphole()->sGetModType(), "QPSK");
    EXPECT_EQ(modems().sGetTemperatures(true), "23.5/41.0");
    EXPECT_EQ(modems().sGetVoltageRatio(), "50.0 %");
    EXPECT_EQ(modems().sGetToolPower(), "On");
    EXPECT_TRUE(modems().bIsToolPowered());
    EXPECT_FALSE(modems().bIsLowPowerLevel());
    EXPECT_TRUE(modems().pGetDownhole()->bIsStatusComplete());
    EXPECT_TRUE(state.bIsModem());
    EXPECT_GE(observer.refreshes, 1);
    state.vClearObserver();
}

// Without modems, the tool takes "+++S" as input and answers. The communicator then sends '!' to
// end the tool's question and reads through the closing ']', and the records show "-" with line
// state UNSUPPORTED.
TEST_F(ModemCommunicatorTest, noModems_leaveRecordsUnsupportedAndTheToolAtItsPrompt) {
    configure([](kvsim::ModemPairConfig& c) { c.present = false; });
    EXPECT_THROW(TModemCommunicator::bUpdateModemStatus(&link, nullptr), EModemUnsupported);
    EXPECT_EQ(modems().sGetLineState(), "UNSUPPORTED");
    EXPECT_EQ(modems().sGetModemDetails(), "[-][-][-][- -][-][-][-]/[-][-][-][- -][-][-][-]");
    const std::string sent = link.takeSent();
    EXPECT_EQ(sent.substr(0, 4), "+++S");
    EXPECT_EQ(sent.back(), '!') << "the tool's question is closed";
    EXPECT_EQ(link.pending(), 0u) << "the closing ']' was read";
}

// With a tool start of 1500 ms the prompt is not there yet, so a plain reset returns false, while
// with 0 it is already waiting and returns true. A reset with update succeeds by re-reading the
// status with "+++S". Without modems the tool answers "+++Z" and nothing more is sent.
TEST_F(ModemCommunicatorTest, resets) {
    struct Case {
        const char* name;
        bool withUpdate;
        bool modems;
        uint32_t toolStartMs;
        bool result;
        const char* sentAfterSleep; // what followed "+++Z"
    } cases[] = {
        {"plain reset, tool prompt not yet there", false, true, 1500, false, "+++R"},
        {"plain reset, tool prompt already waiting", false, true, 0, true, "+++R"},
        {"reset with update", true, true, 1500, true, "+++R+++S"},
        {"plain reset, sleep answered by the tool", false, false, 0, false, ""},
        {"reset with update, sleep answered by the tool", true, false, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.vReset();
        state.vSetUnknown();
        kvsim::ModemPairConfig config;
        config.present = c.modems;
        config.toolStartMs = c.toolStartMs;
        pair.setConfig(config);
        clock.advance(10000);
        link.vFlushRxQuiet();
        link.takeSent();
        const int64_t start = clock.nowMs();
        const bool result = c.withUpdate ? TModemCommunicator::bResetModemAndUpdate(&link, nullptr)
                                         : TModemCommunicator::bResetModem(&link);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(link.takeSent(), std::string("+++Z") + c.sentAfterSleep);
        EXPECT_FALSE(pair.sleeping());
        // With modems, a plain reset pauses at least 3000 ms and a reset with update at least 7000
        // ms in total; without modems no pause is required.
        EXPECT_GE(clock.nowMs() - start, c.modems ? (c.withUpdate ? 7000 : 3000) : 0)
            << "the settling pauses";
        // The serial number is read again only when the update ran and succeeded; otherwise the
        // records still show "-".
        EXPECT_EQ(modems().sGetUHSerialNumber(), c.withUpdate && c.result ? "W12-3456" : "-")
            << "status read again after the wake-up";
    }
}

TEST_F(ModemCommunicatorTest, staleInput_isNotTakenForTheModemsAnswer) {
    // The tool's prompt after a wake-up may still wait when the next command
    // goes out; read as an answer, it would say "no modems".
    link.feed(">");
    // The stale '>' is not taken as the answer, so the modems' block is read and the line is LIVE.
    EXPECT_TRUE(TModemCommunicator::bUpdateModemStatus(&link, nullptr));
    EXPECT_EQ(modems().sGetLineState(), "LIVE");
    link.feed(">");
    clock.advance(10000);
    // A second stale '>' is waiting; the reset sleeps and wakes the modems, finds no fresh prompt
    // and returns false. The pair saw S, Z and R in that order.
    EXPECT_FALSE(TModemCommunicator::bResetModem(&link)) << "slept and woke; nothing more waiting";
    EXPECT_EQ(pair.commands(), "SZR");
}

TEST_F(ModemCommunicatorTest, resetWithUpdate_reportsItsSteps) {
    plat::FakeListBox lines(1300);
    TProgressView view;
    view.vAddListBox("Status", std::shared_ptr<plat::IListBox>(&lines, [](plat::IListBox*) {}));
    // The progress lines cover the sleep, the power-off wait, the wake-up and the power-on wait,
    // then the same four status lines as a plain update.
    ASSERT_TRUE(TModemCommunicator::bResetModemAndUpdate(&link, &view));
    EXPECT_EQ(lines.items, (std::vector<std::string>{
                               "Putting modem to sleep", "Waiting for response.", "Modem sleeping.",
                               "Waiting for modem to turn off.", "Sending wakeup command.",
                               "Waiting for modem to turn on.", "Waiting for UH status.",
                               "UH status received.", "Waiting for DH status.", "DH status received."}));
}

TEST_F(ModemCommunicatorTest, sleepingModems_passNothing) {
    link.vClearOnesComplementFlag();
    // Complements are off, so "+++Z" goes out plain. After 1000 ms the modems sleep, and bytes
    // cross in neither direction: the tool's "[000]>" and the program's ESC both stop at the pair.
    TModemCommunicator::vSendModemCommand(&link, 'Z');
    clock.advance(1000);
    link.vFlushRxQuiet();
    tool.send("[000]>");
    EXPECT_EQ(link.pending(), 0u) << "the tool's bytes stop at the sleeping modems";
    link.vTxChar(27);
    EXPECT_TRUE(tool.commands().empty()) << "and the program's too";
}

TEST_F(ModemCommunicatorTest, toolPowerAndLevel_showInTheDownholeStatus) {
    struct Step {
        const char* name;
        // A pointer to member lets each step call a different command on the same records; only
        // power on pauses, for 1000 ms.
        void (TModemCommunicator::*command)(ICommunicator*);
        bool powered;
        const char* toolPower;
        bool low;
        int64_t pauseMs;
    } steps[] = {
        {"power off", &TModemCommunicator::vToolPowerOff, false, "Off", false, 0},
        {"low level", &TModemCommunicator::vSetLowPowerLevel, false, "Off", true, 0},
        {"power on", &TModemCommunicator::vToolPowerOn, true, "On", true, 1000},
        {"high level", &TModemCommunicator::vSetHighPowerLevel, true, "On", false, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        clock.advance(10000);
        const int64_t start = clock.nowMs();
        (modems().*s.command)(&link);
        EXPECT_EQ(clock.nowMs() - start, s.pauseMs);
        clock.advance(10000);
        ASSERT_TRUE(TModemCommunicator::bUpdateModemStatus(&link, nullptr));
        EXPECT_EQ(modems().bIsToolPowered(), s.powered);
        EXPECT_EQ(modems().sGetToolPower(), s.toolPower);
        EXPECT_EQ(modems().bIsLowPowerLevel(), s.low);
    }
    // Each command letter is followed by the S of the status read: o is power off, g low level, O
    // power on and G high level.
    EXPECT_EQ(pair.commands(), "oSgSOSGS");
    // The simulated downhole modem now reports an invalid tool voltage.
    configure([](kvsim::ModemPairConfig& c) { c.toolPowerInvalid = true; });
    clock.advance(10000);
    ASSERT_TRUE(TModemCommunicator::bUpdateModemStatus(&link, nullptr));
    EXPECT_FALSE(modems().bIsLowPowerLevel()) << "an invalid voltage is no level";
}

TEST_F(ModemCommunicatorTest, unpoweredTool_doesNotAnswerThroughTheModems) {
    // After power off, the tool's bytes do not come through; after power on, a '>' arrives within
    // 1000 ms.
    modems().vToolPowerOff(&link);
    clock.advance(10000);
    link.vFlushRxQuiet();
    tool.send("[000]>");
    EXPECT_EQ(link.pending(), 0u);
    modems().vToolPowerOn(&link);
    tool.send(">");
    uint8_t found = 0;
    link.vRxUntilChar(">", found, 1000);
    EXPECT_EQ(found, '>');
}

// ---------------------------------------------------------------- diagnostics

class ModemDiagnosticsTest : public ::testing::Test {
protected:
    // The fake FTDI device serves the USB case, and the pseudo-terminal host serves the serial
    // case. Mapping port 3 to the host's slave path makes "COM3" open the pseudo-terminal.
    ModemDiagnosticsTest()
        : api(std::make_shared<plat::FakeFtdiApi>()), host(tool), active(linktest::commsLog(), api) {
        api->addDevice("VRK 2DNSGyro", "GY1");
        EXPECT_TRUE(host.start()) << host.error();
        plat::PortNames::instance().setMapping(3, host.slavePath());
    }
    // Undoes the set-up in reverse order: the link is closed before the host stops, and then the
    // port mapping is removed.
    ~ModemDiagnosticsTest() override {
        active.bClose();
        host.stop();
        plat::PortNames::instance().removeMapping(3);
    }

    kvtest::TempDir dir;
    std::shared_ptr<plat::FakeFtdiApi> api;
    kvsim::ToolSim tool;
    kvsim::PtyHost host;
    TActiveConnection active;
};

// The stub script records its argument count and then its arguments: a serial link passes its port
// name, and USB passes none. The link must already be closed when the call returns, because the
// utility takes the port.
TEST_F(ModemDiagnosticsTest, startsTheUtilityWithThePortOfASerialLinkAfterClosingIt) {
    struct Case {
        const char* name;
        bool serial;
        const char* record; // argument count, then the arguments
    } cases[] = {
        {"serial link on COM3", true, "1\nCOM3\n"},
        {"USB link", false, "0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate record file for each case keeps one case's output from satisfying the other's
        // wait.
        const std::string record = dir.file(std::string("args-") + (c.serial ? "serial" : "usb"));
        kvtest::writeArgRecorder(dir.file("ModemDiagnostics.exe"), record);
        if (c.serial)
            active.vUseSerial("COM3");
        else
            active.vUseD2XX();
        ASSERT_TRUE(active.bOpen());
        linktest::LogWatch watch(linktest::softwareLog());
        EXPECT_TRUE(TModemCommunicator::bRunModemDiagnostics(dir.path(), active));
        EXPECT_FALSE(active.pGetCommunicator()->bIsOpen()) << "the utility gets the port";
        EXPECT_EQ(kvtest::waitForFile(record), c.record);
        const std::string commandLine =
            "\"" + dir.file("ModemDiagnostics.exe") + "\"" + (c.serial ? " COM3" : "");
        // The logged command line quotes the utility's path, adds the port for a serial link and
        // ends in CR LF.
        EXPECT_TRUE(watch.waitFor(commandLine + "\r\n")) << "the command line is logged";
    }
}

TEST_F(ModemDiagnosticsTest, missingUtility_isLoggedAndLeavesTheLinkOpen) {
    ASSERT_TRUE(active.bOpen());
    linktest::LogWatch watch(linktest::softwareLog());
    // Without the utility, the call returns false, logs the error and leaves the link open.
    EXPECT_FALSE(TModemCommunicator::bRunModemDiagnostics(dir.path(), active));
    EXPECT_TRUE(active.pGetCommunicator()->bIsOpen());
    EXPECT_TRUE(watch.waitFor(":Erro:Utility Not Found"));
}

TEST_F(ModemDiagnosticsTest, utilityThatCannotStart_isLoggedWithItsError) {
    // A file that is not executable fails to start; the log gives the quoted path and then the
    // error number EACCES.
    kvtest::writeAll(dir.file("ModemDiagnostics.exe"), "not a program\n"); // not executable
    ASSERT_TRUE(active.bOpen());
    linktest::LogWatch watch(linktest::softwareLog());
    EXPECT_FALSE(TModemCommunicator::bRunModemDiagnostics(dir.path(), active));
    EXPECT_TRUE(watch.waitFor(":Erro:Process Not Started: \"" + dir.file("ModemDiagnostics.exe") + "\""));
    EXPECT_TRUE(watch.waitFor(":Erro:" + std::to_string(EACCES) + " ("));
}

TEST_F(ModemDiagnosticsTest, utilityNameAndFolderComeFromTheSettings) {
    TModemDiagnosticsSettings defaults;
    EXPECT_EQ(defaults.fileName, "ModemDiagnostics.exe");
    // By default the utility is ModemDiagnostics.exe in the program's own folder.
    EXPECT_EQ(defaults.sGetFolder(), plat::path::extractFilePath(plat::exePath()))
        << "the program's own folder";

    plat::IniFile ini(dir.file("settings.ini"));
    TModemDiagnosticsSettings loaded;
    loaded.vLoadIni(ini);
    // The ini file is still empty here, so loading it changes nothing.
    EXPECT_EQ(loaded.fileName, "ModemDiagnostics.exe") << "missing keys keep the defaults";
    TModemDiagnosticsSettings chosen;
    chosen.folder = dir.path();
    chosen.fileName = "modem-diag";
    chosen.vSaveIni(ini);
    loaded.vLoadIni(ini);
    EXPECT_EQ(loaded.sGetFolder(), dir.path());
    EXPECT_EQ(loaded.fileName, "modem-diag");

    kvtest::writeArgRecorder(dir.file("modem-diag"), dir.file("args"));
    ASSERT_TRUE(active.bOpen());
    // The utility is run by the name and folder from the loaded settings; the link is USB here, so
    // the stub records no arguments.
    EXPECT_TRUE(TModemCommunicator::bRunModemDiagnostics(loaded, active));
    EXPECT_EQ(kvtest::waitForFile(dir.file("args")), "0\n");
}

} // namespace
