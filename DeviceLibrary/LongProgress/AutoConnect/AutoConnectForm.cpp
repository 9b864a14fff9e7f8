/*
 * Runs one connection attempt per bRun on a TAutoConnectThread and turns the worker's setup mark
 * and the tool record into the closing success or failure lines, while m_portMutex guards the port
 * text the worker reads.
 */
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectThread.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Text.h"

TAutoConnectForm::TAutoConnectForm(TQZTool& tool, TConnectionManager& manager, TLogFile* softwareLog)
    : TLongProgress(softwareLog), m_tool(tool), m_manager(manager),
      m_packetsLog(TLogManager::pGetInstance()->pGetPacketsLog()), m_port(AUTO_CONNECT_KEEP_LINK) {
    vSetCaption("Auto Connect");
    // Leaves the link closed, so the worker's first pass opens it through bReconnect.
    m_manager.bDisconnect();
}

TAutoConnectForm::~TAutoConnectForm() = default;

bool TAutoConnectForm::bRun() {
    // Cleared before the worker starts, so a mark left by an earlier run cannot count for this
    // one.
    m_setUp.store(false);
    {
        // Kept in its own scope: the worker's destructor waits for the thread, so the results
        // below are read only after Execute has returned.
        TAutoConnectThread worker(*this);
        vRunWorker(worker);
    }
    // A run that did not get through the setup is no connection, whatever an
    // earlier connection left in the tool record.
    if (m_setUp.load() && m_tool.bHasToolDetails()) {
        vAddSuccess("Connection established.");
        vAddSuccess("Finished.");
        vAddNote("");
    } else {
        if (connectionState().bIsModem())
            m_manager.vAskRunModemDiagnostics("Failed to communicate using wireline modem.");
        vAddFailure("Connection not established.");
        vAddFailure("Finished.");
        vAddFailure("");
    }
    // False once any failure line has been added, whether by the worker or by the branch above.
    return !bHasFailed();
}

void TAutoConnectForm::vCancel() {
    m_manager.vCancelOverride();
}

void TAutoConnectForm::vSetPort(const std::string& portText) {
    locked(m_portMutex, [&] { m_port = portText; });
}

std::string TAutoConnectForm::sGetPort() {
    return locked(m_portMutex, [&] { return m_port; });
}

void TAutoConnectForm::vOnDeviceChange(const std::string& portName) {
    // Only the first 20 characters are compared, and a name not starting with COM is ignored.
    if (!plat::startsText("COM", portName.substr(0, 20)))
        return;
    vAddSuccess("New device added.");
    if (!bIsRunning())
        vClose();
}

TConnectionState& TAutoConnectForm::connectionState() const {
    return *m_manager.pGetActiveConnection()->pGetState();
}

TModemCommunicator& TAutoConnectForm::modemState() const {
    return *connectionState().pGetModemCommunicator();
}
