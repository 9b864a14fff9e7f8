// The connection actions against the simulated tool and modem pair in
// virtual time: the voltage reply read with '.' and its ':' looked for
// before each 'V', the voltage command with the tool's handshake question,
// the connection check on each kind of link, the USB and serial connects
// through the auto-connect window (run on the GUI thread while the action's
// thread waits), and the connection-options command.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "DeviceLibrary/Actions/ConnectionActions/CheckConnectionAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/ConnectionFormAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/D2XXConnectAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/SerialConnectAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/UpdateToolVoltagesAction.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Public/QZTerminalCommand.h"
#include "DeviceLibrary/ToolState/QZSystemInfo.h"
#include "Platform/Text.h"
#include "support/SimToolBench.h"

namespace {

using kvtest::SimToolBench;
using V = TUpdateToolVoltagesAction::TVoltages;

/// The texts shown, in this order (others may lie between); the first one
/// missing, or empty.
std::string missingInOrder(const std::vector<std::string>& shown, const std::vector<std::string>& wanted) {
    auto at = shown.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, shown.end(), w);
        if (at == shown.end())
            return w;
        ++at;
    }
    return {};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

TEST(UpdateToolVoltagesActionTest, readsThreeVoltagesAndMergesTheThird) {
    struct Case {
        const char* reply;
        std::optional<V> stored; ///< battery, external (third unused); none: the reply is refused
    } cases[] = {
        // The third equals the first: both stay.
        {"BAT: 12.1V EXT: 0.0V SUP: 12.1V", V{12.1, 0.0, 0}},
        // The third differs from both and the battery reads 0: it is the external one.
        {"BAT: 0.0V EXT: 11.5V SUP: 12.4V", V{0.0, 12.4, 0}},
        // Differs from both, battery not 0: it is the battery.
        {"BAT: 12.0V EXT: 11.0V SUP: 13.0V", V{13.0, 11.0, 0}},
        // Within 0.1 of the external one: both stay.
        {"BAT: 9.0V EXT: 24.0V SUP: 24.1V", V{9.0, 24.0, 0}},
        // No ':' before a value: the value runs from where the last 'V' left off.
        {"12.1V 0.5V 12.1V", V{12.1, 0.5, 0}},
        // A ':' before the label counts only when it is the last one before the 'V'.
        {"at 10:30 BAT: 12.1V EXT: 0.0V SUP: 12.1V", V{12.1, 0.0, 0}},
        // A ':' after the first 'V' is not taken for it.
        {"12.1V EXT: 0.0V SUP: 12.1V", V{12.1, 0.0, 0}},
        {"BAT: 12.1V EXT: 0.0V", std::nullopt},            // two fields only
        {"BAT: 12,1V EXT: 0.0V SUP: 12.1V", std::nullopt}, // the tool writes '.'
        {"BAT: lowV EXT: 0.0V SUP: 12.1V", std::nullopt},  // not a number
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The user's decimal comma does not change how the tool's text reads.
        for (char separator : {'.', ','}) {
            plat::ScopedDecimalSeparator scoped(separator);
            V read;
            const bool ok = TUpdateToolVoltagesAction::bReadVoltages(c.reply, read);
            ASSERT_EQ(ok, c.stored.has_value()) << c.reply << " (separator " << separator << ")";
            if (!ok)
                continue;
            TUpdateToolVoltagesAction::bMergeThirdVoltage(read);
            EXPECT_DOUBLE_EQ(read.battery, c.stored->battery) << c.reply;
            EXPECT_DOUBLE_EQ(read.external, c.stored->external) << c.reply;
        }
    }
}

class VoltageCommandTest : public ::testing::Test {
protected:
    VoltageCommandTest() {
        bench.viaUsbDirect();
        EXPECT_TRUE(bench.open());
        bench.configureTool([](kvsim::ToolSimConfig& t) {
            t.voltageReply = "BATTERY: 0.00V  EXTERNAL: 11.50V  SUPPLY: 12.40V";
            t.skillFormula = [](int a, int b) { return a * 3 + b; };
        });
    }
    ~VoltageCommandTest() override { vSetSkillAnswerFormula({}); }

    void run() {
        TUpdateToolVoltagesAction action(bench.comm(), bench.progress.view, &bench.qzTool);
        action.vRun();
    }

    SimToolBench bench;
};

TEST_F(VoltageCommandTest, answersTheQuestionAndStoresBatteryAndExternal) {
    vSetSkillAnswerFormula([](int32_t a, int32_t b) { return std::optional<int32_t>(a * 3 + b); });
    run();
    EXPECT_TRUE(bench.progress.has("Voltage information updated.")) << joined(bench.progress.lines());
    EXPECT_EQ(bench.qzTool.sGetBatteryVoltage(1), "0.0 V");
    EXPECT_EQ(bench.qzTool.sGetExternalVoltage(1), "12.4 V");
    EXPECT_EQ(bench.tool.terminalRecord().skillAnswersRight, 1);
}

TEST_F(VoltageCommandTest, declinedQuestion_failsAndLeavesTheToolAtItsPrompt) {
    // No answer formula: the program declines the question.
    run();
    EXPECT_TRUE(bench.progress.has("Could not update voltage information."));
    EXPECT_EQ(bench.qzTool.sGetBatteryVoltage(1), "-") << "nothing stored";
    EXPECT_EQ(bench.tool.terminalRecord().aborts, 1) << "the question was left with '!'";
    // The tool takes the next command.
    EXPECT_TRUE(bSetToolTimeOnce(bench.comm().get()));
}

