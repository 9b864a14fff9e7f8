/*
 * Polls the tool's system information and keeps it as a TSystemInfoModel, whose voltage, current
 * and temperature getters need a model to exist. bGetPacket repeats the whole request and read up
 * to tries times, resending '&' on each attempt with a fresh buffer.
 */
#include "DeviceLibrary/Packets/SystemInfoPacket.h"

#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Models/SystemInfoModel.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"

TSystemInfoPacket::TSystemInfoPacket() : m_pPacketsLog(TLogManager::pGetInstance()->pGetPacketsLog()) {}

TSystemInfoPacket::~TSystemInfoPacket() = default;

// A closed link gives false without sending anything. Tries at 0 or below also give false, after
// the final error log.
bool TSystemInfoPacket::bGetPacket(ICommunicator* comm, int tries) {
    if (!comm->bIsOpen()) {
        m_pSoftwareLog->vLogWarning("Not Connected", __FILE__, __LINE__);
        return false;
    }
    for (int attempt = 0; attempt < tries; ++attempt) {
        comm->vTxCommand('&', ckSurvey);
        // The link's terminal mode, read after sending, chooses hex-text framing and the closing
        // ']' expected after the packet.
        const bool terminal = comm->bIsTerminalMode();
        std::vector<uint8_t> buffer(BUFFER_SIZE + 1);
        try {
            vReceive(comm, "ic", terminal, buffer.data(), BUFFER_SIZE);
            if (terminal)
                comm->vRxExpectChar(']', 3000);
        } catch (const ERxPacketException& e) {
            m_pSoftwareLog->vLogError("Failed To Get System Info", __FILE__, __LINE__);
            m_pSoftwareLog->vLogError(e.what(), __FILE__, __LINE__);
            continue;
        }
        try {
            m_pModel = std::make_unique<TSystemInfoModel>(buffer.data(), frameLength());
        } catch (const EPacketModelException&) {
            continue;
        }
        m_pSoftwareLog->vLogInfo("System Info Updated", __FILE__, __LINE__);
        m_pPacketsLog->vLogRaw(sGetPacketText());
        return true;
    }
    m_pSoftwareLog->vLogError("Could Not Get System Info Packet", __FILE__, __LINE__);
    return false;
}

std::string TSystemInfoPacket::sGetPacketText() const {
    return m_pModel ? m_pModel->sGetPacketHex() : "No Packet";
}
double TSystemInfoPacket::dGetBatteryVoltage() const {
    return m_pModel->dGetBatteryVoltage();
}
double TSystemInfoPacket::dGetExternalVoltage() const {
    return m_pModel->dGetExternalVoltage();
}
double TSystemInfoPacket::dGetCurrent() const {
    return m_pModel->dGetCurrent();
}
double TSystemInfoPacket::dGetTemperature() const {
    return m_pModel->dGetTemperature();
}
