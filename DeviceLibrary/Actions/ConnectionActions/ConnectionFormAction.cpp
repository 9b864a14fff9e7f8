/*
 * Wraps the connection manager's options window as an action that can always run: executing it
 * only asks the manager to show the window, which then carries out the chosen command.
 */
#include "DeviceLibrary/Actions/ConnectionActions/ConnectionFormAction.h"

#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"

TConnectionFormAction::TConnectionFormAction(TConnectionManager& manager, TQZTool* tool, TProgressView& view)
    : IQZToolCommAction(manager.sharedCommunicator(), &view, tool), m_manager(&manager) {}

TConnectionFormAction::TConnectionFormAction(const TConnectionFormAction& other) = default;

TConnectionFormAction::~TConnectionFormAction() = default;

void TConnectionFormAction::vExecute() {
    // The manager's boolean result is not checked, so this action itself reports nothing to the
    // view.
    m_manager->bShowConnectionOptions();
}

bool TConnectionFormAction::bCanExecute(TQZTool*, TProgressView*) {
    return true;
}

ICommAction* TConnectionFormAction::pClone() const {
    return new TConnectionFormAction(*this);
}
