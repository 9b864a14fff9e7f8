/*
 * Opens a wireline or memory survey through a modal start window and reports the outcome. vExecute
 * has vShowStartWindow run on the GUI thread via TThread::Synchronize, then reads the tool's
 * survey state to pick its message. An idle survey on the tool counts as started. m_kind, set
 * through vSetSurveyKind before execution, decides whether the window opens a wireline or a memory
 * survey and which success message is shown.
 */
#include "DeviceLibrary/Actions/SurveyActions/StartSurveyAction.h"

#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/LongProgress/StartSurvey/StartSurveyForm.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Thread.h"

TStartSurveyAction::TStartSurveyAction(std::shared_ptr<ICommunicator> comm, TQZTool* tool,
                                       TCollectedData& data, TDepthTracker& tracker,
                                       TSettingsManager& settings, TProgressView* view,
                                       std::shared_ptr<IToolWindows> windows)
    : IQZToolCommAction(std::move(comm), view, tool), m_settings(settings), m_tracker(tracker), m_data(data),
      m_windows(std::move(windows)) {}

TStartSurveyAction::TStartSurveyAction(const TStartSurveyAction& other) = default;

TStartSurveyAction::~TStartSurveyAction() = default;

ICommAction* TStartSurveyAction::pClone() const {
    return new TStartSurveyAction(*this);
}

bool TStartSurveyAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    // Allowed only while no survey runs. A running survey must be stopped before a new one starts.
    if (tool->bIsNotSurveying())
        return true;
    view->vShowMessage("Survey has already been started. Stop survey to restart.");
    return false;
}

void TStartSurveyAction::vExecute() {
    TThread::Synchronize([this] { vShowStartWindow(); });
    TQZTool& tool = *pGetQZTool();
    // Anything other than an idle survey after the window closes means the start failed.
    if (!tool.bIsSurveyIdle())
        m_view->vShowMessage("Could not start survey.");
    else if (m_kind == skMemory)
        m_view->vShowMessage("Memory Survey started. Tool can now be disconnected.");
    else
        m_view->vShowMessage("Wireline Survey started. Ready to take measurements.");
}

void TStartSurveyAction::vShowStartWindow() {
    TQZTool& tool = *pGetQZTool();
    // Without windows no form runs. Tracking below then starts only if the tool already reports an
    // idle survey.
    if (m_windows) {
        TStartSurveyForm form(m_kind == skWireline, m_data, m_settings, tool, communicator());
        m_windows->iShowLongProgress(form);
    } else {
        m_log->vLogError("No Window To Start The Survey In", __FILE__, __LINE__);
    }
    // Depth tracking starts only once the window is done and the tool reports the survey started.
    if (tool.bIsSurveyIdle()) {
        m_tracker.vStartTracking();
        m_tracker.vUpdateViews();
    }
}
