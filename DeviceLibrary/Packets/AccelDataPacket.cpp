/*
 * Requests an accelerometer packet with a request letter chosen by the caller, retrying up to
 * tries times, and keeps the last decoded model. Each attempt sends the survey command, receives
 * into a fresh buffer and builds a TAccelDataModel from the received frame length. After a success
 * the packet hex goes to the packets log.
 */
#include "DeviceLibrary/Packets/AccelDataPacket.h"

#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/AccelDataModel.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"

TAccelDataPacket::TAccelDataPacket() : m_pPacketsLog(TLogManager::pGetInstance()->pGetPacketsLog()) {}

TAccelDataPacket::~TAccelDataPacket() = default;

bool TAccelDataPacket::bGetPacket(ICommunicator* comm, uint8_t requestLetter, int tries) {
    for (int attempt = 0; attempt < tries; ++attempt) {
        m_pSoftwareLog->vLogVerbose("Getting Accel Data", __FILE__, __LINE__);
        comm->vTxCommand(requestLetter, ckSurvey);
        try {
            std::vector<uint8_t> buffer(BUFFER_SIZE + 1);
            vReceive(comm, "Aac", false, buffer.data(), BUFFER_SIZE);
            try {
                m_pModel = std::make_unique<TAccelDataModel>(buffer.data(), frameLength());
            } catch (const EPacketModelException& e) {
                m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
                // A model decoding failure becomes ECorruptedPacket; the handler below catches it
                // only if that type derives from ERxPacketException, and otherwise it leaves
                // bGetPacket.
                throw ECorruptedPacket(std::string("Packet Corrupted: ") + e.what());
            }
        } catch (const ERxPacketException& e) {
            m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
            // The command is resent on the next attempt, and m_pModel keeps whatever it held
            // before.
            continue;
        }
        m_pPacketsLog->vLogRaw(sGetPacketText());
        m_pSoftwareLog->vLogVerbose("Accel Packet Received", __FILE__, __LINE__);
        return true;
    }
    m_pSoftwareLog->vLogError("Accel Data Not Received", __FILE__, __LINE__);
    // A tries value of zero or less sends nothing and ends here.
    return false;
}

std::string TAccelDataPacket::sGetPacketText() const {
    return m_pModel ? m_pModel->sGetPacketHex() : "No Data";
}
