#pragma once
// The 138-byte decoded gyro data packet (the layout of packet version 6) that
// the north-seeking processing reads. Offsets are those of the record.

#include <cstdint>

#include "DeviceLibrary/Models/PacketRecord.h"

struct TGyroDataRecord : TPacketRecord<138> {
    enum : std::size_t {
        OFS_TYPE = 0,
        OFS_VERSION = 1,
        OFS_LENGTH = 2,
        OFS_MEASUREMENT_NUMBER = 4, // uint16
        OFS_TIMESTAMP = 6,          // uint32, tool clock
        OFS_FATAL_FLAGS = 10,       // uint8
        OFS_NONFATAL_FLAGS = 11,    // uint8
        OFS_UNUSED_12 = 12,         // uint8, not interpreted
        OFS_ABORT_CODE = 13,        // uint8, motion abort code
        OFS_INDEXER_ANGLE = 14,     // int32, steps of pi/7200 rad
        OFS_SAMPLE_COUNT = 18,      // uint16
        OFS_SET_COUNT = 20,         // uint16
        OFS_MODE_CODE = 22,         // uint16, samples per set
        OFS_GYRO_XP = 24,           // int32
        OFS_GYRO_YP = 28,           // int32
        OFS_GYRO_THIRD = 32,        // int32 (version 6 only)
        OFS_GROUP1 = 36,            // 3 x uint32, then 3 x (4 x uint16)
        OFS_GROUP2 = 72,            // as group 1
        OFS_ENCODER_SPREAD = 108,   // int16
        OFS_ACCEL = 110,            // 3 x uint32 (x, y, z)
        OFS_RAW_TEMPERATURE = 122,  // uint16, ADC count
        OFS_VALUE_A = 124,          // uint32, not interpreted
        OFS_VALUE_B = 128,          // uint32, not interpreted
        OFS_VALUE_C = 132,          // uint32, not interpreted
        OFS_CRC = 136,              // uint16
    };

    uint16_t iGetMeasurementNumber() const { return Get<uint16_t>(OFS_MEASUREMENT_NUMBER); }
    uint32_t iGetTimestamp() const { return Get<uint32_t>(OFS_TIMESTAMP); }
    uint8_t iGetFatalFlags() const { return aBytes[OFS_FATAL_FLAGS]; }
    uint8_t iGetNonFatalFlags() const { return aBytes[OFS_NONFATAL_FLAGS]; }
    uint8_t iGetAbortCode() const { return aBytes[OFS_ABORT_CODE]; }
    int32_t iGetIndexerAngle() const { return Get<int32_t>(OFS_INDEXER_ANGLE); }
    uint16_t iGetSampleCount() const { return Get<uint16_t>(OFS_SAMPLE_COUNT); }
    uint16_t iGetSetCount() const { return Get<uint16_t>(OFS_SET_COUNT); }
    uint16_t iGetModeCode() const { return Get<uint16_t>(OFS_MODE_CODE); }
    int32_t iGetGyroXP() const { return Get<int32_t>(OFS_GYRO_XP); }
    int32_t iGetGyroYP() const { return Get<int32_t>(OFS_GYRO_YP); }
    int32_t iGetGyroThird() const { return Get<int32_t>(OFS_GYRO_THIRD); }
    int16_t iGetEncoderSpread() const { return Get<int16_t>(OFS_ENCODER_SPREAD); }
    /// Accelerometer reading of axis 0 (x), 1 (y) or 2 (z).
    uint32_t iGetAccel(int axis) const {
        return Get<uint32_t>(OFS_ACCEL + 4 * static_cast<std::size_t>(axis));
    }
    uint16_t iGetRawTemperature() const { return Get<uint16_t>(OFS_RAW_TEMPERATURE); }
};

static_assert(sizeof(TGyroDataRecord) == 138);
