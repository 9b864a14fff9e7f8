// The tool thread chain running: the runner's table from a failure to the
// operator's text, the polls between actions by survey state, device
// arrival and removal, the queueing operations, the tool poll's ticks, the
// saved connection choice, a link switch while actions and the poll use
// the link, and the session's idle timer reset by each action run (on a
// session bus of the test's own). The test thread is the GUI thread; time
// runs 20 times fast.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/IniFile.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Paths.h"
#include "Platform/Session/ScreenSaverIdleTimer.h"
#include "Platform/SessionIdleTimer.h"
#include "ToolThreadTestSupport.h"
#include "support/SessionBusTestSupport.h"

namespace {

using actiontest::Behaviour;
using toolthreadtest::Rig;

/// An action queued directly, named and with a body.
std::unique_ptr<ICommAction> action(Rig& rig, const std::string& name, std::function<void()> body = {},
                                    bool canExecute = true) {
    // Builds a FakeAction that records its runs in rig.trace under the given name and runs body
    // when run; canExecute false makes it an action that may not run. It talks through the
    // manager's current shared communicator and reports to the controller's progress view and
    // tool.
    return std::make_unique<actiontest::FakeAction<30>>(
        rig.trace, name, Behaviour{canExecute, std::move(body)}, rig.manager().sharedCommunicator(),
        &rig.controller->progressView(), &rig.controller->tool());
}

// For each kind of throw, a fresh rig runs a failing action followed by "next". The test checks
// that the queue moves on, the views are refreshed, the busy mark is cleared, and the expected
// operator texts appear in order. Only a missing reply also queues a connection check.
TEST(QZToolThreadTest, runnerTurnsEveryFailureIntoATextAndMovesOn) {
    struct Case {
        const char* name;
        std::function<void()> body;
        bool modem;
        std::vector<std::string> texts; ///< shown, in this order
        bool checksConnection;
    } cases[] = {
        {"no reply: its message, then a connection check",
         [] { throw ENoResponse(20000); },
         false,
         {"Timed Out: No Response"},
         true},
        {"a link error on a direct link",
         [] { throw ERxConn("Read Failed"); },
         false,
         {"Unable to communicate.", "Make sure tool is connected and powered on."},
         false},
        {"a link error through the modems",
         [] { throw ERxConn("Read Failed"); },
         true,
         {"Unable to communicate.", "Line may be noisy. Wait for line to quiet down."},
         false},
        {"any other exception",
         [] { throw plat::Exception("boom"); },
         false,
         {"Failed to complete action. Try again."},
         false},
        {"a standard exception",
         [] { throw std::runtime_error("std"); },
         false,
         {"Failed to complete action. Try again."},
         false},
        {"something that is no exception class",
         [] { throw 42; },
         false,
         {"Failed to complete action. Try again."},
         false},
        {"the run wrapper's own: not connected",
         [] { throw ENotConnected(); },
         false,
         {"Not Connected: open a connection to continue."},
         false},
        {"the run wrapper's own: cancelled",
         [] { throw EConnCancelOverride(); },
         false,
         {"Action cancelled before finishing."},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.modem)
            rig.controller->pGetActiveConnection()->pGetState()->vSetModem();
        // The refresh count is taken before queueing, so the wait below needs a refresh caused by
        // this run.
        const int refreshesBefore = rig.controller->refreshes.load();
        TQZTool& tool = rig.controller->tool();
        // The tool is captured by reference and the case's body by copy; the action sets busy
        // before throwing so the runner has a mark to clear.
        rig.thread().vAddAction(action(rig, "failing", [&tool, body = c.body] {
            tool.vSetBusy(true);
            body();
        }));
        rig.thread().vAddAction(action(rig, "next"));
        ASSERT_TRUE(rig.until([&] { return rig.ran("next"); })) << "the queue moves on";
        ASSERT_TRUE(rig.until([&] { return rig.controller->refreshes.load() > refreshesBefore; }))
            << "the views are updated after the run";
        EXPECT_FALSE(tool.bIsBusy()) << "the busy mark is cleared";
        const auto texts = rig.texts();
        // The same ordered search as elsewhere: texts must appear in this order, with other lines
        // allowed between them.
        auto at = texts.begin();
        for (const auto& expected : c.texts) {
            at = std::find(at, texts.end(), expected);
            EXPECT_NE(at, texts.end()) << "missing or out of order: " << expected;
        }
        // The connection check is queued behind the waiting actions, so it runs after "next" and
        // is the last name in the trace.
        if (c.checksConnection) {
            EXPECT_TRUE(rig.until([&] { return rig.ran("CheckConnection"); }));
            const auto runs = rig.trace->runNames();
            EXPECT_EQ(runs.back(), "CheckConnection") << "the check follows the waiting actions";
        } else {
            EXPECT_FALSE(rig.ran("CheckConnection"));
        }
    }
}

/// Counts the resets of the session's idle timer.
TEST(QZToolThreadDeathTest, theQueueRunsOnTheToolThreadOnly) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are compiled out with NDEBUG";
#else
    // The threadsafe style re-runs the test binary for the death statement, so the child does not
    // start inside a process already running the rig's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Rig rig;
    // Called from the test thread rather than the tool thread, the queue's thread check must abort
    // with this message.
    EXPECT_DEATH(rig.thread().vRunNextAction(),
                 "Thread check failed: the action queue runs on the tool thread only");
#endif
}

