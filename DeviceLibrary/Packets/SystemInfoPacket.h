#pragma once
// Reader of the system information packet ('i' or compressed: battery and
// external voltage, current, temperature), asked with the survey command
// '&', in hex text while the link is in terminal mode, else binary.

#include <memory>

#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

class TSystemInfoModel;

class TSystemInfoPacket : public TNorthSeekerPacket {
public:
    static constexpr uint16_t BUFFER_SIZE = 150;

    TSystemInfoPacket();
    ~TSystemInfoPacket();

    bool bGetPacket(ICommunicator* comm, int tries);
    /// The model's packet hex, or "No Packet".
    std::string sGetPacketText() const;
    /// These need a model.
    double dGetBatteryVoltage() const;
    double dGetExternalVoltage() const;
    double dGetCurrent() const;
    double dGetTemperature() const;
    const TSystemInfoModel* pGetModel() const { return m_pModel.get(); }

private:
    TLogFile* m_pPacketsLog; ///< not owned
    std::unique_ptr<TSystemInfoModel> m_pModel;
};
