#pragma once
// The state of the link shared by every transport one active connection
// creates: the connection type with its time-outs, the modem communicator,
// an observing presenter and the cancel flag that aborts a transfer.
//
// Two mutexes: the tracker's (statistics) and the state's (type, observer,
// cancel flag). The observer is always called with neither held, so a
// presenter that reads the state from the GUI thread cannot deadlock
// against a link thread waiting for that refresh.

#include <memory>

#include "DeviceLibrary/Connections/ConnectionTracker.h"
#include "DeviceLibrary/Connections/Types/ConnectionType.h"
#include "Platform/Mutex.h"

class IPresenter;
class TModemCommunicator;

class TConnectionState : public TConnectionTracker {
public:
    TConnectionState();
    ~TConnectionState() override;
    TConnectionState(const TConnectionState&) = delete;
    TConnectionState& operator=(const TConnectionState&) = delete;

    /// Resets the modem state, sets the disconnected type, clears the cancel
    /// flag and forgets the observer.
    void vReset();
    void vSetObserver(IPresenter* observer);
    void vClearObserver();
    /// Runs the observer's refresh on the GUI thread and waits for it.
    void vNotifyObserver();

    uint32_t iGetTimeout();
    uint32_t iGetInterByteTimeout();

    void vSetDirect();
    void vSetModem();
    void vSetUnknown();
    void vSetDisconnected();
    /// Installs a type unless the current one is of the same class (which is
    /// kept, with its revision); logs "Connected By: " for a new class, then
    /// notifies the observer.
    void vSetConnectionType(std::unique_ptr<IConnectionType> type);

    bool bIsDirect();
    bool bIsModem();
    /// True for UNKNOWN and disconnected.
    bool bIsUnknown();
    uint8_t iGetModemRevision();
    void vSetModemRevision(uint8_t revision);
    std::string sGetTypeName();

    /// The cancel flag, read and written under the state's mutex.
    bool bIsCancelled();
    void vSetCancel();
    void vClearCancel();

    TModemCommunicator* pGetModemCommunicator() { return m_pModemCommunicator.get(); }

private:
    TMutex m_stateMutex;
    std::unique_ptr<TModemCommunicator> m_pModemCommunicator;
    std::unique_ptr<IConnectionType> m_pType;
    IPresenter* m_pObserver = nullptr; ///< not owned
    bool m_bCancel = false;
};
