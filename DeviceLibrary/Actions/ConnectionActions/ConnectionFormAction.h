#pragma once
// Shows the connection-options window (on the GUI thread, while the tool
// thread waits) and carries out the command chosen there: connect,
// disconnect, the modems' status, reset or diagnostics, the modem power.
// Tool thread.

#include "DeviceLibrary/Kernel/CommAction.h"

class TConnectionManager;

class TConnectionFormAction : public IQZToolCommAction {
public:
    /// manager and view are not owned.
    TConnectionFormAction(TConnectionManager& manager, TQZTool* tool, TProgressView& view);
    TConnectionFormAction(const TConnectionFormAction& other);
    ~TConnectionFormAction() override;

    void vExecute() override;
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

private:
    TConnectionManager* m_manager; ///< not owned
};