// The count is atomic because reset is called from the tool thread while the test reads it.
struct CountingIdleTimer : plat::ISessionIdleTimer {
    void reset() override { ++resets; }
    std::atomic<int> resets{0};
};

TEST(QZToolThreadTest, eachActionRunResetsTheSessionIdleTimerOnceAndAnEmptyQueueNever) {
    auto idle = std::make_shared<CountingIdleTimer>();
    // The rig is given this timer as the session's idle timer.
    Rig rig({}, idle);
    // Several passes with an empty queue must leave the count at zero.
    ASSERT_TRUE(rig.passes(3));
    EXPECT_EQ(idle->resets.load(), 0) << "while the queue is empty";

    rig.thread().vAddAction(action(rig, "first"));
    rig.thread().vAddAction(action(rig, "failing", [] { throw plat::Exception("boom"); }));
    // This action may not run, yet it still counts as a run. Four queued actions give four resets,
    // whether one succeeds, throws or is refused.
    rig.thread().vAddAction(action(rig, "cannot run", {}, false));
    rig.thread().vAddAction(action(rig, "last"));
    ASSERT_TRUE(rig.until([&] { return rig.ran("last"); }));
    ASSERT_TRUE(rig.passes(3));
    EXPECT_EQ(idle->resets.load(), 4) << "one per action run, whatever the action did";
}

TEST(QZToolThreadTest, eachActionRunReachesTheSessionsScreenSaverOnce) {
    kvtest::TempDir dir;
    // A private session bus in a temp folder, with a test screen saver owning its name, so the
    // idle timer's calls go only to this test's listener.
    kvtest::PrivateSessionBus bus(dir.path());
    ASSERT_TRUE(bus.running()) << bus.error();
    kvtest::TestScreenSaver saver(bus.address());
    ASSERT_TRUE(saver.owner()) << saver.error();
    auto idle = std::make_shared<plat::ScreenSaverIdleTimer>(bus.address(), nullptr);
    Rig rig({}, idle);
    ASSERT_TRUE(rig.passes(3));

    const int runs = 5;
    for (int i = 0; i < runs; ++i)
        rig.thread().vAddAction(action(rig, "action " + std::to_string(i)));
    ASSERT_TRUE(rig.until([&] { return rig.ran("action " + std::to_string(runs - 1)); }));
    ASSERT_TRUE(rig.passes(3));
    // Waits for every call the idle timer has sent before the listener's count is read.
    ASSERT_TRUE(idle->flush());
    // Five actions run, so five calls; none came from the passes before or after them.
    EXPECT_EQ(saver.calls(), runs) << "none while the queue was empty";
    EXPECT_EQ(saver.strays(), 0);
}

// With no measurement running, bytes fed on the open USB link are read and dropped by the tool
// thread, and no action is made for them.
TEST(QZToolThreadTest, strayBytesOutsideAMeasurementAreDiscarded) {
    Rig rig;
    rig.openUsb();
    rig.api->feedRx("stray");
    ASSERT_TRUE(rig.until([&] { return rig.manager().pGetCommunicator()->iBytesWaiting() == 0; }));
    EXPECT_TRUE(rig.trace->runNames().empty()) << "no action sees them";
}

