/*
 * Builds the controller's objects, runs the controller thread's event loop and takes everything
 * apart again in a set order. The constructor creates the objects in dependency order and starts
 * the tool thread last. Execute takes one queued code at a time from a deque shared with the
 * posting threads under m_queueMutex, and hands each code to vHandle. When the loop ends, vOnExit
 * saves the connection and stops the tool thread. vShutdown is the GUI thread's way to end all
 * this, and the destructor frees what remains. The depth-tracking flag is a process-wide atomic
 * that every instance shares.
 */
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"

#include <exception>
#include <functional>

#include "DeviceLibrary/Kernel/CommAction.h"
#include "DeviceLibrary/Connections/ConnectionPresenter.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Presenters/QZPresenter.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/SurveyData/BaseStation.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Paths.h"

namespace {

// Set by vIgnoreDepthTracking and never cleared in this file; being atomic, any thread may read or
// set it without a lock.
std::atomic<bool> g_ignoreDepthTracking{false};

constexpr const char* LIBRARY_VERSION = "2.5.11";

// Appends '/' unless the text already ends in '/' or '\', so "C:\data" becomes "C:\data/" and
// "data/" stays as it is; an empty folder becomes "/".
std::string withTrailingDelimiter(std::string folder) {
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    return folder;
}

} // namespace

std::string sGetExeVersion() {
    return plat::exeVersion();
}

// The log manager is started first, so that every later step can log. The tool thread is built
// before the menu and connection presenters, which take references from it. The tool thread is
// started only at the end.
IGyroToolPresenter::IGyroToolPresenter(const std::string& dataFolder, TToolThreadParts toolParts,
                                       std::unique_ptr<plat::IDeviceMonitor> depthMonitor) {
    m_collectedData = std::make_unique<TCollectedData>();
    // An empty argument falls back to the program-data folder; in both cases the folder is given
    // its trailing delimiter before the settings, the tool and the depth tracker are built with
    // it.
    const std::string folder = dataFolder.empty() ? TOptionSettings::sGetProgramDataFolder() : dataFolder;
    TLogManager* logs = TLogManager::pGetInstance();
    logs->vStart(folder);
    m_log = logs->pGetSoftwareLog();
    m_log->vLogInfo(" ===== PROGRAM STARTED =====", __FILE__, __LINE__);
    m_dataFolder = withTrailingDelimiter(folder);
    m_progressView = std::make_unique<TProgressView>();
    m_log->vLogInfo("Versions: ", __FILE__, __LINE__);
    m_log->vLogInfo("  EXE: " + sGetExeVersion(), __FILE__, __LINE__);
    m_log->vLogInfo(std::string("  LIB: ") + LIBRARY_VERSION, __FILE__, __LINE__);
    m_log->vLogInfo("Time Offset: " + TBaseStation::sGetTimeOffsetText() + " seconds from UTC.", __FILE__,
                    __LINE__);
    m_settingsManager = std::make_unique<TSettingsManager>(m_dataFolder);
    m_tool = std::make_unique<TQZTool>(m_dataFolder);
    m_toolThread = std::make_unique<TQZThreadPresenter>(*this, std::move(toolParts));
    m_toolMenuPresenter = std::make_unique<TQZPresenter>(*m_tool, *m_toolThread);
    // Dereferences the tool thread's active connection, so the tool thread must already return one
    // at this point.
    m_connectionPresenter =
        std::make_unique<TConnectionPresenter>(*m_toolThread->pGetActiveConnection(), *m_tool);
    m_depthTracker =
        std::make_unique<TDepthTracker>(m_dataFolder, *m_collectedData, *m_settingsManager->DisplaySettings,
                                        *m_progressView, std::move(depthMonitor));
    m_depthTracker->vLoadSettings();
    // The tool thread runs once everything its actions use exists.
    m_toolThread->Start();
    m_log->vLogVerbose("Created ZivuzIdadizOdod", __FILE__, __LINE__);
}

