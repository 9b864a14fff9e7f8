#include "DeviceLibrary/Forms/ToolWindowsImpl.h"

#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/DeviceMonitor.h"

TToolWindows::TToolWindows(QWidget* owner, TMonitorFactory monitors)
    : m_owner(owner), m_monitors(std::move(monitors)) {}

TToolWindows::~TToolWindows() = default;

void TToolWindows::vShowAutoConnect(TConnectionManager& manager, const std::string& portText) {
    TAutoConnectForm model(manager.tool(), manager);
    model.vSetPort(portText);
    TLongProgressForm window(model, m_owner.data());
    std::unique_ptr<plat::IDeviceMonitor> monitor =
        m_monitors ? m_monitors() : std::make_unique<plat::DeviceMonitor>();
    if (monitor) {
        monitor->setHandlers([&model](const std::string& name) { model.vOnDeviceChange(name); }, {});
        monitor->start();
    }
    if (onAutoConnect)
        onAutoConnect(model, window);
    window.iShowModal();
    if (monitor)
        monitor->stop();
}

// ================================================================
// The connection-options and status windows: added by their own change.
// ================================================================

int16_t TToolWindows::iShowConnectionOptions(TConnectionManager&) {
    throw plat::ENotImplemented("The connection options window is not available in this build");
}

std::unique_ptr<IToolWindowHandle> TToolWindows::pCreateStatusDisplay(TQZToolThread&) {
    // No status window yet: the tool thread runs without one.
    return nullptr;
}
