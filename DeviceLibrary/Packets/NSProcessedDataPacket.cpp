/*
 * Receives the tool's processed north-seeking packet in binary framing ('U' or compressed 'c') and
 * keeps it as a TNSProcessedData model. The raw received text goes to the packets log before the
 * model is built, so a frame the model refuses is still recorded. A model error becomes
 * ECorruptedPacket and leaves any earlier model in place.
 */
#include "DeviceLibrary/Packets/NSProcessedDataPacket.h"

#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Models/NSProcessedData.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"

TNSProcessedDataPacket::TNSProcessedDataPacket()
    : m_pPacketsLog(TLogManager::pGetInstance()->pGetPacketsLog()) {}

TNSProcessedDataPacket::~TNSProcessedDataPacket() = default;

void TNSProcessedDataPacket::vRxPacket(ICommunicator* comm) {
    m_pSoftwareLog->vLogInfo("Reading In Packet", __FILE__, __LINE__);
    std::vector<uint8_t> buffer(BUFFER_SIZE + 1);
    vReceive(comm, "Uc", false, buffer.data(), BUFFER_SIZE);
    m_pSoftwareLog->vLogInfo("Packet Read In", __FILE__, __LINE__);
    m_pPacketsLog->vLogRaw(m_sCommText);
    try {
        // Built from frameLength() bytes only, which is the length after any unpacking.
        m_pModel = std::make_unique<TNSProcessedData>(buffer.data(), frameLength());
    } catch (const EPacketModelException& e) {
        m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
        throw ECorruptedPacket(std::string("Packet Corrupted: ") + e.what());
    }
    m_pSoftwareLog->vLogInfo("Packet Converted", __FILE__, __LINE__);
    m_pSoftwareLog->vLogInfo("Packet Received", __FILE__, __LINE__);
    m_pPacketsLog->vLogRaw(sGetPacketText());
}

std::string TNSProcessedDataPacket::sGetPacketText() const {
    return m_pModel ? m_pModel->sGetPacketHex() : "No Data";
}
