// The waits of threads that wait for work: the event and the clock steps it
// waits in (on the steady clock, the test clock and clocks of the tests), a
// thread's wake-up, and the GUI thread's wait for hand-overs. The test
// thread is the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Platform/Clock.h"
#include "Platform/Event.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Thread.h"
#include "support/TestSupport.h"

namespace waittest {

/// A clock whose sleeps do not move its time (real pauses of a few
/// microseconds): a bounded wait must still end.
class StillClock : public plat::IClock {
public:
    int64_t nowMs() override { return 42; }
    int64_t nowUnixMs() override { return 42; }
    void sleepMs(uint32_t) override { std::this_thread::sleep_for(std::chrono::microseconds(5)); }
};

/// The clocks a wait may run on, installed for the scope of a case.
struct ClockCase {
    const char* name;
    std::function<std::unique_ptr<plat::IClock>()> make; ///< none: the steady clock
};

const ClockCase kClocks[] = {
    {"steady", [] { return std::unique_ptr<plat::IClock>(); }},
    {"manual", [] { return std::make_unique<plat::ManualClock>(); }},
    {"fast", [] { return std::make_unique<kvtest::FastClock>(20); }},
    {"still", [] { return std::make_unique<StillClock>(); }},
    {"step", [] { return std::make_unique<kvtest::StepClock>(); }},
};

/// Installs the case's clock (if any) for the scope.
class CaseClock {
public:
    explicit CaseClock(const ClockCase& c) : m_clock(c.make()) {
        if (m_clock)
            plat::setClock(m_clock.get());
    }
    ~CaseClock() { plat::setClock(nullptr); }
    CaseClock(const CaseClock&) = delete;
    CaseClock& operator=(const CaseClock&) = delete;

private:
    std::unique_ptr<plat::IClock> m_clock;
};

/// Longer than any bounded wait of the tests: a wait of this length ends in
/// time only when it is woken.
constexpr uint32_t kLongWaitMs = 2 * static_cast<uint32_t>(kvtest::WAIT_LIMIT.count());

/// A thread that counts its wake-ups until it is terminated.
class WaitingThread : public TThread {
public:
    ~WaitingThread() override {
        Terminate();
        WaitFor();
    }
    std::atomic<int> wakes{0};
    std::atomic<bool> timedOut{false};

protected:
    void Execute() override {
        while (!Terminated()) {
            if (WaitForWake(kLongWaitMs))
                ++wakes;
            else
                timedOut = true;
        }
    }
};

TEST(Event, aSignalBeforeTheWaitEndsItAtOnce_andIsTakenByIt) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    plat::Event event;
    event.set();
    const int64_t before = clock.nowMs();
    EXPECT_TRUE(event.waitMs(plat::WAIT_FOREVER));
    EXPECT_EQ(clock.nowMs(), before) << "no time passes for a signal already there";
    EXPECT_FALSE(event.waitMs(10)) << "the signal was taken";
}

TEST(Event, aBoundedWaitTimesOutOnEveryClock) {
    for (const ClockCase& c : kClocks) {
        if (std::string(c.name) == "step")
            continue; // its time moves only when the test moves it (next test)
        SCOPED_TRACE(c.name);
        CaseClock installed(c);
        plat::Event event;
        const int64_t before = plat::clock().nowMs();
        EXPECT_FALSE(event.waitMs(20));
        if (std::string(c.name) == "manual") {
            EXPECT_EQ(plat::clock().nowMs() - before, 20) << "the wait moved virtual time by its length";
        }
    }
}

TEST(Event, onAClockMovedByTheTest_aWaitEndsOnceTheTimeIsMovedPastIt) {
    // The clock's steps stand for no time: only the moves end the wait.
    kvtest::StepClock clock;
    plat::ScopedClock scoped(clock);
    plat::Event event;
    std::atomic<bool> done{false};
    std::atomic<bool> signalled{true};
    std::thread waiter([&] {
        signalled = event.waitMs(1000);
        done = true;
    });
    const bool ended = kvtest::waitUntil([&] {
        clock.advance(100);
        return done.load();
    });
    if (!ended)
        event.set(); // lets the thread end
    waiter.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(signalled.load());
}

