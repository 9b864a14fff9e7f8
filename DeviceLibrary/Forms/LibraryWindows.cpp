/*
 * Each show call builds its window on the stack over the caller's model and runs it modally, so
 * the window lives only for that call. The port lister and monitor factory from vSetPortSource go
 * to the connection-options window, and the factory also supplies the auto-connect window's
 * monitor. The status window is tracked by a QPointer, so it reads null once that window is
 * destroyed.
 */
#include "DeviceLibrary/Forms/LibraryWindows.h"

#include "DeviceLibrary/Forms/ConnectionOptions.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/Forms/StatusDisplay.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "Platform/Hardware/DeviceMonitor.h"

TLibraryWindows::TLibraryWindows(QWidget* parent) : m_parent(parent) {}

TLibraryWindows::~TLibraryWindows() = default;

void TLibraryWindows::vSetPortSource(TPortLister ports, TMonitorFactory monitors) {
    m_ports = std::move(ports);
    m_monitors = std::move(monitors);
}

int TLibraryWindows::iShowLongProgress(TLongProgress& operation) {
    TLongProgressForm window(operation, m_parent.data());
    return window.iShowModal();
}

int16_t TLibraryWindows::iShowConnectionOptions(TConnectionManager& manager) {
    // With no factory set, the connection-options window gets a null monitor.
    TConnectionOptions window(manager, m_parent, m_ports, m_monitors ? m_monitors() : nullptr);
    return window.iShowModal();
}

void TLibraryWindows::vShowAutoConnect(TConnectionManager& manager, const std::string& portText) {
    TAutoConnectForm model(manager.tool(), manager);
    model.vSetPort(portText);
    TLongProgressForm window(model, m_parent.data());
    // With no factory set, the system's DeviceMonitor is made instead. A factory may still return
    // null, which is why the monitor is checked before it is used.
    std::unique_ptr<plat::IDeviceMonitor> monitor =
        m_monitors ? m_monitors() : std::make_unique<plat::DeviceMonitor>();
    if (monitor) {
        // The handler holds the model by reference. The monitor is declared after the model, so it
        // is stopped and destroyed before the model is.
        monitor->setHandlers([&model](const std::string& name) { model.vOnDeviceChange(name); }, {});
        monitor->start();
    }
    if (onAutoConnect)
        onAutoConnect(model, window);
    window.iShowModal();
    if (monitor)
        monitor->stop();
}

std::unique_ptr<IToolWindowHandle> TLibraryWindows::pCreateStatusDisplay(TQZToolThread& toolThread) {
    // The address of m_statusDisplay is handed over; bShowStatusDisplay and pGetStatusDisplay read
    // it.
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