// vStopToolThread returns at once if the tool thread is already gone, so after a normal exit only
// the frees below run. Exceptions are swallowed because a destructor must not throw.
IGyroToolPresenter::~IGyroToolPresenter() {
    // Normally vOnExit has stopped the tool thread; a controller whose
    // thread never ran stops it here.
    try {
        vStopToolThread();
    } catch (...) {
    }
    // The presenters go before the tool and the data they refer to, and the depth tracker goes
    // before the collected data, settings and progress view it was built on.
    m_connectionPresenter.reset();
    m_toolMenuPresenter.reset();
    m_depthTracker.reset();
    m_tool.reset();
    m_collectedData.reset();
    m_settingsManager.reset();
    m_progressView.reset();
}

// The code is pushed under the lock and the thread is woken after the lock is released, so the
// woken loop never blocks on the mutex.
void IGyroToolPresenter::vPostAction(TPRESENTER_ACTION code) {
    {
        TMXLock lock(m_queueMutex);
        m_queue.push_back(code);
    }
    Wake();
}

// Execute pops a code only after handling it, so one code in hand plus two queued gives 3.
size_t IGyroToolPresenter::iPendingActions() {
    return locked(m_queueMutex, [&] { return m_queue.size(); });
}

void IGyroToolPresenter::Execute() {
    while (!Terminated()) {
        TPRESENTER_ACTION code = 0;
        {
            TMXLock lock(m_queueMutex);
            if (m_queue.empty()) {
                // The lock is released before the wait, so that posters can push while the loop
                // sleeps.
                lock.vRelease();
                // Until a code is posted or the thread is terminated.
                WaitForWake(plat::WAIT_FOREVER);
                continue;
            }
            code = m_queue.front();
        }
        // A code posted after termination was asked for is not handled.
        if (Terminated())
            break;
        // Handled with the queue unlocked, so other threads can keep posting, even during a long
        // Synchronize.
        vHandle(code);
        // Popped only now, which keeps the code being handled visible to iPendingActions.
        TMXLock lock(m_queueMutex);
        m_queue.pop_front();
    }
    try {
        // Runs once, after the loop, on the controller thread; anything it lets through is logged,
        // so the thread still ends.
        vOnExit();
    } catch (const std::exception& e) {
        m_log->vLogError(std::string("Controller Exit: ") + e.what(), __FILE__, __LINE__);
    } catch (...) {
        m_log->vLogError("Controller Exit: Unknown Exception", __FILE__, __LINE__);
    }
}

void IGyroToolPresenter::vHandle(TPRESENTER_ACTION code) {
    // The derived class handles its own failures; one that gets out is
    // logged here, so that the loop and the exit still run.
    try {
        switch (code) {
        case PA_UPDATE_VIEWS:
            // Synchronize runs the refresh on the GUI thread and blocks this thread until the
            // refresh is done, so no second code is taken before it ends.
            TThread::Synchronize([this] { vUpdateViews(); });
            break;
        case PA_INVALID_SETTINGS:
            vHandleInvalidSettings();
            break;
        // Codes other than these two are taken off the queue without any effect.
        default:
            break;
        }
    } catch (const std::exception& e) {
        m_log->vLogError(std::string("Controller Event: ") + e.what(), __FILE__, __LINE__);
    } catch (...) {
        m_log->vLogError("Controller Event: Unknown Exception", __FILE__, __LINE__);
    }
}

