#pragma once
// Reader of the digest header packet (the tool's identity and health):
// sends '*' alone and receives an 'L' or compressed packet, in hex text while
// the link is in terminal mode, else binary.

#include <memory>

#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

class TDigestHeaderModel;

class TDigestHeaderPacket : public TNorthSeekerPacket {
public:
    static constexpr uint16_t BUFFER_SIZE = 200;

    TDigestHeaderPacket();
    ~TDigestHeaderPacket();

    bool bGetPacket(ICommunicator* comm, int tries);
    /// The model's packet hex, or "No Data".
    std::string sGetPacketText() const;
    const TDigestHeaderModel* pGetModel() const { return m_pModel.get(); }

    std::string sGetSerialNumber() const;
    double dGetFirmwareVersion() const;
    double dGetHardwareVersion() const;
    double dGetMemoryUsed() const;
    int32_t iGetTimeOffset() const;
    int32_t iGetCalibrationChecksum() const;
    uint32_t iGetSystemFlags() const;

private:
    TLogFile* m_pPacketsLog; ///< not owned
    std::unique_ptr<TDigestHeaderModel> m_pModel;
};
