#pragma once
// The device library's windows in Qt, as the tool operations open them
// (IToolWindows): the long-progress window of an operation (the survey
// start), shown modally until it closes; the connection-options window,
// shown modally for each request; the auto-connect window, the long-progress window running the
// connection, closed early by a serial port arriving while it waits after a
// failure; and the tool thread's status window, made hidden and freed with
// its handle.
//
// The program makes one and hands it to the tool thread's parts; the tool
// operations call it on the GUI thread only. The status window is shown by
// bShowStatusDisplay (nothing in the tool operations shows it).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/QZCommunicators/ToolWindows.h"

class TAutoConnectForm;
class TLongProgressForm;
class TStatusDisplay;
namespace plat {
class IDeviceMonitor;
}

class TLibraryWindows : public IToolWindows {
public:
    using TPortLister = std::function<std::vector<std::string>()>;
    using TMonitorFactory = std::function<std::unique_ptr<plat::IDeviceMonitor>()>;

    /// parent: the window the dialogs centre on (may be null).
    explicit TLibraryWindows(QWidget* parent = nullptr);
    ~TLibraryWindows() override;

    /// Where the connection-options and auto-connect windows find the serial
    /// ports and their arrival and removal (the system's when not set).
    void vSetPortSource(TPortLister ports, TMonitorFactory monitors);

    /// The long-progress window of the operation, modal, until it closes.
    int iShowLongProgress(TLongProgress& operation) override;
    int16_t iShowConnectionOptions(TConnectionManager& manager) override;
    /// The auto-connect window over the manager's tool, for the port text
    /// (see IToolWindows), until it closes.
    void vShowAutoConnect(TConnectionManager& manager, const std::string& portText) override;
    /// Over the tool thread's link, tool, settings and modems; hidden.
    std::unique_ptr<IToolWindowHandle> pCreateStatusDisplay(TQZToolThread& toolThread) override;

    /// Shows and raises the status window; false when there is none.
    bool bShowStatusDisplay();
    /// The status window while it exists (null otherwise).
    TStatusDisplay* pGetStatusDisplay() const;

    /// Called with each auto-connect window once it is built, before it is
    /// shown.
    std::function<void(TAutoConnectForm&, TLongProgressForm&)> onAutoConnect;

private:
    QPointer<QWidget> m_parent;
    TPortLister m_ports;
    TMonitorFactory m_monitors;
    QPointer<TStatusDisplay> m_statusDisplay;
};
