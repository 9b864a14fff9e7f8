/*
 * Decodes the continuous gyro update packet, versions 1 to 6, into the fixed 42-byte
 * TContGyroUpdateRecord and reads it back. vDecode presets values for fields some versions lack,
 * hands the packet and kLayout to iDecodeWithLayout to fill the record, and for versions 1 and 2
 * builds the quaternion from three angles. Every getter only reads m_record.
 */
#include "DeviceLibrary/Models/ContGyroUpdateModel.h"

#include <vector>

#include "DeviceLibrary/Models/PacketLayout.h"
#include "DeviceLibrary/Codec/LittleEndian.h"

namespace {
constexpr int16_t N = LAYOUT_NONE;

// Version byte and image size per slot; the slot is the column index of every kFields row, so
// version 4 (56 bytes) takes its CRC from 54 while versions 2, 3 and 5 end at 36.
constexpr TLayoutVersion kVersions[] = {{1, 34}, {2, 36}, {3, 36}, {4, 56}, {5, 36}, {6, 42}};

// Record offset, width, then the offset in the packet of versions 1 to 6.
constexpr TLayoutField kFields[] = {
    LayoutField(0, 1, {0, 0, 0, 0, 0, 0}),        // type letter
    LayoutField(1, 1, {1, 1, 1, 1, 1, 1}),        // version
    LayoutField(2, 2, {2, 2, 2, 2, 2, 2}),        // packet length
    LayoutField(4, 2, {N, 4, 4, 4, 4, 4}),        // not interpreted (version 1: 0xFFFF)
    LayoutField(6, 4, {4, 6, 6, 6, 6, 6}),        // update time
    LayoutField(10, 2, {8, 10, 10, 10, 10, 10}),  // validity bits
    LayoutField(12, 16, {N, N, 12, 12, 12, 12}),  // quaternion (versions 1, 2: from angles)
    LayoutField(28, 2, {30, 32, 32, 32, 28, 28}), // section number
    LayoutField(30, 4, {N, N, N, N, 30, 30}),     // quality value (else -1.0)
    LayoutField(34, 4, {N, N, N, N, N, 34}),      // not interpreted
    LayoutField(38, 2, {N, N, N, N, N, 38}),      // raw temperature code
    LayoutField(40, 2, {32, 34, 34, 54, 34, 40}), // CRC
};

constexpr TPacketLayout kLayout(kVersions, kFields, sizeof(TContGyroUpdateRecord));
static_assert(kLayout.bIsSound(), "continuous update layout out of bounds");

// Where versions 1 and 2 carry their three angles phi, theta, psi.
constexpr std::size_t ANGLES_V1 = 10;
// Version 1 keeps its validity bits at 8, so its three floats start at 10; version 2 keeps them at
// 10, so its floats start at 12.
constexpr std::size_t ANGLES_V2 = 12;

// Fields a version leaves as NONE keep these values: version 1 reads 0xFFFF at offset 4, and
// versions 1 to 4 report quality -1.0.
void vSetDefaults(TContGyroUpdateRecord& record) {
    record.Set<uint16_t>(TContGyroUpdateRecord::OFS_UNUSED_4, 0xFFFF);
    record.Set<float>(TContGyroUpdateRecord::OFS_QUALITY, -1.0f);
}
} // namespace

TContGyroUpdateModel::TContGyroUpdateModel() {
    // 0xFFFF sets the two low bits that bIsValid tests, so an empty model is not valid.
    m_record.Set<uint16_t>(TContGyroUpdateRecord::OFS_VALIDITY, 0xFFFF);
    m_record.Set<float>(TContGyroUpdateRecord::OFS_QUALITY, -1.0f);
}

TContGyroUpdateModel::TContGyroUpdateModel(const uint8_t* buffer, std::size_t size) {
    vDecode(buffer, size);
}

TContGyroUpdateModel::TContGyroUpdateModel(const std::string& packetHex) {
    const std::vector<uint8_t> bytes = pHexTextToBytes(packetHex);
    vDecode(bytes.data(), bytes.size());
}

void TContGyroUpdateModel::vDecode(const uint8_t* buffer, std::size_t size) {
    TContGyroUpdateRecord record;
    vSetDefaults(record);
    std::vector<uint8_t> image;
    const int slot =
        iDecodeWithLayout(buffer, size, kLayout, record.pData(), true, TErrorStyle::ModelException, &image);
    // Slots 0 and 1 (versions 1 and 2) carry angles instead of a quaternion, so it is computed
    // here and stored as floats w, x, y, z at record offsets 12, 16, 20 and 24.
    if (slot == 0 || slot == 1) {
        const uint8_t* angles = image.data() + (slot == 0 ? ANGLES_V1 : ANGLES_V2);
        TQuaternion q;
        q.vSetFromAngles(leGet<float>(angles), leGet<float>(angles + 4), leGet<float>(angles + 8));
        record.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION, static_cast<float>(q.w));
        record.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 4, static_cast<float>(q.x));
        record.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 8, static_cast<float>(q.y));
        record.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 12, static_cast<float>(q.z));
    }
    m_record = record;
}

TQuaternion TContGyroUpdateModel::GetQuaternion() const {
    constexpr std::size_t q = TContGyroUpdateRecord::OFS_QUATERNION;
    return TQuaternion(m_record.Get<float>(q), m_record.Get<float>(q + 4), m_record.Get<float>(q + 8),
                       m_record.Get<float>(q + 12));
}

uint16_t TContGyroUpdateModel::iGetSectionNumber() const {
    return m_record.Get<uint16_t>(TContGyroUpdateRecord::OFS_SECTION);
}

// Only bits 0 and 1 of the byte at offset 10 count: 0xFC is valid, while 0xFD or the default 0xFF
// is not.
bool TContGyroUpdateModel::bIsValid() const {
    return (m_record.aBytes[TContGyroUpdateRecord::OFS_VALIDITY] & 0x03) == 0;
}

uint32_t TContGyroUpdateModel::iGetTimestamp() const {
    return m_record.Get<uint32_t>(TContGyroUpdateRecord::OFS_TIMESTAMP);
}

double TContGyroUpdateModel::dGetQualityValue() const {
    return m_record.Get<float>(TContGyroUpdateRecord::OFS_QUALITY);
}

uint16_t TContGyroUpdateModel::iGetTemperatureRaw() const {
    return m_record.Get<uint16_t>(TContGyroUpdateRecord::OFS_RAW_TEMPERATURE);
}
