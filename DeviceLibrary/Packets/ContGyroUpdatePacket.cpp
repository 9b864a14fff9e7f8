/*
 * Requests a continuous gyro update by sending 'g' as a survey command, retrying up to tries
 * times, and keeps the last decoded TContGyroUpdateModel. Each attempt receives into a fresh
 * buffer and decodes the received frame length. After a success the packet hex goes to the packets
 * log.
 */
#include "DeviceLibrary/Packets/ContGyroUpdatePacket.h"

#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/ContGyroUpdateModel.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"

TContGyroUpdatePacket::TContGyroUpdatePacket()
    : m_pPacketsLog(TLogManager::pGetInstance()->pGetPacketsLog()) {}

TContGyroUpdatePacket::~TContGyroUpdatePacket() = default;

bool TContGyroUpdatePacket::bGetPacket(ICommunicator* comm, int tries) {
    for (int attempt = 0; attempt < tries; ++attempt) {
        m_pSoftwareLog->vLogVerbose("Getting Gyro Update", __FILE__, __LINE__);
        // The letter is fixed here, while the accelerometer reader takes its letter from the
        // caller.
        comm->vTxCommand('g', ckSurvey);
        try {
            std::vector<uint8_t> buffer(BUFFER_SIZE + 1);
            vReceive(comm, "uc", false, buffer.data(), BUFFER_SIZE);
            try {
                m_pModel = std::make_unique<TContGyroUpdateModel>(buffer.data(), frameLength());
            } catch (const EPacketModelException& e) {
                m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
                // Rethrown as ECorruptedPacket, this failure is retried below only if that type
                // derives from ERxPacketException.
                throw ECorruptedPacket(std::string("Packet Corrupted: ") + e.what());
            }
        } catch (const ERxPacketException& e) {
            m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
            // Unlike in the accelerometer reader, vFlushRxQuiet is called after a receive failure
            // and before the command is sent again.
            comm->vFlushRxQuiet();
            continue;
        }
        m_pPacketsLog->vLogRaw(sGetPacketText());
        m_pSoftwareLog->vLogVerbose("Gyro Update Received", __FILE__, __LINE__);
        return true;
    }
    m_pSoftwareLog->vLogError("Gyro Update Not Received", __FILE__, __LINE__);
    // When every attempt fails, m_pModel still holds the model from any earlier successful call.
    return false;
}

std::string TContGyroUpdatePacket::sGetPacketText() const {
    return m_pModel ? m_pModel->sGetPacketHex() : "No Data";
}
