/*
 * Holds the link state shared by the transports: the connection type object, the modem
 * communicator, an observer pointer and a cancel flag, each read or written under the state mutex.
 * Transports switch the type through vSetDirect, vSetModem, vSetUnknown and vSetDisconnected. All
 * four pass into vSetConnectionType, which keeps an installed object of the same class, logs a new
 * one and then tells the observer. The observer pointer is copied under the lock and called only
 * after the lock is released.
 */
#include "DeviceLibrary/Connections/ConnectionState.h"

#include <typeinfo>

#include "DeviceLibrary/Connections/Types/DirectType.h"
#include "DeviceLibrary/Connections/Types/DisconnectedType.h"
#include "DeviceLibrary/Connections/Types/ModemType.h"
#include "DeviceLibrary/Connections/Types/UnknownType.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/Public/ModemState.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/Presenter.h"

// The communicator is built in the initialiser list because vReset, called next, already resets
// its modem state.
TConnectionState::TConnectionState() : m_pModemCommunicator(std::make_unique<TModemCommunicator>()) {
    vReset();
}

// The type is released first because a modem type is built with the communicator's modem state.
TConnectionState::~TConnectionState() {
    m_pType.reset();
    m_pModemCommunicator.reset();
}

void TConnectionState::vReset() {
    {
        TMXLock lock(m_stateMutex);
        m_pModemCommunicator->pGetModemState()->vReset();
        m_bCancel = false;
        m_pObserver = nullptr;
    }
    // With the observer forgotten the notification does nothing.
    vSetConnectionType(std::make_unique<TDisconnectedType>());
}

void TConnectionState::vSetObserver(IPresenter* observer) {
    locked(m_stateMutex, [&] { m_pObserver = observer; });
}

void TConnectionState::vClearObserver() {
    locked(m_stateMutex, [&] { m_pObserver = nullptr; });
}

// The refresh runs after the lock is released, since a refresh that reads this state takes the
// same mutex.
void TConnectionState::vNotifyObserver() {
    IPresenter* observer;
    {
        TMXLock lock(m_stateMutex);
        observer = m_pObserver;
    }
    if (observer)
        observer->vRefreshThreadSafe();
}

uint32_t TConnectionState::iGetTimeout() {
    IConnectionType* type;
    {
        TMXLock lock(m_stateMutex);
        type = m_pType.get();
    }
    return type->iGetTimeout();
}

uint32_t TConnectionState::iGetInterByteTimeout() {
    IConnectionType* type;
    {
        TMXLock lock(m_stateMutex);
        type = m_pType.get();
    }
    return type->iGetInterByteTimeout();
}

void TConnectionState::vSetDirect() {
    vSetConnectionType(std::make_unique<TDirectType>());
}

void TConnectionState::vSetModem() {
    vSetConnectionType(std::make_unique<TModemType>(m_pModemCommunicator->pGetModemState()));
}

void TConnectionState::vSetUnknown() {
    vSetConnectionType(std::make_unique<TUnknownType>());
}

void TConnectionState::vSetDisconnected() {
    vSetConnectionType(std::make_unique<TDisconnectedType>());
}

void TConnectionState::vSetConnectionType(std::unique_ptr<IConnectionType> type) {
    // A null type changes nothing and sends no notification.
    if (!type)
        return;
    std::unique_ptr<IConnectionType> old;
    bool installed = false;
    {
        TMXLock lock(m_stateMutex);
        // Only the class is compared. Calling vSetModem while a modem type is installed keeps the
        // installed object with its revision, and the fresh one is destroyed on return. A previous
        // object of another class moves into old and is destroyed after the lock is released.
        if (!m_pType || typeid(*m_pType) != typeid(*type)) {
            old = std::move(m_pType);
            m_pType = std::move(type);
            installed = true;
        }
    }
    // The type is only replaced by the thread that drives the link, so the
    // installed object stays valid for the log line.
    if (installed)
        m_pType->vLogConnectedBy();
    // The observer is told even when the class was unchanged and nothing was installed.
    vNotifyObserver();
}

bool TConnectionState::bIsDirect() {
    return locked(m_stateMutex, [&] { return m_pType->bIsDirect(); });
}

bool TConnectionState::bIsModem() {
    return locked(m_stateMutex, [&] { return m_pType->bIsModem(); });
}

bool TConnectionState::bIsUnknown() {
    return locked(m_stateMutex, [&] { return m_pType->bIsUnknown(); });
}

uint8_t TConnectionState::iGetModemRevision() {
    TMXLock lock(m_stateMutex);
    auto* modem = dynamic_cast<TModemType*>(m_pType.get());
    // Zero for every type that is not a modem type.
    return modem ? modem->iGetModemRevision() : 0;
}

void TConnectionState::vSetModemRevision(uint8_t revision) {
    TMXLock lock(m_stateMutex);
    // Ignored unless a modem type is installed, so vSetModem has to come first, as in the D2XX
    // description match.
    if (auto* modem = dynamic_cast<TModemType*>(m_pType.get()))
        modem->vSetModemRevision(revision);
}

std::string TConnectionState::sGetTypeName() {
    return locked(m_stateMutex, [&] { return m_pType->sGetName(); });
}

bool TConnectionState::bIsCancelled() {
    return locked(m_stateMutex, [&] { return m_bCancel; });
}

void TConnectionState::vSetCancel() {
    locked(m_stateMutex, [&] { m_bCancel = true; });
}

void TConnectionState::vClearCancel() {
    locked(m_stateMutex, [&] { m_bCancel = false; });
}
