/*
 * Reads the gyro data packet in binary framing, builds a TGyroDataModel from the received frame
 * and turns the model's flags into log entries or an EFatalPacketFlagSet. vRxPacket drives the
 * read. bReadInPacket takes one packet with the letter '?', 'M', 'N', 'n' or 'c' and sorts it by
 * its first byte. The model is then built from frameLength() bytes of the same buffer. That model
 * stays in m_pModel for the getters until the next read replaces it.
 */
#include "DeviceLibrary/Packets/GyroDataPacket.h"

#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"

TGyroDataPacket::TGyroDataPacket() : m_pPacketsLog(TLogManager::pGetInstance()->pGetPacketsLog()) {}

TGyroDataPacket::~TGyroDataPacket() = default;

// The letter is checked at buffer[0] after the receive, which for a 'c' packet is the letter of
// the packet it carried. A '?' or 'M' answer goes raw to the packets log and gives false. Any
// letter other than '?', 'M', 'N' or 'n' raises ECorruptedPacket.
bool TGyroDataPacket::bReadInPacket(ICommunicator* comm, uint8_t* buffer) {
    m_pSoftwareLog->vLogVerbose("TGyroDataPacket::bReadInPacket", __FILE__, __LINE__);
    vReceive(comm, "?MNnc", false, buffer, BUFFER_SIZE);
    const uint8_t letter = buffer[0];
    if (letter == '?' || letter == 'M') {
        m_pSoftwareLog->vLogVerbose("Non-Gyro Packet Received", __FILE__, __LINE__);
        m_pPacketsLog->vLogRaw(m_sCommText);
        return false;
    }
    if (letter == 'N' || letter == 'n') {
        m_pSoftwareLog->vLogVerbose("Gyro Packet Received", __FILE__, __LINE__);
        return true;
    }
    throw ECorruptedPacket("Unknown Packet Type");
}

void TGyroDataPacket::vRxPacket(ICommunicator* comm, uint16_t& typeLetter) {
    m_pSoftwareLog->vLogVerbose("TGyroDataPacket::vRxPacket", __FILE__, __LINE__);
    // One byte beyond BUFFER_SIZE, as the receive routines take a buffer of size + 1 bytes.
    std::vector<uint8_t> buffer(BUFFER_SIZE + 1);
    if (!bReadInPacket(comm, buffer.data()))
        m_pSoftwareLog->vLogInfo("Gyro Data Packet Not Found", __FILE__, __LINE__);
    // Set before the model is built, so the caller learns the letter even when construction or a
    // flag check throws.
    typeLetter = buffer[0];
    // A '?' or 'M' packet makes the model raise its unexpected-type error.
    m_pModel = std::make_unique<TGyroDataModel>(buffer.data(), frameLength());
    m_pPacketsLog->vLogRaw(sGetPacketText());
    if (m_pModel->bHasFatalFlags()) {
        m_pSoftwareLog->vLogError("Fatal Flags Set", __FILE__, __LINE__);
        throw EFatalPacketFlagSet("Gyro Data", m_pModel->sGetFatalFlagsHex());
    }
    if (m_pModel->bHasNonFatalFlags()) {
        if (m_pModel->bIsMotionAbort())
            m_pSoftwareLog->vLogWarning(m_pModel->sGetMotionAbortText(), __FILE__, __LINE__);
        else
            m_pSoftwareLog->vLogInfo("Non-Fatal Flag Set: " + m_pModel->sGetNonFatalFlagsHex(), __FILE__,
                                     __LINE__);
    }
    if (m_pModel->bIsSpreadTooHigh())
        m_pSoftwareLog->vLogWarning(m_pModel->sGetSpreadText(), __FILE__, __LINE__);
    m_pSoftwareLog->vLogInfo("Gyro Packet Received", __FILE__, __LINE__);
}

std::string TGyroDataPacket::sGetPacketText() const {
    return m_pModel ? m_pModel->sGetPacketHex() : "No Packet";
}

int32_t TGyroDataPacket::iGetMeasurementNumber() const {
    return m_pModel->iGetMeasurementNumber();
}
