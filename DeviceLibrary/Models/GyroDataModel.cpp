/*
 * Decodes the gyro data packet, letter 'N' or 'n' and versions 1 to 6, into the 138-byte
 * TGyroDataRecord and answers flag tests and messages from it. vDecode checks the type letter
 * itself, then lets iDecodeWithLayout fill the record through kLayout and, for versions 2 to 6,
 * clears one non-fatal bit. All other methods only read m_record. The flag tests mask the fatal
 * byte at offset 10 or the non-fatal byte at 11, and the text methods build messages from those
 * tests and fields.
 */
#include "DeviceLibrary/Models/GyroDataModel.h"

#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Models/PacketLayout.h"
#include "Platform/Text.h"

namespace {
constexpr int16_t N = LAYOUT_NONE;

// Version 6's image offsets equal the record offsets, so it is copied unchanged. Older versions
// lack the third gyro sum and the third values. Version 1 also lacks both groups and reads its set
// count from the same bytes as its sample count.
constexpr TLayoutVersion kVersions[] = {{1, 116}, {2, 142}, {3, 144}, {4, 146}, {5, 106}, {6, 138}};

// Record offset, width, then the offset in the packet of versions 1 to 6.
constexpr TLayoutField kFields[] = {
    LayoutField(0, 1, {0, 0, 0, 0, 0, 0}),               // type letter
    LayoutField(1, 1, {1, 1, 1, 1, 1, 1}),               // version
    LayoutField(2, 2, {2, 2, 2, 2, 2, 2}),               // packet length
    LayoutField(4, 2, {4, 4, 4, 4, 4, 4}),               // measurement number
    LayoutField(6, 4, {6, 6, 6, 6, 6, 6}),               // measurement time
    LayoutField(10, 1, {12, 12, 12, 12, 10, 10}),        // fatal flags
    LayoutField(11, 1, {13, 13, 13, 13, 11, 11}),        // non-fatal flags
    LayoutField(12, 1, {14, 14, 14, 14, 12, 12}),        // not interpreted (version 1: low byte of the angle)
    LayoutField(13, 1, {15, 15, 15, 15, 13, 13}),        // motion abort code
    LayoutField(14, 4, {14, 16, 16, 16, 14, 14}),        // indexer angle
    LayoutField(18, 2, {18, 20, 20, 20, 18, 18}),        // sample count
    LayoutField(20, 2, {18, 20, 22, 22, 20, 20}),        // set count
    LayoutField(22, 2, {24, 26, 28, 28, 22, 22}),        // mode code
    LayoutField(24, 4, {34, 36, 38, 38, 24, 24}),        // gyro XP sum
    LayoutField(28, 4, {46, 48, 50, 50, 28, 28}),        // gyro YP sum
    LayoutField(32, 4, {N, N, N, N, N, 32}),             // third gyro sum
    LayoutField(36, 4, {N, 52, 54, 54, 32, 36}),         // group 1, value 1
    LayoutField(40, 4, {N, 56, 58, 58, 36, 40}),         // group 1, value 2
    LayoutField(44, 4, {N, N, N, N, N, 44}),             // group 1, value 3
    LayoutField(48, 8, {N, 60, 62, 62, 40, 48}),         // group 1, array 1
    LayoutField(56, 8, {N, 68, 70, 70, 48, 56}),         // group 1, array 2
    LayoutField(64, 8, {N, N, N, N, N, 64}),             // group 1, array 3
    LayoutField(72, 4, {N, 76, 78, 78, 56, 72}),         // group 2, value 1
    LayoutField(76, 4, {N, 80, 82, 82, 60, 76}),         // group 2, value 2
    LayoutField(80, 4, {N, N, N, N, N, 80}),             // group 2, value 3
    LayoutField(84, 8, {N, 84, 86, 86, 64, 84}),         // group 2, array 1
    LayoutField(92, 8, {N, 92, 94, 94, 72, 92}),         // group 2, array 2
    LayoutField(100, 8, {N, N, N, N, N, 100}),           // group 2, array 3
    LayoutField(108, 2, {74, 100, 102, 102, 80, 108}),   // encoder spread
    LayoutField(110, 12, {76, 102, 104, 104, 82, 110}),  // accelerometer x, y, z
    LayoutField(122, 2, {88, 114, 116, 116, 94, 122}),   // raw temperature
    LayoutField(124, 4, {98, 124, 126, 126, 96, 124}),   // value A
    LayoutField(128, 4, {110, 136, 138, 138, 100, 128}), // value B
    LayoutField(132, 4, {N, N, N, N, N, 132}),           // value C
    LayoutField(136, 2, {114, 140, 142, 144, 104, 136}), // CRC
};

constexpr TPacketLayout kLayout(kVersions, kFields, sizeof(TGyroDataRecord));
static_assert(kLayout.bIsSound(), "gyro data layout out of bounds");

// Bit 0x20 of the non-fatal flags, cleared for versions 2 to 6 after decoding.
constexpr uint8_t NONFATAL_BIT5 = 0x20;
} // namespace

bool bIsGyroDataType(char typeLetter) {
    return typeLetter == 'N' || typeLetter == 'n';
}

TGyroDataModel::TGyroDataModel() = default;

TGyroDataModel::TGyroDataModel(const uint8_t* buffer, std::size_t size) {
    vDecode(buffer, size);
}

TGyroDataModel::TGyroDataModel(const std::string& packetHex) {
    const std::vector<uint8_t> bytes = pHexTextToBytes(packetHex);
    vDecode(bytes.data(), bytes.size());
}

