// The controller: its event queue handled one code at a time in posting
// order (views refreshed on the GUI thread, invalid settings on the
// controller thread), its start in the data folder with the log header, and
// its exit: the connection choice saved first, the GUI-side readers of the
// link stopped, and the tool thread's exit question answered while the GUI
// thread waits for the controller. The test thread is the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"
#include "Platform/IniFile.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace {

using toolthreadtest::Rig;

TEST(GyroToolPresenterTest, eventsFromThreeThreadsAreHandledOneAtATimeInOrder) {
    Rig rig([](toolthreadtest::TestController& c) {
        // A refresh takes a while, so that overlaps would show.
        c.onRefresh = [] { std::this_thread::sleep_for(std::chrono::microseconds(300)); };
    });
    std::mutex orderMutex;
    std::vector<TPRESENTER_ACTION> posted;
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int i = 0; i < 40; ++i) {
                const TPRESENTER_ACTION code = random() % 4 == 0 ? PA_INVALID_SETTINGS : PA_UPDATE_VIEWS;
                std::lock_guard<std::mutex> lock(orderMutex); // the order of posting is the order here
                posted.push_back(code);
                rig.controller->vPostAction(code);
            }
        });
    }
    // The GUI thread serves the refreshes while the posters run.
    ASSERT_TRUE(rig.until([&] {
        std::lock_guard<std::mutex> lock(orderMutex);
        return posted.size() == 120 && rig.controller->handledCodes().size() >= 120;
    }));
    for (auto& p : posters)
        p.join();
    // No action runs here, so the tool thread posts nothing of its own.
    EXPECT_EQ(rig.controller->handledCodes(), posted) << "every code handled once, in posting order";
    EXPECT_FALSE(rig.controller->overlapped.load()) << "each refresh finished before the next began";
    EXPECT_FALSE(rig.controller->offGuiThread.load()) << "views are refreshed on the GUI thread";
    const std::thread::id gui = std::this_thread::get_id();
    for (const auto& id : rig.controller->invalidThreadIds())
        EXPECT_NE(id, gui) << "invalid settings are handled on the controller thread";
}

TEST(GyroToolPresenterTest, unknownCodesAreDropped_codesAfterTerminationAreNotHandled) {
    Rig rig;
    rig.controller->vPostAction(7);
    rig.controller->vPostAction(PA_INVALID_SETTINGS);
    ASSERT_TRUE(rig.until([&] { return rig.controller->invalidThreadIds().size() == 1; }))
        << "the code after the unknown one is handled";
    ASSERT_TRUE(rig.until([&] { return rig.controller->iPendingActions() == 0; }));
    rig.controller->Terminate();
    rig.controller->vPostAction(PA_INVALID_SETTINGS);
    rig.controller->vShutdown();
    EXPECT_EQ(rig.controller->invalidThreadIds().size(), 1u);
}

TEST(GyroToolPresenterTest, startsInTheDefaultFolderWhenGivenNone) {
    linktest::ensureLogsStarted();
    linktest::LogWatch log(linktest::softwareLog());
    kvtest::FastClock fast(20);
    plat::ScopedClock scoped(fast);
    TToolThreadParts parts;
    parts.actions = std::make_unique<actiontest::FakeFactory>(std::make_shared<actiontest::Trace>());
    toolthreadtest::TestController controller("", std::move(parts));
    const std::string expected = TOptionSettings::sGetProgramDataFolder();
    EXPECT_EQ(controller.sGetDataFolder().rfind(expected, 0), 0u) << controller.sGetDataFolder();
    EXPECT_EQ(controller.sGetDataFolder().back(), '/');
    EXPECT_EQ(controller.settingsManager().sGetSettingsIniPath().rfind(expected, 0), 0u);
    controller.Start();
    controller.vShutdown();
    const std::string written = log.flush();
    for (const char* line :
         {":Info: ===== PROGRAM STARTED =====", ":Info:  EXE: v1.1.0.0", ":Info:  LIB: 2.5.11",
          ":Info:Exiting Controller", ":Info:Exited ZivuzIdadizOdod", ":Info:Controller Exit",
          ":Info: ===== PROGRAM FINISHED ====="})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    EXPECT_LT(written.find("Exited ZivuzIdadizOdod"), written.find("Controller Exit"))
        << "the tool thread has ended before the controller says so";
}

