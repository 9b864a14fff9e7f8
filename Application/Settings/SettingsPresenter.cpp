/*
 * The Settings and Expert Options windows are each built, run modally and read back inside
 * TThread::Synchronize; the result is copied out through a captured local and acted on after
 * Synchronize returns. After any result other than cancel, the settings manager is saved, and the
 * controller is asked to send measurement or survey parameters depending on that result and the
 * survey's state. The Settings window also re-arms the auto-measure timer from the timer settings.
 * The timer's handler is vAutoMeasure, and m_stopped, set by vStop, is checked first by both
 * vApplyAutoMeasureTimer and vAutoMeasure.
 */
#include "Application/Settings/SettingsPresenter.h"

#include <QApplication>
#include <exception>
#include <memory>

#include "Application/Forms/ExpertSettings.h"
#include "Application/Forms/SettingsForm.h"
#include "Application/MainPresenter.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Qt/QtTimer.h"
#include "Platform/Thread.h"

namespace {

/// The window the settings dialogs are centred on: the program's main
/// window when it is up.
QWidget* dialogOwner() {
    QWidget* active = QApplication::activeWindow();
    // A hidden or absent active window gives null, so the dialog is then made without a parent.
    return active && active->isVisible() ? active : nullptr;
}

} // namespace

TSettingsPresenter::TSettingsPresenter(TMainPresenter& controller, std::unique_ptr<plat::ITimer> timer)
    : m_settings(controller.settingsManager()), m_controller(controller), m_tool(controller.tool()),
      m_log(controller.pGetLog()), m_timer(timer ? std::move(timer) : std::make_unique<plat::qt::QtTimer>()) {
    // The timer is disabled before its handler is set, so no tick reaches vAutoMeasure until
    // vApplyAutoMeasureTimer has read the timer settings; that call may also make one measurement
    // straight away.
    m_timer->setEnabled(false);
    m_timer->setHandler([this] { vAutoMeasure(); });
    vApplyAutoMeasureTimer();
}

TSettingsPresenter::~TSettingsPresenter() {
    // The handler captures this; disabling the timer and then clearing the handler leaves the
    // timer no way back into the destroyed presenter.
    m_timer->setEnabled(false);
    m_timer->setHandler({});
}

// Both helpers tag the line with SOURCE and do nothing when the controller gave no log.
void TSettingsPresenter::vVerbose(const char* text, int line) {
    if (m_log)
        m_log->vLogVerbose(text, SOURCE, line);
}

void TSettingsPresenter::vInfo(const char* text, int line) {
    if (m_log)
        m_log->vLogInfo(text, SOURCE, line);
}

bool TSettingsPresenter::bShowSettings() {
    vVerbose("Showing Settings", __LINE__);
    int16_t result = SETTINGS_CANCEL;
    // Any std::exception thrown while building or running the window is logged and turned into a
    // cancel, so it does not escape from inside Synchronize.
    TThread::Synchronize([&] {
        try {
            auto window = std::make_unique<TSettings>(dialogOwner(), m_settings);
            // The page index is kept across showings, so the window reopens on the page it was
            // last left on.
            window->vSetPageIndex(m_pageIndex);
            // The lock is decided once, when the window opens, from whether a survey is running at
            // that moment.
            if (m_tool.bIsSurveyRunning())
                window->vLockSurveyInputs();
            else
                window->vUnlockSurveyInputs();
            window->exec();
            m_pageIndex = window->iGetPageIndex();
            result = window->iGetResult();
        } catch (const std::exception& e) {
            if (m_log)
                m_log->vLogError(std::string("Settings Window: ") + e.what(), SOURCE, __LINE__);
            result = SETTINGS_CANCEL;
        }
    });
    m_settingsResult = result;
    if (result == SETTINGS_CANCEL) {
        vVerbose("Settings Update Cancelled", __LINE__);
        return false;
    }
    // A failed save is logged and not returned; the timer and tool updates below still run.
    try {
        m_settings.vSave();
    } catch (const std::exception&) {
        if (m_log)
            m_log->vLogError("Error Saving Settings", SOURCE, __LINE__);
    }
    // The timer is rebuilt on the GUI thread, where it runs, so a changed gyro switch or period
    // takes effect now.
    TThread::Synchronize([this] { vApplyAutoMeasureTimer(); });
    vVerbose("Finished Showing Settings", __LINE__);
    // Update-tool has the controller resend measurement testing and returns false, skipping the
    // survey-parameter check below.
    if (result == SETTINGS_UPDATE_TOOL) {
        m_controller.vUpdateMeasurementTesting();
        return false;
    }
    // Survey parameters are sent only while the survey is idle and the manager reports them out of
    // date; a running survey keeps the ones it has.
    if (m_tool.bIsSurveyIdle() && !m_settings.bToolParametersCurrent()) {
        m_controller.vUpdateSurveySettings();
        vVerbose("Updating Tool Settings", __LINE__);
    }
    vVerbose("Settings Updated And Saved", __LINE__);
    return true;
}

