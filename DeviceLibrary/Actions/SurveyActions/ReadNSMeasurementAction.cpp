/*
 * Turns the tool's reply to a wireline north-seeking measurement into stored survey data. The
 * static bReadMeasurement chains the steps: read the gyro packet, process it into a station, and
 * end the measurement (after fatal flags it only records the number). It then waits for the tool's
 * processed result, stores the station, and updates the compass and the well path. Only when that
 * read returns true does vExecute request a continuous update, save the survey file, finish the
 * measurement and restart the test encoder. The steps take the communicator, services and log as
 * arguments, so the last-gyro-data action can run the same read without an instance.
 */
#include "DeviceLibrary/Actions/SurveyActions/ReadNSMeasurementAction.h"

#include <exception>
#include <string>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Data/DataProcessor.h"
#include "DeviceLibrary/Data/JsonDataFile.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Packets/GyroDataPacket.h"
#include "DeviceLibrary/Packets/NSProcessedDataPacket.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"
#include "DeviceLibrary/QZCommunicators/QZToolThread.h"
#include "DeviceLibrary/QZCommunicators/ToolCommands.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "DeviceLibrary/SurveyData/ContReferenceStation.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Controls.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"

namespace {
// Pitch in hertz and length in milliseconds of the beep that vFinishMeasurement plays at the end
// of every finished measurement.
constexpr uint32_t FINISHED_BEEP_HZ = 432;
constexpr uint32_t FINISHED_BEEP_MS = 500;
/// Seconds the tool takes to process a measurement on board.
constexpr int32_t NS_PROCESSING_SECONDS = 5;
} // namespace

TReadNSMeasurementAction::TReadNSMeasurementAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                                                   TQZToolThread& toolThread, IToolServices& controller,
                                                   TQZTool* tool)
    : IQZToolCommAction(std::move(comm), view, tool), m_controller(controller), m_toolThread(toolThread) {}

TReadNSMeasurementAction::TReadNSMeasurementAction(const TReadNSMeasurementAction& other) = default;

TReadNSMeasurementAction::~TReadNSMeasurementAction() = default;

ICommAction* TReadNSMeasurementAction::pClone() const {
    return new TReadNSMeasurementAction(*this);
}

bool TReadNSMeasurementAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    // Refused unless a measurement is running, since otherwise no gyro packet is due.
    if (tool->bIsMeasuring())
        return true;
    view->vShowMessage("No NS Measurement data to receive. Start a measurement to collect data.");
    return false;
}

void TReadNSMeasurementAction::vExecute() {
    // A false read (no packet, or fatal flags) stops here. Nothing below runs: no continuous
    // update, no file save, no finishing step, no beep and no restart of the test encoder.
    if (!bReadMeasurement(pGetCommunicator(), m_controller, m_log))
        return;
    TQZTool& tool = *pGetQZTool();
    m_log->vLogDebug("Request Continuous Update", __FILE__, __LINE__);
    // Continuous updates are asked for only on tools that support them.
    if (tool.bSupportsContinuous())
        m_toolThread.vRequestContinuousUpdate();

    m_log->vLogDebug("Save Survey Data", __FILE__, __LINE__);
    // Any std::exception from building or saving the file is caught here, so the finishing steps
    // below still run.
    try {
        TJsonDataFile(m_controller.collectedData(), m_controller.settingsManager(), tool).vSave();
    } catch (const std::exception& e) {
        // The station is kept and goes into the file at the next save; the
        // measurement is still finished, so the next one can be taken.
        m_log->vLogError(std::string("Survey Data Not Saved: ") + e.what(), __FILE__, __LINE__);
        m_view->vShowMessage(std::string("Could not save survey data: ") + e.what());
    }

    m_log->vLogDebug("Finalize Measurement", __FILE__, __LINE__);
    bool continuous = false;
    {
        // The continuous-mode flag is copied out under the timer settings' mutex. The lock is then
        // released before vFinishMeasurement, which may queue a new measurement.
        const TTimerSettings& timers = *m_controller.settingsManager().TimerSettings;
        TMXLock lock(timers.GetMutex());
        continuous = timers.ContinuousMode;
    }
    vFinishMeasurement(tool, m_toolThread, continuous, m_log);

    m_log->vLogDebug("Restart Test Encoder", __FILE__, __LINE__);
    // Pairs with the pause of the test encoder made when the measurement was started.
    m_controller.depthTracker().vRestartTestEncoder();
}

