/*
 * Asks the tool for its status packet and keeps the last one read as a TStatusModel for the mode
 * getters, which answer false or 0 while there is none. bGetPacket sends the request once and then
 * tries bRxPacket up to tries times. Each read expects hex-text framing of the letter 's'. When
 * the status says the tool is in terminal mode, the read also expects a closing ']'.
 */
#include "DeviceLibrary/Packets/StatusPacket.h"

#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Models/StatusModel.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"

TStatusPacket::TStatusPacket() = default;

TStatusPacket::TStatusPacket(const TStatusPacket& other)
    : TNorthSeekerPacket(other),
      m_pModel(other.m_pModel ? std::make_unique<TStatusModel>(*other.m_pModel) : nullptr) {}

TStatusPacket::~TStatusPacket() = default;

bool TStatusPacket::bGetPacket(ICommunicator* comm, int tries) {
    // ESC always goes out complemented, whatever the link's mode. Only the
    // flags are restored: a dialogue that switched the communication log off
    // keeps it off (a TConnectionStateRestorer would switch it back on).
    comm->vSaveMode();
    comm->vSetOnesComplementFlag();
    try {
        comm->vTxChar(27);
    } catch (...) {
        comm->vRestoreMode();
        throw;
    }
    comm->vRestoreMode();
    // With tries at 0 or below, no read is made and the method gives false.
    for (int attempt = 0; attempt < tries; ++attempt)
        if (bRxPacket(comm))
            return true;
    m_pSoftwareLog->vLogError("No Status Packet", __FILE__, __LINE__);
    return false;
}

bool TStatusPacket::bRxPacket(ICommunicator* comm) {
    try {
        std::vector<uint8_t> buffer(BUFFER_SIZE + 1);
        vReceive(comm, "s", true, buffer.data(), BUFFER_SIZE);
        // Built into a local first, so a refused frame leaves the previous model in m_pModel.
        std::unique_ptr<TStatusModel> model;
        try {
            model = std::make_unique<TStatusModel>(buffer.data(), frameLength());
        } catch (const EPacketModelException& e) {
            throw ECorruptedPacket(std::string("Status Model Corrupted: ") + e.what());
        }
        m_pModel = std::move(model);
        if (m_pModel->bIsTerminalMode()) {
            // A tool at its terminal closes the status with ']'; without it
            // the status read has failed.
            try {
                comm->vRxExpectChar(']', 3000);
            } catch (const ERxConn& e) {
                m_pSoftwareLog->vLogError(std::string("Status Rx Error: ") + e.what(), __FILE__, __LINE__);
                // The new model stays in place even though the read counts as failed.
                return false;
            }
        }
    } catch (const ERxPacketException& e) {
        m_pSoftwareLog->vLogError(std::string("Status Rx Error: ") + e.what(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool TStatusPacket::bIsPrefixMode() const {
    return m_pModel && m_pModel->bIsPrefixMode();
}
bool TStatusPacket::bIsOnesComplementMode() const {
    return m_pModel && m_pModel->bIsOnesComplementMode();
}
bool TStatusPacket::bIsTerminalMode() const {
    return m_pModel && m_pModel->bIsTerminalMode();
}
uint16_t TStatusPacket::iGetMeasurementCount() const {
    return m_pModel ? m_pModel->iGetMeasurementCount() : 0;
}
// False without a model, since both getters answer false then.
bool TStatusPacket::bIsSynchronized() const {
    return bIsPrefixMode() && bIsOnesComplementMode();
}
std::string TStatusPacket::sGetPacketText() const {
    return m_pModel ? m_pModel->sGetPacketHex() : "No Data";
}
