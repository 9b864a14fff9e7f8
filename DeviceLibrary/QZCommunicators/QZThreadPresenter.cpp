/*
 * Runs the GUI-thread tool poll and turns connect, saved-connection and tool-menu requests into
 * queued actions. The poll timer is enabled only while the survey is idle. A survey-state listener
 * forwards each change to the GUI thread through a TPollGate that it reaches by a weak pointer.
 * vStopGuiEvents clears the listener and frees the gate and the timer on the GUI thread before the
 * base class stops its own events. Each tick finishes a timed memory measurement and queues
 * system-info and accelerometer or continuous updates as their timers come due and the link is
 * open.
 */
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"

#include <exception>
#include <optional>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"
#include "Platform/Thread.h"
#include "Platform/Timer.h"

namespace {
// The [Connection] Port entry: above 0 a COM number, -1 the USB link.
constexpr const char* CONNECTION_SECTION = "Connection";
constexpr const char* PORT_KEY = "Port";
} // namespace

TQZThreadPresenter::TQZThreadPresenter(IToolServices& controller, TToolThreadParts parts)
    : TQZToolThread(controller, parts), m_pollTimer(std::move(parts.pollTimer)) {
    // Without a poll timer, the presenter runs with no poll and no survey-state listener.
    if (!m_pollTimer)
        return;
    m_pollTimer->setInterval(POLL_INTERVAL_MS);
    m_pollTimer->setHandler([this] { vOnTimer(); });
    // The presenter holds the only lasting share of the gate. The listener keeps a weak pointer,
    // so once vStopGuiEvents resets m_pollGate, a late or already-posted change finds it expired
    // and does nothing.
    m_pollGate = std::make_shared<TPollGate>(TPollGate{this});
    m_tool.vSetSurveyStateListener([gate = std::weak_ptr<TPollGate>(m_pollGate)] {
        // On the thread that changed the state; the timer is the GUI's.
        const auto follow = [gate] {
            if (const std::shared_ptr<TPollGate> open = gate.lock())
                open->presenter->vFollowSurveyState();
        };
        // A change made on the GUI thread is followed at once; one made on any other thread is
        // posted to the GUI thread.
        if (plat::GuiDispatcher::instance().isGuiThread())
            follow();
        else
            plat::GuiDispatcher::instance().post(follow);
    });
    // Sets the timer's first state from the survey state at construction, before any change is
    // reported.
    vFollowSurveyState();
}

void TQZThreadPresenter::vFollowSurveyState() {
    if (m_pollTimer)
        m_pollTimer->setEnabled(m_tool.bIsSurveyIdle());
}

TQZThreadPresenter::~TQZThreadPresenter() {
    try {
        // Any exception is swallowed so none leaves the destructor.
        TQZThreadPresenter::vStopGuiEvents();
    } catch (...) {
    }
}

void TQZThreadPresenter::vStopGuiEvents() {
    // The listener is cleared first so no new follow is posted. Then the gate goes, so an
    // already-posted follow finds nothing. The handler is cleared before the timer is freed.
    TThread::Synchronize([this] {
        if (m_pollTimer) {
            m_tool.vSetSurveyStateListener(nullptr);
            m_pollGate.reset();
            m_pollTimer->setEnabled(false);
            m_pollTimer->setHandler(nullptr);
            m_pollTimer.reset();
        }
    });
    // The base class's events stop only after the poll is fully gone.
    TQZToolThread::vStopGuiEvents();
}

void TQZThreadPresenter::vOnTimer() {
    // A Qt timer handler: nothing may leave it.
    try {
        // Both catch clauses log with a "Tool Poll" prefix; the next tick runs as usual.
        vOnTimerTick();
    } catch (const std::exception& e) {
        m_log->vLogError(std::string("Tool Poll: ") + e.what(), __FILE__, __LINE__);
    } catch (...) {
        m_log->vLogError("Tool Poll: Unknown Exception", __FILE__, __LINE__);
    }
}

