// The survey start in its Qt window, offscreen, against the simulated tool
// on an in-memory link: opened from another thread as the tool thread opens
// it, it runs the start once shown and closes when the survey has started;
// Stop while the worker waits for the tool's calibration ends the worker
// within 250 ms and leaves the window open with the failure until Done.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/Forms/ToolWindowsImpl.h"
#include "DeviceLibrary/LongProgress/StartSurvey/StartSurveyForm.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Thread.h"
#include "support/TestSupport.h"
#include "tools/sim/MemoryLink.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace {

using SteadyTime = std::chrono::steady_clock;

bool pumpUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > kvtest::WAIT_LIMIT.count())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        plat::GuiDispatcher::instance().serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// The long-progress window on screen now (null: none).
TLongProgressForm* openWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TLongProgressForm*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

/// The simulated tool on a direct in-memory link and the program's survey
/// objects, with the start window's operation over them.
struct StartBench {
    explicit StartBench(uint32_t calibrationDelayMs = 0)
        : link(nullptr, &state), settings(dir.path()), tool(dir.path()) {
        plat::setDialogs(&dialogs);
        dialogs.setDefaultAnswer(plat::IDYES);
        state.vSetDirect();
        link.bOpen();
        auto c = sim.config();
        c.systemFlags = 0xFFFFFFFF; // active low: no flag set
        c.calibrationDelayMs = calibrationDelayMs;
        sim.setConfig(c);
        kvsim::attach(sim, link);
        settings.OptionSettings->vSetSurveyDataDirectory(dir.path());
        EXPECT_TRUE(settings.OptionSettings->bSetSurveyName("Window Survey"));
        EXPECT_TRUE(settings.SurveySettings->bSetLatitudeText("52"));
        form = std::make_unique<TStartSurveyForm>(
            true, data, settings, tool, std::shared_ptr<ICommunicator>(&link, [](ICommunicator*) {}));
    }
    ~StartBench() { plat::setDialogs(nullptr); }

    kvtest::TempDir dir;
    plat::ScriptedDialogs dialogs;
    TConnectionState state;
    kvsim::MemoryLink link;
    kvsim::ToolSim sim;
    TCollectedData data;
    TSettingsManager settings;
    TQZTool tool;
    std::unique_ptr<TStartSurveyForm> form;
};

TEST(ToolWindows, startSurveyWindow_openedFromAnotherThread_startsTheSurveyAndCloses) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    StartBench b;
    TToolWindows windows;
    std::atomic<bool> done{false};
    int result = -1;
    std::thread toolThread([&] {
        TThread::Synchronize([&] { result = windows.iShowLongProgress(*b.form); });
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    toolThread.join();
    EXPECT_EQ(result, TLongProgress::mrCancel) << "closed by the run";
    EXPECT_TRUE(b.tool.bIsSurveyIdle());
    EXPECT_EQ(b.sim.terminalRecord().surveyStarts, 1);
    EXPECT_EQ(openWindow(), nullptr);
}

TEST(ToolWindows, startSurveyWindow_stopWhileTheCalibrationIsRead_workerEndsWithin250ms) {
    StartBench b(60000); // real time: the tool takes a minute for its calibration
    TToolWindows windows;
    std::atomic<bool> done{false};
    // The operator's hand works inside the modal window's event loop: Stop
    // once the calibration step shows, then, with the run ended, a look at
    // the window and Done.
    SteadyTime::time_point stoppedAt{}, endedAt{};
    TLongProgressForm* window = nullptr;
    bool visibleAfterStop = false;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (!window) {
            if (b.form->sGetStepText().rfind("Getting tool calibration", 0) != 0 || !(window = openWindow()))
                return;
            stoppedAt = SteadyTime::now();
            window->cancelButton()->click();
            return;
        }
        if (endedAt != SteadyTime::time_point{} || !b.form->finished())
            return;
        endedAt = SteadyTime::now();
        visibleAfterStop = window->isVisible();
        window->doneButton()->click();
    });
    operatorHand.start(1);
    std::thread toolThread([&] {
        TThread::Synchronize([&] { windows.iShowLongProgress(*b.form); });
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    toolThread.join();
    operatorHand.stop();
    ASSERT_NE(window, nullptr) << "the calibration step was shown";
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - stoppedAt).count(), 250);
    EXPECT_TRUE(visibleAfterStop) << "the window stays open with the failure until Done";
    bool cancelled = false, notStarted = false;
    for (const auto& line : b.form->history()) {
        cancelled = cancelled || line.sText == "Unexpected Error Occured: Override Cancel Action";
        notStarted = notStarted || line.sText == "Survey not started.";
    }
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(notStarted);
    EXPECT_TRUE(b.tool.bIsNotSurveying());
}

} // namespace
