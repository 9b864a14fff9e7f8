/*
 * Builds the application's controller on the library presenter. The constructor first clears
 * temporary files left by interrupted saves, then builds the settings presenter and the
 * kept-between-runs settings in that order. The destructor ends the thread and frees them in
 * reverse order. The command line picks the connection from switch P, then the survey name and
 * folder from N and D. A flip-plane update is queued only after its two angles are checked.
 */
#include "Application/MainPresenter.h"

#include <exception>
#include <utility>

#include "Application/SaveLeftovers.h"
#include "Application/SetMeasurementTesting.h"
#include "Application/Settings/SettingsPresenter.h"
#include "Application/Settings/StickyKolvexSettings.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/Text.h"
#include "Platform/Timer.h"

TMainPresenter::TMainPresenter(const std::string& workingFolder, TToolThreadParts toolParts,
                               TCommandLine commandLine, std::unique_ptr<plat::IDeviceMonitor> depthMonitor,
                               std::unique_ptr<plat::ITimer> autoMeasureTimer)
    : IGyroToolPresenter(workingFolder, std::move(toolParts), std::move(depthMonitor)),
      m_commandLine(std::move(commandLine)) {
    // Leftovers are searched for in the data folder and in the survey data folder of the option
    // settings; the count is logged only when positive.
    const int leftovers =
        iRemoveSaveLeftovers(sGetDataFolder(), settingsManager().OptionSettings->sGetSurveyDataDirectory());
    if (leftovers > 0)
        vLog("Removed " + plat::intToStr(leftovers) + " temporary files of interrupted saves", __LINE__);
    m_settingsPresenter = std::make_unique<TSettingsPresenter>(*this, std::move(autoMeasureTimer));
    // Built from the settings manager, the tool and the log, so it needs the library objects the
    // base constructor has already made.
    m_stickySettings = std::make_unique<TStickyKolvexSettings>(settingsManager(), tool(), pGetLog());
    vIgnoreDepthTracking();
}

TMainPresenter::~TMainPresenter() {
    // The thread may still hand work to this object: it ends first.
    try {
        // Any exception from ending the thread is swallowed, so the destructor itself never
        // throws.
        vShutdown();
    } catch (...) {
    }
    // Freed in reverse order of building, and before the base class's objects, which are destroyed
    // after the members.
    m_stickySettings.reset();
    m_settingsPresenter.reset();
}

void TMainPresenter::vLog(const std::string& text, int line) {
    // With no log, the message is dropped.
    if (TLogFile* log = pGetLog())
        log->vLogInfo(text, SOURCE, line);
}

void TMainPresenter::vHandleInvalidSettings() {
    // The message comes first, then the Settings window; what bShowSettings returns is not used.
    progressView().vShowMessage(INVALID_SETTINGS_TEXT);
    m_settingsPresenter->bShowSettings();
}

void TMainPresenter::vUpdateViews() {
    // With no main window set, a view update does nothing.
    if (m_mainView)
        m_mainView->vRefreshView();
}

void TMainPresenter::vApplyCommandLine() {
    std::string value;
    // Text that is not an integer loads the saved connection, "3" connects serial port 3, and "0"
    // or a negative number connects D2XX. Without P, the saved connection is loaded as well.
    if (m_commandLine.bFindSwitch("P", value)) {
        vLog("Auto-Connect: " + value, __LINE__);
        int32_t port = 0;
        if (!plat::tryStrToInt(value, port)) {
            vLog("Load Connect" + value, __LINE__);
            vLoadConnection();
        } else if (port > 0) {
            vLog("Serial Connect" + value, __LINE__);
            vConnectSerial(port);
        } else {
            vLog("D2XX Connect" + value, __LINE__);
            vConnectD2XX();
        }
    } else {
        vLog("Load Connect", __LINE__);
        vLoadConnection();
    }
    // An empty N value leaves the survey name alone, but an empty D value still sets the folder.
    if (m_commandLine.bFindSwitch("N", value) && !value.empty()) {
        vLog("Auto-Set Name: " + value, __LINE__);
        settingsManager().OptionSettings->vSetSurveyName(value);
    }
    if (m_commandLine.bFindSwitch("D", value)) {
        vLog("Auto-Set Directory: " + value, __LINE__);
        settingsManager().OptionSettings->vSetSurveyDataDirectory(value);
    }
}

void TMainPresenter::vUpdateMeasurementTesting() {
    const TMeasurementSettings::TValues planes = settingsManager().SurveySettings->Measurement->GetValues();
    // An empty text means both angles are acceptable; otherwise the warning is logged (when there
    // is a log) and shown.
    const std::string error =
        TSetMeasurementTestingAction::sAngleError(planes.FlipPlane0, planes.FlipPlane180);
    if (!error.empty()) {
        if (TLogFile* log = pGetLog())
            log->vLogWarning(error, SOURCE, __LINE__);
        progressView().vShowMessage(error);
        return;
    }
    // The action is made with new and handed over by pointer.
    vAddAction(new TSetMeasurementTestingAction(*this));
}
