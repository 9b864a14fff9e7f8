#include "Application/CheckRun.h"

#include <QListWidget>
#include <QTimer>

#include <algorithm>

#include "Application/CalRig/CalRigPresenter.h"
#include "Application/CheckCommands.h"
#include "Application/CheckWindow.h"
#include "Application/CollectDirectionData.h"
#include "Application/KolvexPresenter.h"
#include "Application/ReportGenerator.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Paths.h"

namespace {

/// The run's log lines carry the main window's label.
constexpr const char* RUN_LOG_SOURCE = "MainForm";
/// Added to the stop-wait limit for the hand-overs and the file writes.
constexpr int64_t STOP_WAIT_MARGIN_MS = 10000;

void vLogError(const std::string& text, int line) {
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogError(text, RUN_LOG_SOURCE, line);
}

} // namespace

TCheckRun::TCheckRun(ICheckWindow& window) : m_window(window), m_pollTimer(std::make_unique<QTimer>()) {
    m_pollTimer->setInterval(POLL_INTERVAL_MS);
    QObject::connect(m_pollTimer.get(), &QTimer::timeout, m_pollTimer.get(), [this] { vPoll(); });
}

TCheckRun::~TCheckRun() {
    m_pollTimer->stop();
    // The worker gives up its waits and is joined (serving its hand-overs).
    m_worker.reset();
}

void TCheckRun::vRequestStop() {
    if (!m_running)
        return;
    m_stopRequested = true;
    // The worker ends after the shot under way.
    if (m_worker && !m_worker->Terminated())
        m_worker->Terminate();
}

bool TCheckRun::bStopAndWait() {
    vRequestStop();
    return bWaitForEnd(iStopWaitLimitMs());
}

std::string TCheckRun::sGetCurrentDirection() const {
    return m_worker ? m_worker->name() : std::string();
}

void TCheckRun::vStart() {
    if (m_running)
        return;
    m_running = true;
    m_stopRequested = false;
    m_index = 0;
    m_stage = stWalking;
    try {
        m_window.vRefreshView();
        vShow("Collecting Data At Each Direction");
        if (QListWidget* list = m_window.directionsList())
            list->setEnabled(false);
    } catch (...) {
        vWalkFailed(std::current_exception());
        return;
    }
    m_pollTimer->start(POLL_INTERVAL_MS);
    vBeginDirection();
}

void TCheckRun::vBeginDirection() {
    try {
        QListWidget* list = m_window.directionsList();
        if (!list || m_index >= list->count()) {
            vEndWalk();
            return;
        }
        list->setCurrentRow(m_index);
        // The editors and the grid show the direction while it is collected.
        m_window.checkPresenter().vRefresh();
        const QListWidgetItem* item = list->currentItem();
        const std::string name = item ? item->text().toStdString() : std::string();
        vShow("Collecting Data for " + name);
        m_worker = std::make_unique<TCollectDirectionData>(name, m_window);
        // The next step follows the worker's end at once (on the GUI thread;
        // dropped with the timer when the run goes first).
        m_worker->SetOnFinished([this, timer = m_pollTimer.get()] {
            QMetaObject::invokeMethod(
                timer, [this] { vPoll(); }, Qt::QueuedConnection);
        });
        m_worker->Start();
    } catch (...) {
        vWalkFailed(std::current_exception());
    }
}

void TCheckRun::vPoll() {
    // Events processed inside a step (a message box) must not run the next.
    if (m_inPoll)
        return;
    m_inPoll = true;
    try {
        vPollStep();
    } catch (...) {
        vWalkFailed(std::current_exception());
    }
    m_inPoll = false;
}

void TCheckRun::vPollStep() {
    switch (m_stage) {
    case stWalking:
        if (!m_worker)
            return;
        if (m_stopRequested && !m_worker->Terminated())
            m_worker->Terminate();
        if (!m_worker->Finished())
            return;
        m_worker.reset();
        ++m_index;
        if (m_stopRequested)
            vEndWalk();
        else
            vBeginDirection();
        return;
    case stPausing:
        if (plat::clock().nowMs() >= m_pauseEnd)
            vFinish();
        return;
    case stIdle:
    case stFinishing:
        return;
    }
}

void TCheckRun::vEndWalk() {
    if (QListWidget* list = m_window.directionsList())
        list->setEnabled(true);
    vShow("Finished Running Measurements");
    m_stage = stPausing;
    m_pauseEnd = plat::clock().nowMs() + FINISH_PAUSE_MS;
    m_pollTimer->start(PAUSE_POLL_MS);
}

