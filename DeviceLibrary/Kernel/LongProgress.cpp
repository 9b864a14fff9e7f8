/*
 * Implements the long-progress logic. Reporting calls from any thread record the step under the
 * mutex, then hand the screen work to the GUI thread through TThread::Synchronize, where
 * vApplyStep moves the previous step into the capped history and shows the new one with its
 * count-down. vStart runs the derived operation and turns its result and the Done mark into a
 * close request or the error bar. vRunWorker pumps GUI events while the worker runs, so those
 * hand-overs are served. Each screen call checks for a view, while the state is kept either way,
 * so vAttachView can replay it.
 */
#include "DeviceLibrary/Kernel/LongProgress.h"

#include <exception>

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Text.h"
#include "Platform/Thread.h"

namespace {

constexpr const char* LOG_SOURCE = "Forms\\LongProgressForm";

} // namespace

TLongProgress::TLongProgress(TLogFile* softwareLog)
    : m_pSoftwareLog(softwareLog ? softwareLog : TLogManager::pGetInstance()->pGetSoftwareLog()) {}

TLongProgress::~TLongProgress() = default;

// ---- GUI thread ------------------------------------------------------------

void TLongProgress::vAttachView(ILongProgressView* view) {
    m_pView = view;
    if (!m_pView)
        return;
    m_pView->vShowCaption(sGetCaption());
    m_pView->vClearHistory();
    // Replaying the history in order lets a view attached mid-run show the steps that came before
    // it.
    for (const TLongProgressLine& line : m_history)
        m_pView->vAddHistoryLine(line);
    m_pView->vScrollHistoryToBottom();
    m_pView->vShowStep(m_labelText);
    m_pView->vShowCountdown(m_countdownText);
    m_pView->vShowFinished(m_bFinished);
    m_pView->vShowBar(m_bar);
    vShowCountdownRunning();
}

void TLongProgress::FormActivate() {
    // Later activations of the window do not rerun the operation; Restart is the way to run it
    // again.
    if (m_bActivated)
        return;
    m_bActivated = true;
    vStart();
}

void TLongProgress::vStart() {
    bool succeeded = false;
    try {
        // Only std::exception is caught here; any other exception passes on to the caller.
        succeeded = bRun();
    } catch (const std::exception& e) {
        // An operation reports its own failures; one that escapes all the
        // same ends the run as a failure the operator can see.
        vAddFailure(std::string("Unexpected Error Occured: ") + e.what());
        succeeded = false;
    }
    // An operation that ended without running a worker (or broke off) still
    // leaves the operator the buttons to close the window.
    if (!m_bFinished)
        vSetFinished(true);
    // Success or a Done choice closes the window; otherwise it stays open with the finished
    // buttons and a full bar in the error state.
    if (succeeded || bIsDone()) {
        vRequestClose(mrCancel);
        return;
    }
    // Overrides the Normal bar that vSetFinished(true) has just set.
    m_bar = TLongProgressBar::Error;
    if (m_pView)
        m_pView->vShowBar(m_bar);
}

void TLongProgress::CancelBtnClick() {
    vCancelLogged();
}

void TLongProgress::RestartBtnClick() {
    vStart();
}

void TLongProgress::DoneBtnClick() {
    vCancelLogged();
    // Set under the mutex because bIsDone is read by vStart after bRun returns and may be read
    // from other threads.
    locked(m_mutex, [&] { m_bDone = true; });
    vRequestClose(mrOk);
}

void TLongProgress::CopyBtnClick() {
    if (m_pView)
        m_pView->vCopyToClipboard(sGetHistoryText());
    vRequestClose(mrOk);
}

void TLongProgress::vSetFinished(bool finished) {
    // m_bRunning is shared with other threads through bIsRunning, while m_bFinished is touched
    // only on the GUI thread.
    locked(m_mutex, [&] { m_bRunning = !finished; });
    m_bFinished = finished;
    m_bar = finished ? TLongProgressBar::Normal : TLongProgressBar::Marquee;
    // A new run empties the history; finishing keeps it so Copy can still take it.
    if (!finished)
        m_history.clear();
    if (!m_pView)
        return;
    // countdownRunning depends on m_bFinished, so the timer is stopped or restarted only after
    // that flag has changed.
    vShowCountdownRunning();
    m_pView->vShowFinished(finished);
    m_pView->vShowBar(m_bar);
    if (!finished)
        m_pView->vClearHistory();
    m_pView->vScrollHistoryToBottom();
}