TEST(Event, aSignalFromAnotherThreadEndsALongWaitAtOnce_onEveryClock) {
    for (const ClockCase& c : kClocks) {
        SCOPED_TRACE(c.name);
        CaseClock installed(c);
        plat::Event event;
        std::atomic<bool> waiting{false};
        std::atomic<bool> done{false};
        std::atomic<bool> signalled{false};
        std::thread waiter([&] {
            waiting = true;
            signalled = event.waitMs(kLongWaitMs);
            done = true;
        });
        ASSERT_TRUE(kvtest::waitUntil([&] { return waiting.load(); }));
        event.set();
        const bool ended = kvtest::waitUntil([&] { return done.load(); });
        waiter.join();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(signalled.load());
    }
}

TEST(Event, aClockInstalledDuringAWaitTakesOverWhatIsLeft) {
    // The wait begins on a clock whose time stands still; the test then
    // installs one whose steps move it.
    kvtest::StepClock first;
    plat::ManualClock second;
    const int64_t start = second.nowMs();
    plat::setClock(&first);
    plat::Event event;
    std::atomic<bool> done{false};
    std::atomic<bool> signalled{true};
    std::thread waiter([&] {
        signalled = event.waitMs(500);
        done = true;
    });
    std::this_thread::sleep_for(
        std::chrono::milliseconds(5)); // the wait is on the first clock (holds either way)
    plat::setClock(&second);
    const bool ended = kvtest::waitUntil([&] { return done.load(); });
    if (!ended)
        first.advance(500); // a wait still on the first clock: lets it end
    waiter.join();
    plat::setClock(nullptr);
    EXPECT_TRUE(ended) << "the second clock's time ran out";
    EXPECT_FALSE(signalled.load());
    EXPECT_EQ(second.nowMs() - start, 500) << "what was left of the wait, on the second clock";
}

TEST(Thread, wakeAndTerminateEndTheWaitForWork) {
    WaitingThread thread;
    thread.Start();
    thread.Wake();
    ASSERT_TRUE(kvtest::waitUntil([&] { return thread.wakes.load() >= 1; }));
    thread.Wake();
    ASSERT_TRUE(kvtest::waitUntil([&] { return thread.wakes.load() >= 2; }));
    thread.Terminate();
    EXPECT_TRUE(kvtest::serveUntil([&] { return thread.Finished(); })) << "terminate ends the wait";
    EXPECT_FALSE(thread.timedOut.load());
}

TEST(Thread, theFinishedCallbackRunsOnTheThreadOnceItHasFinished) {
    WaitingThread thread;
    std::atomic<bool> finishedSeen{false};
    std::thread::id ranOn;
    thread.SetOnFinished([&] {
        finishedSeen = thread.Finished();
        ranOn = std::this_thread::get_id();
    });
    thread.Start();
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(finishedSeen.load());
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

/// The GUI thread's loop of a wait for another thread: serve, then wait
/// (without a limit of its own) until a hand-over or a wake-up comes. False
/// when the loop had to be woken by a watchdog after the tests' limit: what
/// it waited for did not wake it.
bool guiLoopWokenInTime(const std::function<bool()>& done) {
    plat::GuiDispatcher& dispatcher = plat::GuiDispatcher::instance();
    std::atomic<bool> fired{false};
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        if (!kvtest::waitUntil([&] { return finished.load(); })) {
            fired = true;
            dispatcher.wakeWaiter();
        }
    });
    while (!done()) {
        dispatcher.waitForCalls(kLongWaitMs);
        dispatcher.serve();
    }
    finished = true;
    watchdog.join();
    return !fired.load();
}

TEST(GuiDispatcher, theGuiThreadsWaitEndsOnAHandOverOrAFinishedThread_andTimesOutOnTheClock) {
    {
        // A worker hands work over while the GUI thread waits.
        std::atomic<bool> handedOver{false};
        std::thread worker([&] { TThread::Synchronize([&] { handedOver = true; }); });
        EXPECT_TRUE(guiLoopWokenInTime([&] { return handedOver.load(); }));
        worker.join();
    }
    {
        // A thread that ends wakes a GUI thread waiting for it.
        WaitingThread thread;
        thread.Start();
        thread.Terminate();
        EXPECT_TRUE(guiLoopWokenInTime([&] { return thread.Finished(); }));
    }
    {
        // Nothing comes: the wait on the test clock ends after its length.
        plat::ManualClock clock;
        plat::ScopedClock scoped(clock);
        plat::GuiDispatcher& dispatcher = plat::GuiDispatcher::instance();
        dispatcher.waitForCalls(0, true); // a wake-up left over from the threads above
        const int64_t before = clock.nowMs();
        EXPECT_FALSE(dispatcher.waitForCalls(30, true));
        EXPECT_EQ(clock.nowMs() - before, 30);
    }
}

} // namespace waittest
