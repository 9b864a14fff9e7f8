#pragma once
// Connects through the auto-connect window on the link as it is (the USB
// link unless a serial port was chosen since): the window runs the whole
// connection on the GUI thread while the tool thread waits here. Tool
// thread.

#include <string>

#include "DeviceLibrary/Kernel/CommAction.h"

class TConnectionManager;

class TD2XXConnectAction : public IQZToolCommAction {
public:
    /// manager and view are not owned.
    TD2XXConnectAction(TConnectionManager& manager, TProgressView& view, TQZTool* tool);
    TD2XXConnectAction(const TD2XXConnectAction& other);
    ~TD2XXConnectAction() override;

    void vExecute() override;
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    void vRunAutoConnect();

protected:
    /// Shows the auto-connect window for the port text and waits until it
    /// has closed.
    void vShowAutoConnectWindow(const std::string& portText);

private:
    TConnectionManager* m_manager; ///< not owned
};
