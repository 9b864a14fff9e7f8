#pragma once
// Model of the processed north-seeking result ('U', versions 1 and 2) that
// the tool computes itself after a measurement. Its errors are
// plat::EArgumentException; its CRC is not checked.

#include <cstddef>
#include <cstdint>
#include <string>

#include "DeviceLibrary/Models/PacketModel.h"
#include "DeviceLibrary/Models/PacketRecord.h"

struct TNSProcessedRecord : TPacketRecord<68> {
    enum : std::size_t {
        OFS_TIMESTAMP = 6,
        OFS_AZIMUTH = 12,
        OFS_INCLINATION = 16,
        OFS_GRAVITY_TOOLFACE = 20,
        OFS_GYRO_TOOLFACE = 24,
        OFS_PROCESSING_ERROR = 36,
    };
};

class TNSProcessedData : public TPacketModel {
public:
    /// Raises plat::EArgumentException for an unknown version, a length
    /// field that does not match the version, or a buffer shorter than the
    /// version's image.
    TNSProcessedData(const uint8_t* buffer, std::size_t size);
    explicit TNSProcessedData(const std::string& packetHex);
    TNSProcessedData(const TNSProcessedData&) = default;
    TNSProcessedData& operator=(const TNSProcessedData&) = default;

    double dGetAzimuth() const;         // radians
    double dGetInclination() const;     // radians
    double dGetGravityToolface() const; // radians
    double dGetGyroToolface() const;    // radians
    double dGetProcessingError() const; // byte at 36 / 100
    uint32_t iGetTimestamp() const;
    const TNSProcessedRecord& GetRecord() const { return m_record; }

private:
    void vDecode(const uint8_t* buffer, std::size_t size);

    TNSProcessedRecord m_record;
};
