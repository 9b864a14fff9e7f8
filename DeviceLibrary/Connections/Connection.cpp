/*
 * Implements the base link's shared checks and helpers. Every transfer first passes
 * vCheckRxAllowed, which rejects a closed link before a cancelled one. The time-outs,
 * recoverability, modem and connection kind all come from the shared connection state. Logging
 * calls do nothing when no log was given.
 */
#include "DeviceLibrary/Connections/Connection.h"

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Text.h"

IConnection::IConnection(TLogFile* log, TConnectionState* state, std::string kindName)
    : m_pLog(log), m_sKindName(std::move(kindName)), m_pState(state) {}

IConnection::~IConnection() = default;

void IConnection::vCheckRxAllowed() {
    if (!bIsOpen())
        throw ENotConnected();
    if (m_pState->bIsCancelled())
        throw EConnCancelOverride();
}

// Sends have exactly the same preconditions as reads.
void IConnection::vCheckTxAllowed() {
    vCheckRxAllowed();
}

uint32_t IConnection::iGetTimeout() {
    return m_pState->iGetTimeout();
}

uint32_t IConnection::iGetInterByteTimeout() {
    return m_pState->iGetInterByteTimeout();
}

void IConnection::vLogByte(std::string& text, uint8_t b, bool hex) {
    if (hex) {
        text += plat::intToHex(b, 2);
    } else if (b >= 32 && b <= 127) {
        text += static_cast<char>(b);
    } else {
        text += "<0x" + plat::intToHex(b, 2) + ">";
    }
}

bool IConnection::bIsRecoverable() {
    return m_pState->bIsRecoverable();
}

TModemCommunicator* IConnection::pGetModemCommunicator() {
    return m_pState->pGetModemCommunicator();
}

std::string IConnection::sGetConnectionType() {
    // An open link is classed Direct before Modem, and "Unknown" when the state reports neither.
    if (!bIsOpen())
        return "Not Connected";
    if (m_pState->bIsDirect())
        return "Direct";
    if (m_pState->bIsModem())
        return "Modem";
    return "Unknown";
}

void IConnection::vDisableLogging() {
    if (m_pLog)
        m_pLog->vDisable();
}

void IConnection::vEnableLogging() {
    if (m_pLog)
        m_pLog->vEnable();
}
