/*
 * Builds byte images of gyro data, continuous gyro update and processed north-seeking records, and
 * wraps each in its model class. Each builder fills a record from a plain struct of defaults and
 * then passes it to sealed, which writes the header and the trailing CRC. The finished vector's
 * data and size go to the model's constructor, so tests get models decoded from complete,
 * checksummed bytes rather than models with fields set one by one.
 */
#pragma once
// Packets for the station tests, built in their newest layout (which is the
// record layout) with a valid CRC.

#include <cstdint>
#include <vector>

#include "DeviceLibrary/Models/ContGyroUpdateModel.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Models/NSProcessedData.h"
#include "DeviceLibrary/Codec/Crc16.h"

namespace stationtest {

// The record is taken by value, so the caller's record is never sealed. Byte 0 gets the type, byte
// 1 the version and bytes 2 and 3 the record's SIZE. The CRC covers the first SIZE - 2 bytes,
// header included, so it has to be computed after the header is written; any byte changed
// afterwards would no longer match the stored CRC.
template <class Record> std::vector<uint8_t> sealed(Record record, char type, uint8_t version) {
    record.aBytes[0] = static_cast<uint8_t>(type);
    record.aBytes[1] = version;
    // The template keyword is required because Record is a dependent type and Set is a member
    // template.
    record.template Set<uint16_t>(2, static_cast<uint16_t>(Record::SIZE));
    const uint16_t crc = iCrc16(record.pData(), static_cast<uint16_t>(Record::SIZE - 2));
    // The CRC is stored high byte first in the last two bytes.
    record.aBytes[Record::SIZE - 2] = static_cast<uint8_t>(crc >> 8);
    record.aBytes[Record::SIZE - 1] = static_cast<uint8_t>(crc & 0xFF);
    return {record.aBytes.begin(), record.aBytes.end()};
}

// Defaults for the gyro data record; callers override only the fields a test cares about, as
// nsStation does with the time.
struct GyroFields {
    char type = 'N';
    uint32_t time = 1700000000;
    uint8_t fatal = 0;
    uint8_t nonFatal = 0;
    uint16_t samples = 8;
    uint16_t sets = 8;
    uint16_t mode = 64;
};

// The measurement number is always 3 and the accel field always 2147483648u; the remaining fields
// come from f. The record is sealed with f.type and version 6.
inline TGyroDataModel gyroModel(const GyroFields& f) {
    TGyroDataRecord r;
    r.Set<uint16_t>(TGyroDataRecord::OFS_MEASUREMENT_NUMBER, 3);
    r.Set<uint32_t>(TGyroDataRecord::OFS_TIMESTAMP, f.time);
    r.aBytes[TGyroDataRecord::OFS_FATAL_FLAGS] = f.fatal;
    r.aBytes[TGyroDataRecord::OFS_NONFATAL_FLAGS] = f.nonFatal;
    r.Set<uint16_t>(TGyroDataRecord::OFS_SAMPLE_COUNT, f.samples);
    r.Set<uint16_t>(TGyroDataRecord::OFS_SET_COUNT, f.sets);
    r.Set<uint16_t>(TGyroDataRecord::OFS_MODE_CODE, f.mode);
    r.Set<uint32_t>(TGyroDataRecord::OFS_ACCEL, 2147483648u);
    const std::vector<uint8_t> image = sealed(r, f.type, 6);
    return TGyroDataModel(image.data(), image.size());
}

struct UpdateFields {
    uint32_t time = 1700000100;
    float w = 1, x = 0, y = 0, z = 0;
    uint16_t section = 2;
    uint16_t validity = 0;
    float quality = 0.25f;
    uint16_t temperature = 1234;
};

// The quaternion is written as four floats in w, x, y, z order, 4 bytes apart from OFS_QUATERNION.
// The record is sealed as type 'u', version 6.
inline TContGyroUpdateModel updateModel(const UpdateFields& f) {
    TContGyroUpdateRecord r;
    r.Set<uint32_t>(TContGyroUpdateRecord::OFS_TIMESTAMP, f.time);
    r.Set<uint16_t>(TContGyroUpdateRecord::OFS_VALIDITY, f.validity);
    r.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION, f.w);
    r.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 4, f.x);
    r.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 8, f.y);
    r.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 12, f.z);
    r.Set<uint16_t>(TContGyroUpdateRecord::OFS_SECTION, f.section);
    r.Set<float>(TContGyroUpdateRecord::OFS_QUALITY, f.quality);
    r.Set<uint16_t>(TContGyroUpdateRecord::OFS_RAW_TEMPERATURE, f.temperature);
    const std::vector<uint8_t> image = sealed(r, 'u', 6);
    return TContGyroUpdateModel(image.data(), image.size());
}

struct ProcessedFields {
    uint32_t time = 1700000200;
    float azimuth = 1.0f, inclination = 0.5f, gravTF = 2.0f, gyroTF = 3.0f;
    uint8_t errorPercent = 0;
};

// The processing error is a single byte. The record is sealed as type 'U', version 2.
inline TNSProcessedData processedModel(const ProcessedFields& f) {
    TNSProcessedRecord r;
    r.Set<uint32_t>(TNSProcessedRecord::OFS_TIMESTAMP, f.time);
    r.Set<float>(TNSProcessedRecord::OFS_AZIMUTH, f.azimuth);
    r.Set<float>(TNSProcessedRecord::OFS_INCLINATION, f.inclination);
    r.Set<float>(TNSProcessedRecord::OFS_GRAVITY_TOOLFACE, f.gravTF);
    r.Set<float>(TNSProcessedRecord::OFS_GYRO_TOOLFACE, f.gyroTF);
    r.aBytes[TNSProcessedRecord::OFS_PROCESSING_ERROR] = f.errorPercent;
    const std::vector<uint8_t> image = sealed(r, 'U', 2);
    return TNSProcessedData(image.data(), image.size());
}

} // namespace stationtest
