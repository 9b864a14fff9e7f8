#pragma once
// The long-progress window's logic, without any widget: the modal window
// under which a long tool operation (connecting, starting a survey) runs on
// a worker thread. It keeps the step in progress with its count-down and
// the history of finished steps (at most 50, each with its kind), runs the
// operation once when the window is first activated, has the window closed
// on success and, on failure, keeps the history with the Copy, Restart and
// Done buttons.
//
// A derived class supplies the operation (bRun) and its cancel (vCancel).
// Its bRun normally runs a worker thread through vRunWorker, which pumps the
// GUI thread's events and hand-overs until the worker has ended; the worker
// reports through vAddLine and its kin, which hand the screen work to the
// GUI thread and return once it is done.
//
// Threads: the window operations (FormActivate, the button handlers, the
// count-down tick, vRunWorker and the screen state getters) run on the GUI
// thread; the reporting operations may be called from any thread. The
// window (ILongProgressView) is attached by the Qt form, which must be freed
// before this object.

#include <cstdint>
#include <deque>
#include <string>

#include "DeviceLibrary/Kernel/LongProgressView.h"
#include "Platform/Mutex.h"

class TLogFile;
class TThread;

class TLongProgress {
public:
    enum TLineKind : int16_t { lkSuccess = 0, lkWarning = 1, lkFailure = 2, lkNote = 3 };
    /// Results a closed window hands back (the platform's values).
    enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

    static constexpr size_t MAX_HISTORY_LINES = 50;
    static constexpr int64_t COUNTDOWN_STEP_MS = 1000;
    /// 0x00BBGGRR: no colour of its own (the list's background shows).
    static constexpr uint32_t COLOUR_NONE = 0x1FFFFFFF;

    /// softwareLog: where the lines are logged (not owned); null takes the
    /// log manager's software log.
    explicit TLongProgress(TLogFile* softwareLog = nullptr);
    virtual ~TLongProgress();
    TLongProgress(const TLongProgress&) = delete;
    TLongProgress& operator=(const TLongProgress&) = delete;

    /// Runs the operation to its end (GUI thread); true on success.
    virtual bool bRun() = 0;
    /// Asks the running operation to stop (GUI thread); the derived forms set
    /// the link's cancel flag.
    virtual void vCancel() = 0;

    // ---- GUI thread -----------------------------------------------------

    /// Attaches the window (not owned; null detaches) and shows the current
    /// state in it.
    void vAttachView(ILongProgressView* view);
    /// The window was activated: the first activation runs the operation.
    void FormActivate();
    /// Runs the operation; on success (or once Done was chosen) the window
    /// closes, otherwise the bar goes full in the error state.
    void vStart();
    void CancelBtnClick();
    void RestartBtnClick();
    /// Cancels, marks the window done and closes it.
    void DoneBtnClick();
    /// Puts the history on the clipboard and closes the window.
    void CopyBtnClick();
    /// Finished: the buttons instead of Stop, bar normal, not running. Not
    /// finished: Stop, bar busy, running, history emptied.
    void vSetFinished(bool finished);
    /// One tick of the window's count-down timer: a running count-down shows
    /// one less for every second of the clock since it last changed. It goes
    /// on below zero until the next step replaces it or the operation ends.
    void CountdownTimerTimer();
    /// Moves the current step into the history (unless it is empty) and
    /// drops the oldest lines beyond 50.
    void vPushCurrentLine();

    // ---- any thread -----------------------------------------------------

    /// Logs the text (an Error line for a failure, else Info), then shows it
    /// as the current step with its kind, the previous step going into the
    /// history. A number other than 0 starts a count-down from it.
    void vAddLine(const std::string& text, int16_t kind, int32_t number);
    /// As a note line, without a log line; the number is a step counter that
    /// does not count down.
    void vShowStep(const std::string& text, int32_t number);
    /// The step counter shows the number (it does not count down).
    void vSetStepNumber(int32_t number);
    /// A plain message box with the text, shown on the GUI thread.
    void vShowMessageBox(const std::string& text);
    /// Has the window closed after the current event (a closing request from
    /// outside the window, such as a device arrival).
    void vClose();

