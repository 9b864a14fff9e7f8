#pragma once
// Connects through the auto-connect window on one serial port ("COMn"): the
// window switches the link to that port and runs the whole connection on
// the GUI thread while the tool thread waits here. Tool thread.

#include <string>

#include "DeviceLibrary/Kernel/CommAction.h"

class TConnectionManager;

class TSerialConnectAction : public IQZToolCommAction {
public:
    /// manager and view are not owned; the port is set with vSetPort.
    TSerialConnectAction(TConnectionManager& manager, TProgressView& view, TQZTool* tool);
    TSerialConnectAction(const TSerialConnectAction& other);
    ~TSerialConnectAction() override;

    void vExecute() override;
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// The port becomes "COM" + portNumber.
    void vSetPort(int portNumber);
    const std::string& sGetPort() const { return m_port; }
    void vRunAutoConnect();

private:
    TConnectionManager* m_manager; ///< not owned
    std::string m_port;
};
