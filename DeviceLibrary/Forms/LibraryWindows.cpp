#include "DeviceLibrary/Forms/LibraryWindows.h"

#include <stdexcept>

#include "DeviceLibrary/Forms/ConnectionOptions.h"
#include "DeviceLibrary/Forms/StatusDisplay.h"
#include "Platform/Hardware/DeviceMonitor.h"

TLibraryWindows::TLibraryWindows(QWidget* parent) : m_parent(parent) {}

TLibraryWindows::~TLibraryWindows() = default;

void TLibraryWindows::vSetAutoConnect(TAutoConnect autoConnect) {
    m_autoConnect = std::move(autoConnect);
}

void TLibraryWindows::vSetPortSource(TPortLister ports, TMonitorFactory monitors) {
    m_ports = std::move(ports);
    m_monitors = std::move(monitors);
}

int16_t TLibraryWindows::iShowConnectionOptions(TConnectionManager& manager) {
    TConnectionOptions window(manager, m_parent, m_ports, m_monitors ? m_monitors() : nullptr);
    return window.iShowModal();
}

void TLibraryWindows::vShowAutoConnect(TConnectionManager& manager, const std::string& serialPort) {
    if (!m_autoConnect)
        throw std::runtime_error("The auto-connect window is not available.");
    m_autoConnect(manager, serialPort);
}

std::unique_ptr<IToolWindowHandle> TLibraryWindows::pCreateStatusDisplay(TQZToolThread& toolThread) {
    return TStatusDisplay::pCreateForToolThread(toolThread, &m_statusDisplay);
}

bool TLibraryWindows::bShowStatusDisplay() {
    if (!m_statusDisplay)
        return false;
    m_statusDisplay->show();
    m_statusDisplay->raise();
    return true;
}

TStatusDisplay* TLibraryWindows::pGetStatusDisplay() const {
    return m_statusDisplay.data();
}