// The "running" action starts a survey and a 600-second measurement, then blocks until release, so
// A, B and C stay queued. Bytes fed while it measures must make the thread drop A, B and C and
// queue a ReadNSMeasurement in their place.
TEST(QZToolThreadTest, bytesDuringAMeasurementReplaceTheQueueWithTheRead) {
    Rig rig;
    rig.openUsb();
    TQZTool& tool = rig.controller->tool();
    ICommunicator* link = rig.manager().pGetCommunicator();
    // The read empties the link and ends the measurement, as the real one does.
    rig.factory->setBehaviour("ReadNSMeasurement", Behaviour{true, [&tool, link] {
                                                                 link->vFlushRxQuiet();
                                                                 tool.vStopMeasurement();
                                                             }});
    std::atomic<bool> release{false};
    rig.thread().vAddAction(action(rig, "running", [&] {
        tool.vStartSurvey(true);
        tool.vStartWirelineMeasurement(600);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    for (const char* waiting : {"A", "B", "C"})
        rig.thread().vAddAction(action(rig, waiting));
    ASSERT_TRUE(rig.until([&] { return tool.bIsMeasuring(); }));
    rig.api->feedRx("N...");
    release = true;
    ASSERT_TRUE(rig.until([&] { return rig.ran("ReadNSMeasurement"); }));
    // Once the queue is empty, the trace must show only the running action and the read.
    ASSERT_TRUE(rig.until([&] { return !rig.thread().bHasActions(); }));
    EXPECT_EQ(rig.trace->runNames(), (std::vector<std::string>{"running", "ReadNSMeasurement"}))
        << "the waiting actions are dropped unrun";
}

TEST(QZToolThreadTest, aWirelineMeasurementPastItsTimeIsEndedAndItsDataAskedForOnce) {
    Rig rig;
    rig.openUsb();
    TQZTool& tool = rig.controller->tool();
    tool.vStartSurvey(true);
    // The measurement is allowed two seconds.
    tool.vStartWirelineMeasurement(2); // two seconds of the fast clock
    ASSERT_TRUE(rig.until([&] { return rig.ran("LastGyroData"); }));
    EXPECT_TRUE(tool.bIsSurveyIdle());
    // Several seconds more on the fast clock, and whole passes of the
    // thread in them: time for a second request, would it come.
    const int64_t ended = plat::clock().nowMs();
    // At 20 times fast, 4000 ms of clock time is about 200 ms real. The queue must also be empty,
    // so any second request would already have been made.
    ASSERT_TRUE(
        rig.until([&] { return plat::clock().nowMs() - ended >= 4000 && rig.thread().iCount() == 0; }));
    ASSERT_TRUE(rig.passes(3));
    const auto made = rig.factory->made();
    // Counted on the factory, which records actions made even if they never run.
    EXPECT_EQ(std::count(made.begin(), made.end(), "LastGyroData"), 1);
}

/// The states in which the tool thread waits between its polls, set up on
/// a started rig.
struct WaitCase {
    const char* name;
    std::function<void(Rig&)> setUp;
};

const WaitCase kWaitCases[] = {
    {"no link", [](Rig&) {}},
    {"link open", [](Rig& rig) { rig.openUsb(); }},
    {"measuring",
     [](Rig& rig) {
         rig.openUsb();
         rig.controller->tool().vStartSurvey(true);
         // A 600-second limit keeps the measurement running for the whole test.
         rig.controller->tool().vStartWirelineMeasurement(600);
     }},
};

TEST(QZToolThreadTest, anActionQueuedWhileTheThreadWaits_runsWithoutAnyTimePassing) {
    // On a clock that moves only when the test moves it, a poll period never
    // ends: only the queued action can end the wait.
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        kvtest::StepClock stopped; // outlives the rig's threads
        Rig rig;
        c.setUp(rig);
        // The stopped clock is installed only after setUp, so from here any wait that ends by time
        // alone never ends.
        plat::ScopedClock onStoppedTime(stopped);
        rig.thread().vAddAction(action(rig, "first"));
        // The first action runs and the queue empties, sending the thread back to its wait.
        ASSERT_TRUE(rig.until([&] { return rig.ran("first") && rig.thread().iCount() == 0; }));
        std::this_thread::sleep_for(
            std::chrono::milliseconds(20)); // the thread reaches its wait (holds either way)
        const int64_t before = stopped.nowMs();
        rig.thread().vAddAction(action(rig, "queued while waiting"));
        EXPECT_TRUE(rig.until([&] { return rig.ran("queued while waiting"); }));
        // The clock never moved, so the queued action alone woke the thread.
        EXPECT_EQ(stopped.nowMs(), before);
    }
}

TEST(QZToolThreadTest, aWirelineMeasurementsTimeLimitIsSeenWhileNothingIsQueued) {
    // The measurement starts while the thread waits; when the time passes
    // its limit the waiting thread must look, link or no link.
    for (const WaitCase& c : {kWaitCases[0], kWaitCases[1]}) {
        SCOPED_TRACE(c.name);
        kvtest::StepClock stopped; // outlives the rig's threads
        Rig rig;
        c.setUp(rig);
        plat::ScopedClock onStoppedTime(stopped);
        TQZTool& tool = rig.controller->tool();
        tool.vStartSurvey(true);
        // The measurement starts while the thread waits on the stopped clock with nothing queued.
        // It is limited to two seconds.
        tool.vStartWirelineMeasurement(2);
        // Time moves on until the thread has looked, wherever its wait ends.
        EXPECT_TRUE(rig.until([&] {
            stopped.advance(100);
            return rig.ran("LastGyroData");
        }));
        EXPECT_TRUE(tool.bIsSurveyIdle());
    }
}

// Each request must make exactly the listed actions. The last of them must hold the same
// communicator object as the link current when it was made.
TEST(QZToolThreadTest, queueingOperationsMakeTheirActionsForTheCurrentLink) {
    struct Case {
        const char* name;
        std::function<void(TQZThreadPresenter&)> request;
        std::vector<std::string> made;
    } cases[] = {
        {"start survey", [](auto& t) { t.vStartSurvey(); }, {"StartSurvey"}},
        {"stop survey", [](auto& t) { t.vStopSurvey(); }, {"StopSurvey"}},
        {"update survey settings", [](auto& t) { t.vUpdateSurveySettings(); }, {"UpdateSurveySettings"}},
        {"accelerometer data", [](auto& t) { t.vRequestAccelData(); }, {"AccelData"}},
        {"continuous update", [](auto& t) { t.vRequestContinuousUpdate(); }, {"ContinuousUpdate"}},
        {"start measurement without stations",
         [](auto& t) { t.vStartWirelineMeasurement(); },
         {"StartWirelineMeasurement"}},
        {"stop measurement", [](auto& t) { t.vStopWirelineMeasurement(); }, {"StopWirelineMeasurement"}},
        {"last gyro data", [](auto& t) { t.vRequestLastGyroData(); }, {"LastGyroData"}},
        {"connection options", [](auto& t) { t.vShowConnectionOptions(); }, {"ConnectionForm"}},
        {"tool voltages", [](auto& t) { t.vUpdateToolVoltages(); }, {"UpdateToolVoltages"}},
        {"USB connect", [](auto& t) { t.vConnectD2XX(); }, {"D2XXConnect"}},
        {"serial connect", [](auto& t) { t.vConnectSerial(7); }, {"SerialConnect 7"}},
        {"digest", [](auto& t) { t.vRequestDigest(); }, {"ToolMenu Digest"}},
        {"system info", [](auto& t) { t.vRequestSystemInfo(); }, {"ToolMenu SystemInfo"}},
        {"tool log", [](auto& t) { t.vRequestToolLog(); }, {"ToolMenu Log"}},
        {"reset", [](auto& t) { t.vResetTool(); }, {"ToolMenu Reset"}},
        {"clear memory", [](auto& t) { t.vClearMemory(); }, {"ToolMenu ClearMemory"}},
        {"set time", [](auto& t) { t.vSetToolTime(); }, {"ToolMenu SetTime"}},
        {"clear flags", [](auto& t) { t.vClearFlags(); }, {"ToolMenu ClearFlags"}},
    };
    // One rig and one open USB link serve all cases; made() is cut at the count taken before each
    // request.
    Rig rig;
    rig.openUsb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = rig.factory->made().size();
        c.request(rig.thread());
        const auto made = rig.factory->made();
        EXPECT_EQ(std::vector<std::string>(made.begin() + static_cast<long>(before), made.end()), c.made);
        // commOf returns the communicator the factory handed to the named action.
        const auto comm = rig.factory->commOf(c.made.back());
        EXPECT_EQ(comm.get(), rig.manager().pGetCommunicator()) << "made for the link current now";
    }
}

TEST(QZToolThreadTest, requestsThatMayNotBeQueued) {
    Rig rig;
    rig.openUsb();
    TQZTool& tool = rig.controller->tool();
    // A running action keeps its class queued: a second unique request of
    // that class is dropped.
    std::atomic<bool> release{false};
    rig.factory->setBehaviour("AccelData",
                              Behaviour{true, [&] {
                                            while (!release.load())
                                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                        }});
    rig.thread().vRequestAccelData();
    ASSERT_TRUE(rig.until([&] { return rig.ran("AccelData"); }));
    // A second accelerometer request while the first still runs is dropped. Two measurement starts
    // leave one queued, so the count is 2.
    rig.thread().vRequestAccelData();
    rig.thread().vStartWirelineMeasurement();
    rig.thread().vStartWirelineMeasurement();
    EXPECT_EQ(rig.thread().iCount(), 2u) << "the running accelerometer request and one start";
    // Busy: no digest and no system information.
    tool.vSetBusy(true);
    const size_t before = rig.factory->made().size();
    rig.thread().vRequestDigest();
    rig.thread().vRequestSystemInfo();
    EXPECT_EQ(rig.factory->made().size(), before);
    // Lets the blocked action end before the rig is torn down.
    release = true;
}

// A COM-named arrival shows "Device Added" and queues a DeviceAdded action only when no link is
// open. A COM-named removal of a port other than the link's shows "Device Removed". Names without
// COM do nothing. No case opens or closes the link.
TEST(QZToolThreadTest, deviceArrivalAndRemoval) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> setup;
        bool arrival;
        const char* port;
        std::vector<std::string> texts;
        bool queuesConnect;
    } cases[] = {
        {"a COM port while no link is open", nullptr, true, "COM5", {"Device Added"}, true},
        {"a COM port while the link is open",
         [](Rig& r) { r.openUsb(); },
         true,
         "COM5",
         {"Device Added"},
         false},
        {"a device without a COM name", nullptr, true, "/dev/ttyUSB3", {}, false},
        {"another COM port leaves",
         [](Rig& r) { r.openSerial("COM7"); },
         false,
         "COM5",
         {"Device Removed"},
         false},
        {"a device without a COM name leaves",
         [](Rig& r) { r.openSerial("COM7"); },
         false,
         "/dev/ttyUSB3",
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.setup)
            c.setup(rig);
        const bool openBefore = rig.manager().pGetCommunicator()->bIsOpen();
        if (c.arrival)
            rig.monitor->arrive(c.port);
        else
            rig.monitor->remove(c.port);
        // The texts are compared whole, straight after the call, because the test thread is the
        // GUI thread that handles the event.
        EXPECT_EQ(rig.texts(), c.texts);
        if (c.queuesConnect) {
            EXPECT_TRUE(rig.until([&] { return rig.ran("DeviceAdded"); }));
        }
        const auto made = rig.factory->made();
        EXPECT_EQ(std::count(made.begin(), made.end(), "DeviceAdded"), c.queuesConnect ? 1 : 0);
        EXPECT_EQ(rig.manager().pGetCommunicator()->bIsOpen(), openBefore);
    }
}