    void vAddSuccess(const std::string& text);
    void vAddWarning(const std::string& text);
    /// A note (the step under way) with a count-down in seconds (0: none).
    void vAddNote(const std::string& text, int32_t countdown = 0);
    /// A failure line; also sets the failure mark.
    void vAddFailure(const std::string& text);

    /// True while the operation runs.
    bool bIsRunning();
    /// A failure line was added in the current run (each run starts clear).
    bool bHasFailed();
    /// The Done button was chosen.
    bool bIsDone();
    void vSetCaption(const std::string& caption);
    std::string sGetCaption();

    /// The step text last reported, as the worker left it.
    std::string sGetStepText();

    // ---- screen state (GUI thread) -------------------------------------

    const std::deque<TLongProgressLine>& history() const { return m_history; }
    const std::string& stepText() const { return m_labelText; }
    int16_t stepKind() const { return m_labelKind; }
    const std::string& countdownText() const { return m_countdownText; }
    /// The count-down's start (0: the number does not count down).
    int32_t countdownStart() const { return m_countdownTag; }
    /// A count-down runs: the current step counts down and the operation
    /// has not finished. Only then does the window's timer run (the view
    /// is told each change).
    bool countdownRunning() const { return m_countdownTag != 0 && !m_bFinished; }
    bool finished() const { return m_bFinished; }
    TLongProgressBar bar() const { return m_bar; }
    /// The result the window was last asked to close with (mrNone: never).
    int closeRequest() const { return m_closeRequest; }
    /// The history as the clipboard gets it: each line as its kind letter
    /// and text, each followed by CR LF.
    std::string sGetHistoryText() const;

    /// "S", "W", "F", "N" for kinds 0 to 3; empty for any other.
    static std::string sKindLetter(int16_t kind);
    /// The mark colour (0x00BBGGRR) of a kind; COLOUR_NONE for notes and
    /// unknown kinds.
    static uint32_t iKindColour(int16_t kind);

protected:
    /// The run of a derived bRun (GUI thread): empties the history, shows
    /// the busy state and clears the failure mark, starts the worker (if it
    /// is not running yet) and processes the GUI thread's events and
    /// hand-overs until it has ended, joins it and shows the finished state.
    /// The caller owns the worker and adds its closing lines afterwards.
    void vRunWorker(TThread& worker);

    TLogFile* pGetSoftwareLog() const { return m_pSoftwareLog; }

private:
    void vCancelLogged();
    /// Screen work of a new current step (GUI thread).
    void vApplyStep(const std::string& text, int16_t kind, const std::string& countdown, int32_t tag);
    void vShowCountdownValue(const std::string& text, int32_t tag);
    /// Tells the view whether its count-down timer is to run.
    void vShowCountdownRunning();
    void vRequestClose(int modalResult);

    TMutex m_mutex; ///< guards the running and done flags, the failure mark and the step
    bool m_bDone = false;
    bool m_bRunning = false;
    bool m_bActivated = false;
    bool m_bFailed = false;
    std::string m_sStepText;
    int32_t m_iStepNumber = -1;
    int16_t m_iStepKind = lkNote;
    std::string m_sCaption = "Long Progress";
    TLogFile* m_pSoftwareLog; ///< not owned

    // What the window shows; GUI thread only.
    ILongProgressView* m_pView = nullptr; ///< not owned
    std::deque<TLongProgressLine> m_history;
    std::string m_labelText;
    int16_t m_labelKind = lkNote;
    std::string m_countdownText;
    int32_t m_countdownTag = 0;
    int64_t m_countdownChangedMs = 0;
    bool m_bFinished = false;
    TLongProgressBar m_bar = TLongProgressBar::Marquee;
    int m_closeRequest = mrNone;
};
