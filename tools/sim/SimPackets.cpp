/*
 * Builds the byte images the simulated tool sends. Each builder makes a zeroed image of the
 * layout's full size, with the type letter in byte 0 and the layout version in byte 1. It writes
 * its fields little-endian at fixed offsets and then calls finishPacket, which must come last
 * because the CRC covers every byte before it.
 */
#include "tools/sim/SimPackets.h"

#include <cstring>

#include "DeviceLibrary/Codec/Crc16.h"
#include "DeviceLibrary/Codec/HexText.h"
#include "DeviceLibrary/Codec/LittleEndian.h"

namespace kvsim {

namespace {
// Writes v little-endian at byte offset at; nothing grows the image, so it must already hold at
// least at+2 bytes (at+4 for put32 and putFloat).
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    lePut<uint16_t>(b.data() + at, v);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    lePut<uint32_t>(b.data() + at, v);
}
void putFloat(std::vector<uint8_t>& b, size_t at, float v) {
    lePut<float>(b.data() + at, v);
}
// Every field a builder does not write stays zero.
std::vector<uint8_t> blank(char letter, uint8_t version, size_t size) {
    std::vector<uint8_t> b(size, 0);
    b[0] = static_cast<uint8_t>(letter);
    b[1] = version;
    return b;
}
} // namespace

// The length field at bytes 2 and 3 is little-endian and counts the whole image, CRC included,
// while the CRC is stored high byte first. For the 12-byte status image the length reads 12 and
// the CRC covers bytes 0 to 9. The image needs at least 4 bytes.
void finishPacket(std::vector<uint8_t>& image) {
    put16(image, 2, static_cast<uint16_t>(image.size()));
    const uint16_t crc = iCrc16(image.data(), static_cast<uint16_t>(image.size() - 2));
    image[image.size() - 2] = static_cast<uint8_t>(crc >> 8);
    image[image.size() - 1] = static_cast<uint8_t>(crc);
}

std::string toHexText(const std::vector<uint8_t>& bytes) {
    return sBytesToHex(bytes.data(), bytes.size());
}

std::vector<uint8_t> statusPacket(uint16_t measurementCount, bool atTerminal, bool expectsPrefix,
                                  bool expectsComplement) {
    auto b = blank('s', 2, 12);
    put16(b, 4, measurementCount);
    // 'T' when the tool is at its terminal, 'S' otherwise.
    b[6] = atTerminal ? 'T' : 'S';
    // Value 2 marks prefix mode and value 4 complement mode, so both together give 6.
    put16(b, 8, static_cast<uint16_t>((expectsPrefix ? 2 : 0) | (expectsComplement ? 4 : 0)));
    finishPacket(b);
    return b;
}

std::vector<uint8_t> systemInfoPacket(uint16_t currentCount, uint16_t temperatureCount, uint16_t batteryCount,
                                      uint16_t externalCount) {
    auto b = blank('i', 3, 20);
    put16(b, 10, currentCount);
    put16(b, 12, temperatureCount);
    put16(b, 14, batteryCount);
    put16(b, 16, externalCount);
    finishPacket(b);
    return b;
}

std::vector<uint8_t> digestPacket(const std::string& serial, uint16_t firmwareTimes1000, uint16_t hardware,
                                  uint32_t systemFlags, int32_t calibrationChecksum, uint32_t memoryUsed,
                                  uint32_t memorySize, uint32_t toolTime) {
    auto b = blank('L', 3, 44);
    put32(b, 4, toolTime);
    // At most 8 serial characters are copied, with no terminator; a shorter serial leaves the rest
    // of bytes 10 to 17 zero.
    std::memcpy(b.data() + 10, serial.data(), std::min<size_t>(serial.size(), 8));
    put16(b, 18, firmwareTimes1000);
    put16(b, 20, hardware);
    put32(b, 22, systemFlags);
    put32(b, 26, static_cast<uint32_t>(calibrationChecksum));
    put32(b, 30, memoryUsed);
    put32(b, 34, memorySize);
    finishPacket(b);
    return b;
}

std::vector<uint8_t> accelPacket(uint32_t x, uint32_t y, uint32_t z, uint16_t rawTemperature) {
    auto b = blank('A', 2, 22);
    put32(b, 6, x);
    put32(b, 10, y);
    put32(b, 14, z);
    put16(b, 18, rawTemperature);
    finishPacket(b);
    return b;
}

std::vector<uint8_t> contGyroUpdatePacket(uint16_t sectionIndex, uint32_t time, const double* quaternion,
                                          float quality, uint16_t rawTemperature) {
    auto b = blank('u', 6, 42);
    put32(b, 6, time);
    // Four floats at offsets 12, 16, 20 and 24, narrowed from double; with no quaternion they stay
    // zero.
    if (quaternion)
        for (size_t i = 0; i < 4; ++i)
            putFloat(b, 12 + 4 * i, static_cast<float>(quaternion[i]));
    put16(b, 28, sectionIndex);
    putFloat(b, 30, quality);
    put16(b, 38, rawTemperature);
    finishPacket(b);
    return b;
}

std::vector<uint8_t> surveySettingsPacket() {
    // Only the letter, version, length and CRC are set; every setting is zero.
    auto b = blank('m', 8, 110);
    finishPacket(b);
    return b;
}

std::vector<uint8_t> processedDataPacket(uint32_t time, double azimuth, double inclination,
                                         double gravityToolFace, double gyroToolFace,
                                         uint8_t processingErrorX100) {
    auto b = blank('U', 2, 68);
    put32(b, 6, time);
    putFloat(b, 12, static_cast<float>(azimuth));
    putFloat(b, 16, static_cast<float>(inclination));
    putFloat(b, 20, static_cast<float>(gravityToolFace));
    putFloat(b, 24, static_cast<float>(gyroToolFace));
    b[36] = processingErrorX100;
    finishPacket(b);
    return b;
}

std::vector<uint8_t> gyroPacket(const RawReadings& readings, int version, char typeLetter,
                                uint16_t measurementNumber, uint32_t timeStamp) {
    // The forward model's image builder lays out the readings, and this step seals what it returns
    // with length and CRC.
    auto b = makeGyroPacketImage(readings, version, typeLetter, measurementNumber, timeStamp);
    finishPacket(b);
    return b;
}

} // namespace kvsim