TEST(GyroToolPresenterTest, exitSavesTheOpenLinkBeforeTheToolThreadStops) {
    std::string settingsPath;
    {
        Rig rig;
        rig.openSerial("COM7");
        settingsPath = rig.controller->settingsManager().sGetSettingsIniPath();
        rig.controller->vShutdown();
        EXPECT_EQ(plat::IniFile(settingsPath).readInteger("Connection", "Port", 0), 7);
        EXPECT_EQ(rig.controller->pGetToolThread(), nullptr);
        EXPECT_EQ(rig.windows->statusWindows.load(), 0) << "the status window is released";
    }
}

/// Records, when a box is shown, what the shutdown has taken apart by then.
class ProbeDialogs : public plat::ScriptedDialogs {
public:
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        if (probe)
            probe();
        return ScriptedDialogs::messageBox(text, caption, flags);
    }
    std::function<void()> probe;
};

// Closing during a survey: the tool thread's exit tells the operator and
// returns the tool to its prompt, while the GUI thread is waiting for the
// controller to end. The wait serves that question; nothing deadlocks.
TEST(GyroToolPresenterTest, shutdownDuringASurvey_theExitQuestionIsAnsweredWhileTheGuiThreadWaits) {
    ProbeDialogs dialogs;
    dialogs.setDefaultAnswer(plat::IDOK);
    plat::setDialogs(&dialogs);
    {
        Rig rig;
        kvsim::ToolSim tool;
        kvsim::attach(tool, *rig.api);
        rig.openUsb();
        rig.controller->tool().vStartSurvey(true);
        bool displayGone = false, threadRunning = false;
        dialogs.probe = [&] {
            displayGone = rig.controller->pGetConnectionPresenter() == nullptr;
            threadRunning = rig.controller->pGetToolThread() && !rig.controller->pGetToolThread()->Finished();
        };
        rig.controller->vShutdown();
        const auto boxes = dialogs.shown();
        ASSERT_EQ(boxes.size(), 1u) << "the notice is shown once";
        EXPECT_EQ(boxes[0].caption, "Reseting Tool");
        EXPECT_EQ(boxes[0].text,
                  "The software will now attempt to reset the tool back into terminal mode before "
                  "exiting. This will stop the survey which may take several seconds to complete.");
        EXPECT_EQ(boxes[0].flags, static_cast<unsigned>(plat::MB_OK | plat::MB_ICONINFORMATION));
        EXPECT_TRUE(displayGone) << "the connection display is gone before the link goes";
        EXPECT_TRUE(threadRunning) << "asked from the tool thread's exit";
        const auto commands = tool.commands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), "2!"), commands.end())
            << "the tool was returned to its prompt";
    }
    plat::setDialogs(nullptr);
}

// The last pass leaves the cancel flag set (the Stop button pressed as the
// thread ends): the exit's dialogue with the tool still goes out.
TEST(GyroToolPresenterTest, theExitClearsACancelLeftByTheLastPass) {
    plat::ScriptedDialogs dialogs;
    dialogs.setDefaultAnswer(plat::IDOK);
    plat::setDialogs(&dialogs);
    {
        Rig rig;
        kvsim::ToolSim tool;
        kvsim::attach(tool, *rig.api);
        rig.openUsb();
        rig.controller->tool().vStartSurvey(true);
        TQZThreadPresenter& thread = rig.thread();
        thread.vAddAction(std::make_unique<actiontest::FakeAction<31>>(rig.trace, "last",
                                                                       actiontest::Behaviour(true, [&thread] {
                                                                           thread.vCancelAction();
                                                                           thread.Terminate();
                                                                       })));
        ASSERT_TRUE(rig.until([&] { return thread.Finished(); }));
        const auto commands = tool.commands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), "2!"), commands.end())
            << "the tool was returned to its prompt despite the cancel";
        EXPECT_EQ(dialogs.shown().size(), 1u);
    }
    plat::setDialogs(nullptr);
}

TEST(GyroToolPresenterTest, shutdownWithoutASurveyAsksNothing) {
    plat::ScriptedDialogs dialogs;
    plat::setDialogs(&dialogs);
    {
        Rig rig;
        rig.openUsb();
        rig.controller->vShutdown();
        EXPECT_TRUE(dialogs.shown().empty());
    }
    plat::setDialogs(nullptr);
}

} // namespace
