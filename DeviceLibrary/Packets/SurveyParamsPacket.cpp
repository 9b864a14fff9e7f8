/*
 * Requests the survey settings with the 'e' command and reads the answer in binary framing as a
 * TSurveySettingsModel. Framing errors and model errors, the latter turned into ECorruptedPacket,
 * reach one handler that logs them and gives false, keeping any earlier model. Only a successful
 * read is written to the packets log.
 */
#include "DeviceLibrary/Packets/SurveyParamsPacket.h"

#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Models/SurveySettingsModel.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"

TSurveyParamsPacket::TSurveyParamsPacket() : m_pPacketsLog(TLogManager::pGetInstance()->pGetPacketsLog()) {}

TSurveyParamsPacket::~TSurveyParamsPacket() = default;

bool TSurveyParamsPacket::bGetPacket(ICommunicator* comm) {
    comm->vTxCommand('e', ckSurvey);
    return bRxPacket(comm);
}

bool TSurveyParamsPacket::bRxPacket(ICommunicator* comm) {
    try {
        std::vector<uint8_t> buffer(BUFFER_SIZE + 1);
        vReceive(comm, "2mc", false, buffer.data(), BUFFER_SIZE);
        try {
            m_pModel = std::make_unique<TSurveySettingsModel>(buffer.data(), frameLength());
        } catch (const EPacketModelException& e) {
            throw ECorruptedPacket(e.what());
        }
    } catch (const ERxPacketException& e) {
        m_pSoftwareLog->vLogError(std::string("Failed Settings Packet: ") + e.what(), __FILE__, __LINE__);
        return false;
    }
    m_pPacketsLog->vLogRaw(sGetPacketText());
    return true;
}

std::string TSurveyParamsPacket::sGetPacketText() const {
    return m_pModel ? m_pModel->sGetPacketHex() : "No Packet";
}
