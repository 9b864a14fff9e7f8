#pragma once
// Checks a link that stopped answering (queued by the action runner after a
// missing reply): is the device still there, do the wireline modems answer
// and is the link between them up, does the tool answer. Tells the operator
// whether the connection was re-established; never raises. Tool thread.

#include "DeviceLibrary/Kernel/CommAction.h"

class TConnectionManager;

class TCheckConnectionAction : public IQZToolCommAction {
public:
    /// manager and view are not owned; the communicator is the manager's
    /// current one.
    TCheckConnectionAction(TConnectionManager& manager, TProgressView& view, TQZTool* tool);
    TCheckConnectionAction(const TCheckConnectionAction& other);
    ~TCheckConnectionAction() override;

    void vExecute() override;
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    bool bCheckConnection(TQZTool& tool);
    bool bIsDevicePresent();
    /// The modems' status blocks; false on a link error.
    bool bCheckModems();
    /// The downhole status came in the last read and the uphole link is on.
    bool bIsModemLinkUp();
    /// A status packet, after a '!' when the first request goes unanswered.
    bool bPingTool();

private:
    TConnectionManager* m_manager; ///< not owned
};
