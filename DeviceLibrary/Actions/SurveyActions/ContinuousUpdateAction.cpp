/*
 * Collects one continuous gyro update per run. vExecute first makes sure depth tracking runs, or
 * that going without it is accepted; then bGetUpdate fetches the packet. vAddToSurveyData waits
 * for the computer's clock to pass the update's time and stores it as a continuous station.
 * vUpdateCompass copies the stored attitude and depth into the compass singleton.
 * g_askAboutMissingDepth is shared by all instances and remembers a declined question until it is
 * reset.
 */
#include "DeviceLibrary/Actions/SurveyActions/ContinuousUpdateAction.h"

#include <atomic>
#include <string>

#include "DeviceLibrary/Kernel/CancellableWait.h"
#include "DeviceLibrary/Actions/SurveyActions/QZWaitingRestore.h"
#include "DeviceLibrary/Data/QZDataProcessor.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Models/ContGyroUpdateModel.h"
#include "DeviceLibrary/Packets/ContGyroUpdatePacket.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "DeviceLibrary/SurveyData/ContinuousStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"

namespace {
// Shared by all instances and clones; once false, bAskContinueWithoutDepth answers no without
// asking.
std::atomic<bool> g_askAboutMissingDepth{true};
/// Pause after switching depth tracking on.
constexpr uint32_t TRACKING_START_MS = 1000;
} // namespace

void TContinuousUpdateAction::vResetAskAboutMissingDepth() {
    g_askAboutMissingDepth.store(true);
}

TContinuousUpdateAction::TContinuousUpdateAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                                                 IToolServices& controller, TQZTool* tool)
    : IQZToolCommAction(std::move(comm), view, tool), m_controller(controller) {}

TContinuousUpdateAction::TContinuousUpdateAction(const TContinuousUpdateAction& other) = default;

TContinuousUpdateAction::~TContinuousUpdateAction() = default;

ICommAction* TContinuousUpdateAction::pClone() const {
    return new TContinuousUpdateAction(*this);
}

bool TContinuousUpdateAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    // Outside a survey it refuses silently, unlike the missing-reference case.
    if (tool->bIsNotSurveying())
        return false;
    if (m_controller.collectedData().iGetNSStationCount() == 0) {
        view->vShowMessage("Collect an NS reference before continuous data.");
        return false;
    }
    return !tool->bIsMeasuring();
}

void TContinuousUpdateAction::vExecute() {
    m_log->vLogInfo("Continuous Update Action", __FILE__, __LINE__);
    // When tracking is missing or has only just been started, the operator's consent decides
    // whether this run goes on.
    if (!bCheckDepthTracking()) {
        if (!bAskContinueWithoutDepth()) {
            // Reached both when the operator declines and, later, whenever the question is
            // skipped, so the timed updates are stopped each time.
            m_controller.settingsManager().TimerSettings->vStopAccelUpdates();
            return;
        }
        m_view->vShowMessage("Updating continuous information without depth tracking.");
        m_controller.vIgnoreDepthTracking();
    }
    m_log->vLogDebug("Requesting Cont Update Packet", __FILE__, __LINE__);
    TContGyroUpdatePacket packet;
    if (!bGetUpdate(packet)) {
        m_view->vShowMessage("Could not get continuous data.");
        return;
    }
    m_log->vLogDebug("Add Cont Update To Survey Data", __FILE__, __LINE__);
    // The returned time keys the compass update to the station just stored.
    const int32_t time = vAddToSurveyData(packet);
    m_log->vLogDebug("Update Compass", __FILE__, __LINE__);
    vUpdateCompass(time);
    m_view->vShowMessage("Continuous update added to survey data.");
}

bool TContinuousUpdateAction::bCheckDepthTracking() {
    // The controller's ignore flag wins over the tracker's state.
    if (m_controller.depthTrackingIgnored())
        return true;
    TDepthTracker& tracker = m_controller.depthTracker();
    if (!tracker.bIsEncoderConnected()) {
        m_view->vShowMessage("Set up depth tracking to collect continuous data.");
        return false;
    }
    if (tracker.bIsTracking())
        return true;
    // Starting tracking still returns false below, so vExecute goes on to the operator's question
    // in this same run.
    tracker.vStartTracking();
    m_view->vShowMessage("Turning on depth tracking.");
    // Blocks the tool thread for TRACKING_START_MS (1000 ms).
    plat::Sleep(TRACKING_START_MS);
    m_view->vShowMessage("Depth tracking started. Please try again.");
    return false;
}

bool TContinuousUpdateAction::bAskContinueWithoutDepth() {
    // Once declined, later calls return false without showing the dialog.
    if (!g_askAboutMissingDepth.load())
        return false;
    const TUserResponse answer(
        "Continue collecting continuous updates?",
        "Are you sure you want to collect continuous updates without depth information?\r\n\r\nClick 'Yes' "
        "to "
        "continue collecting continuous updates without depth information.\r\nClick 'No' to abort and skip "
        "collecting continuous updates. NOTE: To collect continuous updates again you will need to restart "
        "the "
        "software.",
        plat::MB_YESNO | plat::MB_ICONQUESTION);
    // Any answer other than IDYES counts as declining.
    if (answer.iAnswer == plat::IDYES)
        return true;
    // As the question says: skipped until the program restarts. The ignore
    // flag stays as it was, so an update queued later is skipped too.
    g_askAboutMissingDepth.store(false);
    return false;
}