void TCheckRun::vWalkFailed(const std::exception_ptr& failure) {
    m_worker.reset();
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const plat::EAbort&) {
            vShow("Measurements Stopped Early.");
        } catch (const std::exception& e) {
            vShow("Exception Caught!");
            vShow(e.what());
            vLogError("Exception Caught", __LINE__);
            vLogError(e.what(), __LINE__);
        } catch (...) {
            vShow("Exception Caught!");
            vLogError("Exception Caught", __LINE__);
        }
    } catch (...) {
        // The report itself failed; the outputs are still written.
    }
    vFinish();
}

void TCheckRun::vFinish() {
    m_stage = stFinishing;
    m_pollTimer->stop();
    try {
        if (QListWidget* list = m_window.directionsList())
            list->setEnabled(true);
        vStopSurvey();
    } catch (const std::exception& e) {
        vLogError(e.what(), __LINE__);
    }
    vWriteOutputs();
    m_running = false;
    m_stage = stIdle;
    try {
        m_window.vRefreshView();
        if (m_onEnded)
            m_onEnded();
    } catch (const std::exception& e) {
        vLogError(e.what(), __LINE__);
    }
}

void TCheckRun::vStopSurvey() {
    // Only a running survey is stopped: the survey command would start one
    // on a tool that has none.
    IGyroToolPresenter& controller = m_window.controller();
    if (controller.tool().bIsNotSurveying())
        return;
    if (TQZThreadPresenter* thread = controller.pGetToolThread())
        thread->vStopSurvey();
}

void TCheckRun::vWriteOutputs() {
    IGyroToolPresenter& controller = m_window.controller();
    TSettingsManager& settings = controller.settingsManager();
    TKolvexPresenter& check = m_window.checkPresenter();

    std::string dataPath;
    try {
        dataPath = TCheckCommands::sGetCheckFilePath(settings);
        check.vSaveCheckFile(dataPath);
        vShow("Data output to");
        vShow("    " + dataPath);
    } catch (const std::exception& e) {
        vOutputFailed("check data file", dataPath, e.what());
    }

    std::string csvPath;
    try {
        csvPath = settings.OptionSettings->sGetSurveyFilePathExt(".csv");
        TReportGenerator generator(check, *settings.DisplaySettings, controller.tool(),
                                   m_window.thresholds());
        // vOutputFailed names the file: only the reason is added (the text
        // vWriteCsvReport raises would name it a second time).
        if (const plat::WriteResult written = generator.TryWriteCsvReport(csvPath); !written) {
            vOutputFailed("results file", csvPath, written.reason());
            return;
        }
        vShow("Results output to");
        vShow("    " + csvPath);
    } catch (const std::exception& e) {
        vOutputFailed("results file", csvPath, e.what());
    }
}

void TCheckRun::vOutputFailed(const std::string& what, const std::string& path, const std::string& message) {
    try {
        vLogError("Unable to write the " + what + " " + path + ": " + message, __LINE__);
        vShow("Unable to write the " + what + ":");
        vShow("    " + path);
        vShow("ERROR: " + message);
        TUserResponse("Kolvexer", "Unable to write the " + what + ":\r\n" + path + "\r\n\r\n" + message,
                      plat::MB_OK | plat::MB_ICONERROR);
    } catch (...) {
        // Logged where it could be; the run still ends.
    }
}

bool TCheckRun::bWaitForEnd(int64_t limitMs) {
    plat::IClock& clock = plat::clock();
    plat::GuiDispatcher& dispatcher = plat::GuiDispatcher::instance();
    const int64_t deadline = clock.nowMs() + limitMs;
    while (m_running && clock.nowMs() < deadline) {
        dispatcher.processMessages();
        // The poll timer drives the run; with no event loop to fire it (a
        // wait from a plain thread of tests) the step is taken here.
        vPoll();
        const int64_t left = deadline - clock.nowMs();
        // Until a hand-over comes or a thread (the worker) ends.
        if (m_running && left > 0)
            dispatcher.waitForCalls(
                static_cast<uint32_t>(std::min<int64_t>(left, plat::GuiDispatcher::GUI_WAIT_SLICE_MS)), true);
    }
    return !m_running;
}

int64_t TCheckRun::iStopWaitLimitMs() const {
    // The worker ends at its next stop check or step of a wait for the tool;
    // the longest it still goes on is an axis move under way, or the station
    // of a measurement that has already ended.
    const TCalRigTimings rig = m_window.rigPresenter().timings();
    return int64_t{rig.moveSettleMs} + rig.readTimeoutMs + TCollectDirectionData::STOP_LATENCY_MS +
           STOP_WAIT_MARGIN_MS;
}

void TCheckRun::vShow(const std::string& text) {
    m_window.controller().progressView().vShowMessage(text);
}
