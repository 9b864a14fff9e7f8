#pragma once
// Packet images the simulated tool sends: each builder returns the finished
// binary packet (length field and CRC-16 filled, high byte first), newest
// layout unless a version is given.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim/ForwardModel.h"

namespace kvsim {

/// Sets the length field to the image size and fills the last two bytes with
/// the CRC of the bytes before them (high byte first).
void finishPacket(std::vector<uint8_t>& image);
/// Upper-case hex text of the bytes.
std::string toHexText(const std::vector<uint8_t>& bytes);

/// Status 's' version 2 (12 bytes).
std::vector<uint8_t> statusPacket(uint16_t measurementCount, bool atTerminal, bool expectsPrefix,
                                  bool expectsComplement);
/// System information 'i' version 3 (20 bytes), converter counts.
std::vector<uint8_t> systemInfoPacket(uint16_t currentCount, uint16_t temperatureCount, uint16_t batteryCount,
                                      uint16_t externalCount);
/// Digest header 'L' version 3 (44 bytes).
std::vector<uint8_t> digestPacket(const std::string& serial, uint16_t firmwareTimes1000, uint16_t hardware,
                                  uint32_t systemFlags, int32_t calibrationChecksum, uint32_t memoryUsed,
                                  uint32_t memorySize, uint32_t toolTime);
/// Accelerometer 'A' version 2 (22 bytes).
std::vector<uint8_t> accelPacket(uint32_t x, uint32_t y, uint32_t z, uint16_t rawTemperature);
/// Continuous gyro update 'u' version 6 (42 bytes): the section, the
/// update's time, the orientation quaternion (w, x, y, z; none: zero), the
/// quality value and the raw temperature code; the validity bits clear.
std::vector<uint8_t> contGyroUpdatePacket(uint16_t sectionIndex, uint32_t time = 0,
                                          const double* quaternion = nullptr, float quality = 0.0f,
                                          uint16_t rawTemperature = 0);
/// Survey settings 'm' version 8 (110 bytes), body zero.
std::vector<uint8_t> surveySettingsPacket();
/// The tool's own north-seeking result 'U' version 2 (68 bytes): time,
/// azimuth, inclination, gravity and gyro tool face (radians, as floats) and
/// the processing error x 100; the rest zero.
std::vector<uint8_t> processedDataPacket(uint32_t time = 0, double azimuth = 0, double inclination = 0,
                                         double gravityToolFace = 0, double gyroToolFace = 0,
                                         uint8_t processingErrorX100 = 0);
/// Gyro data of the given version (5 or 6) from the forward model's readings.
std::vector<uint8_t> gyroPacket(const RawReadings& readings, int version, char typeLetter,
                                uint16_t measurementNumber, uint32_t timeStamp);

} // namespace kvsim