bool TContinuousUpdateAction::bGetUpdate(TContGyroUpdatePacket& packet) {
    // The waiting object lives only for this fetch, so it ends before the station is stored.
    TQZWaitingRestore waiting(*pGetQZTool(), wkUpdate);
    m_controller.vPostAction(PA_UPDATE_VIEWS);
    m_log->vLogVerbose("Get Continuous Update Packet", __FILE__, __LINE__);
    if (!packet.bGetPacket(pGetCommunicator(), m_tries)) {
        m_log->vLogError("Could Not Get Update Packet", __FILE__, __LINE__);
        m_view->vShowMessage("Could not get update packet.");
        return false;
    }
    return true;
}

int32_t TContinuousUpdateAction::vAddToSurveyData(const TContGyroUpdatePacket& packet) {
    const TContGyroUpdateModel model(*packet.pGetModel());
    // The tool's timestamp is narrowed to int32_t, the type the station and offset lookups take.
    const auto time = static_cast<int32_t>(model.iGetTimestamp());
    const uint16_t section = model.iGetSectionNumber();

    // The station's time must lie in the past of the computer's clock (its
    // depth is looked up by time). The tool's clock was set to it when the
    // survey started, so the wait is short; a tool clock far ahead must not
    // hold the tool thread, and Stop or the program closing end the wait.
    plat::IClock& clock = plat::clock();
    // Example: with the computer at T ms, the wait ends by T + 5000 even if the tool's time is
    // still ahead.
    const int64_t giveUpAt = clock.nowMs() + MAX_CLOCK_WAIT_MS;
    TQZThreadPresenter* toolThread = m_controller.pGetToolThread();
    // The condition is polled every CLOCK_WAIT_STEP_MS (10 ms). The second callback ends the wait
    // when the tool thread is terminating; a null thread pointer never cancels it.
    vWaitUnlessCancelled(
        pGetCommunicator(), [&] { return clock.nowUnix() > time || clock.nowMs() >= giveUpAt; },
        CLOCK_WAIT_STEP_MS, [toolThread] { return toolThread && toolThread->Terminated(); });
    // Rechecked after the wait, since it may have ended by timeout or cancellation; the station is
    // stored either way.
    if (clock.nowUnix() <= time) {
        m_log->vLogWarning("Tool Clock Ahead Of Computer Clock: Update Time " + std::to_string(time) +
                               ", Computer Time " + std::to_string(clock.nowUnix()),
                           __FILE__, __LINE__);
        m_view->vShowMessage("Tool clock is ahead of the computer clock. Set the tool's time.");
    }

    TCollectedData& data = m_controller.collectedData();
    TDepthTracker& tracker = m_controller.depthTracker();
    // Taken before the station is added, so it reflects the data as it was.
    const bool newSection = !data.bHasContinuousSection(section);
    TContinuousStation station(model);
    // The tracker's total offset at storage time is kept with the station.
    station.vSetDepthOffset(tracker.dGetTotalOffset());
    data.vAddContinuousStation(station);
    data.vSetCurrentSection(station.iGetSectionIndex());

    const TTestingSettings::TReferenceOptions references =
        m_controller.settingsManager().TestingSettings->GetReferenceOptions();
    // Recalculation and reference assignment happen only for a section's first station, while
    // every update refreshes its station below.
    if (newSection) {
        data.vRecalculate(true);
        data.vAssignSectionReferences(references.applyReferences, references.backCorrection,
                                      references.threshold);
    }
    data.vUpdateContinuousStation(section, time, references.applyReferences);
    return time;
}

void TContinuousUpdateAction::vUpdateCompass(int32_t time) {
    TCollectedData& data = m_controller.collectedData();
    // Read back by time from the collected data, i.e. the station as stored and updated above.
    const TContinuousStation station = data.GetContinuousStation(time);
    const TAttitude attitude = station.GetAttitude();
    const double toolfaceOffset = data.dGetTFOffset(time);
    const double inclinationOffset = data.dGetIncOffset(time);
    const double azimuthOffset = data.dGetAzOffset();
    const uint16_t rawTemperature = station.iGetRawTemperature();
    TCompassStation* compass = TCompassStation::pGetInstance();
    // A raw temperature of 0 is not converted; the inclination-only update is used instead.
    if (rawTemperature != 0)
        compass->vUpdateInclinationAndTemperature(attitude.Inclination, inclinationOffset,
                                                  attitude.GravityToolface, toolfaceOffset,
                                                  dRawToTemperature(rawTemperature));
    else
        compass->vUpdateInclination(attitude.Inclination, inclinationOffset, attitude.GravityToolface,
                                    toolfaceOffset);
    compass->vUpdateAzimuth(attitude.Azimuth, azimuthOffset, attitude.GyroToolface);
    // Depth comes from the collected data at the update's time, unlike the accel action's current
    // tracker depth.
    compass->vSetDepth(data.dGetDepthAtTime(time));
}
