/*
 * Runs the auto-connect window for one serial port, set beforehand with vSetPort, then tells the
 * operator whether the manager's current communicator is open.
 */
#include "DeviceLibrary/Actions/ConnectionActions/SerialConnectAction.h"

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/Support/ProgressView.h"

TSerialConnectAction::TSerialConnectAction(TConnectionManager& manager, TProgressView& view, TQZTool* tool)
    : IQZToolCommAction(manager.sharedCommunicator(), &view, tool), m_manager(&manager) {}

TSerialConnectAction::TSerialConnectAction(const TSerialConnectAction& other) = default;

TSerialConnectAction::~TSerialConnectAction() = default;

void TSerialConnectAction::vExecute() {
    vRunAutoConnect();
}

bool TSerialConnectAction::bCanExecute(TQZTool*, TProgressView*) {
    return true;
}

ICommAction* TSerialConnectAction::pClone() const {
    return new TSerialConnectAction(*this);
}

void TSerialConnectAction::vSetPort(int portNumber) {
    // For example, portNumber 3 gives "COM3"; the number is not range-checked.
    m_port = "COM" + std::to_string(portNumber);
}

void TSerialConnectAction::vRunAutoConnect() {
    m_view->vStartProgress("Starting serial auto-connect.");
    m_log->vLogInfo("Starting Serial Auto-Connect", __FILE__, __LINE__);
    // The tool thread waits here until the window has closed; its boolean result is not used, only
    // the link state checked below.
    m_manager->bShowAutoConnect(m_port);
    // The window replaces the link object when it switches ports.
    if (!m_manager->sharedCommunicator()->bIsOpen())
        m_view->vShowMessage("Serial Auto-Connect failed.");
    // Follows the failure text too, so both appear when the link did not open.
    m_view->vShowMessage("Finished serial auto-connect.");
}
