/*
 * Starts one wireline measurement. It checks the modem link where there is one, switches on data
 * recording and checks the tool's voltages, asking the user whether to go on when they are low. It
 * then pauses the test encoder, sends the measurement letter as a survey command and reads a
 * status packet for the measurement number. Finally it waits out the optimal-bin phase and hands
 * the tool its time limit. The tool is marked busy and waiting for a measurement start during the
 * run, and after a failed check the busy mark is dropped and no command is sent. Reading the data
 * that follows is left to the measurement read action.
 */
#include "DeviceLibrary/Actions/SurveyActions/StartWirelineMeasurementAction.h"

#include "DeviceLibrary/Kernel/CancellableWait.h"
#include "DeviceLibrary/Actions/SurveyActions/QZWaitingRestore.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/QZSystemUpdate.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"

namespace {
/// Steps of the wait for the optimal-bin phase.
constexpr uint32_t START_WAIT_STEP_MS = 100;
} // namespace

// Maps MeasurementType 0 to 3 onto the letters sent to the tool. Any other value, negative or
// above 3, falls back to 'n', the same letter as type 1. For example, type 2 sends 'o'.
char TStartWirelineMeasurementAction::cMeasurementLetter(int measurementType) {
    switch (measurementType) {
    case 0:
        return 'm';
    case 1:
        return 'n';
    case 2:
        return 'o';
    case 3:
        return 't';
    default:
        return 'n';
    }
}

TStartWirelineMeasurementAction::TStartWirelineMeasurementAction(TConnectionManager& manager, TQZTool* tool,
                                                                 IToolServices& controller,
                                                                 TProgressView* view)
    : IQZToolCommAction(manager.sharedCommunicator(), view, tool), m_settings(controller.settingsManager()),
      m_controller(controller), m_manager(manager) {}

TStartWirelineMeasurementAction::TStartWirelineMeasurementAction(
    const TStartWirelineMeasurementAction& other) = default;

TStartWirelineMeasurementAction::~TStartWirelineMeasurementAction() = default;

ICommAction* TStartWirelineMeasurementAction::pClone() const {
    return new TStartWirelineMeasurementAction(*this);
}

bool TStartWirelineMeasurementAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    // Refused outside a survey and while a measurement already runs.
    if (tool->bIsNotSurveying()) {
        view->vShowMessage("Measurements can only be made during a survey.");
        return false;
    }
    if (tool->bIsMeasuring()) {
        view->vShowMessage("A measurement is already started.");
        return false;
    }
    return true;
}

void TStartWirelineMeasurementAction::vExecute() {
    TQZTool& tool = *pGetQZTool();
    m_log->vLogInfo("Starting Measurement", __FILE__, __LINE__);
    // The guard clears the waiting flags on every return, including the early ones below.
    TQZWaitingRestore waiting(tool, wkMeasurementStart);
    tool.vSetBusy(true);
    m_controller.vPostAction(PA_UPDATE_VIEWS);
    m_log->vLogDebug("View Updated - Confirm Communication", __FILE__, __LINE__);

    // The busy mark is cleared by hand on each failed check because no guard resets it. On success
    // it stays set until vFinishMeasurement clears it.
    if (!bCheckModem()) {
        tool.vSetBusy(false);
        m_view->vShowMessage("Unable to communicate with modem");
        return;
    }
    m_controller.collectedData().vSetRecording(true);
    m_log->vLogDebug("Check Voltages", __FILE__, __LINE__);
    if (!bCheckVoltages()) {
        tool.vSetBusy(false);
        m_view->vShowMessage("Unable to communicate with tool or batteries too low.");
        return;
    }
    // Paused for the measurement and restarted by the read action once the data has been handled.
    m_controller.depthTracker().vPauseTestEncoder();
    vStartMeasurement();
    m_log->vLogDebug("Measurement Started", __FILE__, __LINE__);
    m_view->vShowMessage("Measurement has started.");
}

bool TStartWirelineMeasurementAction::bCheckModem() {
    ICommunicator* comm = pGetCommunicator();
    // Links that are not a modem skip the modem check and pass.
    if (!comm->pGetState()->bIsModem())
        return true;
    m_view->vStartProgress("Updating modem status.");
    if (!TModemCommunicator::bUpdateModemStatus(comm, m_view))
        return false;
    m_view->vShowMessage("Modem status updated.");
    vUpdateModemPower(comm, m_manager.bGetToolPowerOn(), m_manager.bGetLowPowerLevel(), m_view);
    m_view->vShowMessage("Modem state validated. Continuing measurement.");
    return true;
}

