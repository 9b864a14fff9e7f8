/*
 * Runs the tool thread's loop. Each pass clears the link's cancel flag, closes the link if a
 * removed device asked for it, runs one queued action (which waits iIdleWaitMs() on an empty
 * queue), then polls the link according to the tool's survey state. Device events arrive on the
 * GUI thread from the device monitor. They reach the tool thread only through the queue, the
 * atomic close request, the link's cancel flag and Wake(). The status window and the device
 * monitor are released inside TThread::Synchronize. At loop exit each clean-up step is guarded
 * separately.
 */
#include "DeviceLibrary/QZCommunicators/QZToolThread.h"

#include <exception>
#include <functional>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Data/JsonDataFile.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/Text.h"
#include "Platform/Thread.h"

namespace {
// Only names starting with "COM" count as serial ports; events for any other name are logged or
// ignored, never acted on.
bool isComName(const std::string& portName) {
    return plat::startsText("COM", portName);
}
} // namespace

TQZToolThread::TQZToolThread(IToolServices& controller, TToolThreadParts& parts)
    : TQZToolActions(controller, parts), m_deviceMonitor(std::move(parts.deviceMonitor)) {
    if (m_deviceMonitor) {
        // The handlers capture this; vStopGuiEvents stops and frees the monitor before the object
        // goes away, so no handler outlives it.
        m_deviceMonitor->setHandlers([this](const std::string& name) { vOnDeviceArrival(name); },
                                     [this](const std::string& name) { vOnDeviceRemoved(name); });
        m_deviceMonitor->start();
    }
    // With no windows in the parts, no status display is created and m_statusDisplay stays null.
    if (std::shared_ptr<IToolWindows> windows = m_manager->windows())
        TThread::Synchronize([&] { m_statusDisplay = windows->pCreateStatusDisplay(*this); });
}

TQZToolThread::~TQZToolThread() {
    try {
        // Called by qualified name: while the destructor runs, only this class's version can run
        // anyway.
        TQZToolThread::vStopGuiEvents();
    } catch (...) {
        // A destructor lets nothing out; the events are stopped or the GUI
        // thread is gone.
    }
}

void TQZToolThread::vStopGuiEvents() {
    TThread::Synchronize([this] {
        if (m_deviceMonitor) {
            m_deviceMonitor->stop();
            // Resetting the monitor makes a second call skip this block, so repeated calls only
            // reset an already empty status handle.
            m_deviceMonitor.reset();
        }
        m_statusDisplay.reset();
    });
}

void TQZToolThread::vShowConnectionOptions() {
    vAddAction(actionFactory().pConnectionForm(*m_manager, &m_tool, m_view));
}

void TQZToolThread::vUpdateToolVoltages() {
    vAddAction(actionFactory().pUpdateToolVoltages(m_manager->sharedCommunicator(), m_view, &m_tool));
}

TActiveConnection* TQZToolThread::pGetActiveConnection() {
    return m_manager->pGetActiveConnection();
}

void TQZToolThread::Execute() {
    while (!Terminated()) {
        try {
            // A pass that throws is logged and followed by a short sleep, so an error repeating on
            // every pass does not spin the loop at full speed.
            vRunPass();
        } catch (const std::exception& e) {
            // A pass that fails is logged; the loop goes on.
            m_log->vLogError(std::string("Tool Thread: ") + e.what(), __FILE__, __LINE__);
            plat::Sleep(2);
        } catch (...) {
            m_log->vLogError("Tool Thread: Unknown Exception", __FILE__, __LINE__);
            plat::Sleep(2);
        }
    }
    vOnExit();
}

void TQZToolThread::vRunPass() {
    // A cancel set during the previous pass (vCancelAction, a removed device) is cleared first, so
    // it cannot end the action this pass runs.
    m_manager->pGetActiveConnection()->pGetState()->vClearCancel();
    vCloseIfRequested();
    vRunNextAction();
    switch (m_tool.GetSurveyState()) {
    case ssNoSurvey:
    case ssSurveyIdle:
        vPollIdleLink();
        break;
    case ssMeasuring:
        vCheckMeasurementTime();
        vPollMeasurementLink();
        break;
    default:
        // Any survey state other than the three handled ones resets the program's tool state.
        m_tool.vReset();
        break;
    }
}

