#include "DeviceLibrary/Models/AccelDataModel.h"

#include <cstring>
#include <vector>

#include "DeviceLibrary/Models/PacketLayout.h"

namespace {
constexpr TLayoutVersion kVersions[] = {{1, 42}, {2, 22}};

// Record offset, width, then the offset in the packet of versions 1 and 2.
constexpr TLayoutField kFields[] = {
    LayoutField(0, 1, {0, 0}),    // type letter
    LayoutField(1, 1, {1, 1}),    // version
    LayoutField(2, 2, {2, 2}),    // packet length
    LayoutField(4, 2, {12, 4}),   // not interpreted
    LayoutField(6, 12, {14, 6}),  // readings x, y, z (version 1: first triple, see below)
    LayoutField(18, 2, {38, 18}), // raw temperature
    LayoutField(20, 2, {40, 20}), // CRC
};

constexpr TPacketLayout kLayout(kVersions, kFields, sizeof(TAccelDataRecord));
static_assert(kLayout.bIsSound(), "accelerometer layout out of bounds");

// Version 1 carries two triples; any letter but 'A' takes the second.
constexpr std::size_t V1_SECOND_TRIPLE = 26;
} // namespace

TAccelDataModel::TAccelDataModel(const uint8_t* buffer, std::size_t size) {
    TAccelDataRecord record;
    std::vector<uint8_t> image;
    const int slot =
        iDecodeWithLayout(buffer, size, kLayout, record.pData(), true, TErrorStyle::ModelException, &image);
    if (slot == 0 && image[0] != 'A')
        std::memcpy(record.pData() + TAccelDataRecord::OFS_ACCEL, image.data() + V1_SECOND_TRIPLE, 12);
    m_record = record;
}

void TAccelDataModel::vGetAccelReadings(uint32_t& x, uint32_t& y, uint32_t& z,
                                        uint16_t& rawTemperature) const {
    x = m_record.Get<uint32_t>(TAccelDataRecord::OFS_ACCEL);
    y = m_record.Get<uint32_t>(TAccelDataRecord::OFS_ACCEL + 4);
    z = m_record.Get<uint32_t>(TAccelDataRecord::OFS_ACCEL + 8);
    rawTemperature = m_record.Get<uint16_t>(TAccelDataRecord::OFS_RAW_TEMPERATURE);
}
