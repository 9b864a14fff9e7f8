/*
 * Runs the survey start worker inside the progress window and reports the outcome afterwards from
 * the tool's state. vCancel reaches the worker only through the link's cancel flag, and it does
 * nothing when the form was given no link.
 */
#include "DeviceLibrary/LongProgress/StartSurvey/StartSurveyForm.h"

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/LongProgress/StartSurvey/StartSurveyThread.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

TStartSurveyForm::TStartSurveyForm(bool wireline, TCollectedData& data, TSettingsManager& settings,
                                   TQZTool& tool, std::shared_ptr<ICommunicator> comm)
    : m_data(data), m_comm(std::move(comm)), m_packetsLog(TLogManager::pGetInstance()->pGetPacketsLog()),
      m_settings(settings), m_tool(tool), m_wireline(wireline) {
    vSetCaption("Start Survey");
}

TStartSurveyForm::~TStartSurveyForm() = default;

bool TStartSurveyForm::bRun() {
    {
        // The worker is scoped to this block, so its destructor joins it before m_tool is read
        // below.
        TStartSurveyThread worker(*this);
        vRunWorker(worker);
    }
    // The outcome is judged from the tool state because Execute does not hand back bStartSurvey's
    // result.
    if (m_tool.bIsSurveyRunning()) {
        vAddSuccess("Survey started.");
        vAddSuccess("Finished.");
        vAddSuccess("");
        return true;
    }
    vAddFailure("Survey not started.");
    vAddFailure("Finished.");
    vAddFailure("");
    return false;
}

void TStartSurveyForm::vCancel() {
    if (m_comm)
        m_comm->pGetState()->vSetCancel();
}
