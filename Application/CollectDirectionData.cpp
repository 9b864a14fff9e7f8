/*
 * Runs one check direction on the worker thread. vRun returns at once when the direction is
 * already complete; otherwise it positions the tool through the rig or the set-orientation form,
 * then calls bTakeMeasurement until the check presenter reports the direction complete. Each shot
 * notes the newest station time, asks the tool thread on the GUI thread to start a measurement,
 * and waits through eWaitWhile for the flip delay, the tool's busy and measuring states and a
 * newer station. bWaitedFor turns each wait's end into a status line and an outcome. Execute turns
 * an EAbort into coStopped and any other exception into coFailed.
 */
#include "Application/CollectDirectionData.h"

#include <exception>
#include <memory>

#include "Application/CalRig/CalRigCommand.h"
#include "Application/CalRig/CalRigPresenter.h"
#include "Application/CheckCommands.h"
#include "Application/CheckWindow.h"
#include "Application/Forms/SetOrientation.h"
#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/SaveCursor.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Text.h"

namespace {

/// The busy cursor for the length of a scope, set and restored on the GUI
/// thread.
class TGuiBusyCursor {
public:
    TGuiBusyCursor() {
        // The cursor object is made on the GUI thread and held here; the hand-over is waited for,
        // so the busy cursor is up before the scope's work begins.
        plat::invokeOnGui([this] { m_cursor = std::make_unique<TSaveCursor>(); });
    }
    ~TGuiBusyCursor() {
        // A destructor must not throw, so a failed hand-over is dropped.
        try {
            plat::invokeOnGui([this] { m_cursor.reset(); });
        } catch (...) {
            // The cursor is the GUI's: nothing else to undo.
        }
    }
    TGuiBusyCursor(const TGuiBusyCursor&) = delete;
    TGuiBusyCursor& operator=(const TGuiBusyCursor&) = delete;

private:
    std::unique_ptr<TSaveCursor> m_cursor;
};

} // namespace

TCollectDirectionData::TCollectDirectionData(const std::string& name, ICheckWindow& window)
    : m_name(name), m_window(window), m_controller(window.controller()),
      m_log(TLogManager::pGetInstance()->pGetSoftwareLog()) {}

TCollectDirectionData::~TCollectDirectionData() {
    // Abandoning first makes every wait throw EAbort at its next step, including the station wait
    // that ignores a plain stop, so the join does not sit out a station deadline.
    vAbandon();
    WaitFor();
}

void TCollectDirectionData::vAbandon() {
    m_abandoned.store(true);
    Terminate();
}

int64_t TCollectDirectionData::iMeasurementBoundMs(const TSettingsManager& settings) {
    // The sum is widened to 64 bits before scaling. Example: an optimal time of 10 s and a station
    // timeout of 40 s give (10 + 40) * 1000 + 60000 = 110000 ms.
    return (int64_t{settings.iGetOptimalMeasurementTime()} + settings.iGetStationTimeout()) * 1000 +
           MEASUREMENT_MARGIN_MS;
}

int32_t TCollectDirectionData::iNewestStationTime(TCollectedData& data) {
    // The count and the last station are read under one lock, so the station read is the one
    // counted.
    TMXLock lock(data.GetDataMutex());
    if (data.iGetNSStationCount() == 0)
        return NO_STATION;
    return data.GetLastNSStation().iGetTimestamp();
}

void TCollectDirectionData::Execute() {
    try {
        // EAbort comes from vRun's check of Terminated() or from eWaitWhile after vAbandon; every
        // other exception is logged and shown, and the show is guarded because it may throw too.
        vRun();
    } catch (const plat::EAbort&) {
        m_outcome.store(coStopped);
    } catch (const std::exception& e) {
        m_outcome.store(coFailed);
        vLogError(e.what(), __LINE__);
        try {
            vShow(std::string("ERROR: ") + e.what());
        } catch (...) {
            // Logged above; the run goes on with the next direction.
        }
    }
}

void TCollectDirectionData::vRun() {
    TKolvexPresenter& check = m_window.checkPresenter();
    // Tested before any rig command is made, so a complete direction moves nothing.
    if (check.bIsCurrentDirectionComplete()) {
        vShow(ALREADY_COLLECTED);
        m_outcome.store(coAlreadyComplete);
        return;
    }
    const std::unique_ptr<TCalRigCommand> command = check.GetRigCommand(m_name);
    if (!bSetPosition(*command)) {
        vShow(POSITION_FAILED);
        m_outcome.store(coPositionFailed);
        return;
    }
    // A stop asked for during positioning ends the worker here, before the first shot.
    if (bStopCheck("starting measurements")) {
        m_outcome.store(coStopped);
        return;
    }
    // Each pass checks Terminated() first; a false from bTakeMeasurement means it has already set
    // the outcome.
    while (!check.bIsCurrentDirectionComplete()) {
        if (Terminated())
            throw plat::EAbort("Measurements terminated early");
        if (!bTakeMeasurement())
            return;
    }
    m_outcome.store(coComplete);
}

