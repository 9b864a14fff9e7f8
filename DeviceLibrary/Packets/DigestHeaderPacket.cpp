/*
 * Reads the digest header by sending '*' and receiving an 'L' or compressed packet in the link's
 * current terminal or binary mode. The packet is decoded into a TDigestHeaderModel, and then a
 * closing ']' is awaited. The getters forward to the model and return "" or 0 until a packet has
 * been decoded.
 */
#include "DeviceLibrary/Packets/DigestHeaderPacket.h"

#include <vector>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/DigestHeaderModel.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"

TDigestHeaderPacket::TDigestHeaderPacket() : m_pPacketsLog(TLogManager::pGetInstance()->pGetPacketsLog()) {}

TDigestHeaderPacket::~TDigestHeaderPacket() = default;

bool TDigestHeaderPacket::bGetPacket(ICommunicator* comm, int tries) {
    bool got = false;
    // The loop stops at the first decoded packet; receive errors and model decoding errors are
    // both logged and retried, so neither family leaves this loop.
    for (int attempt = 0; attempt < tries && !got; ++attempt) {
        comm->vTxChar('*');
        std::vector<uint8_t> buffer(BUFFER_SIZE + 1);
        try {
            // The terminal-mode flag is read from the link on each attempt, so a mode change
            // between attempts is followed.
            vReceive(comm, "Lc", comm->bIsTerminalMode(), buffer.data(), BUFFER_SIZE);
        } catch (const ERxPacketException& e) {
            m_pSoftwareLog->vLogError("Failed To Get Digest Packet", __FILE__, __LINE__);
            m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
            continue;
        }
        try {
            m_pModel = std::make_unique<TDigestHeaderModel>(buffer.data(), frameLength());
            got = true;
        } catch (const EPacketModelException& e) {
            m_pSoftwareLog->vLogError("Bytes Not Converted To Digest", __FILE__, __LINE__);
            m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
        }
    }
    if (!got)
        return false;
    try {
        // The ']' is awaited only once, after a successful decode, with 3000 as its limit; an
        // ERxConn here is logged, but the packet still counts as received.
        comm->vRxExpectChar(']', 3000);
    } catch (const ERxConn& e) {
        m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
    }
    m_pPacketsLog->vLogRaw(sGetPacketText());
    return true;
}

std::string TDigestHeaderPacket::sGetPacketText() const {
    return m_pModel ? m_pModel->sGetPacketHex() : "No Data";
}

// With no model these getters return "" or 0; a later failed read keeps the earlier model, so they
// keep its values.
std::string TDigestHeaderPacket::sGetSerialNumber() const {
    return m_pModel ? m_pModel->sGetSerialNumber() : "";
}
double TDigestHeaderPacket::dGetFirmwareVersion() const {
    return m_pModel ? m_pModel->dGetFirmwareVersion() : 0;
}
double TDigestHeaderPacket::dGetHardwareVersion() const {
    return m_pModel ? m_pModel->dGetHardwareVersion() : 0;
}
double TDigestHeaderPacket::dGetMemoryUsed() const {
    return m_pModel ? m_pModel->dGetMemoryUsed() : 0;
}
int32_t TDigestHeaderPacket::iGetTimeOffset() const {
    return m_pModel ? m_pModel->iGetTimeOffset() : 0;
}
int32_t TDigestHeaderPacket::iGetCalibrationChecksum() const {
    return m_pModel ? m_pModel->iGetCalibrationChecksum() : 0;
}
uint32_t TDigestHeaderPacket::iGetSystemFlags() const {
    return m_pModel ? m_pModel->iGetSystemFlags() : 0;
}
