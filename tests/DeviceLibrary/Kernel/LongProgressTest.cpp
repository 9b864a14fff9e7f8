// The long-progress window's logic without widgets: kind letters and
// colours, the history capped at 50 lines, the current step and its
// count-down on the test clock, the log lines, and the run pattern (the
// worker's lines handed to the GUI thread, success closing the window,
// failure keeping the history with the buttons, Restart, Done, Copy, Stop).
// The test thread is the GUI thread; a recording view mirrors the window.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Kernel/LongProgress.h"
#include "Platform/Clock.h"
#include "Platform/GuiDispatcher.h"
#include "support/ScriptedLongProgress.h"
#include "support/TestSupport.h"

namespace {

using L = TLongProgress;
using Line = TLongProgressLine;

/// Keeps what a window would show, and on which thread it was told.
class RecordingView : public ILongProgressView {
public:
    // Every override calls note first, so any call made off the constructing thread is recorded.
    void vShowCaption(const std::string& c) override {
        note();
        caption = c;
    }
    void vAddHistoryLine(const Line& line) override {
        note();
        lines.push_back(line);
    }
    // The guard keeps a delete sent to an empty view from erasing begin() of an empty vector.
    void vDeleteFirstHistoryLine() override {
        note();
        if (!lines.empty())
            lines.erase(lines.begin());
    }
    void vClearHistory() override {
        note();
        lines.clear();
    }
    void vScrollHistoryToBottom() override { note(); }
    void vShowStep(const std::string& text) override {
        note();
        step = text;
    }
    void vShowCountdown(const std::string& text) override {
        note();
        countdown = text;
    }
    void vRunCountdownTimer(bool running) override {
        note();
        timerRunning = running;
    }
    void vShowFinished(bool f) override {
        note();
        finished = f;
    }
    void vShowBar(TLongProgressBar b) override {
        note();
        bar = b;
    }
    // Each close request is kept with its result, so tests can count closes and tell mrCancel from
    // mrOk.
    void vCloseLater(int result) override {
        note();
        closes.push_back(result);
    }
    void vCopyToClipboard(const std::string& text) override {
        note();
        clipboard = text;
    }

    /// True when every call came on the thread that made the view.
    bool onlyOnGuiThread() const { return !offThread; }

    std::string caption;
    std::vector<Line> lines;
    std::string step;
    std::string countdown;
    bool timerRunning = false;
    bool finished = false;
    TLongProgressBar bar = TLongProgressBar::Marquee;
    std::vector<int> closes;
    std::string clipboard;

private:
    // m_guiThread is captured when the view is built. In these tests that is the test thread,
    // which is the thread meant to own the window.
    void note() {
        if (std::this_thread::get_id() != m_guiThread)
            offThread = true;
    }
    std::thread::id m_guiThread = std::this_thread::get_id();
    bool offThread = false;
};

/// Expects the view to show what the model holds.
void expectMirrors(const RecordingView& view, const TLongProgress& model) {
    // The model's history is a deque; it is copied into a vector to compare with the recorded
    // lines.
    EXPECT_EQ(view.lines, std::vector<Line>(model.history().begin(), model.history().end()));
    EXPECT_EQ(view.step, model.stepText());
    EXPECT_EQ(view.countdown, model.countdownText());
    EXPECT_EQ(view.timerRunning, model.countdownRunning());
    EXPECT_EQ(view.finished, model.finished());
    EXPECT_EQ(view.bar, model.bar());
}

class LongProgressTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the manual clock is installed before the log and
    // the model read time.
    LongProgressTest() : scoped(clock) {
        log = std::make_unique<TLogFile>();
        log->vOpen(dir.file("Software.txt"));
        model = std::make_unique<kvtest::ScriptedLongProgress>(log.get());
        model->vAttachView(&view);
    }
    // Detaches before the members are destroyed; logText may already have reset the model, hence
    // the null check.
    ~LongProgressTest() override {
        if (model)
            model->vAttachView(nullptr);
    }

    /// Stops the log (writing what it queued) and returns the file's text.
    std::string logText() {
        // The model holds the log by raw pointer, so it is destroyed first; destroying the log
        // then writes out its queued lines before the file is read.
        model->vAttachView(nullptr);
        model.reset();
        log.reset();
        return kvtest::readAll(dir.file("Software.txt"));
    }

    plat::ManualClock clock;
    plat::ScopedClock scoped;
    kvtest::TempDir dir;
    std::unique_ptr<TLogFile> log;
    RecordingView view;
    std::unique_ptr<kvtest::ScriptedLongProgress> model;
};

