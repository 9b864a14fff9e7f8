#pragma once
// Reader of the tool's own north-seeking result ('U'), sent after a
// measurement without a request.

#include <memory>

#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

class TNSProcessedData;

class TNSProcessedDataPacket : public TNorthSeekerPacket {
public:
    static constexpr uint16_t BUFFER_SIZE = 6000;

    TNSProcessedDataPacket();
    ~TNSProcessedDataPacket();

    /// Raises packet and link errors; the model's argument errors pass.
    void vRxPacket(ICommunicator* comm);
    /// The model's packet hex, or "No Data".
    std::string sGetPacketText() const;
    const TNSProcessedData* pGetModel() const { return m_pModel.get(); }

private:
    TLogFile* m_pPacketsLog; ///< not owned
    std::unique_ptr<TNSProcessedData> m_pModel;
};
