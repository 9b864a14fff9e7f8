// The platform thread and the GUI-thread hand-over, driven without Qt.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Thread.h"
#include "support/TestSupport.h"

namespace {

// Runs a given function as the thread body and passes it the thread, so the body can poll
// Terminated or check ownThread. The destructor requests termination and joins, so a test that
// returns early through a failed ASSERT does not leave a thread running on the locals it captured.
class FnThread : public TThread {
public:
    explicit FnThread(std::function<void(FnThread&)> fn) : m_fn(std::move(fn)) {}
    ~FnThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override { m_fn(*this); }

private:
    std::function<void(FnThread&)> m_fn;
};

} // namespace

// A new TThread does not run until Start; the 20 ms pause gives a thread that started too early
// time to show it.
TEST(Thread, createdSuspendedAndStartedExplicitly) {
    std::atomic<bool> ran{false};
    FnThread t([&](FnThread&) { ran = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(t.Started());
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(t.Finished());
}

TEST(Thread, ownThreadIsBoundToTheRunningThreadOnly) {
    std::atomic<int> onOwn{-1}; ///< what the thread itself saw
    std::atomic<bool> release{false};
    FnThread t([&](FnThread& self) {
        // Stored as 1 or 0 so that -1 can mean the body has not run yet.
        onOwn = self.ownThread().calledOnValidThread() ? 1 : 0;
        // Keeps the thread alive, so the check made later from the test thread is against a
        // running, bound thread.
        while (!release.load() && !self.Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Before the start no thread is the thread's own, its creator neither.
    EXPECT_FALSE(t.ownThread().calledOnValidThread());
    t.Start();
    ASSERT_TRUE(kvtest::waitUntil([&] { return onOwn.load() >= 0; }));
    EXPECT_EQ(onOwn.load(), 1);
    // The creating thread is still not the bound thread while the worker runs.
    EXPECT_FALSE(t.ownThread().calledOnValidThread());
    release = true;
    t.WaitFor();
}

TEST(ThreadDeathTest, anOperationOfTheThreadCalledFromAnotherAborts) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are compiled out with NDEBUG";
#else
    // The threadsafe style re-runs the test binary for each death check, which gtest advises when
    // other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FnThread t([](FnThread& self) {
        while (!self.Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    t.Start();
    // ownThread() is bound to the worker, so the check from the test thread ends the program, and
    // the message names the checked expression.
    EXPECT_DEATH(KV_DCHECK_CALLED_ON_VALID_THREAD(t.ownThread()),
                 "Thread check failed: called off the thread that t.ownThread\\(\\) is bound to");
    t.Terminate();
    t.WaitFor();
#endif
}

// Terminate only sets a flag; the body ends because it polls Terminated on every turn.
TEST(Thread, terminateIsCooperative) {
    std::atomic<int> turns{0};
    FnThread t([&](FnThread& self) {
        while (!self.Terminated()) {
            ++turns;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    t.Start();
    ASSERT_TRUE(kvtest::serveUntil([&] { return turns.load() > 2; }));
    t.Terminate();
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
}

TEST(Thread, exceptionLeavingExecuteIsCaughtAndReported) {
    std::string reported;
    // The handler is process-wide, so it is reset before any check that could fail and return,
    // which would otherwise leave it pointing at this test's local.
    TThread::SetFatalHandler([&](const std::string& text) { reported = text; });
    FnThread t([](FnThread&) { throw plat::EConvertError("bad number"); });
    t.Start();
    t.WaitFor();
    TThread::SetFatalHandler(nullptr);
    EXPECT_EQ(t.FatalMessage(), "bad number");
    EXPECT_EQ(reported, "bad number");
}

TEST(Thread, abortEndsSilently) {
    bool reported = false;
    TThread::SetFatalHandler([&](const std::string&) { reported = true; });
    // plat::Abort ends the body without calling the fatal handler, unlike the EConvertError above.
    FnThread t([](FnThread&) { plat::Abort(); });
    t.Start();
    t.WaitFor();
    TThread::SetFatalHandler(nullptr);
    EXPECT_FALSE(reported);
}

// The test thread acts as the GUI thread. Synchronize blocks the worker until the GUI side serves
// the call, so returned stays false until the test starts serving.
TEST(GuiDispatcher, synchronizeRunsOnGuiThreadAndWaits) {
    const auto gui = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    FnThread t([&](FnThread&) {
        TThread::Synchronize([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    t.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load()) << "the worker must wait for the GUI thread";
    ASSERT_TRUE(kvtest::serveUntil([&] { return returned.load(); }));
    t.WaitFor();
    EXPECT_EQ(ranOn, gui);
}

TEST(GuiDispatcher, synchronizeOnGuiThreadRunsInline) {
    bool ran = false;
    // Called on the GUI thread, Synchronize runs the function before it returns.
    TThread::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// An exception thrown by the function on the GUI thread is thrown again from the worker's call to
// Synchronize.
TEST(GuiDispatcher, exceptionIsRaisedInTheCaller) {
    std::string caught;
    FnThread t([&](FnThread&) {
        try {
            TThread::Synchronize([] { throw plat::EArgumentException("from GUI"); });
        } catch (const plat::EArgumentException& e) {
            caught = e.what();
        }
    });
    t.Start();
    ASSERT_TRUE(kvtest::serveUntil([&] { return t.Finished(); }));
    t.WaitFor();
    EXPECT_EQ(caught, "from GUI");
}

TEST(GuiDispatcher, waitForOnGuiThreadServesHandOvers) {
    // A worker that synchronises while the GUI thread joins it must not deadlock.
    int value = 0;
    FnThread t([&](FnThread&) { TThread::Synchronize([&] { value = 42; }); });
    t.Start();
    // WaitFor on the GUI thread serves the pending Synchronize while it joins, so value is set by
    // the time it returns.
    t.WaitFor();
    EXPECT_EQ(value, 42);
}

// Sleep moves the ManualClock by the full 20000 ms, and Unix time moves with it: 1658412187046 +
// 20000 = 1658412207046 ms, which is 1658412207 in whole seconds. setUnixMs sets Unix time only.
TEST(ManualClock, sleepsAdvanceVirtualTime) {
    plat::ManualClock c(5000, 1658412187046LL);
    plat::ScopedClock scope(c);
    const int64_t t0 = plat::clock().nowMs();
    plat::Sleep(20000);
    EXPECT_EQ(plat::clock().nowMs() - t0, 20000);
    EXPECT_EQ(plat::clock().nowUnix(), 1658412207);
    c.setUnixMs(1000);
    EXPECT_EQ(plat::clock().nowUnixMs(), 1000);
}

// With no dialogs installed, messageBox returns the answer Escape would give for each set of
// buttons: IDOK for OK alone, IDNO or IDCANCEL for the others.
TEST(Dialogs, escapeAnswersAndScript) {
    struct Case {
        unsigned flags;
        int answer;
    } cases[] = {{plat::MB_OK, plat::IDOK},
                 {plat::MB_YESNO | plat::MB_ICONQUESTION, plat::IDNO},
                 {plat::MB_OKCANCEL, plat::IDCANCEL},
                 {plat::MB_YESNOCANCEL | plat::MB_ICONWARNING, plat::IDCANCEL}};
    for (const auto& c : cases)
        EXPECT_EQ(plat::dialogs().messageBox("text", "caption", c.flags), c.answer) << "flags " << c.flags;

    // ScriptedDialogs answers from a queue and records each box shown. With one answer pushed, the
    // second box gets IDNO. setDialogs(nullptr) puts the default back before the checks that could
    // end the test early.
    plat::ScriptedDialogs scripted;
    plat::setDialogs(&scripted);
    scripted.pushAnswer(plat::IDYES);
    EXPECT_EQ(plat::dialogs().messageBox("Proceed?", "Question", 36), plat::IDYES);
    EXPECT_EQ(plat::dialogs().messageBox("Again?", "Question", 36), plat::IDNO);
    plat::setDialogs(nullptr);
    ASSERT_EQ(scripted.shown().size(), 2u);
    EXPECT_EQ(scripted.shown()[0].text, "Proceed?");
}