uint32_t TQZToolThread::iIdleWaitMs() {
    // While measuring, the short period lets measurement bytes and the time limit be noticed
    // quickly. If asking the link whether it is open throws, the link period is used.
    if (m_tool.bIsMeasuring())
        return MEASUREMENT_POLL_MS;
    try {
        return bIsConnected() ? LINK_POLL_MS : NO_LINK_POLL_MS;
    } catch (const std::exception&) {
        return LINK_POLL_MS;
    }
}

void TQZToolThread::vCloseIfRequested() {
    // exchange(false) reads and clears the request in one step: a request stored after it stays
    // set for the next pass.
    if (!m_closeRequested.exchange(false))
        return;
    m_manager->bDisconnect();
    vUpdateViews();
}

void TQZToolThread::vPollIdleLink() {
    try {
        const std::shared_ptr<ICommunicator> comm = m_manager->sharedCommunicator();
        if (comm->iBytesWaiting() > 0) {
            // The short sleep lets the rest of a stray burst arrive before the whole receive
            // buffer is flushed. No link or a receive error just means there is nothing to
            // discard.
            plat::Sleep(50);
            comm->vFlushRxQuiet();
        }
    } catch (const ERxConn&) {
    } catch (const ENotConnected&) {
    }
}

void TQZToolThread::vCheckMeasurementTime() {
    // Only a wireline measurement is ended here; memory measurements are finished through
    // vFinishMemoryMeasurement.
    if (!m_tool.bIsMeasurementTimeUp() || !m_tool.bIsWirelineMeasurement())
        return;
    m_tool.vStopMeasurement();
    vUpdateViews();
    vRequestLastGyroData();
}

void TQZToolThread::vPollMeasurementLink() {
    // Declared outside the try so that the link checked for bytes is the one handed to the read
    // action.
    std::shared_ptr<ICommunicator> comm;
    try {
        comm = m_manager->sharedCommunicator();
        if (comm->iBytesWaiting() == 0)
            return;
    } catch (const ERxConn&) {
        return;
    } catch (const ENotConnected&) {
        return;
    }
    // The whole queue is replaced, so any pending actions are dropped and the measurement read
    // runs next.
    vClearAndAddAction(actionFactory().pReadNSMeasurement(comm, m_view, *this, m_controller, &m_tool));
}

void TQZToolThread::vOnDeviceArrival(const std::string& portName) {
    try {
        if (!isComName(portName)) {
            m_log->vLogInfo("Device Added", __FILE__, __LINE__);
            return;
        }
        m_view.vShowMessage("Device Added");
        // The device-added action is queued only while no link is open; an arrival with a link up
        // just shows the message.
        if (!bIsConnected())
            vAddUniqueAction(actionFactory().pDeviceAdded(*m_manager, m_controller));
    } catch (const std::exception& e) {
        m_log->vLogError(std::string("Device Added: ") + e.what(), __FILE__, __LINE__);
    }
}

void TQZToolThread::vOnDeviceRemoved(const std::string& portName) {
    try {
        if (!isComName(portName))
            return;
        m_view.vShowMessage("Device Removed");
        // Only the removal of the port the current link uses leads on to a close; sameText does
        // the comparison.
        if (!plat::sameText(portName, m_manager->sharedCommunicator()->sGetPortName()))
            return;
        m_view.vShowMessage("Disconnected");
        // The read in progress ends with a cancel; the tool thread closes the
        // link at its next pass (the views follow).
        m_closeRequested.store(true);
        vCancelAction();
        // Wake() lets the tool thread reach its next pass, where vCloseIfRequested closes the
        // link.
        Wake();
    } catch (const std::exception& e) {
        m_log->vLogError(std::string("Device Removed: ") + e.what(), __FILE__, __LINE__);
    }
}

