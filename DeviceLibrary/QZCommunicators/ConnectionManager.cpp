/*
 * Carries out the connection-options commands over the owned active connection. A window returns a
 * command code and bRunConnectionCommand dispatches it. The modem status and reset commands share
 * runModemCommand, which logs and shows the texts of a TModemCommand entry around one exchange.
 * Windows and diagnostics settings are read and written under m_mutex and copied out before use,
 * so a window is shown from a local share even if vSetWindows replaces it meanwhile. Dialogs and
 * the diagnostics start go through TThread::Synchronize, so the calling thread waits for them.
 */
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"
#include "Platform/Thread.h"

namespace {

/// A modem command of the connection options: one exchange over the current
/// link, and the texts it logs and shows before, on success and on failure.
struct TModemCommand {
    // The exchange's result picks the texts: true leads to the done log and message, false to the
    // fail ones.
    bool (*exchange)(ICommunicator* comm, TProgressView* view);
    const char* startLog;
    const char* startMessage;
    const char* doneMessage;
    const char* failLog;
    const char* failMessage;
};

// On success runModemCommand also logs the modem details read by this exchange.
const TModemCommand STATUS_COMMAND{&TModemCommunicator::bUpdateModemStatus,
                                   "Updating Modem Details",
                                   "Updating modem details.",
                                   "Updated modem details.",
                                   "Could Not Get Modem State",
                                   "Could not get modem state."};
// Resets the modems and updates their status in one exchange; it is reported like the status
// command.
const TModemCommand RESET_COMMAND{&TModemCommunicator::bResetModemAndUpdate,
                                  "Reset Modem",
                                  "Resetting modem.",
                                  "Modem reset.",
                                  "Could Not Reset Modem",
                                  "Could not reset modem."};

/// Success logs the modems' details. The modems' own failures are the
/// command's result; link failures pass on to the action runner.
void runModemCommand(const TModemCommand& command, const std::shared_ptr<ICommunicator>& comm, TLogFile& log,
                     TProgressView& view) {
    log.vLogInfo(command.startLog, __FILE__, __LINE__);
    view.vShowMessage(command.startMessage);
    // done stays false when the exchange throws an EModemException, so a modem failure logs its
    // own message and then the fail texts. Other exceptions, link failures among them, are not
    // caught here and leave before any result text is shown.
    bool done = false;
    try {
        done = command.exchange(comm.get(), &view);
    } catch (const EModemException& e) {
        log.vLogError(e.message(), __FILE__, __LINE__);
    }
    if (done) {
        // The modem details are logged only after a successful exchange.
        log.vLogInfo(comm->pGetModemCommunicator()->sGetModemDetails(), __FILE__, __LINE__);
        view.vShowMessage(command.doneMessage);
    } else {
        log.vLogError(command.failLog, __FILE__, __LINE__);
        view.vShowMessage(command.failMessage);
    }
}

} // namespace

TConnectionManager::TConnectionManager(TProgressView& view, TQZTool& tool,
                                       std::unique_ptr<TActiveConnection> connection,
                                       std::shared_ptr<IToolWindows> windows)
    : m_connection(std::move(connection)), m_softwareLog(TLogManager::pGetInstance()->pGetSoftwareLog()),
      m_view(view), m_tool(tool), m_windows(std::move(windows)) {
    // A missing connection is replaced by a new one on the communication log, so the other members
    // dereference m_connection without a check.
    if (!m_connection)
        m_connection =
            std::make_unique<TActiveConnection>(TLogManager::pGetInstance()->pGetCommunicationLog());
}

TConnectionManager::~TConnectionManager() = default;

ICommunicator* TConnectionManager::pGetCommunicator() {
    return m_connection->pGetCommunicator();
}

std::shared_ptr<ICommunicator> TConnectionManager::sharedCommunicator() {
    return m_connection->sharedCommunicator();
}

void TConnectionManager::vSetModemDiagnostics(const TModemDiagnosticsSettings& settings) {
    // The settings are copied under the mutex; vRunModemDiagnostics takes its own copy the same
    // way.
    locked(m_mutex, [&] { m_diagnostics = settings; });
}

void TConnectionManager::vSetWindows(std::shared_ptr<IToolWindows> windows) {
    locked(m_mutex, [&] { m_windows = std::move(windows); });
}

std::shared_ptr<IToolWindows> TConnectionManager::windows() const {
    // Returns a share, so a caller's window stays alive even if vSetWindows swaps it meanwhile.
    return locked(m_mutex, [&] { return m_windows; });
}

bool TConnectionManager::bShowConnectionOptions() {
    // -1 matches no command, so with no windows the switch reaches its default branch and the
    // result is false.
    int16_t command = -1;
    if (std::shared_ptr<IToolWindows> shown = windows()) {
        // The window runs on the GUI thread. Synchronize makes this thread wait, so the lambda can
        // write the returned code into command by reference.
        TThread::Synchronize([&] { command = shown->iShowConnectionOptions(*this); });
    } else {
        m_softwareLog->vLogError("No Connection Options Window", __FILE__, __LINE__);
    }
    return bRunConnectionCommand(command);
}

