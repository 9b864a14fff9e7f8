#pragma once
// Model of the accelerometer packet ('A' or 'a', versions 1 and 2): three
// accelerometer readings and the raw temperature between measurements.

#include <cstddef>
#include <cstdint>

#include "DeviceLibrary/Models/PacketModel.h"
#include "DeviceLibrary/Models/PacketRecord.h"

struct TAccelDataRecord : TPacketRecord<22> {
    enum : std::size_t { OFS_ACCEL = 6, OFS_RAW_TEMPERATURE = 18 };
};

class TAccelDataModel : public TPacketModel {
public:
    TAccelDataModel(const uint8_t* buffer, std::size_t size);

    void vGetAccelReadings(uint32_t& x, uint32_t& y, uint32_t& z, uint16_t& rawTemperature) const;
    const TAccelDataRecord& GetRecord() const { return m_record; }

private:
    TAccelDataRecord m_record;
};