// The link's own device leaves while an action waits for the tool: the GUI
// thread only cancels; the read ends, and the tool thread closes the link.
TEST(QZToolThreadTest, removalOfTheLinksDeviceCancelsTheReadAndTheToolThreadCloses) {
    // The link is the COM7 serial port, so removing COM7 removes the link's own device.
    Rig rig;
    rig.openSerial("COM7");
    std::atomic<bool> reading{false}, cancelled{false}, release{false};
    ICommunicator* link = rig.manager().pGetCommunicator();
    rig.thread().vAddAction(action(rig, "reading", [&] {
        reading = true;
        try {
            // One hour of timeout, so only a cancel can end this read.
            link->vRxExpectChar('Z', 3600000);
        } catch (const EConnCancelOverride&) {
            cancelled = true;
            // Holds after the cancel, so the test can see that the link is still open while the
            // action has not yet finished.
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Rethrown so the runner turns the cancel into its own text.
            throw;
        }
    }));
    ASSERT_TRUE(rig.until([&] { return reading.load(); }));
    rig.monitor->remove("COM7");
    // The GUI thread handles the removal at once: both texts appear, and only a cancel is issued.
    EXPECT_EQ(rig.texts(), (std::vector<std::string>{"Device Removed", "Disconnected"}));
    ASSERT_TRUE(rig.until([&] { return cancelled.load(); })) << "the read ends with a cancel";
    EXPECT_TRUE(link->bIsOpen()) << "the GUI thread did not close the link under the read";
    release = true;
    ASSERT_TRUE(rig.until([&] { return !link->bIsOpen(); })) << "the tool thread closed it";
    EXPECT_TRUE(rig.until([&] { return rig.shown("Disconnected from tool."); }));
    EXPECT_TRUE(rig.shown("Action cancelled before finishing."));
    // The flag is cleared at the next pass: the next action runs normally.
    rig.thread().vAddAction(action(rig, "after"));
    EXPECT_TRUE(rig.until([&] { return rig.ran("after"); }));
    // The cancel flag was cleared at the pass that ran "after", not left set.
    EXPECT_FALSE(rig.controller->pGetActiveConnection()->pGetState()->bIsCancelled());
}

