/*
 * Runs the tool thread's action queue and builds the survey, measurement and data actions put on
 * it. The constructor creates the connection manager from the parts' connection and windows, then
 * hands it the modem-diagnostics settings read from the settings file. vRunNextAction runs the
 * front action and reports any exception. It then pops the action, clears the tool's busy flag and
 * asks the controller to refresh the views. With an empty queue it waits for a wake.
 */
#include "DeviceLibrary/QZCommunicators/QZToolActions.h"

#include <exception>
#include <utility>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/IniFile.h"
#include "Platform/ThreadChecker.h"

TQZToolActions::TQZToolActions(IToolServices& controller, TToolThreadParts& parts)
    : ICommActionsQueue(&controller.tool(), controller.progressView(), std::move(parts.actions)),
      m_data(controller.collectedData()), m_controller(controller), m_settings(controller.settingsManager()),
      m_tool(controller.tool()), m_view(controller.progressView()),
      m_log(TLogManager::pGetInstance()->pGetSoftwareLog()),
      m_manager(std::make_unique<TConnectionManager>(m_view, m_tool, std::move(parts.connection),
                                                     std::move(parts.windows))),
      m_idleTimer(std::move(parts.idleTimer)) {
    TModemDiagnosticsSettings diagnostics;
    // The diagnostics settings are read once, here, from the settings file's path.
    diagnostics.vLoadIni(plat::IniFile(m_settings.sGetSettingsIniPath()));
    m_manager->vSetModemDiagnostics(diagnostics);
}

TQZToolActions::~TQZToolActions() {
    // The actions hold shares of the link: they go before its owner.
    vDeleteActions();
    // The manager owns the link, so it is freed only after the actions holding shares of it are
    // gone.
    m_manager.reset();
}

void TQZToolActions::vRunNextAction() {
    KV_DCHECK_THREAD(ownThread().calledOnValidThread(), "the action queue runs on the tool thread only");
    if (!bHasActions()) {
        // iIdleWaitMs returns WAIT_FOREVER here, so an empty queue sleeps until woken instead of
        // polling.
        WaitForWake(iIdleWaitMs());
        return;
    }
    // The session stays awake while the tool works.
    if (m_idleTimer)
        m_idleTimer->reset();
    TQZActor running;
    // The action is run from a local copy of the front; the queue entry is removed only after the
    // run.
    vGetFront(running);
    try {
        running.vRun();
    } catch (...) {
        // Any exception is reported here, so none ends the thread's loop.
        vReportFailure(std::current_exception());
    }
    // Whatever happened, the queue moves on.
    vPopFront();
    // Busy is cleared after every action, success or failure.
    m_tool.vSetBusy(false);
    vUpdateViews();
}

uint32_t TQZToolActions::iIdleWaitMs() {
    return plat::WAIT_FOREVER;
}

// Picks a report by exception kind. No response shows the message and queues a connection check.
// Other link errors are logged, with a hint that depends on whether the link is a modem. Anything
// else asks the user to try again.
void TQZToolActions::vReportFailure(std::exception_ptr failure) {
    try {
        try {
            std::rethrow_exception(std::move(failure));
        } catch (const ENoResponse& e) {
            m_view.vShowMessage(e.message());
            vAddAction(actionFactory().pCheckConnection(*m_manager, m_view, &m_tool));
        } catch (const EConnException& e) {
            m_log->vLogError(e.message(), __FILE__, __LINE__);
            m_view.vShowMessage("Unable to communicate.");
            plat::Sleep(500);
            // The hint depends on whether the active connection's state is a modem link.
            if (m_manager->pGetActiveConnection()->pGetState()->bIsModem())
                m_view.vShowMessage("Line may be noisy. Wait for line to quiet down.");
            else
                m_view.vShowMessage("Make sure tool is connected and powered on.");
        } catch (const std::exception& e) {
            m_log->vLogError(e.what(), __FILE__, __LINE__);
            m_view.vShowMessage("Failed to complete action. Try again.");
        } catch (...) {
            m_log->vLogError("Unknown Exception", __FILE__, __LINE__);
            m_view.vShowMessage("Failed to complete action. Try again.");
        }
    } catch (const std::exception& e) {
        // The report itself failed (a text the GUI thread could not show):
        // logged, and the runner goes on.
        m_log->vLogError(std::string("Failure Not Reported: ") + e.what(), __FILE__, __LINE__);
    } catch (...) {
        m_log->vLogError("Failure Not Reported", __FILE__, __LINE__);
    }
}

void TQZToolActions::vStartSurvey() {
    vAddAction(actionFactory().pStartSurvey(m_manager->sharedCommunicator(), m_view, &m_tool, m_data,
                                            m_controller.depthTracker(), m_settings));
}

void TQZToolActions::vStopSurvey() {
    vAddAction(actionFactory().pStopSurvey(m_manager->sharedCommunicator(), m_view, &m_tool, m_controller));
}

void TQZToolActions::vUpdateSurveySettings() {
    vAddAction(actionFactory().pUpdateSurveySettings(m_manager->sharedCommunicator(), m_view, &m_tool, m_data,
                                                     m_settings));
}

void TQZToolActions::vRequestAccelData() {
    vAddUniqueAction(
        actionFactory().pAccelData(m_manager->sharedCommunicator(), m_view, &m_tool, m_controller));
}

void TQZToolActions::vRequestContinuousUpdate() {
    vAddUniqueAction(
        actionFactory().pContinuousUpdate(m_manager->sharedCommunicator(), m_view, &m_tool, m_controller));
}

void TQZToolActions::vStartWirelineMeasurement() {
    // On a tool that supports continuous mode and already has stations, a continuous update is
    // queued ahead of the measurement start.
    if (m_tool.bSupportsContinuous() && m_data.bHasStations())
        vRequestContinuousUpdate();
    vAddUniqueAction(actionFactory().pStartWirelineMeasurement(*m_manager, &m_tool, m_controller, m_view));
}

void TQZToolActions::vStopWirelineMeasurement() {
    vAddAction(actionFactory().pStopWirelineMeasurement(m_manager->sharedCommunicator(), m_view, &m_tool));
}

void TQZToolActions::vRequestLastGyroData() {
    vAddAction(actionFactory().pLastGyroData(m_manager->sharedCommunicator(), &m_tool, m_controller, m_view));
}

bool TQZToolActions::bIsConnected() {
    // Connected means the current communicator reports its link open.
    return m_manager->sharedCommunicator()->bIsOpen();
}

void TQZToolActions::vCancelAction() {
    // Acts on the link's cancel flag to end the transfer in progress; queued actions stay queued.
    m_manager->vCancelOverride();
}

void TQZToolActions::vUpdateViews() {
    // The views are refreshed by the controller, which receives this as a posted action.
    m_controller.vPostAction(PA_UPDATE_VIEWS);
}
