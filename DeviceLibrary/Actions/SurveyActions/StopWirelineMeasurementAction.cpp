/*
 * Asks the tool to end a running wireline measurement early. vExecute gets the operator's Yes,
 * then bSendStop sends the stop command. Only when the command went out does bSendStop mark the
 * tool as waiting for the measurement's stop and record that a stop was sent.
 */
#include "DeviceLibrary/Actions/SurveyActions/StopWirelineMeasurementAction.h"

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Public/QZSurveyCommand.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"

const char* const TStopWirelineMeasurementAction::STOP_CAPTION = "Stop Measurement?";
const char* const TStopWirelineMeasurementAction::STOP_TEXT =
    "Are you sure you want to stop this measurement?";

TStopWirelineMeasurementAction::TStopWirelineMeasurementAction(std::shared_ptr<ICommunicator> comm,
                                                               TProgressView* view, TQZTool* tool)
    : ICommAction(std::move(comm), view, tool) {}

TStopWirelineMeasurementAction::TStopWirelineMeasurementAction(const TStopWirelineMeasurementAction& other) =
    default;

TStopWirelineMeasurementAction::~TStopWirelineMeasurementAction() = default;

ICommAction* TStopWirelineMeasurementAction::pClone() const {
    return new TStopWirelineMeasurementAction(*this);
}

// A running wireline measurement is the only condition checked; the survey state is not looked at.
bool TStopWirelineMeasurementAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    if (tool->bIsWirelineMeasurement())
        return true;
    view->vShowMessage("No measurement running.");
    return false;
}

void TStopWirelineMeasurementAction::vExecute() {
    if (!bConfirmStop()) {
        m_log->vLogInfo("Stop Measurement Cancelled", __FILE__, __LINE__);
        m_view->vShowMessage("Stop Measurement Cancelled.");
        return;
    }
    // The result is not used here, because bSendStop shows its own message for both outcomes.
    bSendStop();
}

bool TStopWirelineMeasurementAction::bConfirmStop() {
    return TUserResponse(STOP_CAPTION, STOP_TEXT, plat::MB_YESNO | plat::MB_ICONQUESTION).iAnswer ==
           plat::IDYES;
}

bool TStopWirelineMeasurementAction::bSendStop() {
    m_log->vLogVerbose("Exiting Measurement", __FILE__, __LINE__);
    // When the command cannot be sent, the tool state is left as it was.
    if (!bStopWirelineMeasurement(pGetCommunicator())) {
        m_log->vLogWarning("Not Connected", __FILE__, __LINE__);
        m_view->vShowMessage("Must be connected to tool to stop measurement.");
        return false;
    }
    m_view->vShowMessage("Stop signal sent. Waiting for tool to complete flip.");
    m_log->vLogInfo("Measurement Stopping", __FILE__, __LINE__);
    // Both marks are set only after the command went out.
    m_tool->vSetWaitingForMeasurementStop();
    m_tool->vSetStopSent(true);
    return true;
}