bool TStartWirelineMeasurementAction::bCheckVoltages() {
    TQZTool& tool = *pGetQZTool();
    m_view->vUpdateProgress(25, "Checking tool voltages.");
    m_log->vLogInfo("Checking Tool Voltages", __FILE__, __LINE__);
    TQZSystemUpdate update;
    // m_tries is handed on as the try count for the voltage update.
    if (!update.bUpdate(pGetCommunicator(), tool, m_tries)) {
        m_view->vShowMessage("Could not get system voltages from tool. Can't start measurement.");
        m_log->vLogError("Can't Get System Voltages", __FILE__, __LINE__);
        // An OK box only: the measurement never starts without fresh voltages.
        // Asks at once; only the asking matters, not the answer.
        // NOLINTNEXTLINE(bugprone-unused-raii)
        TUserResponse(
            "Failed To Get Tool Voltages?",
            "Unable to update the tool's voltages!\r\rPlease check communications before continuing.",
            plat::MB_OK | plat::MB_ICONERROR);
        m_view->vShowMessage("Measurement not started. Unable to get tool voltages.");
        return false;
    }
    if (tool.bIsVoltageLow()) {
        // Low voltage does not refuse on its own: only a Yes from the user lets the measurement go
        // on.
        const TUserResponse answer("Voltage on tool is too low!",
                                   "The system voltage and battery voltage are both below operational levels "
                                   "for taking a measurement. "
                                   "Check batteries. Are you sure you want to continue?",
                                   plat::MB_YESNO | plat::MB_ICONEXCLAMATION);
        if (answer.iAnswer == plat::IDYES)
            return true;
        m_view->vShowMessage("Measurement stopped. Tool voltages are too low.");
        m_log->vLogWarning("Measurement Stopped. Tool Voltages Are Too Low.", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void TStartWirelineMeasurementAction::vSendMeasurementCommand() {
    int type = 0;
    {
        const TMeasurementSettings& measurement = *m_settings.SurveySettings->Measurement;
        TMXLock lock(measurement.GetMutex());
        type = measurement.MeasurementType;
    }
    // The letter is sent as a survey-kind command, with the type read under the measurement
    // settings' lock.
    pGetCommunicator()->vTxCommand(static_cast<uint8_t>(cMeasurementLetter(type)), ckSurvey);
}

void TStartWirelineMeasurementAction::vStartMeasurement() {
    TQZTool& tool = *pGetQZTool();
    ICommunicator* comm = pGetCommunicator();
    vSendMeasurementCommand();
    m_view->vUpdateProgress(50, "Preparing for measurement.");
    plat::IClock& clock = plat::clock();
    // The start time is taken after the command and before the status read, so time spent reading
    // status counts toward the wait. With a wait of 30 started at T, the wait ends once the clock
    // reaches T+30, however long the read took.
    const int64_t start = clock.nowUnix();
    const int32_t wait = m_settings.iGetOptimalMeasurementTime();

    m_log->vLogVerbose("Wait For Status", __FILE__, __LINE__);
    TStatusPacket status;
    // The next measurement number is the tool's count plus one, so a count of 4 gives 5. If the
    // status read fails, the number is left unchanged and only an error is logged.
    if (status.bRxPacket(comm))
        tool.vSetMeasurementNumber(status.iGetMeasurementCount() + 1);
    else
        m_log->vLogError("Unexpected Response From Tool", __FILE__, __LINE__);

    // The tool runs the optimal-bin phase first; a cancel (Stop, a removed
    // device, the program closing) ends the wait.
    vWaitUnlessCancelled(
        comm, [&] { return clock.nowUnix() >= start + wait; }, START_WAIT_STEP_MS);

    // On a modem link the modem's timeout, integer-divided by 1000, is added to the limit. For
    // example, a limit of 120 with a modem timeout of 15000 gives 135.
    int32_t limit = m_settings.iGetMeasurementTimeout();
    TConnectionState* state = comm->pGetState();
    if (state->bIsModem())
        limit += static_cast<int32_t>(state->iGetTimeout() / 1000);
    tool.vStartWirelineMeasurement(limit);
    m_view->vShowMessage("Measurement started. Waiting for data packet from tool");
    m_log->vLogInfo("Measurement Started", __FILE__, __LINE__);
}