bool TCollectDirectionData::bSetPosition(TCalRigCommand& command) {
    // A connected rig is moved to the direction; otherwise the operator sets it by hand.
    if (m_window.rigPresenter().bConnected())
        return bMoveRig(command);
    return bSetByHand(command);
}

bool TCollectDirectionData::bMoveRig(TCalRigCommand& command) {
    struct TAxisStep {
        const char* activity;
        double (TCalRigCommand::*target)();
        double offset;
        bool (TCalRigPresenter::*move)(double);
        const char* logged;
        const char* shown;
    };
    // Each step moves one axis to the command's value plus its offset; an inclination of 30
    // becomes a dip of -60.
    static const TAxisStep steps[] = {
        {"setting azimuth", &TCalRigCommand::dGetAzimuth, 0, &TCalRigPresenter::bSetAzimuth,
         "Failed To Set Azimuth", "Failed to set azimuth"},
        // The rig's dip axis counts from the horizontal.
        {"setting dip", &TCalRigCommand::dGetInclination, -90, &TCalRigPresenter::bSetDip,
         "Failed To Set Dip", "Failed to set dip"},
        {"setting tool face", &TCalRigCommand::dGetToolFace, 0, &TCalRigPresenter::bSetToolFace,
         "Failed To Set Tool Face", "Failed to set toolface"},
    };
    TCalRigPresenter& rig = m_window.rigPresenter();
    // Held across all three moves and restored on any return, including a failed or stopped step.
    TGuiBusyCursor cursor;
    for (const TAxisStep& step : steps) {
        // A stop request is checked before each axis, so a stop breaks off between moves, never
        // during one.
        if (bStopCheck(step.activity))
            return false;
        if (!(rig.*step.move)((command.*step.target)() + step.offset)) {
            vLogError(step.logged, __LINE__);
            vShow(step.shown);
            return false;
        }
    }
    // Reached only when all three axes moved.
    rig.vRefresh();
    return true;
}

bool TCollectDirectionData::bSetByHand(TCalRigCommand& command) {
    // The form runs modally on the GUI thread while the worker waits; only RESULT_DONE counts as
    // positioned, so a cancel gives coPositionFailed.
    return plat::invokeOnGui([this, &command] {
        TSetOrientation form(m_window.dialogParent(), m_controller, command);
        form.vSetTitle(m_name);
        return form.exec() == TSetOrientation::RESULT_DONE;
    });
}

bool TCollectDirectionData::bStopCheck(const std::string& activity) {
    if (!Terminated())
        return false;
    vShow("Aborted while " + activity + ".");
    vShow(STOPPED);
    return true;
}

bool TCollectDirectionData::bStartMeasurement() {
    // The start request itself: the measurement action's start/stop state
    // may not have caught up with the tool yet.
    return plat::invokeOnGui([this] {
        // Without a tool thread no request is made and the caller gives up the shot.
        TQZThreadPresenter* thread = m_controller.pGetToolThread();
        if (!thread)
            return false;
        thread->vStartWirelineMeasurement();
        return true;
    });
}

TCollectDirectionData::TWaitEnd TCollectDirectionData::eWaitWhile(const std::function<bool()>& condition,
                                                                  uint32_t stepMs, int64_t deadlineMs,
                                                                  bool endsOnStop, const char* abortText) {
    plat::IClock& clock = plat::clock();
    // A condition already false returns weDone without sleeping. Each step checks the deadline
    // before sleeping, then abandonment, then a stop (only when endsOnStop), then the tool thread.
    while (condition()) {
        if (deadlineMs >= 0 && clock.nowMs() >= deadlineMs)
            return weDeadline;
        plat::Sleep(stepMs);
        if (m_abandoned.load())
            throw plat::EAbort(abortText);
        if (endsOnStop && Terminated())
            return weStopped;
        if (!bToolThreadRunning())
            return weToolThreadEnded;
    }
    return weDone;
}

bool TCollectDirectionData::bWaitedFor(TWaitEnd end, const std::string& activity) {
    switch (end) {
    case weDone:
        return true;
    case weStopped:
        // A weStopped end implies Terminated(), so the two stop lines are shown; the result itself
        // is not needed.
        bStopCheck(activity);
        m_outcome.store(coStopped);
        return false;
    case weToolThreadEnded:
        vShow(std::string(TOOL_THREAD_ENDED) + " direction " + m_name + " left incomplete.");
        m_outcome.store(coFailed);
        return false;
    case weDeadline:
        vLogError("Measurement Did Not Finish: " + m_name, __LINE__);
        vShow(std::string(MEASUREMENT_UNFINISHED) + " direction " + m_name + " left incomplete.");
        m_outcome.store(coMeasurementUnfinished);
        return false;
    }
    return false;
}

bool TCollectDirectionData::bToolThreadRunning() {
    // Asked on the GUI thread, where the thread object is freed, so it cannot go away during the
    // check.
    return plat::invokeOnGui([this] {
        const TQZThreadPresenter* thread = m_controller.pGetToolThread();
        return thread && !thread->Terminated() && !thread->Finished();
    });
}