bool TReadNSMeasurementAction::bReadMeasurement(ICommunicator* comm, IToolServices& controller,
                                                TLogFile* log) {
    TQZTool& tool = controller.tool();
    TCollectedData& data = controller.collectedData();

    log->vLogDebug("Read NS Measurement", __FILE__, __LINE__);
    TGyroDataPacket packet;
    // Without a gyro packet nothing is stored and no station is added.
    if (!bReadGyroPacket(comm, packet, controller, log))
        return false;

    log->vLogDebug("Process Data", __FILE__, __LINE__);
    TNSStation station;
    // ok is false only after fatal flags. It decides the compass update and the return value, but
    // the station is stored either way.
    const bool ok = bProcessGyroData(comm, packet, station, controller, log);
    // Set after processing because ProcessGyroData assigns a whole new station, which would
    // overwrite a time set earlier.
    station.vSetMeasurementTime(static_cast<int32_t>(tool.iGetMeasurementElapsed()));

    log->vLogDebug("Stop Measurement", __FILE__, __LINE__);
    if (packet.pGetModel()->bHasFatalFlags()) {
        // The reset has left the tool at its terminal and the program
        // without a survey: ending the measurement now would claim an idle
        // survey, and the next start would send a survey letter to a
        // terminal.
        tool.vSetMeasurementNumber(packet.iGetMeasurementNumber());
        log->vLogInfo("Measurement Stopped", __FILE__, __LINE__);
    } else {
        // Records the packet's measurement number on the tool and then stops the measurement.
        vEndMeasurement(tool, log, controller.progressView(), packet.iGetMeasurementNumber());
    }

    log->vLogDebug("Read In Pre-Processed", __FILE__, __LINE__);
    TNSProcessedDataPacket processed;
    // False when the tool model has no NS processing or the processed packet could not be read.
    // The plain station is then stored.
    const bool haveProcessed = bReadProcessedResult(comm, processed, controller);

    log->vLogDebug("Add Measurement To Survey Data", __FILE__, __LINE__);
    // A reference station is added only when there is both a processed result and continuous
    // support.
    if (haveProcessed && tool.bSupportsContinuous())
        vAddStationWithReference(data, station, controller.depthTracker(), processed);
    else
        vAddStation(data, station, controller.depthTracker());

    log->vLogDebug("Update Compass", __FILE__, __LINE__);
    // The compass is moved only by a processed station. After fatal flags the station holds just a
    // timestamp.
    if (ok)
        vUpdateCompass(station, data);

    log->vLogDebug("Update Well Path", __FILE__, __LINE__);
    // Runs even after fatal flags, using the station's timestamp to select it in the recalculated
    // data.
    vUpdateWellPath(data, station.iGetTimestamp(), *controller.settingsManager().TestingSettings);
    return ok;
}

bool TReadNSMeasurementAction::bReadGyroPacket(ICommunicator* comm, TGyroDataPacket& packet,
                                               IToolServices& controller, TLogFile* log) {
    // The packet-specific handlers come before the std::exception one. So a missing start byte,
    // another packet type or a failed conversion only log and return false, leaving the
    // measurement running. Only an unrecognised failure tells the user and stops the measurement.
    try {
        uint16_t letter = 0;
        packet.vRxPacket(comm, letter);
        log->vLogInfo("Gyro Data Packet Received", __FILE__, __LINE__);
        return true;
    } catch (const EFatalPacketFlagSet&) {
        // Read and decoded; the processing step deals with the flags.
        return true;
    } catch (const EStartingByteNotFound& e) {
        log->vLogError(e.what(), __FILE__, __LINE__);
        return false;
    } catch (const EUnexpectedPacketType& e) {
        log->vLogInfo(std::string("Other Data Packet Received - ") + e.what(), __FILE__, __LINE__);
        return false;
    } catch (const EPacketModelException& e) {
        log->vLogError("Packet Data Conversion Failed", __FILE__, __LINE__);
        log->vLogError(e.what(), __FILE__, __LINE__);
        return false;
    } catch (const std::exception& e) {
        log->vLogError("Unexpected response found for gyro data. Cancelling measurement.", __FILE__,
                       __LINE__);
        log->vLogError(e.what(), __FILE__, __LINE__);
        controller.progressView().vShowMessage("Could not update gyro data. Check communication.");
        // Only this path stops the measurement from within the packet read.
        controller.tool().vStopMeasurement();
        return false;
    }
}

bool TReadNSMeasurementAction::bProcessGyroData(ICommunicator* comm, const TGyroDataPacket& packet,
                                                TNSStation& station, IToolServices& controller,
                                                TLogFile* log) {
    // Precondition: the packet holds a decoded model, which a true bReadGyroPacket provides,
    // including the fatal-flag case.
    const TGyroDataModel& model = *packet.pGetModel();
    TQZTool& tool = controller.tool();
    TProgressView& view = controller.progressView();
    if (model.bHasFatalFlags()) {
        // Only the tool's timestamp is kept, so the time-depth entry and the well-path selection
        // in bReadMeasurement still have a time to work with.
        station.vSetTimestamp(static_cast<int32_t>(model.iGetTimestamp()));
        log->vLogError("Fatal Flags Set. Resetting Tool", __FILE__, __LINE__);
        view.vShowMessage("ERROR: Tool reported fatal error.Stopping survey. Check log files.");
        // Asks at once; only the asking matters, not the answer.
        // NOLINTNEXTLINE(bugprone-unused-raii)
        TUserResponse(
            "Fatal Flag Set",
            "Tool has reported an error in operation.\r\nCheck tool voltages. May be fixed by changing "
            "batteries.\r\n\r\nIf this problem persists, contact customer support. Resetting tool and "
            "software.",
            plat::MB_OK | plat::MB_ICONEXCLAMATION);
        // The reset comes after the message box. Returning false skips the compass update and
        // makes the whole read report failure.
        vResetToolAndState(comm, tool, &view);
        return false;
    }
    // A processor is built on each call, so the station uses the tool's calibration as it is now.
    TDataProcessor processor(controller.settingsManager(), tool.GetCalibration());
    station = processor.ProcessGyroData(model);
    return true;
}

