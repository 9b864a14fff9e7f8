// The connection manager: the commands of the connection-options window
// against the simulated modem pair in front of the simulated tool on the
// fake USB driver (virtual time), the modem power routine, reconnecting, the
// modem diagnostics question, and the windows shown on the GUI thread while
// the caller waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/SerialPort.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/FakeSerialPort.h"
#include "support/TestSupport.h"
#include "tools/sim/ModemPair.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace {

/// Windows that answer from a script and note the thread they ran on.
class FakeWindows : public IToolWindows {
public:
    // Notes the calling thread first so a test can check which thread showed the window. It then
    // runs the scripted hook, which can read or change the manager's settings as a real window
    // would, and returns the scripted command for the manager to carry out.
    int16_t iShowConnectionOptions(TConnectionManager& manager) override {
        threads.push_back(std::this_thread::get_id());
        if (onOptions)
            onOptions(manager);
        return command;
    }
    // Keeps each port the auto-connect window was shown for, so a test can count the shows and
    // check the link each one was given.
    void vShowAutoConnect(TConnectionManager&, const std::string& serialPort) override {
        threads.push_back(std::this_thread::get_id());
        autoConnectPorts.push_back(serialPort);
    }
    // No status display is made in these tests, so every request gets nullptr.
    std::unique_ptr<IToolWindowHandle> pCreateStatusDisplay(TQZToolThread&) override { return nullptr; }

    // A test that sets no command sees the options window cancelled.
    int16_t command = TConnectionManager::ccCancel;
    std::function<void(TConnectionManager&)> onOptions;
    std::vector<std::thread::id> threads;
    std::vector<std::string> autoConnectPorts;
};

class ConnectionManagerTest : public ::testing::Test {
public:
    // Members are built in declaration order, so manager comes last, after the state, windows,
    // progress view, FTDI api and serial line it is handed. The connection's lambda captures this
    // and makes its serial port from line only when one is asked for, not here.
    ConnectionManagerTest()
        : scoped(clock), api(std::make_shared<plat::FakeFtdiApi>()), pair(tool), state(folder.path()),
          windows(std::make_shared<FakeWindows>()),
          manager(progress.view, state,
                  std::make_unique<TActiveConnection>(linktest::commsLog(), api,
                                                      [this] { return line.makePort(); }),
                  windows) {
        linktest::ensureLogsStarted();
        // Routes traffic on the fake USB driver to the simulated modem pair, which answers for the
        // simulated tool behind it.
        kvsim::attach(pair, *api);
        // One USB device is listed so that opening the active connection finds something to open.
        api->addDevice("VRK Wireline Interface", "WL1");
        clock.advance(10000); // a quiet link: the first modem command goes out at once
    }

    // Changes only the fields the callback sets by reading the pair's current config, editing the
    // copy and writing it back.
    void configure(const std::function<void(kvsim::ModemPairConfig&)>& change) {
        auto c = pair.config();
        change(c);
        pair.setConfig(c);
    }
    /// Texts shown since the last call.
    std::vector<std::string> shown() {
        // Returns only the lines after the m_seen mark and then moves the mark to the end. For
        // example, with 5 lines seen and 8 now it returns the last 3 and sets m_seen to 8. Calling
        // it just before an action throws away earlier lines.
        auto all = progress.lines();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(m_seen), all.end());
        m_seen = all.size();
        return fresh;
    }
    bool showed(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // The manual clock moves only when the test advances it. scoped installs it as the clock the
    // code under test reads, for as long as the fixture lives.
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    std::shared_ptr<plat::FakeFtdiApi> api;
    kvtest::FakeSerialLine line;
    kvsim::ToolSim tool;
    kvsim::ModemPair pair;
    actiontest::ProgressLines progress;
    kvtest::TempDir folder;
    TQZTool state;
    std::shared_ptr<FakeWindows> windows;
    TConnectionManager manager;

private:
    // The number of progress lines already handed out by shown().
    size_t m_seen = 0;
};

