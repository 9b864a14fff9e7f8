#pragma once
// Model of the continuous gyro update ('u', versions 1 to 6): the tool's
// orientation as a quaternion while it moves, numbered by continuous section.

#include <cstddef>
#include <cstdint>
#include <string>

#include "DeviceLibrary/Models/PacketModel.h"
#include "DeviceLibrary/Models/PacketRecord.h"
#include "DeviceLibrary/Models/Quaternion.h"

struct TContGyroUpdateRecord : TPacketRecord<42> {
    enum : std::size_t {
        OFS_UNUSED_4 = 4,
        OFS_TIMESTAMP = 6,
        OFS_VALIDITY = 10,
        OFS_QUATERNION = 12, // 4 floats w, x, y, z
        OFS_SECTION = 28,
        OFS_QUALITY = 30, // float
        OFS_UNUSED_34 = 34,
        OFS_RAW_TEMPERATURE = 38,
    };
};

class TContGyroUpdateModel : public TPacketModel {
public:
    /// Empty model: time 0, validity bits 0xFFFF (not valid), quality -1.0,
    /// everything else 0; no hex text.
    TContGyroUpdateModel();
    TContGyroUpdateModel(const uint8_t* buffer, std::size_t size);
    explicit TContGyroUpdateModel(const std::string& packetHex);
    TContGyroUpdateModel(const TContGyroUpdateModel&) = default;
    TContGyroUpdateModel& operator=(const TContGyroUpdateModel&) = default;

    TQuaternion GetQuaternion() const;
    uint16_t iGetSectionNumber() const;
    bool bIsValid() const;
    uint32_t iGetTimestamp() const;
    double dGetQualityValue() const;
    uint16_t iGetTemperatureRaw() const;
    const TContGyroUpdateRecord& GetRecord() const { return m_record; }

private:
    void vDecode(const uint8_t* buffer, std::size_t size);

    TContGyroUpdateRecord m_record;
};
