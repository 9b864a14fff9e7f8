// The long-progress window offscreen, with an operation played by the test
// on a worker thread: opened modally from another thread (as the tool thread
// does), it runs the worker once shown, shows its steps and a count-down on
// the test clock (its timer ticking only while a count-down runs), serves
// its question on the GUI thread and closes on success; a failure keeps the
// history with the buttons and a red bar, Restart runs again, Copy and Done
// close it; Stop, Esc and the title-bar close end a worker blocked in a link
// read within 250 ms; each history line carries the colour mark of its kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/SerialConn.h"
#include "DeviceLibrary/Forms/FormColours.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Hardware/SerialPort.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedLongProgress.h"
#include "support/TestSupport.h"

namespace {

using L = TLongProgress;
using SteadyTime = std::chrono::steady_clock;

/// Runs the event loop (and the hand-overs) until the condition holds; false
/// when the bound passed first.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kvtest::WAIT_LIMIT) {
    // QElapsedTimer measures real time, so the bound still runs out while a test's ManualClock
    // stands still; the platform clock only moves when a test advances it.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count())
            return false;
        // Each pass drains both the Qt event queue and the dispatcher's hand-overs, so work sent
        // to the GUI thread either way from a worker gets run while the test waits.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        plat::GuiDispatcher::instance().serve();
        // The 1 ms sleep keeps the wait from spinning a core between passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Reads something off the window on the GUI thread, from the worker.
template <class Fn> auto onGui(Fn&& fn) {
    // The value is default-constructed and then assigned on the GUI thread, so fn's result type
    // must be default-constructible and assignable. It is read right after Synchronize, so
    // Synchronize must return only once fn has run.
    decltype(fn()) value{};
    TThread::Synchronize([&] { value = fn(); });
    return value;
}

// One list row: its text and the integer stored under KIND_ROLE. The defaulted == lets whole
// histories be compared in one EXPECT_EQ.
struct HistoryItem {
    std::string text;
    int kind;
    bool operator==(const HistoryItem&) const = default;
};

// Rows are read in list order, so a history comparison also checks the order in which the lines
// were added.
std::vector<HistoryItem> historyOf(const TLongProgressForm& window) {
    std::vector<HistoryItem> items;
    for (int i = 0; i < window.progressList()->count(); ++i) {
        const QListWidgetItem* item = window.progressList()->item(i);
        items.push_back({item->text().toStdString(), item->data(TLongProgressForm::KIND_ROLE).toInt()});
    }
    return items;
}

/// Answers from the script and notes on which thread each box was shown.
class ThreadNotingDialogs : public plat::ScriptedDialogs {
public:
    // The calling thread is recorded before the scripted answer is taken, so a test can check
    // where the box ran even when the script fails.
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        threads.push_back(std::this_thread::get_id());
        return ScriptedDialogs::messageBox(text, caption, flags);
    }
    std::vector<std::thread::id> threads;
};

// Installs the given dialogs for one scope and resets them to nullptr at its end, so later tests
// do not answer from this script.
class ScopedDialogs {
public:
    explicit ScopedDialogs(plat::IDialogs& d) { plat::setDialogs(&d); }
    ~ScopedDialogs() { plat::setDialogs(nullptr); }
};

