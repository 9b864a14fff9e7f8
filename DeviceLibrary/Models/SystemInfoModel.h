#pragma once
// Model of the system information packet ('i', versions 1 to 3): converter
// counts of current, temperature, battery and external voltage.

#include <cstddef>
#include <cstdint>

#include "DeviceLibrary/Models/PacketModel.h"
#include "DeviceLibrary/Models/PacketRecord.h"

struct TSystemInfoRecord : TPacketRecord<20> {
    enum : std::size_t { OFS_CURRENT = 10, OFS_TEMPERATURE = 12, OFS_BATTERY = 14, OFS_EXTERNAL = 16 };
};

class TSystemInfoModel : public TPacketModel {
public:
    TSystemInfoModel(const uint8_t* buffer, std::size_t size);

    double dGetBatteryVoltage() const;  // volts
    double dGetExternalVoltage() const; // volts
    double dGetCurrent() const;         // milliamperes
    /// Degrees Celsius; 99999 (the tool record's "not set") for counts whose
    /// conversion has no real value (above 12890).
    double dGetTemperature() const;
    const TSystemInfoRecord& GetRecord() const { return m_record; }

private:
    TSystemInfoRecord m_record;
};
