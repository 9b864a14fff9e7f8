#pragma once
// What the data processor tests share: gyro data images sealed with their
// CRC and decoded by the model.

#include <cstdint>
#include <vector>

#include "DeviceLibrary/Codec/Crc16.h"
#include "DeviceLibrary/Models/GyroDataModel.h"

namespace gyrotest {

/// The packet image with its CRC (high byte first), decoded by the model.
inline TGyroDataModel modelOf(std::vector<uint8_t> image) {
    const uint16_t n = static_cast<uint16_t>(image.size());
    const uint16_t crc = iCrc16(image.data(), static_cast<uint16_t>(n - 2));
    image[n - 2] = static_cast<uint8_t>(crc >> 8);
    image[n - 1] = static_cast<uint8_t>(crc & 0xFF);
    return TGyroDataModel(image.data(), image.size());
}

} // namespace gyrotest
