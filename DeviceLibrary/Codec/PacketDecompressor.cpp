#include "DeviceLibrary/Codec/PacketDecompressor.h"

#include <algorithm>
#include <vector>

#include "DeviceLibrary/Codec/LittleEndian.h"
#include "DeviceLibrary/Codec/LwzAbCompressor.h"

bool bDecompressPacket(uint8_t* buffer, std::size_t bufferSize, uint16_t& length) {
    // Header (6 bytes) and at least one stream byte before the CRC.
    if (buffer == nullptr || length < 7 || length > bufferSize)
        return false;
    // The stream and the CRC bytes are copied out first: the decoded packet
    // overwrites the buffer they lie in.
    std::vector<uint8_t> work(buffer + 6, buffer + length);
    const uint16_t limit = static_cast<uint16_t>(std::min<std::size_t>(bufferSize, 0xFFFF));
    TLwzAbCompressor decoder(static_cast<uint16_t>(work.size()), work.data(), buffer, limit);
    if (!decoder.bDecode())
        return false;
    const uint16_t decoded = decoder.iGetOutputCount();
    if (decoded < 4)
        return false;
    const uint16_t inner = leGet<uint16_t>(buffer + 2);
    if (inner < 6 || inner > decoded || inner > bufferSize)
        return false;
    length = inner;
    return true;
}
