#include "DeviceLibrary/Codec/Crc16.h"

#include <utility>

uint16_t iCrc16(const uint8_t* bytes, uint16_t count) {
    uint16_t crc = 0xFFFF;
    for (uint16_t i = 0; i < count; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc =
                (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

bool bCheckPacketCrc(uint8_t* bytes, uint16_t count) {
    if (bytes == nullptr || count < 2)
        return false;
    // Running the CRC over the data and its own CRC (high byte first) gives 0.
    if (iCrc16(bytes, count) == 0)
        return true;
    std::swap(bytes[count - 2], bytes[count - 1]);
    return iCrc16(bytes, count) == 0;
}
