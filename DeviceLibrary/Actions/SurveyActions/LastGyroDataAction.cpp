/*
 * Asks the tool to send the gyro packet of its last measurement again and hands the reply to the
 * measurement read that TReadNSMeasurementAction shares. vExecute marks the tool as waiting for
 * last gyro data, posts a view update and checks that a measurement number exists. It then calls
 * bRequestLastGyroData, which repeats those steps, also requires a running survey, and runs the
 * request-and-read loop. Failures are logged and shown to the user. On success the station has
 * been stored by the shared read.
 */
#include "DeviceLibrary/Actions/SurveyActions/LastGyroDataAction.h"

#include "DeviceLibrary/Actions/SurveyActions/QZWaitingRestore.h"
#include "DeviceLibrary/Actions/SurveyActions/ReadNSMeasurementAction.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Public/QZSurveyCommand.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {
/// Requests of each packet number.
constexpr int32_t REQUEST_TRIES = 2;
} // namespace

TLastGyroDataAction::TLastGyroDataAction(std::shared_ptr<ICommunicator> comm, TQZTool* tool,
                                         IToolServices& controller, TProgressView* view)
    : ICommAction(std::move(comm), view, tool), m_controller(controller) {}

TLastGyroDataAction::TLastGyroDataAction(const TLastGyroDataAction& other) = default;

TLastGyroDataAction::~TLastGyroDataAction() = default;

ICommAction* TLastGyroDataAction::pClone() const {
    return new TLastGyroDataAction(*this);
}

bool TLastGyroDataAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    // The action is allowed only while a survey is on. Outside one, the user is told why and the
    // action is refused.
    if (!tool->bIsNotSurveying())
        return true;
    view->vShowMessage("Can only request last gyro data during a survey.");
    return false;
}

void TLastGyroDataAction::vExecute() {
    TQZWaitingRestore waiting(*m_tool, wkLastGyroData);
    m_controller.vPostAction(PA_UPDATE_VIEWS);
    if (!m_tool->bHasMeasurementNumber()) {
        m_log->vLogWarning("No Previous Gyro Data To Get", __FILE__, __LINE__);
        m_view->vShowMessage("No gyro data to get. Start a measurement to get gyro data.");
        return;
    }
    m_view->vStartProgress("Requesting last gyro data packet.");
    if (!bRequestLastGyroData()) {
        m_log->vLogError("Did Not Find Gyro Packet.", __FILE__, __LINE__);
        m_view->vShowMessage("Could not find last gyro packet.");
    }
}

bool TLastGyroDataAction::bRequestLastGyroData() {
    TQZWaitingRestore waiting(*m_tool, wkLastGyroData);
    m_controller.vPostAction(PA_UPDATE_VIEWS);
    if (!m_tool->bHasMeasurementNumber() || !m_tool->bIsSurveyRunning()) {
        m_view->vShowMessage("No gyro data to get. Start a measurement to get gyro data.");
        return false;
    }
    m_view->vStartProgress("Requesting last gyro data packet.");
    const int32_t number = m_tool->iGetMeasurementNumber();
    // Tries the last measurement number, then the one after it. A request that fails ends the
    // attempt at once, while a packet that arrives but cannot be read moves on to the next number.
    // For example, with number 7, 7 is asked for, then 8 if the read of 7 returned false.
    for (int32_t i = 0; i < 2; ++i) {
        // REQUEST_TRIES is handed on as the number of requests made for each packet number.
        if (!::bRequestLastGyroData(pGetCommunicator(), number + i, REQUEST_TRIES)) {
            m_view->vShowMessage("Could not find last gyro packet.");
            return false;
        }
        // True only when the station was processed. A false read after a packet did arrive falls
        // through to the next number, or to the final false.
        if (TReadNSMeasurementAction::bReadMeasurement(pGetCommunicator(), m_controller, m_log))
            return true;
    }
    return false;
}