// Each case sets the counters, ticks the poll once, and checks what it made and the new TickCount.
// By these cases, a count of 20 with SystemInfoCount 10 asks for system information and becomes
// 21, while 11 with 10 does not. A count of 4 becomes 5 and then meets AccelTicks 5. Without a
// survey the count stays 0.
TEST(QZToolThreadTest, pollTicks) {
    // clang-format off
    struct Case {
        const char* name;
        bool surveyIdle, connected, continuousTool;
        int32_t systemInfoTicks, accelTicks, tickCount;
        std::vector<std::string> made;
        int32_t ticksAfter;
    } cases[] = {
        {"no survey: nothing, not even the count",             false, true,  false, 1,  1, 0,  {},                      0},
        {"system information due before the count",            true,  true,  false, 10, 0, 20, {"ToolMenu SystemInfo"}, 21},
        {"accelerometer due after the count",                  true,  true,  false, 0,  5, 4,  {"AccelData"},           5},
        {"a continuous-capable tool gets a continuous update", true,  true,  true,  0,  5, 4,  {"ContinuousUpdate"},    5},
        {"not connected: nothing asked, the count goes on",    true,  false, false, 10, 5, 20, {},                      21},
        {"nothing due",                                        true,  true,  false, 10, 5, 11, {},                      12},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.connected)
            rig.openUsb();
        TQZTool& tool = rig.controller->tool();
        if (c.continuousTool)
            tool.vSetDigest("QZX-0001", 4.3, 3.0, 10.0, 0, 0, 0);
        if (c.surveyIdle)
            tool.vStartSurvey(true);
        TTimerSettings& timers = *rig.controller->settingsManager().TimerSettings;
        {
            // Timer settings are shared with the tool thread, so they are written under their
            // mutex.
            TMXLock lock(timers.GetMutex());
            timers.SystemInfoCount = c.systemInfoTicks;
            timers.AccelTicks = c.accelTicks;
            timers.TickCount = c.tickCount;
        }
        const size_t before = rig.factory->made().size();
        // The poll runs every 100 ms, and its timer is enabled only while a survey is idle.
        EXPECT_EQ(rig.timer->enabled(), c.surveyIdle) << "the poll runs only while a survey is idle";
        EXPECT_EQ(rig.timer->interval(), 100);
        // Ticks the fake timer directly, running one poll on this thread.
        rig.timer->tick();
        const auto made = rig.factory->made();
        EXPECT_EQ(std::vector<std::string>(made.begin() + static_cast<long>(before), made.end()), c.made);
        TMXLock lock(timers.GetMutex());
        EXPECT_EQ(timers.TickCount, c.ticksAfter);
    }
}

