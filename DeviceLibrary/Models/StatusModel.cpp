#include "DeviceLibrary/Models/StatusModel.h"

#include "DeviceLibrary/Models/PacketLayout.h"

namespace {
constexpr TLayoutVersion kVersions[] = {{1, 18}, {2, 12}};

// Record offset, width, then the offset in the packet of versions 1 and 2.
constexpr TLayoutField kFields[] = {
    LayoutField(0, 1, {0, 0}),    // type letter
    LayoutField(1, 1, {1, 1}),    // version
    LayoutField(2, 2, {2, 2}),    // packet length
    LayoutField(4, 2, {4, 4}),    // measurement count
    LayoutField(6, 1, {12, 6}),   // mode character
    LayoutField(7, 1, {13, 7}),   // not interpreted
    LayoutField(8, 2, {14, 8}),   // link mode bits
    LayoutField(10, 2, {16, 10}), // CRC
};

constexpr TPacketLayout kLayout(kVersions, kFields, sizeof(TStatusRecord));
static_assert(kLayout.bIsSound(), "status layout out of bounds");
} // namespace

TStatusModel::TStatusModel(const uint8_t* buffer, std::size_t size) {
    TStatusRecord record;
    iDecodeWithLayout(buffer, size, kLayout, record.pData(), true, TErrorStyle::ModelException);
    m_record = record;
}

bool TStatusModel::bIsPrefixMode() const {
    return (m_record.Get<uint16_t>(TStatusRecord::OFS_LINK_MODE) & 0x02) != 0;
}

bool TStatusModel::bIsOnesComplementMode() const {
    return (m_record.Get<uint16_t>(TStatusRecord::OFS_LINK_MODE) & 0x04) != 0;
}

bool TStatusModel::bIsTerminalMode() const {
    return m_record.aBytes[TStatusRecord::OFS_MODE_CHAR] == 'T';
}

uint16_t TStatusModel::iGetMeasurementCount() const {
    return m_record.Get<uint16_t>(TStatusRecord::OFS_MEASUREMENT_COUNT);
}
