#pragma once
// The device library's windows as the tool operations open them, in Qt: the
// auto-connect window (the long-progress window running the connection,
// closed early by a serial device arriving while it waits). The
// connection-options and status windows are added by their own change.
//
// GUI thread only: the tool operations hand their calls over and wait.

#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

#include "DeviceLibrary/QZCommunicators/ToolWindows.h"

class TAutoConnectForm;
class TLongProgressForm;
namespace plat {
class IDeviceMonitor;
}

class TToolWindows : public IToolWindows {
public:
    /// Makes the watcher of serial devices an auto-connect window listens to.
    using TMonitorFactory = std::function<std::unique_ptr<plat::IDeviceMonitor>()>;

    /// owner: the window the dialogs are centred on (may be null; not owned,
    /// and may go before this object). monitors: none takes the platform's
    /// device monitor.
    explicit TToolWindows(QWidget* owner = nullptr, TMonitorFactory monitors = {});
    ~TToolWindows() override;

    int16_t iShowConnectionOptions(TConnectionManager& manager) override;
    void vShowAutoConnect(TConnectionManager& manager, const std::string& portText) override;
    std::unique_ptr<IToolWindowHandle> pCreateStatusDisplay(TQZToolThread& toolThread) override;

    /// Called with each auto-connect window once it is built, before it is
    /// shown (tests find it through this).
    std::function<void(TAutoConnectForm&, TLongProgressForm&)> onAutoConnect;

private:
    QPointer<QWidget> m_owner;
    TMonitorFactory m_monitors;
};
