/*
 * Sends the survey parameters to a surveying tool once the operator agrees. bCanExecute allows it
 * only during a survey and outside a measurement. vExecute asks the operator, then bSendSettings
 * has a TSettingsUpdater send the manager's settings over the current link. On success it appends
 * the updater's packet text to the collected data's settings updates.
 */
#include "DeviceLibrary/Actions/SurveyActions/UpdateSurveySettingsAction.h"

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/QZCommunicators/SettingsUpdater.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"

const char* const TUpdateSurveySettingsAction::UPDATE_CAPTION = "Update survey settings?";
const char* const TUpdateSurveySettingsAction::UPDATE_TEXT =
    "Are you sure you want to update the survey parameters you are using?";

TUpdateSurveySettingsAction::TUpdateSurveySettingsAction(std::shared_ptr<ICommunicator> comm, TQZTool* tool,
                                                         TCollectedData& data, TSettingsManager& settings,
                                                         TProgressView* view)
    : ICommAction(std::move(comm), view, tool), m_settings(settings), m_data(data) {}

TUpdateSurveySettingsAction::TUpdateSurveySettingsAction(const TUpdateSurveySettingsAction& other) = default;

TUpdateSurveySettingsAction::~TUpdateSurveySettingsAction() = default;

ICommAction* TUpdateSurveySettingsAction::pClone() const {
    return new TUpdateSurveySettingsAction(*this);
}

// The survey check comes first, so a tool that is not surveying gets that message even when other
// conditions also fail.
bool TUpdateSurveySettingsAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    if (tool->bIsNotSurveying()) {
        view->vShowMessage("Survey settings can only be updated after survey starts.");
        return false;
    }
    if (tool->bIsMeasuring()) {
        view->vShowMessage("Survey settings can't be updated during a measurement.");
        return false;
    }
    return true;
}

void TUpdateSurveySettingsAction::vExecute() {
    if (!bConfirmUpdate()) {
        m_log->vLogInfo("Update Cancel By User", __FILE__, __LINE__);
        m_view->vShowMessage("Survey parameters not updated.");
        return;
    }
    // The result is not needed here, because bSendSettings tells the operator both ways.
    bSendSettings();
}

bool TUpdateSurveySettingsAction::bConfirmUpdate() {
    return TUserResponse(UPDATE_CAPTION, UPDATE_TEXT, plat::MB_YESNO | plat::MB_ICONQUESTION).iAnswer ==
           plat::IDYES;
}

bool TUpdateSurveySettingsAction::bSendSettings() {
    m_view->vStartProgress("Updating survey settings used by tool.");
    // A fresh updater is made for each send, and its packet text is read from this same instance
    // afterwards.
    TSettingsUpdater updater;
    if (!updater.bUpdate(pGetCommunicator(), m_settings)) {
        m_view->vShowMessage("Failed to update settings.");
        // A failure leaves the collected data unchanged.
        m_log->vLogInfo("Failed To Update Settings", __FILE__, __LINE__);
        return false;
    }
    // This is reached only after bUpdate returned true, so the list holds only texts of updates
    // the updater reported as done.
    m_data.vAddSettingsUpdate(updater.sGetPacketText());
    m_view->vShowMessage("Settings updated.");
    m_log->vLogInfo("Settings Updated", __FILE__, __LINE__);
    return true;
}
