/*
 * Handles a newly added device: counts down five seconds on the progress view, then runs the
 * inherited auto-connect. The controller only supplies the view and tool at construction.
 */
#include "DeviceLibrary/Actions/ConnectionActions/DeviceAddedAction.h"

#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/ProgressView.h"

TDeviceAddedAction::TDeviceAddedAction(TConnectionManager& manager, IToolServices& controller)
    : TD2XXConnectAction(manager, controller.progressView(), &controller.tool()), m_controller(&controller) {}

TDeviceAddedAction::TDeviceAddedAction(const TDeviceAddedAction& other) = default;

TDeviceAddedAction::~TDeviceAddedAction() = default;

void TDeviceAddedAction::vExecute() {
    // The countdown gives the device time to finish starting before the auto-connect window opens.
    m_view->vCountDown(5, "Waiting for tool to finish connecting.");
    m_log->vLogInfo("Device Connected", __FILE__, __LINE__);
    vRunAutoConnect();
}

bool TDeviceAddedAction::bCanExecute(TQZTool*, TProgressView*) {
    return true;
}

ICommAction* TDeviceAddedAction::pClone() const {
    return new TDeviceAddedAction(*this);
}
