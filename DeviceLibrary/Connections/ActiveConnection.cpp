#include "DeviceLibrary/Connections/ActiveConnection.h"

#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/D2XXConn.h"
#include "DeviceLibrary/Connections/SerialConn.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Hardware/FtdiApi.h"
#include "Platform/Hardware/SerialPort.h"
#include "Platform/Text.h"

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
    m_pConnection.reset();
    m_pState.reset();
}

// The transport's own work (open, close, destruction) runs outside the
// mutex: it notifies the connection-state observer, whose refresh on the GUI
// thread may ask this object for its transport. The pointer itself is only
// replaced by the thread that drives the link, so it stays valid meanwhile.
bool TActiveConnection::bOpen() {
    ICommunicator* conn = pGetCommunicator();
    const bool open = conn->bOpen();
    if (open)
        conn->vPurgeRx();
    return open;
}

bool TActiveConnection::bClose() {
    return pGetCommunicator()->bClose();
}

ICommunicator* TActiveConnection::pGetCommunicator() {
    return locked(m_mutex, [&] { return m_pConnection.get(); });
}

bool TActiveConnection::bIsD2XX() {
    return locked(m_mutex, [&] { return m_pConnection && m_pConnection->bIsD2XX(); });
}

bool TActiveConnection::bIsSerial() {
    return locked(m_mutex, [&] { return m_pConnection && m_pConnection->bIsSerial(); });
}

void TActiveConnection::vUseD2XX() {
    if (bIsD2XX())
        return;
    std::unique_ptr<ICommunicator> conn = std::make_unique<TD2XXConn>(m_pLog, m_pState.get(), m_pFtdi);
    conn->vPurgeRx();
    {
        TMXLock lock(m_mutex);
        m_pConnection.swap(conn);
    }
    // conn now holds the old transport, closed as it goes.
}

void TActiveConnection::vUseSerial(const std::string& portName) {
    {
        TMXLock lock(m_mutex);
        auto* serial = dynamic_cast<TSerialConn*>(m_pConnection.get());
        if (serial && plat::sameText(serial->sGetConfiguredPort(), portName))
            return;
    }
    auto conn = std::make_unique<TSerialConn>(
        m_pLog, m_pState.get(), m_serialPorts ? m_serialPorts() : std::unique_ptr<plat::ISerialPort>());
    conn->vSetPort(portName);
    std::unique_ptr<ICommunicator> old;
    {
        TMXLock lock(m_mutex);
        old = std::move(m_pConnection);
        m_pConnection = std::move(conn);
    }
    // The old transport is closed as it goes, outside the mutex.
}

void TActiveConnection::vCancelOverride() {
    m_pState->vSetCancel();
}
