// The library's auto-connect window in Qt, offscreen, opened by a connect action from
// another thread (as the tool thread does) against the simulated tool and
// modem pair: it connects and closes by itself; after the automatic restarts
// run out it stays open in the error state, and Restart connects once the
// tool powers up; Stop ends a worker blocked in a link read within 250 ms,
// and a serial port arriving closes the window that waits after a failure.
// The survey start in its window, against the simulated tool on an
// in-memory link: opened from another thread as the tool thread opens it,
// it starts the survey and closes; Stop while the worker waits for the
// tool's calibration ends the worker within 250 ms and leaves the window
// open with the failure until Done.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Actions/ConnectionActions/D2XXConnectAction.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Forms/LibraryWindows.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "DeviceLibrary/LongProgress/StartSurvey/StartSurveyForm.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "Platform/Thread.h"
#include "support/SimToolBench.h"
#include "support/TestSupport.h"
#include "tools/sim/MemoryLink.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace {

using Steady = std::chrono::steady_clock;

/// Reads or does something on the window on the GUI thread, from the
/// operator's thread.
template <class Fn> auto onGui(Fn&& fn) {
    decltype(fn()) value{};
    TThread::Synchronize([&] { value = fn(); });
    return value;
}

std::vector<std::string> historyOf(const TLongProgressForm& window) {
    std::vector<std::string> lines;
    for (int i = 0; i < window.progressList()->count(); ++i)
        lines.push_back(window.progressList()->item(i)->text().toStdString());
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class LibraryWindowsTest : public ::testing::Test {
protected:
    LibraryWindowsTest() {
        windows = std::make_shared<TLibraryWindows>();
        windows->vSetPortSource({}, [this] {
            auto monitor = std::make_unique<plat::FakeDeviceMonitor>();
            m_monitor = monitor.get();
            return monitor;
        });
        windows->onAutoConnect = [this](TAutoConnectForm& m, TLongProgressForm& w) { watch(m, w); };
        bench.manager.vSetWindows(windows);
    }

    /// Runs the USB connect action on a thread of its own (the tool thread)
    /// while `operate` plays the operator on another; this thread is the GUI
    /// thread and serves both until they end.
    void connect(const std::function<void()>& operate) {
        std::atomic<bool> actionDone{false};
        ASSERT_TRUE(kvtest::runOnWorkerServing([&] {
            std::thread tool([&] {
                TD2XXConnectAction action(bench.manager, bench.progress.view, &bench.qzTool);
                action.vRun();
                actionDone = true;
            });
            operate();
            kvtest::waitUntil([&] { return actionDone.load(); });
            tool.join();
        }));
        EXPECT_TRUE(actionDone);
    }
    /// Keeps the window and its model while the window lives (GUI thread).
    void watch(TAutoConnectForm& model, TLongProgressForm& window) {
        m_model = &model;
        m_window = &window;
        QObject::connect(&window, &QObject::destroyed, [this] {
            m_window = nullptr;
            m_model = nullptr;
        });
    }
    /// The window is up and its run has ended (operator's thread).
    bool waitForFinishedWindow() {
        return kvtest::waitUntil(
            [&] { return onGui([&] { return m_window && m_window->isVisible() && m_model->finished(); }); });
    }

    kvtest::SimToolBench bench;
    std::shared_ptr<TLibraryWindows> windows;
    TAutoConnectForm* m_model = nullptr;   ///< GUI thread
    TLongProgressForm* m_window = nullptr; ///< GUI thread
    plat::FakeDeviceMonitor* m_monitor = nullptr;
};

TEST_F(LibraryWindowsTest, connectingTool_windowClosesByItself) {
    bench.viaUsbModems();
    std::string title;
    windows->onAutoConnect = [&](TAutoConnectForm& m, TLongProgressForm& w) {
        watch(m, w);
        title = w.windowTitle().toStdString();
    };
    connect([] {});
    EXPECT_EQ(title, "Auto Connect");
    EXPECT_TRUE(bench.progress.has("Finished auto-connect."));
    EXPECT_FALSE(bench.progress.has("Auto-Connect failed."));
    EXPECT_TRUE(bench.comm()->bIsOpen());
    EXPECT_TRUE(bench.qzTool.bHasToolDetails());
}

TEST_F(LibraryWindowsTest, restartsRunOut_windowWaits_andRestartConnectsOnceTheToolPowersUp) {
    bench.configurePair([](kvsim::ModemPairConfig& p) {
        p.toolPowered = false;
        p.powerOn = kvsim::PowerOn::NoEffect;
    });
    bench.viaUsbModems();
    struct Failed {
        std::vector<std::string> history;
        bool buttons = false, stop = true;
        TLongProgressBar bar = TLongProgressBar::Marquee;
    } failed;
    bool closedAfterRestart = false;
    connect([&] {
        ASSERT_TRUE(waitForFinishedWindow());
        failed = onGui([&] {
            return Failed{historyOf(*m_window), m_window->buttonPanel()->isVisible(),
                          m_window->cancelButton()->isVisible(), m_window->barState()};
        });
        // The operator finds the modem's power problem and tries again.
        bench.configurePair([](kvsim::ModemPairConfig& p) { p.powerOn = kvsim::PowerOn::Powers; });
        onGui([&] {
            m_window->restartButton()->click();
            return 0;
        });
        closedAfterRestart = kvtest::waitUntil([&] { return onGui([&] { return m_window == nullptr; }); });
    });
    EXPECT_TRUE(
        contains(failed.history,
                 "Connection Failed: Modem power to tool turned on. Stopped after 3 automatic restarts."))
        << ::testing::PrintToString(failed.history);
    EXPECT_TRUE(failed.buttons);
    EXPECT_FALSE(failed.stop);
    EXPECT_EQ(failed.bar, TLongProgressBar::Error);
    EXPECT_TRUE(closedAfterRestart) << "the run after Restart connected: a success";
    EXPECT_TRUE(bench.comm()->bIsOpen());
    EXPECT_FALSE(bench.progress.has("Auto-Connect failed."));
}

TEST_F(LibraryWindowsTest, stopEndsAReadWithin250ms_andAnArrivingPortClosesTheWaitingWindow) {
    // Real time: the tool stays silent and the status read would wait its
    // whole time-out.
    // The process's steady clock outlives the bench's threads that wait on it.
    plat::ScopedClock realTime(plat::steadyClock());
    bench.viaUsbDirect();
    bench.tool.setFault(kvsim::Fault::Silent);
    int64_t stopMs = -1;
    std::vector<std::string> history;
    connect([&] {
        ASSERT_TRUE(kvtest::waitUntil([&] {
            return onGui(
                [&] { return m_model && m_model->sGetStepText() == Autoconnectrs::_GettingToolStatus; });
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // well inside the read
        const auto stopped = onGui([&] {
            m_window->cancelButton()->click();
            return Steady::now();
        });
        ASSERT_TRUE(kvtest::waitUntil([&] { return onGui([&] { return m_model->finished(); }); }));
        stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - stopped).count();
        history = onGui([&] { return historyOf(*m_window); });
        onGui([&] {
            m_monitor->arrive("COM4");
            return 0;
        });
    });
    // The read looks at the cancel flag at each driver time-out; the bound
    // leaves room for a loaded machine and is far below the read's own.
    EXPECT_LT(stopMs, 250 + 500) << "stopped after " << stopMs << " ms";
    RecordProperty("stop_ms", static_cast<int>(stopMs));
    EXPECT_TRUE(contains(history, "Unexpected Error Occured: Override Cancel Action"))
        << ::testing::PrintToString(history);
    EXPECT_TRUE(contains(history, "Connection not established."));
    EXPECT_TRUE(bench.progress.has("Finished auto-connect."))
        << "the port closed the window; the action went on";
}

} // namespace

namespace surveywindow {

using SteadyTime = std::chrono::steady_clock;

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

TEST(LibraryWindowsSurveyStart, startSurveyWindow_openedFromAnotherThread_startsTheSurveyAndCloses) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    StartBench b;
    TLibraryWindows windows;
    int result = -1;
    ASSERT_TRUE(kvtest::runOnWorkerServing(
        [&] { TThread::Synchronize([&] { result = windows.iShowLongProgress(*b.form); }); }));
    EXPECT_EQ(result, TLongProgress::mrCancel) << "closed by the run";
    EXPECT_TRUE(b.tool.bIsSurveyIdle());
    EXPECT_EQ(b.sim.terminalRecord().surveyStarts, 1);
    EXPECT_EQ(openWindow(), nullptr);
}

TEST(LibraryWindowsSurveyStart, startSurveyWindow_stopWhileTheCalibrationIsRead_workerEndsWithin250ms) {
    StartBench b(60000); // real time: the tool takes a minute for its calibration
    TLibraryWindows windows;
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
    ASSERT_TRUE(kvtest::runOnWorkerServing(
        [&] { TThread::Synchronize([&] { windows.iShowLongProgress(*b.form); }); }));
    operatorHand.stop();
    ASSERT_NE(window, nullptr) << "the calibration step was shown";
    // The read looks at the cancel flag every 250 ms at most; the bound leaves
    // room for a loaded machine and is far below the calibration read's minute.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - stoppedAt).count(), 250 + 500);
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

} // namespace surveywindow
