#pragma once
// Model of the status packet ('s', versions 1 and 2): terminal mode, the
// link modes the tool expects and the number of measurements it holds.

#include <cstddef>
#include <cstdint>

#include "DeviceLibrary/Models/PacketModel.h"
#include "DeviceLibrary/Models/PacketRecord.h"

struct TStatusRecord : TPacketRecord<12> {
    enum : std::size_t { OFS_MEASUREMENT_COUNT = 4, OFS_MODE_CHAR = 6, OFS_LINK_MODE = 8 };
};

class TStatusModel : public TPacketModel {
public:
    TStatusModel(const uint8_t* buffer, std::size_t size);
    TStatusModel(const TStatusModel&) = default;
    TStatusModel& operator=(const TStatusModel&) = default;

    bool bIsPrefixMode() const;
    bool bIsOnesComplementMode() const;
    bool bIsTerminalMode() const;
    uint16_t iGetMeasurementCount() const;
    const TStatusRecord& GetRecord() const { return m_record; }

private:
    TStatusRecord m_record;
};
