/*
 * vExecute runs one check and turns its true or false into a message on the view and a log line;
 * it also catches any std::exception the check throws. The check goes in order: device present;
 * then, for a modem or unknown connection, the modem status exchange and the link test; then a
 * status-packet ping with one '!' retry. The first step that fails returns false, and later steps
 * are not tried. Progress is reported to the view at fixed percentages (25, 50, 75, 80).
 */
#include "DeviceLibrary/Actions/ConnectionActions/CheckConnectionAction.h"

#include <exception>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/Support/ProgressView.h"

TCheckConnectionAction::TCheckConnectionAction(TConnectionManager& manager, TProgressView& view,
                                               TQZTool* tool)
    : IQZToolCommAction(manager.sharedCommunicator(), &view, tool), m_manager(&manager) {}

// The defaulted copy shares the manager pointer with the original.
TCheckConnectionAction::TCheckConnectionAction(const TCheckConnectionAction& other) = default;

TCheckConnectionAction::~TCheckConnectionAction() = default;

// Always executable, whatever tool and view are given.
bool TCheckConnectionAction::bCanExecute(TQZTool*, TProgressView*) {
    return true;
}

ICommAction* TCheckConnectionAction::pClone() const {
    return new TCheckConnectionAction(*this);
}

void TCheckConnectionAction::vExecute() {
    try {
        if (bCheckConnection(*pGetQZTool())) {
            m_view->vShowMessage("Connection re-established.");
            m_log->vLogError("Connection Re-established", __FILE__, __LINE__);
        } else {
            m_view->vShowMessage("Unable to re-establish connection.");
            m_log->vLogError("Failed to re-establish connection.", __FILE__, __LINE__);
        }
    } catch (const std::exception& e) {
        m_log->vLogError("Failed to re-establish connection.", __FILE__, __LINE__);
        m_log->vLogError(e.what(), __FILE__, __LINE__);
        m_view->vShowMessage("Unable to re-establish connection.");
    }
}

bool TCheckConnectionAction::bCheckConnection(TQZTool&) {
    m_view->vStartProgress("Checking connection.");
    m_log->vLogInfo("Checking Connection", __FILE__, __LINE__);
    // A missing device ends the check at once; bIsDevicePresent has already shown its own message.
    if (!bIsDevicePresent())
        return false;
    m_view->vStartProgress("Still connected.");
    m_log->vLogInfo("Still Connected", __FILE__, __LINE__);
    TConnectionState* state = m_comm->pGetState();
    // Unknown connections are treated like modem ones, so the modem steps run whenever the
    // connection type is not settled.
    if (state->bIsModem() || state->bIsUnknown()) {
        // Because of short-circuiting, the link test runs only after all three status reads have
        // succeeded.
        if (!bCheckModems() || !bIsModemLinkUp())
            return false;
    }
    return bPingTool();
}

bool TCheckConnectionAction::bIsDevicePresent() {
    if (m_comm->bIsDevicePresent())
        return true;
    m_view->vShowMessage("Connection lost. Please re-open connection.");
    m_log->vLogWarning("Connection Lost", __FILE__, __LINE__);
    return false;
}

bool TCheckConnectionAction::bCheckModems() {
    TModemCommunicator* modems = m_comm->pGetModemCommunicator();
    try {
        m_view->vUpdateProgress(25, "Checking if modems are communicating.");
        modems->vRequestModemStatus(m_comm.get());
        m_view->vUpdateProgress(50, "Getting response from UH modem.");
        modems->vReadUHStatus(m_comm.get());
        m_view->vUpdateProgress(75, "Getting response from DH modem.");
        modems->vReadDHStatus(m_comm.get());
    } catch (const EConnException& e) {
        m_log->vLogError(e.message(), __FILE__, __LINE__);
        return false;
    }
    m_view->vShowMessage("Modems status updated.");
    return true;
}

bool TCheckConnectionAction::bIsModemLinkUp() {
    TModemCommunicator* modems = m_comm->pGetModemCommunicator();
    // Both must hold: the downhole status is complete and the link flag is on.
    return modems->pGetDownhole()->bIsStatusComplete() && modems->bIsLinkOn();
}

bool TCheckConnectionAction::bPingTool() {
    // A request that goes unanswered counts as not read, so the '!' retry
    // gets its chance.
    const auto statusRead = [this] {
        TStatusPacket status;
        try {
            return status.bGetPacket(m_comm.get(), 5);
        } catch (const ERxTimedOut& e) {
            m_log->vLogError(e.message(), __FILE__, __LINE__);
            return false;
        }
    };
    m_view->vUpdateProgress(75, "Checking if tool is communicating.");
    if (!statusRead()) {
        m_view->vUpdateProgress(80, "No response from tool. Trying again.");
        // '!' is sent as a control command before the second and last attempt.
        m_comm->vTxCommand('!', ckControl);
        if (!statusRead()) {
            m_view->vUpdateProgress(80, "Tool not responding.");
            return false;
        }
    }
    m_view->vShowMessage("Tool responded.");
    return true;
}
