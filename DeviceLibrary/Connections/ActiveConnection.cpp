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

bool TActiveConnection::bOpen() {
    TMXLock lock(m_mutex);
    const bool open = m_pConnection->bOpen();
    if (open)
        m_pConnection->vPurgeRx();
    return open;
}

bool TActiveConnection::bClose() {
    TMXLock lock(m_mutex);
    return m_pConnection->bClose();
}

ICommunicator* TActiveConnection::pGetCommunicator() {
    TMXLock lock(m_mutex);
    return m_pConnection.get();
}

bool TActiveConnection::bIsD2XX() {
    TMXLock lock(m_mutex);
    return m_pConnection && m_pConnection->bIsD2XX();
}

bool TActiveConnection::bIsSerial() {
    TMXLock lock(m_mutex);
    return m_pConnection && m_pConnection->bIsSerial();
}

void TActiveConnection::vUseD2XX() {
    if (bIsD2XX())
        return;
    auto conn = std::make_unique<TD2XXConn>(m_pLog, m_pState.get(), m_pFtdi);
    TMXLock lock(m_mutex);
    m_pConnection = std::move(conn);
    m_pConnection->vPurgeRx();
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
    TMXLock lock(m_mutex);
    m_pConnection = std::move(conn);
}

void TActiveConnection::vCancelOverride() {
    m_pState->vSetCancel();
}