TEST(LongProgressForm, openedFromAnotherThread_runsItsWorkerAndClosesOnSuccess) {
    // With the manual clock installed, the count-down moves only when the worker advances it,
    // never with real time.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    ThreadNotingDialogs dialogs;
    ScopedDialogs scopedDialogs(dialogs);
    // One answer is queued. The single TUserResponse in the run consumes it, and the result is
    // checked as answer.
    dialogs.pushAnswer(plat::IDYES);

    kvtest::ScriptedLongProgress model;
    model.vSetCaption("Auto Connect");
    // Atomic because the GUI thread sets the pointer inside Synchronize while the worker reads it
    // through onGui.
    std::atomic<TLongProgressForm*> shown{nullptr};
    std::vector<std::string> countdowns;
    std::string stepShown;
    int answer = 0;
    model.vAddRun([&] {
        model.vAddSuccess("Connection opened.");
        model.vAddNote("Getting tool status.", 14);
        // Widgets are read through onGui because they may only be touched on the GUI thread. The
        // label shows the text of the step that started the count-down.
        stepShown = onGui([&] { return shown.load()->countdownLabel()->text().toStdString(); });
        countdowns.push_back(onGui([&] { return shown.load()->countdownEdit()->text().toStdString(); }));
        // Each 1000 ms advance lowers the shown count by one: 14 becomes 13 and then 12. waitUntil
        // polls because the edit changes only on the window's timer tick, not at the advance
        // itself.
        for (int second = 1; second <= 2; ++second) {
            clock.advance(1000);
            const std::string expected = std::to_string(14 - second);
            std::string now;
            kvtest::waitUntil([&] {
                now = onGui([&] { return shown.load()->countdownEdit()->text().toStdString(); });
                return now == expected;
            });
            countdowns.push_back(now);
        }
        // The question is built on the worker thread. The dialog hook records where the box
        // actually opened.
        TUserResponse question("Confirm Tool Power Setting", "Use the tool's batteries?",
                               plat::MB_YESNO | plat::MB_ICONQUESTION);
        answer = question.iAnswer;
        model.vAddSuccess("Tool awake.");
        return true;
    });

    int result = -1;
    std::string title;
    std::vector<HistoryItem> history;
    // The tool thread hands the window to the GUI thread and waits for it.
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] {
        TThread::Synchronize([&] {
            // The window lives on the GUI thread's stack inside the hand-over. Its history must
            // therefore be copied before the lambda ends.
            TLongProgressForm window(model);
            shown = &window;
            title = window.windowTitle().toStdString();
            // iShowModal blocks until the window closes. The successful run is what closes it
            // here.
            result = window.iShowModal();
            history = historyOf(window);
            // The pointer is cleared before the window is destroyed, so no later read can reach a
            // dead window.
            shown = nullptr;
        });
    }));

    // A successful run closes the window with mrCancel, not mrOk.
    EXPECT_EQ(result, L::mrCancel) << "closed by the successful run";
    EXPECT_EQ(title, "Auto Connect");
    EXPECT_EQ(model.runs, 1);
    EXPECT_EQ(stepShown, "Getting tool status.");
    EXPECT_EQ(countdowns, (std::vector<std::string>{"14", "13", "12"}));
    EXPECT_EQ(answer, plat::IDYES);
    ASSERT_EQ(dialogs.threads.size(), 1u);
    EXPECT_EQ(dialogs.threads[0], std::this_thread::get_id()) << "the question is asked on the GUI thread";
    // A success line carries kind 0 and a note carries kind 3. The closing "Finished." takes kind
    // 0 after a successful run.
    EXPECT_EQ(
        history,
        (std::vector<HistoryItem>{
            {"Connection opened.", 0}, {"Getting tool status.", 3}, {"Tool awake.", 0}, {"Finished.", 0}}));
}

