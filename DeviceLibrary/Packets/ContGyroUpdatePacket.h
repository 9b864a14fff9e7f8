#pragma once
// Reader of the continuous gyro update packet: sends 'g'
// as a survey command and receives a 'u' or compressed packet.

#include <memory>

#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

class TContGyroUpdateModel;

class TContGyroUpdatePacket : public TNorthSeekerPacket {
public:
    static constexpr uint16_t BUFFER_SIZE = 100;

    TContGyroUpdatePacket();
    ~TContGyroUpdatePacket();

    bool bGetPacket(ICommunicator* comm, int tries);
    /// The model's packet hex, or "No Data".
    std::string sGetPacketText() const;
    const TContGyroUpdateModel* pGetModel() const { return m_pModel.get(); }

private:
    TLogFile* m_pPacketsLog; ///< not owned
    std::unique_ptr<TContGyroUpdateModel> m_pModel;
};
