#include "DeviceLibrary/Models/PacketLayout.h"

#include <cstring>

void TPacketLayout::vFill(const uint8_t* image, uint8_t* record, int slot) const {
    const std::size_t s = static_cast<std::size_t>(slot);
    for (const TLayoutField& f : m_fields) {
        const int16_t src = f.aiSource[s];
        if (src == LAYOUT_NONE)
            continue;
        // Fields are little-endian in both the image and the record, so a
        // byte copy carries the value unchanged.
        std::memcpy(record + f.iRecordOffset, image + src, f.iWidth);
    }
}
