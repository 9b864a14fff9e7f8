#pragma once
// The program's --smoke run: a check that it starts, makes its start-up
// connection and ends cleanly with nobody at the screen (the test suite runs
// it offscreen against the simulated tool).
//
// From its making to its end no box waits for an operator: each is answered
// as Esc would answer it (No, Cancel or OK), each file dialog is cancelled
// and each text input keeps its default, and every answer is logged; a
// long-progress window whose operation has ended without success is closed
// with Done, as the operator would. Once it watches the shown main window,
// it closes the window when the start-up connection has ended (the tool
// thread has nothing queued or running), at the earliest a second after it
// began watching. At the time limit it logs an error, closes the window and
// ends the program's event loop with 1, whatever is still under way (a
// window that refuses to close cannot keep the program running).
//
// GUI thread only. It outlives the main window, so the boxes and windows of
// the program's end are answered too.

#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {
class IDialogs;
}
class TMain;

class TSmokeRun {
public:
    static constexpr int64_t MIN_OPEN_MS = 1000;
    static constexpr int64_t LIMIT_MS = 90000;
    /// How often the windows are looked at.
    static constexpr int POLL_MS = 50;

    static constexpr const char* ENDED_TEXT =
        "Smoke run: the start-up connection has ended; closing the main window.";
    static constexpr const char* LIMIT_TEXT =
        "Smoke run: the start-up connection has not ended in time; closing the main window.";

    /// How the run closed the main window.
    enum class TEnd { NotYet, Ended, TimedOut };
    /// Ends the program's event loop with the code (QCoreApplication::exit).
    using TExit = std::function<void(int code)>;

    /// Answers the boxes from here on. The times are on the platform clock;
    /// exit: how the time limit ends the event loop (none: Qt's exit).
    explicit TSmokeRun(int64_t minOpenMs = MIN_OPEN_MS, int64_t limitMs = LIMIT_MS, TExit exit = {});
    /// Puts back the dialogs it replaced.
    ~TSmokeRun();
    TSmokeRun(const TSmokeRun&) = delete;
    TSmokeRun& operator=(const TSmokeRun&) = delete;

    /// Starts watching the main window, which has been shown (its first
    /// showing queued the start-up connection). The watch ends when the run
    /// closes the window or the window is hidden otherwise.
    void vWatch(TMain& window);
    TEnd end() const { return m_end; }

    /// The log line of an answered box.
    static std::string sAnswerText(const std::string& caption, int answer);
    /// The log line of a long-progress window closed with Done.
    static std::string sDoneText(const std::string& caption);

private:
    void vTick();
    /// Clicks Done in a long-progress window whose operation has failed;
    /// true when there was one.
    static bool bCloseEndedProgressWindow();
    void vClose(TEnd end);

    std::unique_ptr<plat::IDialogs> m_dialogs;
    plat::IDialogs* m_previous;
    int64_t m_minOpenMs;
    int64_t m_limitMs;
    TExit m_exit;
    int64_t m_startMs = 0;
    QPointer<TMain> m_window; ///< while watched
    QTimer m_timer;
    TEnd m_end = TEnd::NotYet;
};