// The poll has work only while a survey is idle, so an idle program does not
// wake ten times a second for it: its timer follows the survey state, also
// when the tool thread changes it, and stops for good with the thread's GUI
// events.
TEST(QZToolThreadTest, thePollTimerRunsWhileASurveyIsIdle) {
    Rig rig;
    TQZTool& tool = rig.controller->tool();
    EXPECT_FALSE(rig.timer->enabled()) << "no survey";
    tool.vStartSurvey(true);
    EXPECT_TRUE(rig.timer->enabled());
    tool.vStartWirelineMeasurement(60);
    EXPECT_FALSE(rig.timer->enabled()) << "measuring";

    // Changed on another thread: told to the GUI thread, which the test is.
    std::thread([&] { tool.vStopMeasurement(); }).join();
    EXPECT_TRUE(rig.until([&] { return rig.timer->enabled(); }));
    std::thread([&] { tool.vStopSurvey(); }).join();
    EXPECT_TRUE(rig.until([&] { return !rig.timer->enabled(); }));

    // After the stop the timer is gone: a change then reaches nothing (the
    // sanitizer builds would see a freed timer touched).
    rig.thread().vStopGuiEvents();
    tool.vStartSurvey(true);
    std::thread([&] { tool.vStopSurvey(); }).join();
    // Serves whatever the change posted; with GUI events stopped, none of it may reach the timer.
    plat::GuiDispatcher::instance().serve();
}

