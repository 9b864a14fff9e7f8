#pragma once
// Reader of the survey settings packet ('2', 'm' or compressed), asked with
// the survey command 'e'.

#include <memory>

#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

class TSurveySettingsModel;

class TSurveyParamsPacket : public TNorthSeekerPacket {
public:
    static constexpr uint16_t BUFFER_SIZE = 200;

    TSurveyParamsPacket();
    ~TSurveyParamsPacket();

    bool bGetPacket(ICommunicator* comm);
    /// One read without a request. The model's argument errors pass.
    bool bRxPacket(ICommunicator* comm);
    /// The model's packet hex, or "No Packet".
    std::string sGetPacketText() const;
    const TSurveySettingsModel* pGetModel() const { return m_pModel.get(); }

private:
    TLogFile* m_pPacketsLog; ///< not owned
    std::unique_ptr<TSurveySettingsModel> m_pModel;
};