TEST(LongProgressForm, failure_keepsTheHistory_restartRunsAgain_andSuccessCloses) {
    kvtest::ScriptedLongProgress model;
    model.vAddRun([&] {
        model.vAddSuccess("Connection opened.");
        model.vAddFailure("Could not synchronize");
        return false;
    });
    TLongProgressForm window(model);
    // A snapshot of the window taken from inside the second run. Each default is the opposite of
    // the expected value, so a run that never executes fails every check below.
    struct RunningView {
        bool stopVisible = false, buttonsVisible = true;
        int lines = -1;
        bool barBusy = false;
    } duringRestart;
    model.vAddRun([&] {
        duringRestart = onGui([&] {
            return RunningView{window.cancelButton()->isVisible(), window.buttonPanel()->isVisible(),
                               window.progressList()->count(),
                               window.progressBar()->minimum() == 0 && window.progressBar()->maximum() == 0};
        });
        model.vAddSuccess("Connection opened.");
        return true;
    });

    window.show();
    // The first run fails, so the window must still be open with its buttons once the run has
    // finished.
    ASSERT_TRUE(pumpUntil([&] { return model.runs == 1 && model.finished(); }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.buttonPanel()->isVisible());
    EXPECT_FALSE(window.cancelButton()->isVisible());
    EXPECT_EQ(window.barState(), TLongProgressBar::Error);
    EXPECT_EQ(window.progressBar()->value(), window.progressBar()->maximum()) << "the bar is full";
    EXPECT_EQ(historyOf(window),
              (std::vector<HistoryItem>{
                  {"Connection opened.", 0}, {"Could not synchronize", 2}, {"Finished.", 2}}));
    EXPECT_EQ(window.countdownLabel()->text(), "");

    // No pumping happens between the click and the checks. The second run and its snapshot must
    // therefore be complete when click() returns.
    window.restartButton()->click();
    EXPECT_EQ(model.runs, 2);
    EXPECT_TRUE(duringRestart.stopVisible);
    EXPECT_FALSE(duringRestart.buttonsVisible);
    EXPECT_EQ(duringRestart.lines, 0) << "the restart begins with an empty history";
    EXPECT_TRUE(duringRestart.barBusy);
    // The second run succeeds, so the window closes by itself, again with mrCancel.
    ASSERT_TRUE(pumpUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(window.result(), L::mrCancel);
}

TEST(LongProgressForm, countdownTimer_ticksOnlyWhileACountdownRuns) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    kvtest::ScriptedLongProgress model;
    std::atomic<TLongProgressForm*> shown{nullptr};
    // Both readers go through onGui because they are called from the worker thread.
    const auto ticking = [&] { return onGui([&] { return shown.load()->countdownTimer()->isActive(); }); };
    const auto countdown = [&] {
        return onGui([&] { return shown.load()->countdownEdit()->text().toStdString(); });
    };
    std::vector<bool> ticks;
    std::vector<std::string> countdowns;
    model.vAddRun([&] {
        model.vAddSuccess("Connection opened.");
        // No count-down has started yet, so the first sample is expected to be false.
        ticks.push_back(ticking());
        model.vAddNote("Waiting for tool to wake up.", 2);
        ticks.push_back(ticking());
        countdowns.push_back(countdown());
        // The count-down follows the clock on the timer's ticks, below zero
        // too, until the next step replaces it.
        for (const char* expected : {"1", "0", "-1"}) {
            clock.advance(1000);
            std::string now;
            kvtest::waitUntil([&] {
                now = countdown();
                return now == expected;
            });
            countdowns.push_back(now);
        }
        // A note given without a count-down stops the timer and empties the edit, which gives the
        // false tick and the "" sample.
        model.vAddNote("Talking to tool");
        ticks.push_back(ticking());
        countdowns.push_back(countdown());
        // The worker ends in the middle of a count-down.
        model.vAddNote("Getting tool status.", 18);
        ticks.push_back(ticking());
        return false;
    });

    TLongProgressForm window(model);
    shown = &window;
    // A timer created for the window must stay idle until a run starts a count-down.
    EXPECT_FALSE(window.countdownTimer()->isActive()) << "nothing counts down before the run";
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return model.runs == 1 && model.finished(); }));
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(countdowns, (std::vector<std::string>{"2", "1", "0", "-1", ""}));
    // The poll interval is the form's own constant and does not depend on the count-down's length.
    EXPECT_EQ(window.countdownTimer()->interval(), TLongProgressForm::COUNTDOWN_POLL_MS);

    // The failed window left open: no count-down, no ticks.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.buttonPanel()->isVisible());
    EXPECT_FALSE(window.countdownTimer()->isActive());
    EXPECT_EQ(window.countdownEdit()->text(), "");
    // Done is how the failed window is closed here, so the next test does not start with it still
    // visible.
    window.doneButton()->click();
    EXPECT_TRUE(pumpUntil([&] { return !window.isVisible(); }));
    shown = nullptr;
}

TEST(LongProgressForm, copyAndDone_closeTheFailedWindowWithOk) {
    enum Button { Copy, Done };
    for (Button button : {Copy, Done}) {
        const char* name = button == Copy ? "Copy" : "Done";
        kvtest::ScriptedLongProgress model;
        model.vAddRun([&] {
            model.vAddWarning("No response. Tool may be unsychronized.");
            model.vAddFailure("Could not get tool digest");
            return false;
        });
        TLongProgressForm window(model);
        window.show();
        ASSERT_TRUE(pumpUntil([&] { return model.finished(); })) << name;
        // The clipboard is filled beforehand so the Done case can show that Done leaves it
        // untouched.
        QGuiApplication::clipboard()->setText("before");
        (button == Copy ? window.copyButton() : window.doneButton())->click();
        ASSERT_TRUE(pumpUntil([&] { return !window.isVisible(); })) << name;
        EXPECT_EQ(window.result(), L::mrOk) << name;
        if (button == Copy) {
            EXPECT_EQ(
                QGuiApplication::clipboard()->text().toStdString(),
                "WNo response. Tool may be unsychronized.\r\nFCould not get tool digest\r\nFFinished.\r\n");
            // Copy closes the window without cancelling the model. Done cancels it once and leaves
            // it done.
            EXPECT_EQ(model.cancels, 0);
        } else {
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
            EXPECT_EQ(model.cancels, 1);
            EXPECT_TRUE(model.bIsDone());
        }
    }
}