TEST(LongProgressKinds, letterAndColourOfEachKind) {
    struct Case {
        int16_t kind;
        const char* letter;
        uint32_t colour; // 0x00BBGGRR
    } cases[] = {
        {0, "S", 0x227F22},       {1, "W", 0x227F7F},      {2, "F", 0x22227F},
        {3, "N", L::COLOUR_NONE}, {4, "", L::COLOUR_NONE}, {-1, "", L::COLOUR_NONE},
    };
    // Kinds 0 to 3 give S, W, F and N, and only N has no colour. Any value outside 0..3 gives an
    // empty letter and COLOUR_NONE.
    for (const Case& c : cases) {
        EXPECT_EQ(L::sKindLetter(c.kind), c.letter) << "kind " << c.kind;
        EXPECT_EQ(L::iKindColour(c.kind), c.colour) << "kind " << c.kind;
    }
}

TEST_F(LongProgressTest, fiftyFirstHistoryLine_removesTheOldest) {
    // Each new line pushes the current step into the history, and kind i%4 lets the tracked lines
    // be told apart.
    for (int i = 1; i <= 51; ++i)
        model->vAddLine("line " + std::to_string(i), static_cast<int16_t>(i % 4), 0);
    ASSERT_EQ(model->history().size(), 50u) << "line 51 is the current step, 1..50 the history";
    EXPECT_EQ(model->history().front(), (Line{"line 1", 1}));
    EXPECT_EQ(model->stepText(), "line 51");

    model->vAddLine("line 52", 0, 0);
    ASSERT_EQ(model->history().size(), 50u);
    EXPECT_EQ(model->history().front(), (Line{"line 2", 2}));
    EXPECT_EQ(model->history().back(), (Line{"line 51", 3}));
    expectMirrors(view, *model);

    RecordingView late;
    // A view attached late gets the whole state replayed, including the default caption.
    model->vAttachView(&late);
    expectMirrors(late, *model);
    EXPECT_EQ(late.caption, "Long Progress");
}

TEST_F(LongProgressTest, emptyLine_pushesThePreviousStepAndBlanksTheLabel) {
    model->vAddLine("Connected.", L::lkSuccess, 0);
    model->vAddLine("Waiting.", L::lkNote, 9);
    model->vAddLine("", L::lkNote, 0);
    // The kinds read back as 0 for lkSuccess and 3 for lkNote. The empty line pushed "Waiting."
    // and left an empty step.
    EXPECT_EQ(model->history(), (std::deque<Line>{{"Connected.", 0}, {"Waiting.", 3}}));
    EXPECT_EQ(model->stepText(), "");
    EXPECT_EQ(model->countdownText(), "") << "a line without number clears the count-down";

    model->vAddLine("", L::lkFailure, 0);
    // The current step is already empty, so this second empty line adds no history entry.
    EXPECT_EQ(model->history().size(), 2u) << "an empty step never enters the history";
    expectMirrors(view, *model);
}