void TLongProgress::CountdownTimerTimer() {
    // Tag 0 marks a step counter from vShowStep or vSetStepNumber, which never counts down;
    // non-numeric text is left as it is.
    if (m_countdownTag == 0 || m_countdownText.empty())
        return;
    int32_t value = 0;
    if (!plat::tryStrToInt(m_countdownText, value))
        return;
    const int64_t elapsed = plat::clock().nowMs() - m_countdownChangedMs;
    if (elapsed < COUNTDOWN_STEP_MS)
        return;
    const int64_t steps = elapsed / COUNTDOWN_STEP_MS;
    // Example: "30" changed at 1000 ms, tick at 3500 ms: elapsed is 2500, steps is 2, the mark
    // moves to 3000 and the text becomes "28". The 500 ms remainder carries over to the next tick,
    // so the count does not drift.
    m_countdownChangedMs += steps * COUNTDOWN_STEP_MS;
    m_countdownText = plat::intToStr(static_cast<int64_t>(value) - steps);
    if (m_pView)
        m_pView->vShowCountdown(m_countdownText);
}

void TLongProgress::vPushCurrentLine() {
    if (!m_labelText.empty()) {
        m_history.push_back({m_labelText, m_labelKind});
        if (m_pView)
            m_pView->vAddHistoryLine(m_history.back());
    }
    // The view's rows are deleted together with the deque entries, so both stay in the same order
    // and length.
    while (m_history.size() > MAX_HISTORY_LINES) {
        m_history.pop_front();
        if (m_pView)
            m_pView->vDeleteFirstHistoryLine();
    }
    if (m_pView)
        m_pView->vScrollHistoryToBottom();
}

void TLongProgress::vRunWorker(TThread& worker) {
    // Marked running and emptied before the worker starts, so bIsRunning is already true when the
    // worker first runs.
    vSetFinished(false);
    locked(m_mutex, [&] { m_bFailed = false; });
    worker.Start();
    plat::GuiDispatcher& dispatcher = plat::GuiDispatcher::instance();
    try {
        // The worker hands every line and question to this thread and waits:
        // keep serving them, and the Stop button, until it has ended.
        while (!worker.Finished()) {
            // Serves the worker's Synchronize hand-overs; the worker waits on each one, so it
            // would stall if this loop stopped pumping.
            dispatcher.processMessages();
            // Until a hand-over comes or the worker ends; in real time, so a
            // test clock is never moved by the wait itself.
            if (!worker.Finished())
                dispatcher.waitForCalls(plat::GuiDispatcher::GUI_WAIT_SLICE_MS);
        }
    } catch (...) {
        // If pumping throws, the worker is cancelled and joined before rethrowing, so it does not
        // outlive this frame still reporting to this object.
        vCancelLogged();
        worker.WaitFor();
        vSetFinished(true);
        throw;
    }
    worker.WaitFor();
    vSetFinished(true);
}

// ---- any thread ------------------------------------------------------------

void TLongProgress::vAddLine(const std::string& text, int16_t kind, int32_t number) {
    // Logged on the calling thread before the screen hand-over.
    if (m_pSoftwareLog) {
        if (kind == lkFailure)
            m_pSoftwareLog->vLogError(text, LOG_SOURCE, __LINE__);
        else
            m_pSoftwareLog->vLogInfo(text, LOG_SOURCE, __LINE__);
    }
    locked(m_mutex, [&] {
        m_sStepText = text;
        m_iStepKind = kind;
        m_iStepNumber = number;
    });
    TThread::Synchronize(
        [&] { vApplyStep(text, kind, number != 0 ? plat::intToStr(number) : std::string(), number); });
}

void TLongProgress::vShowStep(const std::string& text, int32_t number) {
    locked(m_mutex, [&] {
        m_sStepText = text;
        m_iStepKind = lkNote;
        m_iStepNumber = number;
    });
    // Tag 0 shows the number, even 0, as a fixed counter that the timer never lowers.
    TThread::Synchronize([&] { vApplyStep(text, lkNote, plat::intToStr(number), 0); });
}

void TLongProgress::vSetStepNumber(int32_t number) {
    locked(m_mutex, [&] { m_iStepNumber = number; });
    // Only the count-down field changes, with tag 0, which also stops a running count-down; the
    // history is not touched.
    TThread::Synchronize([&] { vShowCountdownValue(plat::intToStr(number), 0); });
}