void TQZThreadPresenter::vOnTimerTick() {
    // A tick during a survey does nothing, so TickCount advances only in idle time.
    if (!m_tool.bIsSurveyIdle())
        return;
    if (m_tool.bIsMemoryMeasurement() && m_tool.bIsMeasurementTimeUp())
        vFinishMemoryMeasurement();
    TTimerSettings& timers = *m_settings.TimerSettings;
    // A due request needs an open link; with no link, nothing is queued for it on this tick.
    if (timers.bSystemInfoDue() && bIsConnected()) {
        m_log->vLogInfo("Updating Tool System Info Timer", __FILE__, __LINE__);
        vRequestSystemInfo();
    }
    {
        // TickCount is shared with the other users of the timer settings, so it is raised under
        // their mutex.
        TMXLock lock(timers.GetMutex());
        ++timers.TickCount;
    }
    if (timers.bAccelUpdateDue() && bIsConnected()) {
        // Tools that support continuous mode get a continuous update instead of accelerometer
        // data.
        if (m_tool.bSupportsContinuous())
            vRequestContinuousUpdate();
        else
            vRequestAccelData();
    }
}

void TQZThreadPresenter::vConnectD2XX() {
    vAddAction(actionFactory().pD2XXConnect(*m_manager, m_view, &m_tool));
}

void TQZThreadPresenter::vConnectSerial(int portNumber) {
    vAddAction(actionFactory().pSerialConnect(*m_manager, m_view, &m_tool, portNumber));
}

void TQZThreadPresenter::vRequestDigest() {
    // A request made while the tool is busy is dropped, not kept for later.
    if (!m_tool.bIsBusy())
        vAddToolDigestAction(m_manager->sharedCommunicator());
}

void TQZThreadPresenter::vRequestSystemInfo() {
    if (!m_tool.bIsBusy())
        vAddToolSystemInfoAction(m_manager->sharedCommunicator());
}

void TQZThreadPresenter::vRequestToolLog() {
    vAddToolLogAction(m_manager->sharedCommunicator());
}

void TQZThreadPresenter::vResetTool() {
    vAddToolResetAction(m_manager->sharedCommunicator());
}

void TQZThreadPresenter::vClearMemory() {
    vAddToolClearMemoryAction(m_manager->sharedCommunicator());
}

void TQZThreadPresenter::vSetToolTime() {
    vAddToolSetTimeAction(m_manager->sharedCommunicator());
}

void TQZThreadPresenter::vClearFlags() {
    vAddToolClearFlagsAction(m_manager->sharedCommunicator());
}

void TQZThreadPresenter::vLoadConnection(const std::string& settingsPath) {
    m_log->vLogInfo("Loading Connection", __FILE__, __LINE__);
    if (bIsConnected()) {
        m_log->vLogInfo("Already Connected", __FILE__, __LINE__);
        return;
    }
    // A missing key reads as -1, and 0 or below selects the USB link. For example, Port=3 connects
    // on COM3.
    const int32_t port = plat::IniFile(settingsPath).readInteger(CONNECTION_SECTION, PORT_KEY, -1);
    m_log->vLogInfo("Connecting On Port: " + plat::intToStr(port), __FILE__, __LINE__);
    if (port > 0)
        vConnectSerial(port);
    else
        vConnectD2XX();
}

void TQZThreadPresenter::vSaveConnection(const std::string& settingsPath) {
    m_log->vLogInfo("Saving Connection", __FILE__, __LINE__);
    const std::shared_ptr<ICommunicator> comm = m_manager->sharedCommunicator();
    // Nothing is written when the link is not open, so the file keeps its last choice.
    if (!comm->bIsOpen()) {
        m_log->vLogInfo("Not Connected", __FILE__, __LINE__);
        return;
    }
    plat::IniFile ini(settingsPath);
    if (comm->bIsD2XX()) {
        ini.writeInteger(CONNECTION_SECTION, PORT_KEY, -1);
        m_log->vLogInfo("D2XX Connection Saved", __FILE__, __LINE__);
        return;
    }
    // A serial link is saved by its COM number; a device known only by its
    // path has none, and the choice is then left as it was rather than
    // written as a number it is not.
    const std::string name = comm->sGetPortName();
    // The COM number is parsed from the port name; a name with no number leaves the saved entry
    // untouched.
    const std::optional<int> number = plat::PortNames::comNumber(name);
    if (!number) {
        m_log->vLogWarning("Serial Port Not Saved: " + name, __FILE__, __LINE__);
        return;
    }
    ini.writeInteger(CONNECTION_SECTION, PORT_KEY, *number);
    m_log->vLogInfo("Serial Port Saved: " + plat::intToStr(*number), __FILE__, __LINE__);
}
