/*
 * Fetches an accelerometer packet from the tool and converts its raw readings with a processor
 * built on the tool's calibration record. The inclination, gravity tool face and temperature are
 * then written, with the current depth, into the compass singleton. bUpdateAccelData does the
 * whole run while a waiting object for the tool is alive; vExecute only turns its result into a
 * message. Offsets come from the collected data at the computer's current time.
 */
#include "DeviceLibrary/Actions/SurveyActions/AccelDataAction.h"

#include <exception>
#include <string>

#include "DeviceLibrary/Actions/SurveyActions/QZWaitingRestore.h"
#include "DeviceLibrary/Data/QZDataProcessor.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Models/AccelDataModel.h"
#include "DeviceLibrary/Packets/AccelDataPacket.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Text.h"

TAccelDataAction::TAccelDataAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                                   IToolServices& controller, TQZTool* tool)
    : IQZToolCommAction(std::move(comm), view, tool), m_controller(controller) {}

TAccelDataAction::TAccelDataAction(const TAccelDataAction& other) = default;

TAccelDataAction::~TAccelDataAction() = default;

ICommAction* TAccelDataAction::pClone() const {
    return new TAccelDataAction(*this);
}

bool TAccelDataAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    if (tool->bIsNotSurveying()) {
        view->vShowMessage("Can only get accel data during a survey.");
        return false;
    }
    // Outside a survey the refusal is shown as a text; while measuring, the action is refused
    // silently.
    return !tool->bIsMeasuring();
}

void TAccelDataAction::vExecute() {
    if (bUpdateAccelData())
        m_view->vShowMessage("Accel data updated.");
    else
        m_view->vShowMessage("Could not get accel data.");
}

bool TAccelDataAction::bUpdateAccelData() {
    TQZTool& tool = *pGetQZTool();
    // Created before the views are refreshed and kept alive until every return below, the error
    // returns included.
    TQZWaitingRestore waiting(tool, wkUpdate);
    m_controller.vPostAction(PA_UPDATE_VIEWS);
    m_log->vLogInfo("Get Accel Data Packet", __FILE__, __LINE__);
    TAccelDataPacket packet;
    // Up to m_tries (3) attempts with request letter 'a'; a failure returns before any processing.
    if (!packet.bGetPacket(pGetCommunicator(), static_cast<uint8_t>(m_requestLetter), m_tries)) {
        m_log->vLogError("Could Not Get Accel Packet", __FILE__, __LINE__);
        m_view->vShowMessage("Could not get accel packet.");
        return false;
    }

    m_log->vLogInfo("Process Accel Data", __FILE__, __LINE__);
    TResultType result;
    // Exceptions from reading the model or processing are caught and treated as a processing
    // failure, so nothing reaches the compass.
    try {
        uint32_t x = 0, y = 0, z = 0;
        uint16_t temperature = 0;
        packet.pGetModel()->vGetAccelReadings(x, y, z, temperature);
        TQZDataProcessor processor(tool.GetCalibration().pGetCalRecord());
        const bool processed = processor.bProcessAccelData(x, y, z, temperature, result);
        m_log->vLogVerbose("Processed Accel Data", __FILE__, __LINE__);
        if (!processed) {
            m_log->vLogError("Could Not Process Accel Packet", __FILE__, __LINE__);
            m_view->vShowMessage("Could not process accel data.");
            return false;
        }
    } catch (const std::exception& e) {
        m_log->vLogError("Could Not Process Accel Packet", __FILE__, __LINE__);
        m_log->vLogError(e.what(), __FILE__, __LINE__);
        m_view->vShowMessage("Could not process accel data.");
        return false;
    }

    TCollectedData& data = m_controller.collectedData();
    // One timestamp, cast to int32_t, serves both offset lookups, so the tool face and inclination
    // offsets belong to the same moment.
    const auto now = static_cast<int32_t>(plat::clock().nowUnix());
    const double toolfaceOffset = data.dGetTFOffset(now);
    const double inclinationOffset = data.dGetIncOffset(now);
    // Depth is the tracker's current value, not one looked up by time.
    const double depth = m_controller.depthTracker().dGetCurrentDepth();

    m_log->vLogInfo("Update Compass", __FILE__, __LINE__);
    // The compass station is a single shared instance, so this update is seen by every reader of
    // it.
    TCompassStation* compass = TCompassStation::pGetInstance();
    compass->vUpdateInclinationAndTemperature(result.dGetInclination(), inclinationOffset,
                                              result.dGetGravityToolFace(), toolfaceOffset,
                                              result.dGetTemperature());
    compass->vSetDepth(depth);
    m_log->vLogInfo("Accel Data Updated: " + plat::formatFloat("000.000", result.dGetInclination()) + ", " +
                        plat::formatFloat("000.000", result.dGetGravityToolFace()),
                    __FILE__, __LINE__);
    return true;
}
