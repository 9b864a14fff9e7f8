#pragma once
// Shared by the tool thread and controller tests: a controller whose two
// event operations record what they were asked (and on which thread), and
// a rig that builds it in a scratch folder over doubles of everything the
// program plugs in: recording actions, windows, a fake USB driver and a
// fake serial line, a poll timer the test ticks and a device monitor the
// test drives. Time runs on a sped-up clock shared by every thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "Platform/Clock.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Hardware/SerialPort.h"
#include "Platform/SessionIdleTimer.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "Platform/Timer.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "support/FakeSerialPort.h"
#include "support/TestSupport.h"

namespace toolthreadtest {

/// A controller that records its events. vUpdateViews must run on the GUI
/// thread, one at a time; vHandleInvalidSettings on the controller thread.
class TestController : public IGyroToolPresenter {
public:
    TestController(const std::string& folder, TToolThreadParts parts)
        : IGyroToolPresenter(folder, std::move(parts), std::make_unique<plat::FakeDeviceMonitor>()) {}
    /// The derived object ends the thread before anything of it is freed.
    ~TestController() override { vShutdown(); }

    void vHandleInvalidSettings() override {
        std::lock_guard<std::mutex> lock(mutex);
        handled.push_back(PA_INVALID_SETTINGS);
        invalidThreads.push_back(std::this_thread::get_id());
    }
    void vUpdateViews() override {
        if (!plat::GuiDispatcher::instance().isGuiThread())
            offGuiThread = true;
        if (inRefresh.exchange(true))
            overlapped = true;
        if (onRefresh)
            onRefresh();
        {
            std::lock_guard<std::mutex> lock(mutex);
            handled.push_back(PA_UPDATE_VIEWS);
        }
        ++refreshes;
        inRefresh = false;
    }
    std::vector<TPRESENTER_ACTION> handledCodes() {
        std::lock_guard<std::mutex> lock(mutex);
        return handled;
    }
    std::vector<std::thread::id> invalidThreadIds() {
        std::lock_guard<std::mutex> lock(mutex);
        return invalidThreads;
    }

    std::mutex mutex;
    std::vector<TPRESENTER_ACTION> handled;
    std::vector<std::thread::id> invalidThreads;
    std::atomic<int> refreshes{0};
    std::atomic<bool> inRefresh{false};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offGuiThread{false};
    std::function<void()> onRefresh; ///< set before the controller runs
};

/// Windows that show nothing; the status window is counted.
class QuietWindows : public IToolWindows {
public:
    struct Handle : IToolWindowHandle {
        explicit Handle(std::atomic<int>& open) : m_open(open) { ++m_open; }
        ~Handle() override { --m_open; }
        std::atomic<int>& m_open;
    };
    int16_t iShowConnectionOptions(TConnectionManager&) override { return TConnectionManager::ccCancel; }
    void vShowAutoConnect(TConnectionManager&, const std::string&) override {}
    std::unique_ptr<IToolWindowHandle> pCreateStatusDisplay(TQZToolThread&) override {
        return std::make_unique<Handle>(statusWindows);
    }
    std::atomic<int> statusWindows{0};
};

/// What every controller rig shares: the controller over a poll timer the
/// test ticks and a device monitor the test drives, in a scratch folder, on
/// a clock `speedUp` times faster than real time, its progress texts kept.
/// The rig built on it picks the actions, the windows and the link and
/// calls vStart; its destructor calls vStop before its own members go, as
/// the controller uses them. The test thread is the GUI thread: waits serve
/// the hand-overs.
struct RigCore {
    explicit RigCore(int speedUp)
        : fast(speedUp), scopedClock(fast), trace(std::make_shared<actiontest::Trace>()),
          api(std::make_shared<plat::FakeFtdiApi>()) {
        linktest::ensureLogsStarted();
    }
    ~RigCore() { vStop(); }
    RigCore(const RigCore&) = delete;
    RigCore& operator=(const RigCore&) = delete;

