#pragma once
// A serial device was plugged in while no link is open: after giving the
// tool five seconds to finish starting, connects through the auto-connect
// window on the link as it is. Tool thread.

#include "DeviceLibrary/Actions/ConnectionActions/D2XXConnectAction.h"

class IToolServices;

class TDeviceAddedAction : public TD2XXConnectAction {
public:
    /// Takes the controller's progress view and tool; neither the manager nor
    /// the controller is owned.
    TDeviceAddedAction(TConnectionManager& manager, IToolServices& controller);
    TDeviceAddedAction(const TDeviceAddedAction& other);
    ~TDeviceAddedAction() override;

    void vExecute() override;
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

private:
    IToolServices* m_controller; ///< not owned
};