bool TSettingsPresenter::bShowExpertSettings() {
    vVerbose("Showing Testing", __LINE__);
    int16_t result = TExpertSettings::RESULT_CANCEL;
    TThread::Synchronize([&] {
        try {
            vVerbose("Showing Expert Settings", __LINE__);
            auto window = std::make_unique<TExpertSettings>(dialogOwner(), *m_settings.DisplaySettings,
                                                            *m_settings.SurveySettings->Measurement,
                                                            *m_settings.TestingSettings, m_log);
            // The sampling rate goes in and comes back separately and is written to the survey
            // settings only for Save or Send, so a cancel leaves it unchanged.
            window->vSetSamplingRate(m_settings.SurveySettings->iGetSamplingRate());
            window->exec();
            result = window->iGetResult();
            if (result == TExpertSettings::RESULT_SAVE || result == TExpertSettings::RESULT_SEND)
                m_settings.SurveySettings->vSetSamplingRate(window->iGetSamplingRate());
        } catch (const std::exception& e) {
            if (m_log)
                m_log->vLogError(std::string("Expert Options Window: ") + e.what(), SOURCE, __LINE__);
            result = TExpertSettings::RESULT_CANCEL;
        }
    });
    m_expertResult = result;
    if (result == TExpertSettings::RESULT_CANCEL)
        return false;
    try {
        m_settings.vSave();
    } catch (const std::exception&) {
        if (m_log)
            m_log->vLogError("Error Saving Settings", SOURCE, __LINE__);
    }
    // Save returns true without touching the tool. Send falls through, pushes parameters only
    // during a running survey whose parameters are out of date, and returns false.
    if (result == TExpertSettings::RESULT_SAVE)
        return true;
    if (m_tool.bIsSurveyRunning() && !m_settings.bToolParametersCurrent())
        m_controller.vUpdateSurveySettings();
    return false;
}

// Each call rebuilds the timer from scratch: it is disabled first and enabled again only when gyro
// updates are on.
void TSettingsPresenter::vApplyAutoMeasureTimer() {
    if (m_stopped)
        return;
    bool gyroUpdates = false;
    int32_t periodMs = 0;
    {
        TTimerSettings& timers = *m_settings.TimerSettings;
        TMXLock lock(timers.GetMutex());
        gyroUpdates = timers.GyroUpdates;
        periodMs = timers.iGetGyroTimerMs();
    }
    m_timer->setEnabled(false);
    if (!gyroUpdates)
        return;
    // With gyro updates on and a period of 30000 ms, the timer ticks every 30 s, and the direct
    // call below makes the first measurement now rather than 30 s later.
    m_timer->setInterval(periodMs);
    m_timer->setEnabled(true);
    vAutoMeasure();
}

void TSettingsPresenter::vAutoMeasure() {
    if (m_log)
        m_log->vLogAll("Auto Measure Timer", SOURCE, __LINE__);
    // A tick does nothing after vStop, while a survey is not idle, or while the tool is busy.
    if (m_stopped || !m_tool.bIsSurveyIdle() || m_tool.bIsBusy())
        return;
    // The tool thread is gone once the controller has exited.
    if (!m_controller.pGetToolThread())
        return;
    // Memory or wireline is chosen on each tick from the tool's current survey mode.
    if (m_tool.bIsMemorySurvey()) {
        m_controller.vStartMemoryMeasurement();
        vInfo("Memory Auto-Measure", __LINE__);
    } else {
        m_controller.vStartWirelineMeasurement();
        vInfo("Wireline Auto-Measure", __LINE__);
    }
}

void TSettingsPresenter::vStop() {
    // m_stopped also makes any later vApplyAutoMeasureTimer return early, so settings saved after
    // this cannot restart the timer.
    m_stopped = true;
    m_timer->setEnabled(false);
}
