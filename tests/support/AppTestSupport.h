#pragma once
// The program's controller and main window over doubles of everything the
// program plugs in, for the tests of the application's start, windows and
// settings: recording tool actions, quiet library windows, a fake USB
// driver and serial line, a poll timer and an auto-measure timer the test
// ticks, and a device monitor it drives. Each rig works in a scratch folder
// of its own, on a clock 20 times faster than real time. The test thread is
// the GUI thread (the widget test main): waits serve the hand-overs and the
// event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application/MainForm.h"
#include "Application/MainPresenter.h"
#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "Platform/Timer.h"
#include "support/EventLoopWait.h"
#include "support/FakeSerialPort.h"
#include "support/TestSupport.h"

namespace apptest {

/// Serves the event loop and the hand-overs until the condition holds;
/// false when the limit (real time) passed first.
using kvtest::pumpUntil;

/// Lets queued events and hand-overs run.
inline void pump(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        plat::GuiDispatcher::instance().serve();
    }
}

/// The doubles of the tool thread's parts, kept by the test (the parts
/// themselves go to the tool thread).
struct ToolDoubles {
    ToolDoubles()
        : trace(std::make_shared<actiontest::Trace>()), api(std::make_shared<plat::FakeFtdiApi>()),
          windows(std::make_shared<toolthreadtest::QuietWindows>()) {
        linktest::ensureLogsStarted();
    }

    TToolThreadParts parts() {
        auto factoryOwned = std::make_unique<actiontest::FakeFactory>(trace);
        factory = factoryOwned.get();
        auto timerOwned = std::make_unique<plat::ManualTimer>();
        pollTimer = timerOwned.get();
        TToolThreadParts p;
        p.actions = std::move(factoryOwned);
        p.windows = windows;
        p.connection = std::make_unique<TActiveConnection>(linktest::commsLog(), api,
                                                           [this] { return line.makePort(); });
        p.pollTimer = std::move(timerOwned);
        p.deviceMonitor = std::make_unique<plat::FakeDeviceMonitor>();
        return p;
    }

    /// Names of the actions the tool operations made so far.
    std::vector<std::string> made() const { return factory ? factory->made() : std::vector<std::string>{}; }
    bool madeAction(const std::string& name) const {
        const auto all = made();
        return std::find(all.begin(), all.end(), name) != all.end();
    }

    std::shared_ptr<actiontest::Trace> trace;
    std::shared_ptr<plat::FakeFtdiApi> api;
    kvtest::FakeSerialLine line;
    std::shared_ptr<toolthreadtest::QuietWindows> windows;
    actiontest::FakeFactory* factory = nullptr; ///< owned by the tool thread
    plat::ManualTimer* pollTimer = nullptr;     ///< owned by the tool thread
};

/// A main view that counts its refreshes and notes whether each ran on the
/// GUI thread.
class RecordingView : public IMainView {
public:
    void vRefreshView() override {
        ++refreshes;
        if (!plat::GuiDispatcher::instance().isGuiThread())
            offGuiThread = true;
    }
    std::atomic<int> refreshes{0};
    std::atomic<bool> offGuiThread{false};
};

/// Fails the test when a second rig is made while one lives: each sets the
/// process's clock for its life, and the threads of the first would wait on
/// the second one's clock as it goes. The first member of each rig.
class OneRigAtATime {
public:
    OneRigAtATime() {
        if (live()++ > 0)
            ADD_FAILURE() << "a second test rig while one lives: end the first one before";
    }
    ~OneRigAtATime() { --live(); }
    OneRigAtATime(const OneRigAtATime&) = delete;
    OneRigAtATime& operator=(const OneRigAtATime&) = delete;

private:
    static int& live() {
        static int rigs = 0; // rigs are made and freed on the test's thread
        return rigs;
    }
};