void IGyroToolPresenter::vOnExit() {
    m_log->vLogInfo("Exiting Controller", __FILE__, __LINE__);
    m_log->vLogInfo("Time Offset: " + TBaseStation::sGetTimeOffsetText() + " seconds from UTC.", __FILE__,
                    __LINE__);
    m_log->vLogInfo("Terminating Zivuz Idadiz Odod", __FILE__, __LINE__);
    // Only std::exception is caught here, so a failed save is logged and the tool thread is still
    // stopped; any other exception ends vOnExit and is logged by Execute.
    try {
        if (m_toolThread)
            m_toolThread->vSaveConnection(m_settingsManager->sGetSettingsIniPath());
    } catch (const std::exception& e) {
        m_log->vLogError(std::string("Connection Not Saved: ") + e.what(), __FILE__, __LINE__);
    }
    vStopToolThread();
    m_log->vLogInfo("Controller Exit", __FILE__, __LINE__);
    m_log->vLogInfo(" ===== PROGRAM FINISHED =====", __FILE__, __LINE__);
    plat::Sleep(10);
}

void IGyroToolPresenter::vStopToolThread() {
    // Makes a second call do nothing once the thread has been freed.
    if (!m_toolThread)
        return;
    // First what reads the link from the GUI thread: the poll timer, the
    // device events, the status window and the connection display with its
    // lamp timer. Then the thread, whose exit may still ask the operator.
    m_toolThread->vStopGuiEvents();
    // These objects are freed and detached on the GUI thread, which is where they are used.
    TThread::Synchronize([this] {
        m_connectionPresenter.reset();
        m_toolMenuPresenter->vDetach();
    });
    // Asks the tool thread to end, then joins it before freeing it.
    m_toolThread->Terminate();
    m_toolThread->WaitFor();
    // Freed on the GUI thread, where the windows' presenters ask for it.
    TThread::Synchronize([this] { m_toolThread.reset(); });
}

void IGyroToolPresenter::vShutdown() {
    // Terminate comes first, so a loop that is running ends after its current code.
    Terminate();
    // A controller thread that never ran has nothing to wait for; the destructor then stops the
    // tool thread.
    if (!Started())
        return;
    plat::GuiDispatcher& dispatcher = plat::GuiDispatcher::instance();
    // The controller thread's exit makes Synchronize calls that need the GUI thread, so a
    // GUI-thread caller has to serve them while it waits, or WaitFor could not return. Other
    // threads just wait.
    if (dispatcher.isGuiThread()) {
        // Hand-overs only: a timer or a repaint must not run into objects
        // that the exit is taking apart.
        while (!Finished()) {
            dispatcher.serve();
            if (!Finished())
                dispatcher.waitForCalls(plat::GuiDispatcher::GUI_WAIT_SLICE_MS);
        }
    }
    WaitFor();
}

// These forwarders use m_toolThread without a null check, so they hold only until the controller
// has exited.
TActiveConnection* IGyroToolPresenter::pGetActiveConnection() {
    return m_toolThread->pGetActiveConnection();
}

void IGyroToolPresenter::vConfigureConnection() {
    m_progressView->vStartProgress("Configuring connection.");
    m_toolThread->vShowConnectionOptions();
}

void IGyroToolPresenter::vAddAction(ICommAction* action) {
    m_toolThread->vAddAction(action);
}

void IGyroToolPresenter::vLoadConnection() {
    m_toolThread->vLoadConnection(m_settingsManager->sGetSettingsIniPath());
}

void IGyroToolPresenter::vConnectD2XX() {
    m_toolThread->vConnectD2XX();
}

void IGyroToolPresenter::vConnectSerial(int portNumber) {
    m_toolThread->vConnectSerial(portNumber);
}

void IGyroToolPresenter::vUpdateSurveySettings() {
    m_toolThread->vUpdateSurveySettings();
}

void IGyroToolPresenter::vStartMemoryMeasurement() {
    m_toolThread->vStartMemoryMeasurement();
}

void IGyroToolPresenter::vStartWirelineMeasurement() {
    m_toolThread->vStartWirelineMeasurement();
}

void IGyroToolPresenter::vRequestAccelData() {
    m_toolThread->vRequestAccelData();
}

void IGyroToolPresenter::vIgnoreDepthTracking() {
    g_ignoreDepthTracking.store(true);
}

bool IGyroToolPresenter::bIgnoreDepthTracking() {
    return g_ignoreDepthTracking.load();
}
