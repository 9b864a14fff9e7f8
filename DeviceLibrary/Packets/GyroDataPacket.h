#pragma once
// Reader of the gyro data packet the tool sends at the end of a measurement
// ('N' or 'n'; '?' and 'M' are non-gyro answers), with its flag checks.

#include <memory>

#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

class TGyroDataModel;

class TGyroDataPacket : public TNorthSeekerPacket {
public:
    static constexpr uint16_t BUFFER_SIZE = 6000;

    TGyroDataPacket();
    ~TGyroDataPacket();

    /// Reads one packet and builds its model; typeLetter gets the letter
    /// received. Raises packet, model and link errors, and
    /// EFatalPacketFlagSet when the tool set a fatal flag.
    void vRxPacket(ICommunicator* comm, uint16_t& typeLetter);
    /// The model's packet hex, or "No Packet".
    std::string sGetPacketText() const;
    /// Needs a model.
    int32_t iGetMeasurementNumber() const;
    const TGyroDataModel* pGetModel() const { return m_pModel.get(); }

private:
    bool bReadInPacket(ICommunicator* comm, uint8_t* buffer);

    TLogFile* m_pPacketsLog; ///< not owned
    std::unique_ptr<TGyroDataModel> m_pModel;
};