TEST_F(VoltageCommandTest, refusedWhileASurveyRuns) {
    bench.qzTool.vStartSurvey(true);
    TUpdateToolVoltagesAction action(bench.comm(), bench.progress.view, &bench.qzTool);
    action.vRun();
    EXPECT_EQ(action.iGetRunState(), ICommAction::rsIdle);
    EXPECT_TRUE(bench.progress.has("Stop survey to manually update voltages."));
    EXPECT_TRUE(bench.tool.commands().empty());
}

TEST(CheckConnectionActionTest, checksDeviceModemsAndTool) {
    struct Case {
        const char* name;
        std::function<void(SimToolBench&)> setUp;
        bool modemCommands;
        std::vector<std::string> texts;
    } cases[] = {
        {"vanished USB device: nothing else is tried",
         [](SimToolBench& b) {
             b.viaUsbModems();
             b.open();
             b.api->unplug();
         },
         false,
         {"Checking connection.", "Connection lost. Please re-open connection.",
          "Unable to re-establish connection."}},
        {"direct link: the tool only",
         [](SimToolBench& b) {
             b.viaUsbDirect();
             b.open();
         },
         false,
         {"Checking connection.", "Still connected.", "Checking if tool is communicating.", "Tool responded.",
          "Connection re-established."}},
        {"modem link: modems, then the tool",
         [](SimToolBench& b) {
             b.viaUsbModems();
             b.open();
         },
         true,
         {"Still connected.", "Checking if modems are communicating.", "Getting response from UH modem.",
          "Getting response from DH modem.", "Modems status updated.", "Tool responded.",
          "Connection re-established."}},
        {"tool that answers only after the '!' retry",
         [](SimToolBench& b) {
             b.viaUsbDirect();
             b.open();
             b.tool.setFault(kvsim::Fault::Silent, 1);
         },
         false,
         {"Checking if tool is communicating.", "No response from tool. Trying again.", "Tool responded.",
          "Connection re-established."}},
        {"downhole modem silent: not re-established",
         [](SimToolBench& b) {
             b.configurePair([](kvsim::ModemPairConfig& p) { p.downholeAnswers = false; });
             b.viaUsbModems();
             b.open();
         },
         true,
         {"Getting response from DH modem.", "Unable to re-establish connection."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        c.setUp(bench);
        TCheckConnectionAction action(bench.manager, bench.progress.view, &bench.qzTool);
        EXPECT_NO_THROW(action.vRun());
        const auto shown = bench.progress.lines();
        EXPECT_EQ(missingInOrder(shown, c.texts), "") << joined(shown);
        EXPECT_EQ(!bench.pair.commands().empty(), c.modemCommands) << bench.pair.commands();
    }
}

TEST(ConnectActionsTest, connectThroughTheAutoConnectWindowOnTheGuiThread) {
    // clang-format off
    struct Case {
        const char* name;
        bool serial;
        bool device; ///< a tool is there to connect to
        std::string portText;
        std::vector<std::string> texts;
        bool open;
    } cases[] = {
        {"usb",                   false, true,  AUTO_CONNECT_KEEP_LINK, {"Starting auto-connect.", "Finished auto-connect."},                                              true},
        {"usb without a device",  false, false, AUTO_CONNECT_KEEP_LINK, {"Starting auto-connect.", "Auto-Connect failed.", "Finished auto-connect."},                      false},
        {"serial port 7",         true,  true,  "COM7",                 {"Starting serial auto-connect.", "Finished serial auto-connect."},                                true},
        {"serial without a tool", true,  false, "COM7",                 {"Starting serial auto-connect.", "Serial Auto-Connect failed.", "Finished serial auto-connect."}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench bench;
        if (c.serial) {
            bench.configurePair([](kvsim::ModemPairConfig& p) { p.present = false; });
            bench.viaSerial();
            bench.dialogs.answer("Unable to determine how tool is connected.", {plat::IDNO});
            if (!c.device)
                bench.line.setOpenResult(false, "No such device");
        } else if (c.device) {
            bench.viaUsbModems();
        }
        std::unique_ptr<ICommAction> action;
        if (c.serial) {
            auto serial =
                std::make_unique<TSerialConnectAction>(bench.manager, bench.progress.view, &bench.qzTool);
            serial->vSetPort(7);
            EXPECT_EQ(serial->sGetPort(), "COM7");
            action = std::move(serial);
        } else {
            action = std::make_unique<TD2XXConnectAction>(bench.manager, bench.progress.view, &bench.qzTool);
        }
        // The action runs on its own thread, as on the tool thread; the
        // window runs here, on the GUI thread.
        ASSERT_TRUE(kvtest::runOnWorkerServing([&] { action->vRun(); }));
        EXPECT_EQ(bench.windows->ports, std::vector<std::string>{c.portText});
        const auto shown = bench.progress.lines();
        EXPECT_EQ(missingInOrder(shown, c.texts), "") << joined(shown) << bench.windows->allLines();
        EXPECT_EQ(bench.comm()->bIsOpen(), c.open);
        if (c.open) {
            EXPECT_EQ(std::find(shown.begin(), shown.end(), "Auto-Connect failed."), shown.end());
        }
    }
}

TEST(ConnectActionsTest, connectionFormActionCarriesOutTheChosenCommand) {
    SimToolBench bench;
    bench.viaUsbModems();
    ASSERT_TRUE(bench.open());
    bench.windows->optionsCommand = TConnectionManager::ccDisconnect;
    TConnectionFormAction action(bench.manager, &bench.qzTool, bench.progress.view);
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] { action.vRun(); }));
    EXPECT_EQ(bench.windows->optionsShown, 1);
    EXPECT_TRUE(bench.progress.has("Disconnected from tool."));
    EXPECT_FALSE(bench.comm()->bIsOpen());
}

} // namespace