void TReadNSMeasurementAction::vEndMeasurement(TQZTool& tool, TLogFile* log, TProgressView& view,
                                               int32_t packetNumber) {
    // The tool's measurement number now follows the packet, replacing the number guessed from the
    // status packet at the start. This is the number that a last-gyro-data request asks for.
    tool.vSetMeasurementNumber(packetNumber);
    tool.vStopMeasurement();
    view.vShowMessage("Measurement stopped.");
    log->vLogInfo("Measurement Stopped", __FILE__, __LINE__);
}

bool TReadNSMeasurementAction::bReadProcessedResult(ICommunicator* comm, TNSProcessedDataPacket& packet,
                                                    IToolServices& controller) {
    // Tool models without NS processing skip the countdown, so they do not wait
    // NS_PROCESSING_SECONDS.
    if (!controller.tool().bHasNSProcessing())
        return false;
    TProgressView& view = controller.progressView();
    view.vCountDown(NS_PROCESSING_SECONDS, "Waiting for NS Processing.");
    view.vShowMessage("Reading in results.");
    try {
        packet.vRxPacket(comm);
    } catch (const std::exception&) {
        return false;
    }
    view.vShowMessage("Results received.");
    return true;
}

int32_t TReadNSMeasurementAction::vAddStation(TCollectedData& data, const TNSStation& station,
                                              TDepthTracker& tracker) {
    // The tracker's depth is paired with the station's timestamp, so that dGetDepthAtTime in
    // vUpdateCompass can find it later by that time.
    const double depth = tracker.dGetMeasurementDepth();
    data.vAddTimeDepth(station.iGetTimestamp(), depth);
    // Returns the station's number in the collected data, which vAddStationWithReference uses to
    // link the reference station.
    return data.iAddNSStation(station);
}

void TReadNSMeasurementAction::vAddStationWithReference(TCollectedData& data, const TNSStation& station,
                                                        TDepthTracker& tracker,
                                                        const TNSProcessedDataPacket& processed) {
    // The reference station is keyed by the number the plain station just received.
    const int32_t number = vAddStation(data, station, tracker);
    data.vAddContReferenceStation(TContReferenceStation(number, *processed.pGetModel()));
}

void TReadNSMeasurementAction::vUpdateCompass(const TNSStation& station, TCollectedData& data) {
    const int32_t time = station.iGetTimestamp();
    // The toolface and inclination offsets are looked up at the station's time, while the azimuth
    // offset is taken without a time.
    const double toolfaceOffset = data.dGetTFOffset(time);
    const double inclinationOffset = data.dGetIncOffset(time);
    const double azimuthOffset = data.dGetAzOffset();
    const double depth = data.dGetDepthAtTime(time);
    const double temperature = station.dGetTemperature();
    // One shared compass instance receives every station's angles, offsets and depth.
    TCompassStation* compass = TCompassStation::pGetInstance();
    compass->vUpdateInclinationAndTemperature(station.dGetInclination(), inclinationOffset,
                                              station.dGetGravTF(), toolfaceOffset, temperature);
    compass->vUpdateAzimuth(station.dGetAzimuth(), azimuthOffset, station.dGetGyroTF());
    compass->vSetDepth(depth);
}

void TReadNSMeasurementAction::vUpdateWellPath(TCollectedData& data, int32_t timestamp,
                                               TTestingSettings& testing) {
    // The reference options are copied once, so all three values come from the same reading of the
    // settings.
    const TTestingSettings::TReferenceOptions references = testing.GetReferenceOptions();
    // The current section is cleared and the data recalculated before the new station is selected.
    // References are then assigned and continuous paths selected, and the well path is
    // recalculated last.
    data.vClearCurrentSection();
    data.vRecalculate(true);
    data.vSelectNSStation(timestamp);
    data.vAssignSectionReferences(references.applyReferences, references.backCorrection,
                                  references.threshold);
    data.vSelectContinuousPaths();
    data.GetWellPath().bRecalculate();
}

void TReadNSMeasurementAction::vFinishMeasurement(TQZTool& tool, TQZToolThread& toolThread, bool continuous,
                                                  TLogFile* log) {
    // The busy and activity marks are cleared before the views refresh, so the views no longer
    // show the measurement as in progress.
    tool.vSetBusy(false);
    tool.vClearActivity();
    toolThread.vUpdateViews();
    // A new start is queued only in continuous mode and only when no measurement is running, as
    // after vEndMeasurement stopped it.
    if (continuous && !tool.bIsMeasuring()) {
        log->vLogInfo("Continuous Mode", __FILE__, __LINE__);
        toolThread.vStartWirelineMeasurement();
    }
    // The beep comes last, after any new start has been queued.
    plat::beep(FINISHED_BEEP_HZ, FINISHED_BEEP_MS);
}
