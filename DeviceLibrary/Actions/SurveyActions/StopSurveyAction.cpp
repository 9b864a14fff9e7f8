/*
 * Ends a running survey once the operator has said Yes. vExecute asks first, stops depth tracking
 * and hands the link work to bSendStop. bSendStop sends the stop, marks the tool busy and waiting
 * while it counts down the reset, and ends the survey in the tool state and the collected data. It
 * then checks that the tool is back at its main prompt, and tries a reset to terminal mode when it
 * is not. vExecute clears the busy mark and asks the presenter for a digest only after bSendStop
 * returns true.
 */
#include "DeviceLibrary/Actions/SurveyActions/StopSurveyAction.h"

#include "DeviceLibrary/Actions/SurveyActions/QZWaitingRestore.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Public/QZSurveyCommand.h"
#include "DeviceLibrary/Presenters/QZPresenter.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"

namespace {
/// Seconds the tool takes to reset after the stop.
constexpr int32_t RESET_SECONDS = 5;
} // namespace

const char* const TStopSurveyAction::STOP_CAPTION = "Stop Survey?";
const char* const TStopSurveyAction::STOP_TEXT = "Are you sure you want to stop the currently running "
                                                 "survey?\r\n\r\nClick 'Yes' to stop the survey or 'No' "
                                                 "to continue it.";

TStopSurveyAction::TStopSurveyAction(std::shared_ptr<ICommunicator> comm, TQZTool* tool,
                                     IToolServices& controller, TProgressView* view)
    : ICommAction(std::move(comm), view, tool), m_controller(controller) {}

TStopSurveyAction::TStopSurveyAction(const TStopSurveyAction& other) = default;

TStopSurveyAction::~TStopSurveyAction() = default;

ICommAction* TStopSurveyAction::pClone() const {
    return new TStopSurveyAction(*this);
}

// The measuring check comes first, so during a measurement the operator is told to finish it
// rather than that no survey runs.
bool TStopSurveyAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    if (tool->bIsMeasuring()) {
        view->vShowMessage("Finish measurement before stopping survey.");
        return false;
    }
    if (tool->bIsNotSurveying()) {
        view->vShowMessage("A survey must be running to stop it.");
        return false;
    }
    return true;
}

void TStopSurveyAction::vExecute() {
    if (!bConfirmStop()) {
        m_log->vLogInfo("Stop Aborted By User", __FILE__, __LINE__);
        m_view->vShowMessage("Survey stop cancelled.");
        return;
    }
    // Tracking stops before the stop command goes out, and it stays stopped when the command
    // cannot be sent.
    m_controller.depthTracker().vStopTracking();
    if (!bSendStop()) {
        m_view->vShowMessage("Could not stop survey.");
        return;
    }
    m_view->vShowMessage("Survey stopped.");
    // The stop is over: the digest request is refused while the tool counts
    // as busy.
    m_tool->vSetBusy(false);
    m_controller.toolMenuPresenter().vRequestDigest();
}

// Any answer other than Yes cancels the stop.
bool TStopSurveyAction::bConfirmStop() {
    return TUserResponse(STOP_CAPTION, STOP_TEXT, plat::MB_YESNO | plat::MB_ICONQUESTION).iAnswer ==
           plat::IDYES;
}

bool TStopSurveyAction::bSendStop() {
    // The one communicator fetched here is used for the stop, the prompt check and the reset.
    ICommunicator* comm = pGetCommunicator();
    // On this failure neither the tool state nor the collected data has been touched yet.
    if (!bStopSurvey(comm)) {
        m_log->vLogError("Command Not Sent", __FILE__, __LINE__);
        m_view->vShowMessage("Make sure tool is connected to stop survey.");
        return false;
    }
    m_tool->vSetBusy(true);
    // The object lives until bSendStop returns, so it spans every return below.
    TQZWaitingRestore waiting(*m_tool, wkSurveyStop);
    // Posted after the busy and waiting marks are set, so the refreshed views can show them.
    m_controller.vPostAction(PA_UPDATE_VIEWS);
    m_log->vLogVerbose("Stop Signal Sent", __FILE__, __LINE__);
    // Gives the tool RESET_SECONDS, which is 5 seconds, before its prompt is checked.
    m_view->vCountDown(RESET_SECONDS, "Waiting for tool to reset.");

    // The survey ends in the tool state and the data here, whatever the checks below find.
    m_tool->vStopSurvey();
    TCollectedData& data = m_controller.collectedData();
    data.vSetRecording(false);
    data.vClearCurrentSection();
    data.vSelectContinuousPaths();

    // Starts false, so an ERxConn thrown by the check falls through to the reset.
    bool atPrompt = false;
    try {
        atPrompt = bIsAtMainPrompt(comm);
    } catch (const ERxConn&) {
        // No answer at all: the reset below is tried as for a wrong one.
    }
    if (atPrompt) {
        m_view->vShowMessage("Survey stopped.");
        m_log->vLogInfo("Survey Stopped", __FILE__, __LINE__);
        return true;
    }
    m_view->vShowMessage("No response from tool. Trying to reset.");
    m_log->vLogInfo("No Response On Survey Stop", __FILE__, __LINE__);
    bool reset = false;
    try {
        reset = bResetToTerminalMode(comm);
    } catch (const ERxConn&) {
        // A tool that stays silent is reported below like one that refuses.
    }
    if (reset) {
        m_view->vShowMessage("Survey stopped.");
        m_log->vLogInfo("Survey Stopped", __FILE__, __LINE__);
        return true;
    }
    // Both the prompt check and the reset failed, so vExecute skips the busy clear and the digest.
    m_view->vShowMessage("No response on resetting tool. Check communication.");
    m_log->vLogError("No Response For Stop Survey", __FILE__, __LINE__);
    return false;
}