// Each case runs one command on the same fixture and checks its result. It also checks that the
// case's texts appear in order among the lines that command showed.
TEST_F(ConnectionManagerTest, connectionOptionCommands) {
    struct Case {
        const char* name;
        int16_t command;
        std::function<void(ConnectionManagerTest&)> setup;
        bool result;
        std::vector<std::string> texts; ///< shown, in this order (others may lie between)
    } cases[] = {
        {"cancel", TConnectionManager::ccCancel, nullptr, false, {"Connection options cancelled."}},
        {"connect shows the auto-connect window",
         TConnectionManager::ccConnect,
         nullptr,
         true,
         {"Auto Connect Finished"}},
        {"disconnect", TConnectionManager::ccDisconnect, nullptr, true, {"Disconnected from tool."}},
        {"modem status read",
         TConnectionManager::ccGetStatus,
         nullptr,
         true,
         {"Updating modem details.", "Waiting for UH status.", "UH status received.",
          "Updated modem details."}},
        {"modem status not read: a result, not a failure",
         TConnectionManager::ccGetStatus,
         [](auto& t) { t.configure([](auto& c) { c.silent = true; }); },
         true,
         {"Updating modem details.", "Could not get modem state."}},
        {"modem reset", TConnectionManager::ccReset, nullptr, true, {"Resetting modem.", "Modem reset."}},
        {"modem reset without modems",
         TConnectionManager::ccReset,
         [](auto& t) { t.configure([](auto& c) { c.present = false; }); },
         true,
         {"Resetting modem.", "Could not reset modem."}},
        {"diagnostics utility missing",
         TConnectionManager::ccDiagnostics,
         [](auto& t) {
             // The diagnostics settings point at a file name that is not present, so starting the
             // utility fails. The command still returns true and only shows the failure text.
             TModemDiagnosticsSettings missing;
             missing.folder = kvtest::scratchRoot();
             missing.fileName = "no-such-utility";
             t.manager.vSetModemDiagnostics(missing);
         },
         true,
         {"Could not run modem diagnostics."}},
        {"power update",
         TConnectionManager::ccUpdatePower,
         nullptr,
         true,
         {"Updating modem power settings.", "Validating modem power settings.", "Power settings updated."}},
        {"an unknown command", 7, nullptr, false, {"Cannot change connection."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the default pair config for each case, so silent or present set by an earlier
        // case cannot leak into the next.
        configure([](auto& cfg) { cfg = kvsim::ModemPairConfig{}; });
        // The link is opened again for each case, because the disconnect case closes it.
        ASSERT_TRUE(manager.pGetActiveConnection()->bOpen());
        if (c.setup)
            c.setup(*this);
        // Drops the lines shown by opening and setup, so only the command's own texts are checked.
        shown();
        EXPECT_EQ(manager.bRunConnectionCommand(c.command), c.result);
        const auto texts = shown();
        // An ordered subsequence check: each search starts where the last match was found. So
        // expected {A, B} passes against {A, X, B} but fails against {B, A}.
        auto at = texts.begin();
        for (const auto& expected : c.texts) {
            at = std::find(at, texts.end(), expected);
            EXPECT_NE(at, texts.end()) << "missing or out of order: " << expected;
        }
    }
    // Only the connect case shows the auto-connect window, so after all cases the list holds
    // exactly one port.
    EXPECT_EQ(windows->autoConnectPorts, std::vector<std::string>{AUTO_CONNECT_KEEP_LINK})
        << "the auto-connect on the link the options window chose, once";
}

// The scripted window checks the power defaults and turns the tool power off. It then returns the
// power-update command, so the manager must apply the changed setting.
TEST_F(ConnectionManagerTest, optionsWindowIsShownOnTheGuiThreadWhileTheCallerWaits) {
    windows->command = TConnectionManager::ccUpdatePower;
    windows->onOptions = [](TConnectionManager& m) {
        EXPECT_TRUE(m.bGetToolPowerOn()) << "power on by default";
        EXPECT_FALSE(m.bGetLowPowerLevel());
        m.vSetToolPowerOn(false);
    };
    ASSERT_TRUE(manager.pGetActiveConnection()->bOpen());
    // A status read comes first, so the power update has reported modem power to compare with what
    // the window asked for.
    ASSERT_TRUE(manager.bRunConnectionCommand(TConnectionManager::ccGetStatus));
    bool result = false;
    // The call runs on a worker while this thread serves GUI work. The window must therefore be
    // posted to this thread, and the worker waits for its answer.
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] { result = manager.bShowConnectionOptions(); }));
    EXPECT_TRUE(result);
    ASSERT_EQ(windows->threads.size(), 1u);
    EXPECT_EQ(windows->threads[0], std::this_thread::get_id());
    // 'o' is the command the modems get when tool power is turned off, as the power test's first
    // case also expects.
    EXPECT_NE(pair.commands().find('o'), std::string::npos) << "the power the window chose was applied";

    // With no windows the options call fails with a text instead of showing anything, and
    // auto-connect fails as well.
    manager.vSetWindows(nullptr);
    shown();
    EXPECT_FALSE(manager.bShowConnectionOptions()) << "no window: the connection cannot be changed";
    EXPECT_EQ(shown(), std::vector<std::string>{"Cannot change connection."});
    EXPECT_FALSE(manager.bRunAutoConnect());
}

