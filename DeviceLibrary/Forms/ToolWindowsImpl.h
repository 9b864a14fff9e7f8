#pragma once
// The device library's windows in Qt, as the tool operations open them
// (IToolWindows): the long-progress window of an operation such as the
// survey start, the connection-options and auto-connect windows. Called on
// the GUI thread only (the tool operations hand the calls over and wait).

#include <QPointer>

#include "DeviceLibrary/QZCommunicators/ToolWindows.h"

class QWidget;

class TToolWindows : public IToolWindows {
public:
    /// owner: the window the dialogs are centred on (may be null; watched,
    /// not owned).
    explicit TToolWindows(QWidget* owner = nullptr);
    ~TToolWindows() override;

    int iShowLongProgress(TLongProgress& operation) override;

    // ---- connection windows ------------------------------------------
    int16_t iShowConnectionOptions(TConnectionManager& manager) override;
    void vShowAutoConnect(TConnectionManager& manager, const std::string& serialPort) override;
    std::unique_ptr<IToolWindowHandle> pCreateStatusDisplay(TQZToolThread& toolThread) override;

private:
    QPointer<QWidget> m_owner;
};
