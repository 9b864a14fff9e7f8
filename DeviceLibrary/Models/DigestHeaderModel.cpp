/*
 * Decodes the digest header packet, versions 1 to 3, into a 38-byte record and derives readable
 * values from it. The constructor lets iDecodeWithLayout fill the record through kLayout. Each
 * getter then reads one field, and the serial, firmware, memory and time-offset getters convert
 * it.
 */
#include "DeviceLibrary/Models/DigestHeaderModel.h"

#include "DeviceLibrary/Models/PacketLayout.h"
#include "Platform/Clock.h"

namespace {
// Version 3 is shorter and packs its fields closer. Every field exists in all three versions, so
// no defaults are preset before decoding.
constexpr TLayoutVersion kVersions[] = {{1, 60}, {2, 66}, {3, 44}};

// Record offset, width, then the offset in the packet of versions 1 to 3.
constexpr TLayoutField kFields[] = {
    LayoutField(0, 1, {0, 0, 0}),     // type letter
    LayoutField(1, 1, {1, 1, 1}),     // version
    LayoutField(2, 2, {2, 2, 2}),     // packet length
    LayoutField(4, 4, {6, 6, 4}),     // tool clock
    LayoutField(8, 8, {12, 12, 10}),  // serial number
    LayoutField(16, 2, {20, 20, 18}), // firmware version x 1000
    LayoutField(18, 2, {22, 22, 20}), // hardware version
    LayoutField(20, 4, {28, 28, 22}), // system flag word
    LayoutField(24, 4, {32, 32, 26}), // calibration checksum
    LayoutField(28, 4, {44, 44, 30}), // memory used
    LayoutField(32, 4, {48, 48, 34}), // memory size
    LayoutField(36, 2, {58, 64, 42}), // CRC
};

constexpr TPacketLayout kLayout(kVersions, kFields, sizeof(TDigestHeaderRecord));
static_assert(kLayout.bIsSound(), "digest header layout out of bounds");
} // namespace

TDigestHeaderModel::TDigestHeaderModel(const uint8_t* buffer, std::size_t size) {
    TDigestHeaderRecord record;
    iDecodeWithLayout(buffer, size, kLayout, record.pData(), true, TErrorStyle::ModelException);
    m_record = record;
}

std::string TDigestHeaderModel::sGetSerialNumber() const {
    std::string serial;
    // Reads at most 8 bytes and stops at the first zero: bytes 'G', '7', '1', 0 give "G71", and 8
    // nonzero bytes give 8 characters.
    for (std::size_t i = 0; i < 8; ++i) {
        const uint8_t c = m_record.aBytes[TDigestHeaderRecord::OFS_SERIAL + i];
        if (c == 0)
            break;
        serial.push_back(static_cast<char>(c));
    }
    return serial;
}

double TDigestHeaderModel::dGetFirmwareVersion() const {
    // A field of 2150 gives 2.15.
    return m_record.Get<uint16_t>(TDigestHeaderRecord::OFS_FIRMWARE) / 1000.0;
}

double TDigestHeaderModel::dGetHardwareVersion() const {
    return m_record.Get<uint16_t>(TDigestHeaderRecord::OFS_HARDWARE);
}

double TDigestHeaderModel::dGetMemoryUsed() const {
    const uint32_t used = m_record.Get<uint32_t>(TDigestHeaderRecord::OFS_MEMORY_USED);
    const uint32_t size = m_record.Get<uint32_t>(TDigestHeaderRecord::OFS_MEMORY_SIZE);
    if (size == 0)
        return 0.0; // no memory reported: nothing can be used
    // Used 512 of 2048 gives 25.0; a used value above the size is capped at 100.
    const double p = used * 100.0 / size;
    if (p > 100.0)
        return 100.0;
    if (p < 0.0)
        return 0.0;
    return p;
}

uint32_t TDigestHeaderModel::iGetToolTime() const {
    return m_record.Get<uint32_t>(TDigestHeaderRecord::OFS_TOOL_CLOCK);
}

int32_t TDigestHeaderModel::iGetTimeOffset() const {
    // The difference is taken in 64 bits and then narrowed to 32: a computer clock 100 seconds
    // ahead of the tool gives 100, and one behind it gives a negative offset.
    return static_cast<int32_t>(plat::clock().nowUnix() - static_cast<int64_t>(iGetToolTime()));
}

int32_t TDigestHeaderModel::iGetCalibrationChecksum() const {
    return m_record.Get<int32_t>(TDigestHeaderRecord::OFS_CAL_CHECKSUM);
}

uint32_t TDigestHeaderModel::iGetSystemFlags() const {
    return m_record.Get<uint32_t>(TDigestHeaderRecord::OFS_SYSTEM_FLAGS);
}
