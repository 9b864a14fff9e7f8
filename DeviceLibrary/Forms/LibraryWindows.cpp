#include "DeviceLibrary/Forms/LibraryWindows.h"

#include <stdexcept>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Forms/ConnectionOptions.h"
#include "DeviceLibrary/Forms/StatusDisplay.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/QZCommunicators/QZToolThread.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Hardware/DeviceMonitor.h"

namespace {

/// Frees the status window: at once on the GUI thread (so its bounds are
/// written while the program still runs), else deferred to it.
class TStatusDisplayHandle : public IToolWindowHandle {
public:
    explicit TStatusDisplayHandle(TStatusDisplay* window) : m_window(window) {}
    ~TStatusDisplayHandle() override {
        if (!m_window)
            return;
        if (plat::GuiDispatcher::instance().isGuiThread())
            delete m_window.data();
        else
            m_window->deleteLater();
    }

private:
    QPointer<TStatusDisplay> m_window;
};

} // namespace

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
    TSettingsManager& settings = toolThread.settingsManager();
    TActiveConnection& connection = *toolThread.pGetActiveConnection();
    TModemState& modems = *connection.pGetState()->pGetModemCommunicator();
    auto* window =
        new TStatusDisplay(settings.OptionSettings->sGetDataFolder(), *settings.DisplaySettings, connection,
                           toolThread.qzTool(), &toolThread, modems, *settings.OffsetSettings);
    m_statusDisplay = window;
    return std::make_unique<TStatusDisplayHandle>(window);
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