// A memory-survey measurement is timed by the program: the poll finishes it
// when its time is up, stores a memory station (with the manual depth when
// the log has none at its time) and writes the memory survey file; in
// continuous mode the next one starts at once.
TEST(QZToolThreadTest, memoryMeasurementsAreTimedByThePoll) {
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "continuous" : "single");
        Rig rig;
        TSettingsManager& settings = rig.controller->settingsManager();
        settings.OptionSettings->vSetSurveyName("Memory Run");
        settings.OptionSettings->vSetSurveyDataDirectory(rig.dir.path());
        // Preset 1 gives five seconds, as the trailing comment says.
        ASSERT_TRUE(settings.SurveySettings->bSetMeasurementTimePreset(1)); // 5 s
        // A five-second minimum rest makes the station stamp start + 5 below.
        ASSERT_TRUE(settings.SurveySettings->bSetMinRestTime(5));
        {
            TMXLock lock(settings.TimerSettings->GetMutex());
            settings.TimerSettings->ContinuousMode = continuous;
        }
        TQZTool& tool = rig.controller->tool();
        TCollectedData& data = rig.controller->collectedData();
        tool.vStartSurvey(false);
        rig.controller->vStartMemoryMeasurement();
        EXPECT_TRUE(tool.bIsMemoryMeasurement());
        EXPECT_TRUE(data.bIsRecording()) << "depth points are logged while it runs";
        EXPECT_EQ(tool.iGetMeasurementSeconds(), settings.iGetStationTimeout());
        EXPECT_TRUE(rig.shown("Starting memory measurement."));
        const int64_t start = tool.iGetMeasurementStart();

        // A tick before the time is up must store no station.
        rig.timer->tick();
        EXPECT_TRUE(data.GetMemoryStations().empty()) << "not before its time is up";
        ASSERT_TRUE(rig.until([&] { return tool.bIsMeasurementTimeUp(); }));
        // The tick after the time is up finishes the measurement, stores one station and writes
        // the memory survey file.
        rig.timer->tick();
        const auto stations = data.GetMemoryStations();
        ASSERT_EQ(stations.size(), 1u);
        EXPECT_EQ(stations.begin()->first, start + 5) << "stamped at the end of the rest time";
        EXPECT_TRUE(plat::fileExists(settings.OptionSettings->sGetSurveyFilePathExt("-memory.tdlg")));
        EXPECT_EQ(tool.bIsMemoryMeasurement(), continuous) << "continuous mode starts the next one";
    }
}