/// The program's controller over the doubles, started.
struct PresenterRig {
    explicit PresenterRig(std::vector<std::string> parameters = {},
                          const std::function<void(const std::string& folder)>& beforeStart = {})
        : fast(20), scopedClock(fast) {
        if (beforeStart)
            beforeStart(dir.path());
        auto timerOwned = std::make_unique<plat::ManualTimer>();
        autoMeasure = timerOwned.get();
        controller = std::make_unique<TMainPresenter>(
            dir.path(), tools.parts(), TCommandLine(std::move(parameters)),
            std::make_unique<plat::FakeDeviceMonitor>(), std::move(timerOwned));
        progress = std::make_shared<plat::FakeListBox>(100000, 1);
        controller->progressView().vAddListBox("test", progress);
        controller->Start();
    }
    ~PresenterRig() {
        if (controller) {
            controller->tool().vStopSurvey();
            controller->vShutdown();
        }
        controller.reset();
    }

    bool shown(const std::string& text) const {
        return std::find(progress->items.begin(), progress->items.end(), text) != progress->items.end();
    }

    OneRigAtATime oneRig;
    kvtest::FastClock fast;
    plat::ScopedClock scopedClock;
    kvtest::TempDir dir;
    ToolDoubles tools;
    plat::ManualTimer* autoMeasure = nullptr; ///< owned by the settings presenter
    std::shared_ptr<plat::FakeListBox> progress;
    std::unique_ptr<TMainPresenter> controller;
};

/// The main window over the doubles (not shown yet). beforeStart runs in
/// the rig's folder and on its clock before the window is built; toolParts,
/// when given, makes the tool thread's parts instead of the doubles (which
/// are then left unused).
struct MainRig {
    using ToolPartsFactory = std::function<TToolThreadParts(QWidget& mainWindow)>;

    explicit MainRig(std::vector<std::string> parameters = {},
                     std::function<std::unique_ptr<ICheckRun>(TMain&)> checkRun = {},
                     const std::function<void(const std::string& folder)>& beforeStart = {},
                     ToolPartsFactory toolParts = {})
        : fast(20), scopedClock(fast) {
        if (beforeStart)
            beforeStart(dir.path());
        TMainParts parts;
        parts.workingFolder = dir.path();
        parts.commandLine = TCommandLine(std::move(parameters));
        if (toolParts)
            parts.toolParts = std::move(toolParts);
        else
            parts.toolParts = [this](QWidget&) { return tools.parts(); };
        parts.depthMonitor = std::make_unique<plat::FakeDeviceMonitor>();
        auto timerOwned = std::make_unique<plat::ManualTimer>();
        autoMeasure = timerOwned.get();
        parts.autoMeasureTimer = std::move(timerOwned);
        parts.checkRun = std::move(checkRun);
        window = std::make_unique<TMain>(std::move(parts));
        progress = std::make_shared<plat::FakeListBox>(100000, 1);
        window->controller().progressView().vAddListBox("test", progress);
    }
    ~MainRig() { vClose(); }

    /// Shows the window and lets its first showing run.
    void vShow() {
        window->show();
        pump();
    }
    /// Closes and frees the window (the program's end).
    void vClose() {
        if (!window)
            return;
        window->controller().tool().vStopSurvey();
        window->close();
        window.reset();
    }
    TMainPresenter& controller() { return window->controller(); }
    bool shown(const std::string& text) const {
        return std::find(progress->items.begin(), progress->items.end(), text) != progress->items.end();
    }
    /// The first status line that begins with the text (empty: none).
    std::string shownStartingWith(const std::string& prefix) const {
        for (const std::string& line : progress->items)
            if (line.rfind(prefix, 0) == 0)
                return line;
        return {};
    }

    OneRigAtATime oneRig;
    kvtest::FastClock fast;
    plat::ScopedClock scopedClock;
    kvtest::TempDir dir;
    ToolDoubles tools;
    plat::ManualTimer* autoMeasure = nullptr; ///< owned by the settings presenter
    std::shared_ptr<plat::FakeListBox> progress;
    std::unique_ptr<TMain> window;
};

} // namespace apptest
