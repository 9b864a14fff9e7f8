#include "DeviceLibrary/Models/NSProcessedData.h"

#include <vector>

#include "DeviceLibrary/Models/PacketLayout.h"
#include "Platform/Exceptions.h"

namespace {
constexpr int16_t N = LAYOUT_NONE;

constexpr TLayoutVersion kVersions[] = {{1, 36}, {2, 68}};

// Record offset, width, then the offset in the packet of versions 1 and 2.
constexpr TLayoutField kFields[] = {
    LayoutField(0, 1, {0, 0}),    // type letter
    LayoutField(1, 1, {1, 1}),    // version
    LayoutField(2, 2, {2, 2}),    // packet length
    LayoutField(4, 2, {4, 4}),    // not interpreted
    LayoutField(6, 4, {6, 6}),    // result time
    LayoutField(10, 2, {10, 10}), // not interpreted
    LayoutField(12, 4, {12, 12}), // azimuth
    LayoutField(16, 4, {16, 16}), // inclination
    LayoutField(20, 4, {20, 20}), // gravity tool face
    LayoutField(24, 4, {24, 24}), // gyro tool face
    LayoutField(28, 4, {28, 28}), // not interpreted
    LayoutField(32, 2, {32, 32}), // not interpreted
    LayoutField(34, 2, {N, 34}),  // not interpreted
    LayoutField(36, 1, {N, 36}),  // processing error x 100
    LayoutField(38, 4, {N, 38}),  // not interpreted
    LayoutField(42, 24, {N, 42}), // not interpreted
    LayoutField(66, 2, {34, 66}), // CRC, not checked
};

constexpr TPacketLayout kLayout(kVersions, kFields, sizeof(TNSProcessedRecord));
static_assert(kLayout.bIsSound(), "processed result layout out of bounds");
} // namespace

TNSProcessedData::TNSProcessedData(const uint8_t* buffer, std::size_t size) {
    vDecode(buffer, size);
}

TNSProcessedData::TNSProcessedData(const std::string& packetHex) {
    const std::vector<uint8_t> bytes = pHexTextToBytes(packetHex);
    vDecode(bytes.data(), bytes.size());
}

void TNSProcessedData::vDecode(const uint8_t* buffer, std::size_t size) {
    TNSProcessedRecord record;
    const int slot =
        iDecodeWithLayout(buffer, size, kLayout, record.pData(), false, TErrorStyle::ArgumentException);
    // No CRC protects this packet, so at least its length must fit its version.
    if (record.iGetLength() != kLayout.iImageSize(slot))
        throw plat::EArgumentException("Invalid Packet Length: " + std::to_string(record.iGetLength()) +
                                       " for version " + std::to_string(record.iGetVersion()));
    m_record = record;
}

double TNSProcessedData::dGetAzimuth() const {
    return m_record.Get<float>(TNSProcessedRecord::OFS_AZIMUTH);
}
double TNSProcessedData::dGetInclination() const {
    return m_record.Get<float>(TNSProcessedRecord::OFS_INCLINATION);
}

double TNSProcessedData::dGetGravityToolface() const {
    return m_record.Get<float>(TNSProcessedRecord::OFS_GRAVITY_TOOLFACE);
}

double TNSProcessedData::dGetGyroToolface() const {
    return m_record.Get<float>(TNSProcessedRecord::OFS_GYRO_TOOLFACE);
}

double TNSProcessedData::dGetProcessingError() const {
    return m_record.aBytes[TNSProcessedRecord::OFS_PROCESSING_ERROR] / 100.0;
}

uint32_t TNSProcessedData::iGetTimestamp() const {
    return m_record.Get<uint32_t>(TNSProcessedRecord::OFS_TIMESTAMP);
}