// A Port value that is not a positive number loads as USB, and Port=7 loads as COM7. Saving writes
// -1 for USB and the COM number for serial. A serial device without a COM number writes nothing,
// which the 12345 default reveals.
TEST(QZToolThreadTest, savedConnectionChoice) {
    struct Load {
        const char* name;
        const char* portLine; ///< nullptr: no Connection section
        const char* made;
    } loads[] = {
        {"no section: USB", nullptr, "D2XXConnect"},      {"port -1: USB", "Port=-1", "D2XXConnect"},
        {"port 0: USB", "Port=0", "D2XXConnect"},         {"a negative port: USB", "Port=-7", "D2XXConnect"},
        {"not a number: USB", "Port=abc", "D2XXConnect"}, {"port 7: COM7", "Port=7", "SerialConnect 7"},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.name);
        Rig rig;
        const std::string ini = rig.dir.file("choice.ini");
        // No Connection line gives an empty file.
        kvtest::writeAll(ini, l.portLine ? std::string("[Connection]\r\n") + l.portLine + "\r\n" : "");
        rig.thread().vLoadConnection(ini);
        EXPECT_EQ(rig.factory->made(), std::vector<std::string>{l.made});
    }
    {
        SCOPED_TRACE("while connected nothing is asked");
        Rig rig;
        rig.openUsb();
        const std::string ini = rig.dir.file("choice.ini");
        kvtest::writeAll(ini, "[Connection]\r\nPort=7\r\n");
        // With a link already open, loading makes no connect action.
        rig.thread().vLoadConnection(ini);
        EXPECT_TRUE(rig.factory->made().empty());
    }
    struct Save {
        const char* name;
        std::function<void(Rig&)> connect;
        int32_t written; ///< 12345: nothing written
    } saves[] = {
        {"not connected: nothing written", nullptr, 12345},
        {"USB: -1", [](Rig& r) { r.openUsb(); }, -1},
        {"serial COM7: 7", [](Rig& r) { r.openSerial("COM7"); }, 7},
        {"a serial device without a COM number: nothing written",
         [](Rig& r) { r.openSerial(r.dir.file("not-a-com-port")); }, 12345},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        Rig rig;
        if (s.connect)
            s.connect(rig);
        const std::string ini = rig.dir.file("choice.ini");
        rig.thread().vSaveConnection(ini);
        EXPECT_EQ(plat::IniFile(ini).readInteger("Connection", "Port", 12345), s.written);
    }
}

// The auto-connect replaces the link (USB to serial) inside an action on the
// tool thread, while that action and the ones the poll queued keep using
// the links they were made for, and the GUI thread ticks the poll and asks
// the link about itself. No object may be used after it was freed (the
// AddressSanitizer build checks this).
TEST(QZToolThreadTest, aLinkSwitchWhileActionsAndThePollUseTheLink) {
    Rig rig;
    rig.openUsb();
    TQZTool& tool = rig.controller->tool();
    tool.vStartSurvey(true);
    {
        TTimerSettings& timers = *rig.controller->settingsManager().TimerSettings;
        TMXLock lock(timers.GetMutex());
        // Counters of 1 let the poll queue system information and accelerometer actions at every
        // tick while the switch runs.
        timers.SystemInfoCount = 1;
        timers.AccelTicks = 1;
    }
    // Every action talks through the link it holds.
    const auto useLink = [](ICommunicator& comm) {
        comm.bIsOpen();
        comm.iBytesWaiting();
        comm.sGetPortName();
        try {
            comm.vTxChar('.');
        } catch (const EConnException&) {
        }
    };
    for (const char* polled : {"ToolMenu SystemInfo", "AccelData"})
        rig.factory->setBehaviour(
            polled, Behaviour{true, {}, [useLink](ICommAction& a) { useLink(*a.pGetCommunicator()); }});
    std::atomic<bool> switched{false};
    TConnectionManager& manager = rig.manager();
    rig.thread().vAddAction(action(rig, "switch", [&, useLink] {
        // The shared pointer keeps the USB communicator alive after the manager has replaced it.
        const std::shared_ptr<ICommunicator> old = manager.sharedCommunicator();
        manager.vUseSerial("COM3");
        manager.pGetActiveConnection()->bOpen();
        switched = true;
        for (int i = 0; i < 200; ++i)
            useLink(*old); // the old object stays valid (closed) for its holder
    }));
    // The GUI side, up to 300 rounds: tick the poll, ask the current link about itself, and serve
    // posted GUI work until the switch is done.
    for (int i = 0; i < 300 && !switched.load(); ++i) {
        rig.timer->tick();
        const auto comm = rig.controller->pGetActiveConnection()->sharedCommunicator();
        comm->sGetPortName();
        comm->bIsOpen();
        plat::GuiDispatcher::instance().serve();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // More ticks and served GUI work after the switch, so actions made for both links run.
    for (int i = 0; i < 100; ++i) {
        rig.timer->tick();
        plat::GuiDispatcher::instance().serve();
    }
    ASSERT_TRUE(rig.until([&] { return switched.load() && !rig.thread().bHasActions(); }));
    EXPECT_TRUE(rig.controller->pGetActiveConnection()->bIsSerial());
    EXPECT_FALSE(rig.api->isOpen()) << "the USB link was closed by the switch";
    const auto made = rig.factory->made();
    // At least one polled system information request was made, so the poll ran while the link
    // switched.
    EXPECT_GT(std::count(made.begin(), made.end(), "ToolMenu SystemInfo"), 0);
}

} // namespace