bool TCollectDirectionData::bTakeMeasurement() {
    TQZTool& tool = m_controller.tool();
    TKolvexPresenter& check = m_window.checkPresenter();
    plat::IClock& clock = plat::clock();

    // Noted before the request, so that only a station of this shot counts.
    const int32_t before = iNewestStationTime(m_controller.collectedData());
    // A false here means no tool thread, so the shot was never requested.
    if (!bStartMeasurement()) {
        vShow("The tool thread has ended: no measurement was taken.");
        m_outcome.store(coFailed);
        return false;
    }

    // A stop request breaks off the waits for the tool; the measurement
    // has its own time limit, and the waits for it a bound past that.
    const int64_t flipEnd = clock.nowMs() + FLIP_DELAY_MS;
    // A pure time wait: 3000 ms in 250 ms steps, about twelve steps, with no deadline; a stop or
    // the tool thread's end breaks it.
    if (!bWaitedFor(eWaitWhile([&] { return clock.nowMs() < flipEnd; }, FLIP_STEP_MS, -1, true,
                               "Waiting For Flipping"),
                    "waiting for the flip"))
        return false;
    // One deadline serves both the busy wait and the measuring wait, so together they stay within
    // the bound counted from the end of the flip delay.
    const int64_t toolDeadline = clock.nowMs() + iMeasurementBoundMs(m_controller.settingsManager());
    if (!bWaitedFor(eWaitWhile([&] { return tool.TQZState::bIsBusy(); }, WAIT_STEP_MS, toolDeadline, true,
                               "Waiting For Flip To Finish"),
                    "waiting for the flip to finish"))
        return false;
    if (!bWaitedFor(eWaitWhile([&] { return tool.bIsMeasuring(); }, WAIT_STEP_MS, toolDeadline, true,
                               "Waiting For Measurement To Finish"),
                    "waiting for the measurement to finish"))
        return false;

    // The measurement has ended: its station is due, and a stop request
    // waits for it.
    const int64_t deadline =
        clock.nowMs() + (tool.bHasNSProcessing() ? PROCESSED_STATION_DEADLINE_MS : STATION_DEADLINE_MS);
    // endsOnStop is false, so a stop request lets the due station arrive; only vAbandon, the tool
    // thread's end or the deadline cut it short.
    const TWaitEnd stationWait =
        eWaitWhile([&] { return iNewestStationTime(m_controller.collectedData()) <= before; }, WAIT_STEP_MS,
                   deadline, false, "Waiting For Station");
    // A deadline here does not end the direction: the shot goes on to bAddNewStation, which
    // decides whether a station arrived.
    if (stationWait == weToolThreadEnded)
        return bWaitedFor(stationWait, "waiting for the station");
    // This pause is the second WAIT_STEP_MS counted in STOP_LATENCY_MS.
    plat::Sleep(WAIT_STEP_MS);

    bool added = false;
    // Starts true so an error in adding or saving is shown as NOT_ADDED but not counted as a
    // missed shot.
    bool arrived = true;
    try {
        added = check.bAddNewStation(before);
        arrived = added;
        if (added) {
            m_added.fetch_add(1);
            vSaveCheckFile(check);
        }
    } catch (const std::exception& e) {
        vShow(NOT_ADDED);
        vShow(std::string("ERROR: ") + e.what());
    }

    if (arrived) {
        m_missedShots = 0;
    } else {
        vShow(NO_NEW_STATION);
        // Any shot with a station resets the count; with MAX_MISSED_SHOTS of 3, the third miss in
        // a row gives up the direction.
        if (++m_missedShots >= MAX_MISSED_SHOTS) {
            vShow("No new station after " + plat::intToStr(MAX_MISSED_SHOTS) +
                  " measurements in a row: direction " + m_name + " left incomplete.");
            m_outcome.store(coNoNewStation);
            return false;
        }
    }
    // The redraw is handed to the GUI thread after every shot that goes on.
    plat::invokeOnGui([this] { m_window.vRefreshAllStations(); });
    return true;
}

void TCollectDirectionData::vSaveCheckFile(TKolvexPresenter& check) {
    try {
        check.vSaveCheckFile(TCheckCommands::sGetCheckFilePath(m_controller.settingsManager()));
    } catch (const std::exception& e) {
        // Logged as the survey data's failed save is; shown by the caller.
        vLogError(std::string("Check Data Not Saved: ") + e.what(), __LINE__);
        // Rethrown so the shot's catch shows NOT_ADDED with the error; m_added has already counted
        // the station.
        throw;
    }
}

void TCollectDirectionData::vShow(const std::string& text) {
    m_controller.progressView().vShowMessage(text);
}

void TCollectDirectionData::vLogError(const std::string& text, int line) {
    // Without a software log the error is only shown; __FILE__ is this file, the line is the
    // caller's.
    if (m_log)
        m_log->vLogError(text, __FILE__, line);
}