bool TConnectionManager::bRunConnectionCommand(int16_t command) {
    // Only Cancel and unknown codes give false. Every other command returns true whatever its own
    // outcome; for example, a failed disconnect still returns true.
    switch (command) {
    case ccCancel:
        m_view.vShowMessage("Connection options cancelled.");
        m_softwareLog->vLogInfo("Connection Options Cancel", __FILE__, __LINE__);
        return false;
    case ccConnect:
        bRunAutoConnect();
        return true;
    case ccDisconnect:
        bDisconnect();
        return true;
    case ccGetStatus:
        runModemCommand(STATUS_COMMAND, sharedCommunicator(), *m_softwareLog, m_view);
        return true;
    case ccReset:
        runModemCommand(RESET_COMMAND, sharedCommunicator(), *m_softwareLog, m_view);
        return true;
    case ccDiagnostics:
        // The diagnostics utility is started on the GUI thread, and this thread waits for it to
        // start.
        TThread::Synchronize([this] { vRunModemDiagnostics(); });
        return true;
    case ccUpdatePower:
        m_softwareLog->vLogWarning("Updating Modem Power Settings", __FILE__, __LINE__);
        m_view.vShowMessage("Updating modem power settings.");
        // Uses the wanted power values last stored by the options window; they are atomics, so no
        // lock is taken to read them.
        vUpdateModemPower(sharedCommunicator().get(), m_toolPowerOn.load(), m_lowPowerLevel.load(), &m_view);
        return true;
    default:
        m_softwareLog->vLogWarning("Default - Cannot Change Connection", __FILE__, __LINE__);
        m_view.vShowMessage("Cannot change connection.");
        return false;
    }
}

bool TConnectionManager::bRunAutoConnect() {
    // Fails only when there are no windows; what happened inside the auto-connect window is not
    // reported here.
    if (!bShowAutoConnect(AUTO_CONNECT_KEEP_LINK))
        return false;
    m_view.vShowMessage("Auto Connect Finished");
    return true;
}

bool TConnectionManager::bShowAutoConnect(const std::string& portText) {
    std::shared_ptr<IToolWindows> shown = windows();
    if (!shown) {
        m_softwareLog->vLogError("No Auto-Connect Window", __FILE__, __LINE__);
        return false;
    }
    // The lambda captures portText by reference, which holds because Synchronize returns only
    // after the window has closed.
    TThread::Synchronize([&] { shown->vShowAutoConnect(*this, portText); });
    return true;
}

bool TConnectionManager::bDisconnect() {
    if (m_connection->bClose()) {
        m_softwareLog->vLogInfo("Disconnected From Tool", __FILE__, __LINE__);
        m_view.vShowMessage("Disconnected from tool.");
        return true;
    }
    m_softwareLog->vLogError("Could Not Disconnect From Tool", __FILE__, __LINE__);
    m_view.vShowMessage("Could not disconnected from tool.");
    return false;
}

bool TConnectionManager::bReconnect() {
    m_softwareLog->vLogInfo("Reconnect Tool", __FILE__, __LINE__);
    // An open link is left as it is and counts as success; otherwise the result is that of bOpen.
    if (sharedCommunicator()->bIsOpen()) {
        m_softwareLog->vLogVerbose("Tool Already Connected", __FILE__, __LINE__);
        return true;
    }
    return m_connection->bOpen();
}

void TConnectionManager::vRunModemDiagnostics() {
    // The settings are copied under the mutex, so the utility starts without the lock being held.
    const TModemDiagnosticsSettings settings = locked(m_mutex, [&] { return m_diagnostics; });
    if (TModemCommunicator::bRunModemDiagnostics(settings, *m_connection)) {
        m_softwareLog->vLogInfo("Running Modem Diagnostics", __FILE__, __LINE__);
        m_view.vShowMessage("Running modem diagnostics.");
    } else {
        m_softwareLog->vLogInfo("Could Not Run Modem Diagnostics", __FILE__, __LINE__);
        m_view.vShowMessage("Could not run modem diagnostics.");
    }
}

void TConnectionManager::vAskRunModemDiagnostics(const std::string& text) {
    TUserResponse response("Start Modem Diagnostics?",
                           text + "\r\n\r\nDo you want to start the Modem Diagnostics?",
                           plat::MB_YESNO | plat::MB_ICONQUESTION);
    // Only a Yes answer starts the diagnostics; any other answer does nothing.
    if (response.iAnswer == plat::IDYES)
        TThread::Synchronize([this] { vRunModemDiagnostics(); });
}

bool TConnectionManager::bIsSurveyRunning() {
    return m_tool.bIsSurveyRunning();
}

void TConnectionManager::vUseD2XX() {
    m_connection->vUseD2XX();
}

void TConnectionManager::vUseSerial(const std::string& portName) {
    m_connection->vUseSerial(portName);
}

void TConnectionManager::vCancelOverride() {
    m_connection->vCancelOverride();
}

// Works in two stages: first the tool power switch, then the level, and the level only when the
// power is wanted on. For example, wanted on and low with the modem read as off: power goes on, a
// 3-second count-down runs, then the level is compared and set low if it differs.
void vUpdateModemPower(ICommunicator* comm, bool toolPowerOn, bool lowPowerLevel, TProgressView* view) {
    TModemCommunicator* modem = comm->pGetModemCommunicator();
    view->vStartProgress("Validating modem power settings.");
    std::string text = "Modem power setting correct.";
    if (toolPowerOn != modem->bIsToolPowered()) {
        if (toolPowerOn) {
            view->vUpdateProgress(50, "Turning on power to tool.");
            modem->vToolPowerOn(comm);
        } else {
            view->vUpdateProgress(50, "Turning off power to tool.");
            modem->vToolPowerOff(comm);
        }
        // Gives the modem time to apply the new power setting before the level is checked.
        view->vCountDown(3, "Waiting for power setting to update.");
        text = "Modem power to tool updated.";
    }
    view->vShowMessage(text);
    // With the power wanted off, the level is never touched.
    if (toolPowerOn && lowPowerLevel != modem->bIsLowPowerLevel()) {
        view->vShowMessage("Updating power level to tool.");
        if (lowPowerLevel)
            modem->vSetLowPowerLevel(comm);
        else
            modem->vSetHighPowerLevel(comm);
    }
    view->vShowMessage("Power settings updated.");
}
