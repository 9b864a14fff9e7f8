#include "DeviceLibrary/Connections/ActiveConnection.h"

#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/D2XXConn.h"
#include "DeviceLibrary/Connections/SerialConn.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Hardware/FtdiApi.h"
#include "Platform/Hardware/SerialPort.h"
#include "Platform/Text.h"

#include <utility>

TActiveConnection::TActiveConnection(TLogFile* log, std::shared_ptr<plat::IFtdiApi> ftdi,
                                     TSerialPortFactory serialPorts)
    : m_pLog(log), m_pFtdi(std::move(ftdi)), m_serialPorts(std::move(serialPorts)) {
    if (m_pLog)
        m_pLog->vLogInfo("----- CONNECTION START -----", __FILE__, __LINE__);
    m_pState = std::make_unique<TConnectionState>();
    if (!m_pFtdi)
        m_pFtdi = std::make_shared<plat::FtdiApi>();
    vUseD2XX();
}

TActiveConnection::~TActiveConnection() {
    m_pState->vClearObserver();
    if (m_pLog)
        m_pLog->vLogInfo("----- CONNECTION EXIT -----", __FILE__, __LINE__);
    // Closed while the state lives: a share still held elsewhere then never
    // reaches the state from its destructor.
    vRetire(std::move(m_pConnection));
    m_pState.reset();
}

// The transport's own work (open, close, destruction) runs outside the
// mutex: it notifies the connection-state observer, whose refresh on the GUI
// thread may ask this object for its transport. Each call works on its own
// share, so a switch by the link's driver meanwhile cannot free it.
bool TActiveConnection::bOpen() {
    const std::shared_ptr<ICommunicator> conn = sharedCommunicator();
    const bool open = conn->bOpen();
    if (open)
        conn->vPurgeRx();
    return open;
}

bool TActiveConnection::bClose() {
    return sharedCommunicator()->bClose();
}

ICommunicator* TActiveConnection::pGetCommunicator() {
    return locked(m_mutex, [&] { return m_pConnection.get(); });
}

std::shared_ptr<ICommunicator> TActiveConnection::sharedCommunicator() {
    return locked(m_mutex, [&] { return m_pConnection; });
}

bool TActiveConnection::bIsD2XX() {
    return locked(m_mutex, [&] { return m_pConnection && m_pConnection->bIsD2XX(); });
}

bool TActiveConnection::bIsSerial() {
    return locked(m_mutex, [&] { return m_pConnection && m_pConnection->bIsSerial(); });
}

// Takes the last reference by value: the transport is released here, outside
// the caller's lock, not when the caller's member goes.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void TActiveConnection::vRetire(std::shared_ptr<ICommunicator> old) {
    if (old && old->bIsOpen())
        old->bClose();
}

// The test and the replacement happen under one hold of the mutex, so two
// threads switching at once cannot both replace the transport.
void TActiveConnection::vUseD2XX() {
    std::shared_ptr<ICommunicator> old;
    {
        TMXLock lock(m_mutex);
        if (m_pConnection && m_pConnection->bIsD2XX())
            return;
        auto conn = std::make_shared<TD2XXConn>(m_pLog, m_pState.get(), m_pFtdi);
        conn->vPurgeRx();
        old = std::exchange(m_pConnection, std::move(conn));
    }
    vRetire(std::move(old));
}

void TActiveConnection::vUseSerial(const std::string& portName) {
    std::shared_ptr<ICommunicator> old;
    {
        TMXLock lock(m_mutex);
        auto* serial = dynamic_cast<TSerialConn*>(m_pConnection.get());
        if (serial && plat::sameText(serial->sGetConfiguredPort(), portName))
            return;
        auto conn = std::make_shared<TSerialConn>(
            m_pLog, m_pState.get(), m_serialPorts ? m_serialPorts() : std::unique_ptr<plat::ISerialPort>());
        conn->vSetPort(portName);
        old = std::exchange(m_pConnection, std::move(conn));
    }
    vRetire(std::move(old));
}

void TActiveConnection::vCancelOverride() {
    m_pState->vSetCancel();
}