void TLongProgress::vShowMessageBox(const std::string& text) {
    TThread::Synchronize([&] { plat::dialogs().messageBox(text, "", plat::MB_OK); });
}

void TLongProgress::vClose() {
    TThread::Synchronize([&] { vRequestClose(mrCancel); });
}

void TLongProgress::vAddSuccess(const std::string& text) {
    vAddLine(text, lkSuccess, 0);
}

void TLongProgress::vAddWarning(const std::string& text) {
    vAddLine(text, lkWarning, 0);
}

void TLongProgress::vAddNote(const std::string& text, int32_t countdown) {
    vAddLine(text, lkNote, countdown);
}

void TLongProgress::vAddFailure(const std::string& text) {
    // vRunWorker clears this mark at the start of each run.
    locked(m_mutex, [&] { m_bFailed = true; });
    vAddLine(text, lkFailure, 0);
}

bool TLongProgress::bIsRunning() {
    return locked(m_mutex, [&] { return m_bRunning; });
}

bool TLongProgress::bHasFailed() {
    return locked(m_mutex, [&] { return m_bFailed; });
}

bool TLongProgress::bIsDone() {
    return locked(m_mutex, [&] { return m_bDone; });
}

void TLongProgress::vSetCaption(const std::string& caption) {
    locked(m_mutex, [&] { m_sCaption = caption; });
    // The caption is stored as well, so a view attached later gets it from vAttachView.
    TThread::Synchronize([&] {
        if (m_pView)
            m_pView->vShowCaption(caption);
    });
}

std::string TLongProgress::sGetCaption() {
    return locked(m_mutex, [&] { return m_sCaption; });
}

std::string TLongProgress::sGetStepText() {
    return locked(m_mutex, [&] { return m_sStepText; });
}

// ---- screen state ----------------------------------------------------------

std::string TLongProgress::sGetHistoryText() const {
    std::string text;
    for (const TLongProgressLine& line : m_history)
        text += sKindLetter(line.iKind) + line.sText + "\r\n";
    return text;
}

std::string TLongProgress::sKindLetter(int16_t kind) {
    switch (kind) {
    case lkSuccess:
        return "S";
    case lkWarning:
        return "W";
    case lkFailure:
        return "F";
    case lkNote:
        return "N";
    default:
        return "";
    }
}

uint32_t TLongProgress::iKindColour(int16_t kind) {
    // 0x00BBGGRR
    switch (kind) {
    case lkSuccess:
        return 34 | 127 << 8 | 34 << 16;
    case lkWarning:
        return 127 | 127 << 8 | 34 << 16;
    case lkFailure:
        return 127 | 34 << 8 | 34 << 16;
    default:
        return COLOUR_NONE;
    }
}

// ---- private ---------------------------------------------------------------

void TLongProgress::vCancelLogged() {
    // Called from button handlers, where nothing may escape into the window
    // library.
    try {
        vCancel();
    } catch (const std::exception& e) {
        if (m_pSoftwareLog)
            m_pSoftwareLog->vLogError(std::string("Stop failed: ") + e.what(), LOG_SOURCE, __LINE__);
    }
}

void TLongProgress::vApplyStep(const std::string& text, int16_t kind, const std::string& countdown,
                               int32_t tag) {
    // The previous step must go into the history before the label is replaced, or it would be
    // lost.
    vPushCurrentLine();
    m_labelText = text;
    m_labelKind = kind;
    if (m_pView)
        m_pView->vShowStep(text);
    vShowCountdownValue(countdown, tag);
}

void TLongProgress::vShowCountdownValue(const std::string& text, int32_t tag) {
    m_countdownText = text;
    m_countdownTag = tag;
    // Each new value restarts the one-second steps counted by CountdownTimerTimer.
    m_countdownChangedMs = plat::clock().nowMs();
    if (!m_pView)
        return;
    m_pView->vShowCountdown(text);
    vShowCountdownRunning();
}

void TLongProgress::vShowCountdownRunning() {
    if (m_pView)
        m_pView->vRunCountdownTimer(countdownRunning());
}

void TLongProgress::vRequestClose(int modalResult) {
    // Recorded even without a view, so closeRequest reports the last request.
    m_closeRequest = modalResult;
    if (m_pView)
        m_pView->vCloseLater(modalResult);
}
