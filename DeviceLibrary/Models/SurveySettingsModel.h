#pragma once
// Model of the survey settings packet ('2' or 'm', versions 4 to 8): the
// measurement settings the tool holds. Its errors are plat::EArgumentException.

#include <cstddef>
#include <cstdint>

#include "DeviceLibrary/Models/PacketModel.h"
#include "DeviceLibrary/Models/PacketRecord.h"

struct TSurveySettingsRecord : TPacketRecord<110> {
    enum : std::size_t {
        OFS_FLIP_COUNT = 50,
        OFS_SET_A = 56, // 4 x uint32
        OFS_SET_B = 72, // 4 x uint32
        OFS_FILTER_CODE = 88,
        OFS_BIN6 = 92,
        OFS_BIN0 = 94, // Bin0, Bin1, Bin2
    };
};

class TSurveySettingsModel : public TPacketModel {
public:
    TSurveySettingsModel(const uint8_t* buffer, std::size_t size);

    void vGetMeasurementValues(uint16_t& bin0, uint16_t& bin1, uint16_t& bin2, uint16_t& bin6,
                               uint16_t& filterCode, int16_t& flipCount) const;
    const TSurveySettingsRecord& GetRecord() const { return m_record; }

private:
    TSurveySettingsRecord m_record;
};