TEST_F(LongProgressTest, countdown_followsTheClockUntilTheNextStep) {
    enum Setup { Note14, NoteWithoutNumber, StepCounter, NumberAfterCountdown, NextStepAfterCountdown };
    struct Case {
        const char* name;
        Setup setup;
        int64_t elapsedMs;
        const char* shown;
        bool timerRuns; ///< the window's timer ticks
    } cases[] = {
        {"announced, no time yet", Note14, 0, "14", true},
        {"just under a second", Note14, 999, "14", true},
        {"one second", Note14, 1000, "13", true},
        {"all 14 seconds", Note14, 14000, "0", true},
        {"longer than announced", Note14, 16500, "-2", true},
        {"note without number", NoteWithoutNumber, 5000, "", false},
        {"step counter does not count", StepCounter, 5000, "3", false},
        {"step number stops a count-down", NumberAfterCountdown, 5000, "2", false},
        {"next step restarts from its own number", NextStepAfterCountdown, 2000, "4", true},
    };
    // All cases share one model. The "Earlier step." line, with no number, ends any count-down
    // left by the previous case first.
    for (const Case& c : cases) {
        model->vAddLine("Earlier step.", L::lkSuccess, 0);
        EXPECT_FALSE(view.timerRunning) << c.name << ": no count-down, no ticks";
        switch (c.setup) {
        case Note14:
            model->vAddNote("Getting tool status.", 14);
            break;
        case NoteWithoutNumber:
            model->vAddNote("Talking to tool", 0);
            break;
        case StepCounter:
            model->vShowStep("Sending starting parameters.", 3);
            break;
        // A count-down running for 3 s is replaced by the fixed number 2, which stops the timer,
        // so later time changes nothing.
        case NumberAfterCountdown:
            model->vAddNote("Sending starting parameters.", 14);
            clock.advance(3000);
            model->CountdownTimerTimer();
            model->vSetStepNumber(2);
            break;
        // The second note restarts from its own 6 and its own start time, so 2 s later it shows 4
        // instead of continuing from the first note.
        case NextStepAfterCountdown:
            model->vAddNote("Waking up tool.", 6);
            clock.advance(3000);
            model->CountdownTimerTimer();
            model->vAddNote("Getting tool status.", 6);
            break;
        }
        // The window's timer ticks far more often than once a second.
        for (int64_t t = 0; t + 250 <= c.elapsedMs; t += 250) {
            clock.advance(250);
            model->CountdownTimerTimer();
        }
        clock.advance(c.elapsedMs % 250);
        model->CountdownTimerTimer();
        EXPECT_EQ(model->countdownText(), c.shown) << c.name;
        EXPECT_EQ(view.countdown, c.shown) << c.name;
        EXPECT_EQ(model->countdownRunning(), c.timerRuns) << c.name;
        EXPECT_EQ(view.timerRunning, c.timerRuns) << c.name;
    }
}