    /// Builds the controller on `parts` (actions, windows, link) with the
    /// rig's timer and monitor, runs beforeStart on it and starts it.
    void vStart(TToolThreadParts parts, const std::function<void(TestController&)>& beforeStart) {
        auto timerOwned = std::make_unique<plat::ManualTimer>();
        timer = timerOwned.get();
        auto monitorOwned = std::make_unique<plat::FakeDeviceMonitor>();
        monitor = monitorOwned.get();
        parts.pollTimer = std::move(timerOwned);
        parts.deviceMonitor = std::move(monitorOwned);
        controller = std::make_unique<TestController>(dir.path(), std::move(parts));
        progress = std::make_shared<plat::FakeListBox>(100000, 1);
        controller->progressView().vAddListBox("test", progress);
        if (beforeStart)
            beforeStart(*controller);
        controller->Start();
    }
    /// Ends the controller. A survey still running is ended first: the
    /// exit's reset of a surveying tool has its own tests.
    void vStop() {
        if (controller) {
            controller->tool().vStopSurvey();
            controller->vShutdown();
        }
        controller.reset();
    }

    TQZThreadPresenter& thread() { return *controller->pGetToolThread(); }
    /// Progress texts shown so far (read on the GUI thread).
    std::vector<std::string> texts() { return progress->items; }
    bool shown(const std::string& text) {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    /// Serves hand-overs until the condition holds (bounded).
    bool until(const std::function<bool()>& condition) { return kvtest::serveUntil(condition); }
    /// Waits (bounded) until the tool thread has made n more whole passes:
    /// each pass clears the link's cancel flag first. For an empty queue
    /// only, as the flag cancels a running action.
    bool passes(int n) {
        TConnectionState* state = controller->pGetActiveConnection()->pGetState();
        for (int i = 0; i <= n; ++i) {
            state->vSetCancel();
            if (!until([state] { return !state->bIsCancelled(); }))
                return false;
        }
        return true;
    }

    kvtest::FastClock fast;
    plat::ScopedClock scopedClock;
    kvtest::TempDir dir;
    std::shared_ptr<actiontest::Trace> trace;
    std::shared_ptr<plat::FakeFtdiApi> api;
    plat::ManualTimer* timer = nullptr;         ///< owned by the tool thread until it stops
    plat::FakeDeviceMonitor* monitor = nullptr; ///< owned by the tool thread until it stops
    std::shared_ptr<plat::FakeListBox> progress;
    std::unique_ptr<TestController> controller;
};

/// The controller over recording actions, quiet windows, the fake USB
/// driver and the fake serial line, and the session idle timer given (none
/// by default), on a clock 20 times faster than real time.
struct Rig : RigCore {
    explicit Rig(std::function<void(TestController&)> beforeStart = {},
                 std::shared_ptr<plat::ISessionIdleTimer> idleTimer = {})
        : RigCore(20), windows(std::make_shared<QuietWindows>()) {
        auto factoryOwned = std::make_unique<actiontest::FakeFactory>(trace);
        factory = factoryOwned.get();
        TToolThreadParts parts;
        parts.actions = std::move(factoryOwned);
        parts.windows = windows;
        parts.connection = std::make_unique<TActiveConnection>(linktest::commsLog(), api,
                                                               [this] { return line.makePort(); });
        parts.idleTimer = std::move(idleTimer);
        vStart(std::move(parts), beforeStart);
    }
    ~Rig() { vStop(); }

    TConnectionManager& manager() { return thread().connectionManager(); }
    bool ran(const std::string& name) {
        const auto runs = trace->runNames();
        return std::find(runs.begin(), runs.end(), name) != runs.end();
    }
    /// Opens the USB link on a direct tool.
    void openUsb() {
        api->addDevice("VRK 2DNSGyro", "GY1");
        ASSERT_TRUE(controller->pGetActiveConnection()->bOpen());
    }
    /// Opens serial port `port` ("COM7") on the fake line.
    void openSerial(const std::string& port) {
        manager().vUseSerial(port);
        ASSERT_TRUE(controller->pGetActiveConnection()->bOpen());
    }

    kvtest::FakeSerialLine line;
    std::shared_ptr<QuietWindows> windows;
    actiontest::FakeFactory* factory = nullptr; ///< owned by the tool thread
};

} // namespace toolthreadtest