// Each case sets what the modems report, reads that status, then asks for a power state. Only the
// commands sent after the read are compared: 'o' for a power change, 'g' for a switch to low
// level, 'G' for a switch to high level, and nothing when all already match.
TEST_F(ConnectionManagerTest, modemPowerFollowsTheLastStatusRead) {
    // clang-format off
    struct Case {
        const char* name;
        bool powered, high;   ///< what the modems report
        bool wantOn, wantLow; ///< what is wanted
        std::string commands; ///< modem commands sent after the status read
        std::vector<std::string> texts;
    } cases[] = {
        {"off wanted while powered: off, count-down, no level", true,  true,  false, false, "o", {"Validating modem power settings.", "Turning off power to tool.", "Waiting for power setting to update.", "Waiting: 2 seconds.", "Waiting: 1 second.", "Modem power to tool updated.", "Power settings updated."}},
        {"on at low wanted while on at high: the level only",   true,  true,  true,  true,  "g", {"Validating modem power settings.", "Modem power setting correct.", "Updating power level to tool.", "Power settings updated."}},
        {"on at high wanted while on at low: the level only",   true,  false, true,  false, "G", {"Validating modem power settings.", "Modem power setting correct.", "Updating power level to tool.", "Power settings updated."}},
        {"as wanted: nothing sent",                             true,  true,  true,  false, "",  {"Validating modem power settings.", "Modem power setting correct.", "Power settings updated."}},
        {"off wanted while off: nothing sent",                  false, true,  false, true,  "",  {"Validating modem power settings.", "Modem power setting correct.", "Power settings updated."}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configure([&](auto& cfg) {
            cfg = kvsim::ModemPairConfig{};
            cfg.toolPowered = c.powered;
            cfg.highPowerLevel = c.high;
        });
        ASSERT_TRUE(manager.pGetActiveConnection()->bOpen());
        // The status is read with no progress view, so its texts do not mix with the ones the case
        // checks.
        ASSERT_TRUE(TModemCommunicator::bUpdateModemStatus(manager.pGetCommunicator(), nullptr));
        // Commands already sent, including those of the status read, are skipped by the substr
        // below.
        const size_t before = pair.commands().size();
        shown();
        const int64_t start = clock.nowMs();
        vUpdateModemPower(manager.pGetCommunicator(), c.wantOn, c.wantLow, &progress.view);
        EXPECT_EQ(pair.commands().substr(before), c.commands);
        EXPECT_EQ(shown(), c.texts);
        // Only a power change waits; the count-down texts of 2 and 1 seconds belong to this
        // virtual-time wait of at least 3000 ms.
        if (c.commands == "o") {
            EXPECT_GE(clock.nowMs() - start, 3000) << "three seconds for the power to change";
        }
    }
}

// The fixture never opens the link, so the first reconnect opens the USB device once. The second
// finds the link open and calls Open no more.
TEST_F(ConnectionManagerTest, reconnectOpensOnlyAClosedLink) {
    const int opensBefore = api->callCount(plat::FakeFtdiApi::Call::Open);
    EXPECT_TRUE(manager.bReconnect());
    EXPECT_EQ(api->callCount(plat::FakeFtdiApi::Call::Open), opensBefore + 1);
    EXPECT_TRUE(manager.bReconnect());
    EXPECT_EQ(api->callCount(plat::FakeFtdiApi::Call::Open), opensBefore + 1) << "already connected";
    EXPECT_TRUE(manager.pGetCommunicator()->bIsOpen());
}

TEST_F(ConnectionManagerTest, diagnosticsQuestion) {
    // Scripted dialogs replace the platform's message boxes; each pushAnswer supplies the answer
    // for the next box shown.
    plat::ScriptedDialogs dialogs;
    plat::setDialogs(&dialogs);
    TModemDiagnosticsSettings missing;
    missing.folder = kvtest::scratchRoot();
    missing.fileName = "no-such-utility";
    manager.vSetModemDiagnostics(missing);

    dialogs.pushAnswer(plat::IDNO);
    // Answering No starts nothing and shows no progress text.
    manager.vAskRunModemDiagnostics("UH modem did not answer.");
    EXPECT_TRUE(shown().empty()) << "No: nothing is started";
    dialogs.pushAnswer(plat::IDYES);
    manager.vAskRunModemDiagnostics("UH modem did not answer.");
    // Answering Yes tries to start the missing utility, and only the failure text is shown.
    EXPECT_EQ(shown(), std::vector<std::string>{"Could not run modem diagnostics."});
    const auto boxes = dialogs.shown();
    // Both questions were asked; the box text is the given reason, a blank line, then the
    // question.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Start Modem Diagnostics?");
    EXPECT_EQ(boxes[0].text, "UH modem did not answer.\r\n\r\nDo you want to start the Modem Diagnostics?");
    EXPECT_EQ(boxes[0].flags, static_cast<unsigned>(plat::MB_YESNO | plat::MB_ICONQUESTION));
    plat::setDialogs(nullptr);
}

// bIsSurveyRunning reads the TQZTool the manager was built with, so a survey started on that state
// shows through at once.
TEST_F(ConnectionManagerTest, surveyRunningFollowsTheToolState) {
    EXPECT_FALSE(manager.bIsSurveyRunning());
    state.vStartSurvey(true);
    EXPECT_TRUE(manager.bIsSurveyRunning());
    manager.vCancelOverride();
    // A cancel through the manager marks the active connection's own state as cancelled.
    EXPECT_TRUE(manager.pGetActiveConnection()->pGetState()->bIsCancelled());
}

} // namespace
