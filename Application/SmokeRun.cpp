/*
 * The constructor installs TSmokeDialogs as the platform's dialogs and starts a QTimer every
 * POLL_MS; the destructor stops the timer and restores the previous dialogs. Each tick first
 * clears one failed long-progress window. Once vWatch has set the window and start time, a tick
 * measures elapsed time on the platform clock and calls vClose, either at the limit or when the
 * tool thread has nothing queued after the minimum. m_window is a QPointer, so a window destroyed
 * elsewhere reads as null.
 */
#include "Application/SmokeRun.h"

#include <QApplication>
#include <QPushButton>
#include <utility>

#include "Application/MainForm.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"

namespace {

constexpr const char* LOG_SOURCE = "SmokeRun";

void vLog(const std::string& text, int line, bool error = false) {
    TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog();
    if (!log)
        return;
    if (error)
        log->vLogError(text, LOG_SOURCE, line);
    else
        log->vLogInfo(text, LOG_SOURCE, line);
}

/// Nobody at the screen: every box answered as Esc would, every file
/// dialog cancelled, every text input left at its default; each logged.
class TSmokeDialogs : public plat::IDialogs {
public:
    int messageBox(const std::string&, const std::string& caption, unsigned flags) override {
        const int answer = plat::escapeAnswer(flags);
        vLog(TSmokeRun::sAnswerText(caption, answer), __LINE__);
        return answer;
    }
    std::string getOpenFileName(const std::string& title, const std::string&) override {
        vLog(sCancelled(title), __LINE__);
        return {};
    }
    std::string getSaveFileName(const std::string& title, const std::string&, const std::string&,
                                const std::string&, const std::string&) override {
        vLog(sCancelled(title), __LINE__);
        return {};
    }
    std::string getFolder(const std::string& title, const std::string&) override {
        vLog(sCancelled(title), __LINE__);
        return {};
    }
    std::string inputBox(const std::string& caption, const std::string&, const std::string& def) override {
        vLog("Smoke run: \"" + caption + "\" left at \"" + def + "\"", __LINE__);
        return def;
    }

private:
    static std::string sCancelled(const std::string& title) {
        return "Smoke run: \"" + title + "\" cancelled";
    }
};

std::string sAnswerName(int answer) {
    switch (answer) {
    case plat::IDOK:
        return "OK";
    case plat::IDCANCEL:
        return "Cancel";
    case plat::IDYES:
        return "Yes";
    case plat::IDNO:
        return "No";
    default:
        // An answer code with no name is logged as its number.
        return std::to_string(answer);
    }
}

} // namespace

TSmokeRun::TSmokeRun(int64_t minOpenMs, int64_t limitMs, TExit exit)
    : m_dialogs(std::make_unique<TSmokeDialogs>()), m_previous(&plat::dialogs()), m_minOpenMs(minOpenMs),
      m_limitMs(limitMs), m_exit(exit ? std::move(exit) : [](int code) { QCoreApplication::exit(code); }) {
    plat::setDialogs(m_dialogs.get());
    m_timer.setInterval(POLL_MS);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { vTick(); });
    // The timer starts before vWatch, so failed progress windows are cleared even while no main
    // window is watched.
    m_timer.start();
}

TSmokeRun::~TSmokeRun() {
    m_timer.stop();
    plat::setDialogs(m_previous);
}

void TSmokeRun::vWatch(TMain& window) {
    m_window = &window;
    // The minimum and the limit are counted from this moment, not from construction.
    m_startMs = plat::clock().nowMs();
}

std::string TSmokeRun::sAnswerText(const std::string& caption, int answer) {
    return "Smoke run: \"" + caption + "\" answered " + sAnswerName(answer);
}

std::string TSmokeRun::sDoneText(const std::string& caption) {
    return "Smoke run: \"" + caption + "\" ended without success; Done";
}

void TSmokeRun::vTick() {
    // Any time, the program's end included.
    if (bCloseEndedProgressWindow() || !m_window)
        return;
    // Closed some other way: the window is going, leave it be.
    if (!m_window->isVisible()) {
        m_window = nullptr;
        return;
    }
    // With the defaults, a tool thread that empties at 400 ms is left alone until elapsed reaches
    // 1000 ms, and one still busy at 90000 ms is closed as timed out.
    const int64_t elapsed = plat::clock().nowMs() - m_startMs;
    if (elapsed >= m_limitMs) {
        vClose(TEnd::TimedOut);
        return;
    }
    TQZThreadPresenter* toolThread = m_window->controller().pGetToolThread();
    // A missing tool thread counts as not connecting, so the window closes as ended once the
    // minimum has passed.
    const bool connecting = toolThread && toolThread->iCount() != 0;
    if (!connecting && elapsed >= m_minOpenMs)
        vClose(TEnd::Ended);
}

bool TSmokeRun::bCloseEndedProgressWindow() {
    // At most one window is clicked per tick; any other is found on a later tick.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A successful operation closes its window by itself; one that
        // failed shows the red bar and waits for the operator.
        auto* progress = dynamic_cast<TLongProgressForm*>(top);
        if (!progress || !progress->isVisible() || progress->barState() != TLongProgressBar::Error ||
            !progress->doneButton()->isVisible())
            continue;
        vLog(sDoneText(progress->windowTitle().toStdString()), __LINE__);
        progress->doneButton()->click();
        return true;
    }
    return false;
}

void TSmokeRun::vClose(TEnd end) {
    m_end = end;
    TMain* window = m_window;
    // The watch is cleared before closing, so later ticks see no watched window and do nothing
    // more to it.
    m_window = nullptr;
    const bool timedOut = end == TEnd::TimedOut;
    vLog(timedOut ? LIMIT_TEXT : ENDED_TEXT, __LINE__, timedOut);
    window->close();
    // A window that refuses to close (one whose operation still runs) would
    // cancel the quit that closing the last window asks for.
    if (timedOut)
        m_exit(1);
}
