#pragma once
// Reader of the accelerometer data packet: sends the caller's request letter
// as a survey command and receives an 'A', 'a' or compressed packet.

#include <memory>

#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

class TAccelDataModel;

class TAccelDataPacket : public TNorthSeekerPacket {
public:
    static constexpr uint16_t BUFFER_SIZE = 100;

    TAccelDataPacket();
    ~TAccelDataPacket();

    bool bGetPacket(ICommunicator* comm, uint8_t requestLetter, int tries);
    /// The model's packet hex, or "No Data".
    std::string sGetPacketText() const;
    const TAccelDataModel* pGetModel() const { return m_pModel.get(); }

private:
    TLogFile* m_pPacketsLog; ///< not owned
    std::unique_ptr<TAccelDataModel> m_pModel;
};
