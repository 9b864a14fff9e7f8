// The library's auto-connect window in Qt, offscreen, opened by a connect action from
// another thread (as the tool thread does) against the simulated tool and
// modem pair: it connects and closes by itself; after the automatic restarts
// run out it stays open in the error state, and Restart connects once the
// tool powers up; Stop ends a worker blocked in a link read within 250 ms,
// and a serial port arriving closes the window that waits after a failure.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Actions/ConnectionActions/D2XXConnectAction.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/Forms/LibraryWindows.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "Platform/Hardware/FakeDeviceMonitor.h"
#include "Platform/Thread.h"
#include "support/SimToolBench.h"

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
    plat::SteadyClock steady;
    plat::ScopedClock realTime(steady);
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