void TQZToolThread::vOnExit() {
    // Each step runs in its own try, so a failing step is logged under its label and the following
    // steps still run.
    const auto guarded = [this](const char* step, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            m_log->vLogError(std::string(step) + ": " + e.what(), __FILE__, __LINE__);
        } catch (...) {
            m_log->vLogError(std::string(step) + ": Unknown Exception", __FILE__, __LINE__);
        }
    };
    // A cancel left from the last pass (the Stop button, a removed device)
    // would end the last dialogue with the tool at its first byte.
    guarded("Exit", [this] { m_manager->pGetActiveConnection()->pGetState()->vClearCancel(); });
    guarded("Exit", [this] { vCloseIfRequested(); });
    guarded("Exit Reset", [this] {
        // The tool is returned to its prompt only when a survey runs and the link is open; the
        // result of bAbortToPrompt is not checked.
        if (!m_tool.bIsSurveyRunning() || !bIsConnected())
            return;
        TUserResponse notice;
        notice.vAsk("Reseting Tool",
                    "The software will now attempt to reset the tool back into terminal mode before exiting. "
                    "This will stop the survey which may take several seconds to complete.",
                    plat::MB_OK | plat::MB_ICONINFORMATION);
        bAbortToPrompt(m_manager->sharedCommunicator().get());
    });
    // The status window is released on the GUI thread, like in vStopGuiEvents.
    guarded("Exit", [this] { TThread::Synchronize([this] { m_statusDisplay.reset(); }); });
    m_log->vLogInfo("Exited ZivuzIdadizOdod", __FILE__, __LINE__);
}

void TQZToolThread::vStartMemoryMeasurement() {
    // The test encoder paused here is restarted at the end of vFinishMemoryMeasurement.
    m_controller.depthTracker().vPauseTestEncoder();
    m_data.vSetRecording(true);
    m_tool.vStartMemoryMeasurement(m_settings.iGetStationTimeout());
    // The tool thread polls the link for the measurement from now on.
    Wake();
    m_log->vLogInfo("Starting Memory Measurement", __FILE__, __LINE__);
    m_view.vShowMessage("Starting memory measurement.");
    vUpdateViews();
    m_log->vLogInfo("Taking North-Seeking Measurement", __FILE__, __LINE__);
}

void TQZToolThread::vFinishMemoryMeasurement() {
    TDepthTracker& tracker = m_controller.depthTracker();
    const int64_t restTime = m_settings.SurveySettings->iGetMinRestTime();
    const int64_t start = m_tool.iGetMeasurementStart();
    const int64_t now = plat::clock().nowUnix();
    const auto duration = static_cast<int32_t>(now - start);
    // The station is placed at the end of the rest time, but never later than one second before
    // now. Example: start 1000, rest 30, now 1020 gives station 1019 and duration 20; now 1100
    // gives station 1030 and duration 100.
    int64_t stationTime = start + restTime;
    if (stationTime > now)
        stationTime = now - 1;
    try {
        // The depth lookup serves only as a test. If it succeeds, the station is stored with depth
        // 0.0. If it throws, a manual depth point is added and stored with the station as a
        // time-depth entry.
        tracker.dGetDepthAtTime(static_cast<int32_t>(start + restTime));
        m_data.vAddMemoryStation(static_cast<int32_t>(stationTime), 0.0, duration);
    } catch (const std::exception&) {
        const double depth = tracker.dAddManualDepthPoint(true);
        m_data.vAddTimeDepthAndMemoryStation(static_cast<int32_t>(stationTime), depth, depth, duration);
    }
    m_tool.vStopMeasurement();
    TJsonDataFile(m_data, m_settings, m_tool).vSaveMemory();
    bool continuous = false;
    {
        // ContinuousMode is copied under the timer settings' mutex, which is released before a new
        // measurement starts.
        TMXLock lock(m_settings.TimerSettings->GetMutex());
        continuous = m_settings.TimerSettings->ContinuousMode;
    }
    if (continuous) {
        m_log->vLogInfo("Continuous Mode Starting New Measurement", __FILE__, __LINE__);
        // In continuous mode the next measurement starts before the views are updated and the
        // encoder is restarted.
        vStartMemoryMeasurement();
    }
    vUpdateViews();
    tracker.vRestartTestEncoder();
}