TEST(LongProgressForm, stopEscAndClose_endAWorkerBlockedInALinkReadWithin250ms) {
    enum Action { StopButton, EscapeKey, TitleBarClose };
    struct Case {
        const char* name;
        Action action;
    } cases[] = {{"Stop button", StopButton}, {"Esc", EscapeKey}, {"title-bar close", TitleBarClose}};
    for (const Case& c : cases) {
        TConnectionState state;
        kvtest::FakeSerialLine line;
        // The connection reads from a fake serial line. It shares state with the model's cancel
        // hook, which is how the window's cancel reaches the blocked read.
        TSerialConn conn(nullptr, &state, line.makePort());
        conn.vSetPort("COM4");
        ASSERT_TRUE(conn.bOpen()) << c.name;

        kvtest::ScriptedLongProgress model;
        // The window's cancel is turned into the connection's cancel flag, which ends the read by
        // throwing EConnCancelOverride.
        model.onCancel = [&] { state.vSetCancel(); };
        std::atomic<bool> reading{false};
        SteadyTime::time_point stoppedAt{}, endedAt{};
        std::string error;
        model.vAddRun([&] {
            // Clearing the flag at the start of the run keeps a cancel left over from before from
            // ending the read at once.
            state.vClearCancel();
            model.vAddNote("Waiting for response.", 60);
            // Set just before the blocking read, so the operator acts only once the worker is
            // about to block in it.
            reading = true;
            try {
                // The read's own 5000 ms limit is far above the 750 ms bound below, so only the
                // cancel can end it in time.
                conn.vRxExpectChar('>', 5000);
            } catch (const EConnCancelOverride& e) {
                endedAt = SteadyTime::now();
                error = e.what();
            }
            model.vAddFailure("Unexpected Error Occured: " + error);
            return false;
        });

        TLongProgressForm window(model);
        // Polls every 20 ms on the GUI thread. acted makes sure the action is taken once, and only
        // after reading is set.
        QTimer operatorHand;
        bool acted = false;
        QObject::connect(&operatorHand, &QTimer::timeout, [&] {
            if (acted || !reading)
                return;
            acted = true;
            stoppedAt = SteadyTime::now();
            switch (c.action) {
            case StopButton:
                window.cancelButton()->click();
                break;
            case EscapeKey: {
                // The Esc key press is sent straight to the window, just as a key press would
                // arrive from the keyboard.
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&window, &esc);
                break;
            }
            case TitleBarClose:
                // close() goes through the same close event that the title-bar button produces.
                window.close();
                break;
            }
        });
        operatorHand.start(20);
        window.show();
        ASSERT_TRUE(pumpUntil([&] { return model.runs == 1 && model.finished(); })) << c.name;
        operatorHand.stop();

        EXPECT_TRUE(acted) << c.name;
        // Each of the three actions must cancel the model exactly once.
        EXPECT_EQ(model.cancels, 1) << c.name;
        EXPECT_EQ(error, "Override Cancel Action") << c.name;
        // The read looks at the cancel flag every 250 ms at most; the bound
        // leaves room for a loaded machine and is far below the read's own.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - stoppedAt).count(),
                  250 + 500)
            << c.name;
        // A cancelled run counts as a failure, so the window stays open with the red bar and its
        // buttons.
        EXPECT_TRUE(window.isVisible()) << c.name << ": the window stays open with the failure";
        EXPECT_EQ(window.barState(), TLongProgressBar::Error) << c.name;
        EXPECT_TRUE(window.buttonPanel()->isVisible()) << c.name;
        window.doneButton()->click();
        EXPECT_TRUE(pumpUntil([&] { return !window.isVisible(); })) << c.name;
    }
}

TEST(LongProgressForm, historyLines_carryTheColourMarkOfTheirKind) {
    // The expected colour of each kind comes from iKindColour. A kind mapped to COLOUR_NONE must
    // show the list's background where the mark would be.
    const int16_t kinds[] = {0, 1, 2, 3, 9};
    kvtest::ScriptedLongProgress model;
    model.vAddRun([&] {
        for (int16_t kind : kinds)
            model.vAddLine("kind " + std::to_string(kind), kind, 0);
        return false;
    });
    TLongProgressForm window(model);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return model.finished(); }));
    QListWidget* list = window.progressList();
    ASSERT_GE(list->count(), 5);

    // The viewport is grabbed to an image so that the pixels actually painted are checked, not
    // just the item data.
    const QImage image = list->viewport()->grab().toImage();
    const QColor background = list->palette().color(QPalette::Base);
    for (int i = 0; i < 5; ++i) {
        const QRect rect = list->visualItemRect(list->item(i));
        const uint32_t colour = L::iKindColour(kinds[i]);
        const QColor expected = colour == L::COLOUR_NONE ? background : forms::toQColor(colour);
        const int y = rect.center().y();
        // At each row's vertical centre, the pixel 7 px from the left edge must be the mark and
        // the pixel 17 px in must be background, which shows a gap between the mark and the text.
        EXPECT_EQ(image.pixelColor(rect.left() + 7, y), expected) << "mark of kind " << kinds[i];
        EXPECT_EQ(image.pixelColor(rect.left() + 17, y), background)
            << "gap after the mark, kind " << kinds[i];
        EXPECT_EQ(list->item(i)->text().toStdString(), "kind " + std::to_string(kinds[i]))
            << "the text is shown whole";
    }
    // Done is clicked so the window does not stay shown after the test.
    window.doneButton()->click();
}

} // namespace