TEST_F(LongProgressTest, countdownTimer_runsOnlyWhileACountdownOfTheRunRuns) {
    // What the window's timer was told whenever the worker looked, and
    // what the count-down showed then.
    struct Seen {
        bool timerRuns;
        std::string countdown;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    // The view is read inside Synchronize, on the GUI thread, after the worker's previous line has
    // been shown there.
    const auto look = [&] {
        TThread::Synchronize([&] { seen.push_back({view.timerRunning, view.countdown}); });
    };
    const auto runEndingIn = [&](bool succeeds) {
        model->vAddRun([&, succeeds] {
            model->vAddSuccess("Connection opened.");
            look();
            model->vAddNote("Waiting for tool to wake up.", 2);
            look();
            // The clock moves and the tick fires on the GUI thread, where the window's timer would
            // fire, taking the shown 2 down to 1.
            TThread::Synchronize([&] {
                clock.advance(1000);
                model->CountdownTimerTimer();
            });
            look();
            model->vAddNote("Talking to tool");
            look();
            // The worker ends in the middle of a count-down.
            model->vAddNote("Getting tool status.", 18);
            look();
            return succeeds;
        });
    };
    // The expected sequence: no count-down after the success line, 2 once the note arrives, 1 a
    // second later, off after a note with no number, then 18.
    const std::vector<Seen> duringTheRun = {{false, ""}, {true, "2"}, {true, "1"}, {false, ""}, {true, "18"}};

    runEndingIn(false);
    model->FormActivate();
    EXPECT_EQ(seen, duringTheRun);
    EXPECT_FALSE(view.timerRunning) << "a failed window left open does not tick";
    EXPECT_FALSE(model->countdownRunning());
    EXPECT_EQ(view.countdown, "");
    expectMirrors(view, *model);

    seen.clear();
    runEndingIn(true);
    // Restart runs the second added run, which succeeds, so the window closes once with mrCancel.
    model->RestartBtnClick();
    EXPECT_EQ(seen, duringTheRun);
    EXPECT_FALSE(view.timerRunning);
    EXPECT_EQ(view.closes, std::vector<int>{L::mrCancel});

    // A count-down still shown when the operation ends stops with it.
    model->vSetFinished(false);
    model->vAddNote("Waiting for response.", 5);
    EXPECT_TRUE(view.timerRunning);
    model->vSetFinished(true);
    EXPECT_FALSE(view.timerRunning);
    EXPECT_EQ(view.countdown, "5") << "the number stays as it was";

    RecordingView late;
    // The late view starts with the timer on, so the check proves attaching switches it off
    // instead of leaving it alone.
    late.timerRunning = true;
    model->vAttachView(&late);
    EXPECT_FALSE(late.timerRunning) << "a window attached to a finished operation does not tick";
    model->vAttachView(&view);
}

// The count is taken from the note's start, not summed per tick: 3.7 s shows 50 - 3 = 47, and 300
// ms more makes 4 s, showing 46.
TEST_F(LongProgressTest, countdown_catchesUpAfterALateTick) {
    model->vAddNote("Updating calibration", 50);
    clock.advance(3700);
    model->CountdownTimerTimer();
    EXPECT_EQ(model->countdownText(), "47");
    clock.advance(300);
    model->CountdownTimerTimer();
    EXPECT_EQ(model->countdownText(), "46") << "the part second left over still counts";
}

TEST_F(LongProgressTest, lines_areLoggedWithFailuresAsErrors) {
    model->vAddSuccess("Connection opened.");
    model->vAddWarning("Tool not awake.");
    model->vAddNote("Getting tool digest", 14);
    model->vAddFailure("Could not get tool digest");
    model->vShowStep("Sending starting parameters.", 0);
    // logText ends the log, so every line written above is in the file before it is searched.
    const std::string text = logText();
    for (const char* expected :
         {":Info:Connection opened.", ":Info:Tool not awake.", ":Info:Getting tool digest",
          ":Erro:Could not get tool digest", "LongProgressForm"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Sending starting parameters."), std::string::npos) << "a step counter is not logged";
}

TEST_F(LongProgressTest, workerLines_areShownOnTheGuiThreadBeforeTheWorkerGoesOn) {
    std::vector<size_t> seenByWorker;
    std::atomic<bool> runningSeen{false};
    // The worker runs off the GUI thread. Each vAddNote has to return only after the GUI thread
    // has shown the step, or the readback would find an older one.
    model->vAddRun([&] {
        runningSeen = model->bIsRunning();
        for (int i = 0; i < 3; ++i) {
            model->vAddNote("step " + std::to_string(i), 0);
            // The step is on screen by now: read it back on the GUI thread.
            size_t shown = 0;
            TThread::Synchronize([&] { shown = view.step == "step " + std::to_string(i) ? 1 : 0; });
            seenByWorker.push_back(shown);
        }
        return true;
    });
    model->FormActivate();
    EXPECT_TRUE(runningSeen);
    // bIsRunning is true inside the worker and false once FormActivate has returned.
    EXPECT_FALSE(model->bIsRunning());
    EXPECT_EQ(seenByWorker, (std::vector<size_t>{1, 1, 1}));
    EXPECT_TRUE(view.onlyOnGuiThread());
}

TEST_F(LongProgressTest, success_closesTheWindowOnce) {
    model->vAddRun([&] {
        model->vAddSuccess("Connection opened.");
        return true;
    });
    model->FormActivate();
    model->FormActivate();
    // The second activation must neither run the operation again nor close the window a second
    // time.
    EXPECT_EQ(model->runs, 1) << "only the first activation runs the operation";
    EXPECT_EQ(view.closes, std::vector<int>{L::mrCancel});
    // On success a "Finished." line of kind 0 ends the history.
    EXPECT_EQ(model->history(), (std::deque<Line>{{"Connection opened.", 0}, {"Finished.", 0}}));
    EXPECT_TRUE(model->finished());
    EXPECT_EQ(model->bar(), TLongProgressBar::Normal);
    expectMirrors(view, *model);
}

TEST_F(LongProgressTest, failure_keepsTheHistoryWithTheButtons_andRestartRunsFromAnEmptyHistory) {
    model->vAddRun([&] {
        model->vAddSuccess("Connection opened.");
        model->vAddFailure("Status not received. Cannot talk to tool.");
        return false;
    });
    size_t historyAtRestart = 99;
    bool finishedAtRestart = true;
    model->vAddRun([&] {
        TThread::Synchronize([&] {
            historyAtRestart = model->history().size();
            finishedAtRestart = model->finished();
        });
        model->vAddSuccess("Connection opened.");
        return true;
    });

    model->FormActivate();
    EXPECT_TRUE(view.closes.empty());
    EXPECT_TRUE(model->finished()) << "Copy, Restart and Done shown, Stop hidden";
    EXPECT_EQ(model->bar(), TLongProgressBar::Error);
    EXPECT_TRUE(model->bHasFailed());
    // On failure, "Finished." takes the failure kind 2, the bar shows Error and the window stays
    // open.
    EXPECT_EQ(model->history(), (std::deque<Line>{{"Connection opened.", 0},
                                                  {"Status not received. Cannot talk to tool.", 2},
                                                  {"Finished.", 2}}));
    expectMirrors(view, *model);

    // Restart clears the history and the finished state before the second run starts, which the
    // run reads on the GUI thread.
    model->RestartBtnClick();
    EXPECT_EQ(model->runs, 2);
    EXPECT_EQ(historyAtRestart, 0u);
    EXPECT_FALSE(finishedAtRestart) << "Stop shown again while the run lasts";
    EXPECT_FALSE(model->bHasFailed()) << "the failure mark belongs to the run that set it";
    EXPECT_EQ(view.closes, std::vector<int>{L::mrCancel});
    expectMirrors(view, *model);
}

TEST_F(LongProgressTest, stop_reachesTheOperationWhileItsWorkerRuns) {
    std::atomic<bool> stopped{false};
    model->onCancel = [&] { stopped = true; };
    model->vAddRun([&] {
        model->vAddNote("Opening connection.", 3);
        // The operator presses Stop: the window thread, busy in the run,
        // still handles the click.
        plat::GuiDispatcher::instance().post([&] { model->CancelBtnClick(); });
        const bool seen = kvtest::waitUntil([&] { return stopped.load(); });
        model->vAddFailure("Unexpected Error Occured: Override Cancel Action");
        // Returning false when the stop was seen makes the run fail, so the window stays open with
        // the Error bar.
        return !seen;
    });
    model->FormActivate();
    EXPECT_EQ(model->cancels, 1);
    EXPECT_TRUE(view.closes.empty());
    EXPECT_EQ(model->bar(), TLongProgressBar::Error);
}

TEST_F(LongProgressTest, doneAndCopy_closeTheWindowWithOk) {
    model->vAddRun([&] {
        model->vAddSuccess("Connection opened.");
        model->vAddWarning("No response. Tool may be unsychronized.");
        model->vAddLine("Line of no kind", 7, 0);
        return false;
    });
    model->FormActivate();
    ASSERT_TRUE(view.closes.empty());

    model->CopyBtnClick();
    // Copy writes each history line prefixed with its kind letter and ending in CRLF. Kind 7 has
    // no letter, and the failed run's "Finished." gets F.
    EXPECT_EQ(view.clipboard, "SConnection opened.\r\n"
                              "WNo response. Tool may be unsychronized.\r\n"
                              "Line of no kind\r\n"
                              "FFinished.\r\n");
    // Copy closes the window with mrOk without asking the operation to stop.
    EXPECT_EQ(view.closes, std::vector<int>{L::mrOk});
    EXPECT_EQ(model->cancels, 0);

    model->DoneBtnClick();
    // Done, unlike Copy, calls the cancel and then closes with mrOk as well.
    EXPECT_EQ(model->cancels, 1) << "Done asks the operation to stop";
    EXPECT_TRUE(model->bIsDone());
    EXPECT_EQ(view.closes, (std::vector<int>{L::mrOk, L::mrOk}));
}

TEST_F(LongProgressTest, operationThatThrows_endsAsAFailureWithTheButtons) {
    struct Throwing : kvtest::ScriptedLongProgress {
        using ScriptedLongProgress::ScriptedLongProgress;
        // A throw from bRun is caught by the model and shown as a failure step built from the
        // exception's text.
        bool bRun() override { throw std::runtime_error("No link"); }
    } throwing(log.get());
    RecordingView own;
    throwing.vAttachView(&own);
    throwing.FormActivate();
    EXPECT_TRUE(throwing.finished());
    EXPECT_EQ(throwing.bar(), TLongProgressBar::Error);
    EXPECT_EQ(throwing.stepText(), "Unexpected Error Occured: No link");
    EXPECT_TRUE(throwing.bHasFailed());
    EXPECT_TRUE(own.closes.empty());
    expectMirrors(own, throwing);
    throwing.vAttachView(nullptr);
}

TEST_F(LongProgressTest, closeFromOutside_andCaption) {
    // The caption set on another thread reaches the view only once the test thread serves the
    // dispatcher.
    std::thread other([&] { model->vSetCaption("Auto Connect"); });
    kvtest::serveUntil([&] { return view.caption == "Auto Connect"; });
    other.join();
    EXPECT_EQ(model->sGetCaption(), "Auto Connect");

    std::atomic<bool> closed{false};
    std::thread device([&] {
        model->vClose();
        closed = true;
    });
    // closed is set only after vClose returns on the device thread. Serving on this thread lets
    // the close reach the view, which records it on the GUI thread.
    EXPECT_TRUE(kvtest::serveUntil([&] { return closed.load(); }));
    device.join();
    EXPECT_EQ(view.closes, std::vector<int>{L::mrCancel});
    EXPECT_TRUE(view.onlyOnGuiThread());
}

} // namespace
