/*
 * Starts an auto-connect through the connection manager's window on the current link, then reports
 * on the progress view whether the manager's current communicator ended up open.
 * TDeviceAddedAction reuses vRunAutoConnect after its own wait.
 */
#include "DeviceLibrary/Actions/ConnectionActions/D2XXConnectAction.h"

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "DeviceLibrary/Support/ProgressView.h"

TD2XXConnectAction::TD2XXConnectAction(TConnectionManager& manager, TProgressView& view, TQZTool* tool)
    : IQZToolCommAction(manager.sharedCommunicator(), &view, tool), m_manager(&manager) {}

TD2XXConnectAction::TD2XXConnectAction(const TD2XXConnectAction& other) = default;

TD2XXConnectAction::~TD2XXConnectAction() = default;

void TD2XXConnectAction::vExecute() {
    vRunAutoConnect();
}

bool TD2XXConnectAction::bCanExecute(TQZTool*, TProgressView*) {
    return true;
}

ICommAction* TD2XXConnectAction::pClone() const {
    return new TD2XXConnectAction(*this);
}

void TD2XXConnectAction::vRunAutoConnect() {
    m_view->vStartProgress("Starting auto-connect.");
    m_log->vLogInfo("Starting Auto-Connect", __FILE__, __LINE__);
    // AUTO_CONNECT_KEEP_LINK goes in as the port text, so the window works on the link as it is
    // instead of switching to a named port.
    vShowAutoConnectWindow(AUTO_CONNECT_KEEP_LINK);
    // The window may have replaced the link object: ask for the current one.
    if (!m_manager->sharedCommunicator()->bIsOpen())
        m_view->vShowMessage("Auto-Connect failed.");
    // Shown on success and failure alike, after any failure text.
    m_view->vShowMessage("Finished auto-connect.");
}

void TD2XXConnectAction::vShowAutoConnectWindow(const std::string& portText) {
    m_manager->bShowAutoConnect(portText);
}
