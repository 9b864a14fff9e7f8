/*
 * Sends the survey's two flip-plane angles to the tool over its communicator, reading the settings
 * when the action runs rather than when it is made. bCanExecute gates the run on survey state and
 * angle range. vExecute sends the write command, each zero-padded angle with its echo checked by
 * bSendAngle, and always the fixed count of carriage returns. The result is kept for bConfirmed
 * and shown on the progress view. Copies share the same settings reference.
 */
#include "Application/SetMeasurementTesting.h"

#include <vector>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Text.h"

namespace {

// With no active connection the action is built with a null communicator.
std::shared_ptr<ICommunicator> controllerLink(IGyroToolPresenter& controller) {
    TActiveConnection* connection = controller.pGetActiveConnection();
    return connection ? connection->sharedCommunicator() : nullptr;
}

/// Bytes as the log shows them: printable characters as they are, others
/// as <hex>.
std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // Bytes 32 to 126 pass as characters; any other byte, such as carriage return 13, becomes
        // two hex digits in angle brackets.
        if (c >= 32 && c < 127)
            out += static_cast<char>(c);
        else
            out += "<" + plat::intToHex(c, 2) + ">";
    }
    return out;
}

} // namespace

// The survey settings must hold measurement settings: the pointer is dereferenced without a check.
TSetMeasurementTestingAction::TSetMeasurementTestingAction(IGyroToolPresenter& controller)
    : TSetMeasurementTestingAction(controllerLink(controller), &controller.progressView(), &controller.tool(),
                                   *controller.settingsManager().SurveySettings->Measurement) {}

TSetMeasurementTestingAction::TSetMeasurementTestingAction(std::shared_ptr<ICommunicator> comm,
                                                           TProgressView* view, TQZTool* tool,
                                                           TMeasurementSettings& flipPlanes)
    : IQZToolCommAction(std::move(comm), view, tool), m_flipPlanes(flipPlanes) {}

// m_confirmed is not copied, so every copy, including each pClone result, starts unconfirmed.
TSetMeasurementTestingAction::TSetMeasurementTestingAction(const TSetMeasurementTestingAction& other)
    : IQZToolCommAction(other), m_flipPlanes(other.m_flipPlanes) {}

TSetMeasurementTestingAction::~TSetMeasurementTestingAction() = default;

ICommAction* TSetMeasurementTestingAction::pClone() const {
    return new TSetMeasurementTestingAction(*this);
}

// Flip Plane 0 is checked first and only the first bad angle is named: (2000, -5) gives "Flip
// Plane 0 of 2000 is not a flip plane from 0 to 1800."
std::string TSetMeasurementTestingAction::sAngleError(int32_t flipPlane0, int32_t flipPlane180) {
    const std::string range =
        " is not a flip plane from " + plat::intToStr(MIN_ANGLE) + " to " + plat::intToStr(MAX_ANGLE) + ".";
    if (!bIsValidAngle(flipPlane0))
        return "Flip Plane 0 of " + plat::intToStr(flipPlane0) + range;
    if (!bIsValidAngle(flipPlane180))
        return "Flip Plane 180 of " + plat::intToStr(flipPlane180) + range;
    return {};
}

std::string TSetMeasurementTestingAction::sAngleText(int32_t angle) {
    std::string text = plat::intToStr(angle);
    // Pads only; longer text is never cut. 45 gives "00045", while -5 gives "000-5", which
    // bSendAngle never sends.
    if (text.size() < ANGLE_WIDTH)
        text.insert(0, ANGLE_WIDTH - text.size(), '0');
    return text;
}

bool TSetMeasurementTestingAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    // A null tool argument falls back to the action's own tool.
    TQZTool& qz = *(tool ? tool : pGetQZTool());
    if (qz.bIsNotSurveying()) {
        if (view)
            view->vShowMessage(NO_SURVEY_TEXT);
        return false;
    }
    // A running measurement refuses without any message, unlike the no-survey case.
    if (qz.bIsMeasuring())
        return false;
    const TMeasurementSettings::TValues planes = m_flipPlanes.GetValues();
    const std::string error = sAngleError(planes.FlipPlane0, planes.FlipPlane180);
    if (!error.empty()) {
        m_log->vLogWarning(error, SOURCE, __LINE__);
        if (view)
            view->vShowMessage(error);
        return false;
    }
    return true;
}

void TSetMeasurementTestingAction::vExecute() {
    // Cleared first, so a run that throws part-way leaves the action unconfirmed.
    m_confirmed = false;
    const TMeasurementSettings::TValues planes = m_flipPlanes.GetValues();
    m_log->vLogInfo("Update Measurement Testing", SOURCE, __LINE__);
    m_comm->vTxCommand('w', ckSurvey);

    m_log->vLogInfo("Set Flip Angle 0: " + plat::intToStr(planes.FlipPlane0), SOURCE, __LINE__);
    // The second angle is sent only after the first was echoed back correctly.
    bool confirmed = bSendAngle(planes.FlipPlane0, "Flip Plane 0");
    if (confirmed) {
        m_log->vLogInfo("Set Flip Angle 180: " + plat::intToStr(planes.FlipPlane180), SOURCE, __LINE__);
        confirmed = bSendAngle(planes.FlipPlane180, "Flip Plane 180");
    }

    // The prompts still open (all of them after a refused angle) keep the
    // tool's defaults; this also leaves the dialogue in a known state.
    for (int i = 0; i < DEFAULT_RETURNS; ++i) {
        m_log->vLogInfo("Set To Default", SOURCE, __LINE__);
        // Pending input is discarded before each return.
        m_comm->vFlushRxQuiet();
        m_comm->vTxChar(13);
    }

    // Set only after the returns, so bConfirmed is true only for a run that sent both angles and
    // all the returns.
    m_confirmed = confirmed;
    m_view->vShowMessage(confirmed ? DONE_TEXT : FAILED_TEXT);
}

bool TSetMeasurementTestingAction::bSendAngle(int32_t angle, const char* label) {
    const std::string text = sAngleText(angle);
    // Checked again here: nothing outside the range goes to the tool,
    // whatever changed the settings since the action was allowed to run.
    if (!bIsValidAngle(angle)) {
        const std::string error = std::string(label) + " of " + plat::intToStr(angle) + " was not sent.";
        m_log->vLogError(error, SOURCE, __LINE__);
        m_view->vShowMessage(error);
        return false;
    }
    // Old input is flushed first, so only the reply to this angle is compared.
    m_comm->vFlushRxQuiet();
    m_comm->vTxString(text);
    // The buffer starts zeroed, so bytes the tool never sent stay zero, make the comparison fail,
    // and are reported as hex.
    std::vector<uint8_t> echo(text.size() + 1, 0);
    m_comm->vReadNumChars(echo.data(), static_cast<uint32_t>(text.size()), 1);
    const std::string echoed(reinterpret_cast<const char*>(echo.data()), text.size());
    if (echoed == text)
        return true;
    const std::string error =
        std::string(label) + " not confirmed: sent " + text + ", the tool echoed " + printable(echoed) + ".";
    m_log->vLogError(error, SOURCE, __LINE__);
    m_view->vShowMessage(error);
    return false;
}
