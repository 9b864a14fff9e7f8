#pragma once
// Model of the digest header packet ('L', versions 1 to 3): the tool's
// identity and health (serial, firmware and hardware versions, system flags,
// calibration checksum, memory use, the tool's clock).

#include <cstddef>
#include <cstdint>
#include <string>

#include "DeviceLibrary/Models/PacketModel.h"
#include "DeviceLibrary/Models/PacketRecord.h"

struct TDigestHeaderRecord : TPacketRecord<38> {
    enum : std::size_t {
        OFS_TOOL_CLOCK = 4,
        OFS_SERIAL = 8, // 8 characters, zero-padded
        OFS_FIRMWARE = 16,
        OFS_HARDWARE = 18,
        OFS_SYSTEM_FLAGS = 20,
        OFS_CAL_CHECKSUM = 24,
        OFS_MEMORY_USED = 28,
        OFS_MEMORY_SIZE = 32,
    };
};

class TDigestHeaderModel : public TPacketModel {
public:
    TDigestHeaderModel(const uint8_t* buffer, std::size_t size);

    /// The serial characters up to the first zero byte, at most 8.
    std::string sGetSerialNumber() const;
    double dGetFirmwareVersion() const; // field / 1000
    double dGetHardwareVersion() const;
    /// Percent of the tool's memory used, 0 to 100 (0 when the size is 0).
    double dGetMemoryUsed() const;
    uint32_t iGetToolTime() const;
    /// The computer's clock (UTC seconds) minus the tool clock.
    int32_t iGetTimeOffset() const;
    int32_t iGetCalibrationChecksum() const;
    uint32_t iGetSystemFlags() const;
    const TDigestHeaderRecord& GetRecord() const { return m_record; }

private:
    TDigestHeaderRecord m_record;
};