void TGyroDataModel::vDecode(const uint8_t* buffer, std::size_t size) {
    // A null or empty buffer is rejected before its first byte is read, with the message "Packet
    // Too Short: 0 bytes".
    if (buffer == nullptr || size < 1)
        throw EPacketModelException("Packet Too Short: " + std::to_string(size) + " bytes");
    // Checking the letter here means a packet of another type raises EUnexpectedPacketType naming
    // that letter.
    const char type = static_cast<char>(buffer[0]);
    if (!bIsGyroDataType(type))
        throw EUnexpectedPacketType(type);
    TGyroDataRecord record;
    const int slot =
        iDecodeWithLayout(buffer, size, kLayout, record.pData(), true, TErrorStyle::ModelException);
    // Slot 0 is version 1, which keeps bit 5; in the other versions, 0x29 becomes 0x09.
    if (slot > 0) // versions 2 to 6
        record.aBytes[TGyroDataRecord::OFS_NONFATAL_FLAGS] &= static_cast<uint8_t>(~NONFATAL_BIT5);
    m_record = record;
}

bool TGyroDataModel::bHasFatalFlags() const {
    return m_record.iGetFatalFlags() != 0;
}
bool TGyroDataModel::bHasNonFatalFlags() const {
    return m_record.iGetNonFatalFlags() != 0;
}

std::string TGyroDataModel::sGetFatalFlagsHex() const {
    return "0x" + plat::intToHex(m_record.iGetFatalFlags(), 2);
}

std::string TGyroDataModel::sGetNonFatalFlagsHex() const {
    return "0x" + plat::intToHex(m_record.iGetNonFatalFlags(), 2);
}

std::string TGyroDataModel::sGetFlagsHex() const {
    // Reads both flag bytes as one 16-bit value, so fatal 0x01 with non-fatal 0x08 gives "0x0801".
    return "0x" + plat::intToHex(m_record.Get<uint16_t>(TGyroDataRecord::OFS_FATAL_FLAGS), 4);
}

bool TGyroDataModel::bIsHighCurrent() const {
    return (m_record.iGetFatalFlags() & 0x01) != 0;
}
bool TGyroDataModel::bIsMotorFailed() const {
    // Mask 0x2E covers bits 1, 2, 3 and 5, so any of four bits means the motor failed.
    return (m_record.iGetFatalFlags() & 0x2E) != 0;
}
bool TGyroDataModel::bIsSensorTimeout() const {
    return (m_record.iGetFatalFlags() & 0x10) != 0;
}
bool TGyroDataModel::bIsMemoryAllocation() const {
    return (m_record.iGetFatalFlags() & 0x40) != 0;
}
bool TGyroDataModel::bIsVoltageTooLow() const {
    return (m_record.iGetFatalFlags() & 0x80) != 0;
}

// Only one text is returned. Flags 0x81 give "Voltage Too Low" though bit 0 is set, and 0x03 gives
// "Motor Failed" because the motor bits are tested before bit 0.
std::string TGyroDataModel::sGetFatalFlagText() const {
    if (bIsVoltageTooLow())
        return "Voltage Too Low";
    if (bIsMotorFailed())
        return "Motor Failed";
    if (bIsHighCurrent())
        return "High Current";
    if (bIsMemoryAllocation())
        return "Memory Allocation";
    if (bIsSensorTimeout())
        return "Sensor Timeout";
    return {};
}

bool TGyroDataModel::bIsMotionAbort() const {
    return (m_record.iGetNonFatalFlags() & 0x08) != 0;
}

std::string TGyroDataModel::sGetMotionAbortText() const {
    // The code is the byte at record offset 13, shown as two hex digits.
    return "Reading Aborted Due To Motion Detection - Abort Code: 0x" + sGetAbortCodeHex();
}

std::string TGyroDataModel::sGetAbortCodeHex() const {
    return plat::intToHex(m_record.iGetAbortCode(), 2);
}

bool TGyroDataModel::bIsFinishedEarly() const {
    return (m_record.iGetNonFatalFlags() & 0x01) != 0;
}

bool TGyroDataModel::bIsSpreadTooHigh() const {
    // The compare is signed: 15 and above is too high, while 14 or any negative spread is not.
    return m_record.iGetEncoderSpread() > 14;
}

std::string TGyroDataModel::sGetSpreadText() const {
    return "Encoder Spread Value Too High: " + plat::intToStr(m_record.iGetEncoderSpread());
}

bool TGyroDataModel::bHasSets() const {
    // A zero type byte reports no sets whatever the set count; a decoded record always holds 'N'
    // or 'n' there.
    return m_record.iGetSetCount() > 0 && m_record.cGetType() != 0;
}
bool TGyroDataModel::bIsExtendedVersion() const {
    // Version 6 is the only version with the third gyro sum, the third group values and value C.
    return m_record.iGetVersion() >= 6;
}
bool TGyroDataModel::bIsUnfinished() const {
    // 'n' marks an unfinished measurement and 'N' a finished one.
    return m_record.cGetType() == 'n';
}
int32_t TGyroDataModel::iGetSampleCount() const {
    return m_record.iGetSampleCount();
}
int32_t TGyroDataModel::iGetMeasurementNumber() const {
    return m_record.iGetMeasurementNumber();
}
uint32_t TGyroDataModel::iGetTimestamp() const {
    return m_record.iGetTimestamp();
}

// Fills the three accelerometer axes from record offsets 110, 114 and 118, and the raw temperature
// from 122.
void TGyroDataModel::vGetAccelReadings(uint32_t& x, uint32_t& y, uint32_t& z,
                                       uint16_t& rawTemperature) const {
    x = m_record.iGetAccel(0);
    y = m_record.iGetAccel(1);
    z = m_record.iGetAccel(2);
    rawTemperature = m_record.iGetRawTemperature();
}
