/*
 * Implements the calibration record's range-checked little-endian accessors and its gyro layout
 * lookups. Every typed getter and setter first calls vCheck with its width, then reads or writes
 * through leGet or lePut at that offset. The layout is chosen from the flag word, and kLayouts
 * maps each layout to where its gyro offsets and cosine rows start, so gyro fields move with the
 * layout.
 */
#include "DeviceLibrary/lib/common/CalibrationData.h"

#include <cstring>

#include "DeviceLibrary/Codec/LittleEndian.h"
#include "Platform/Exceptions.h"
#include "Platform/Text.h"

namespace {

// K2 keeps its offsets and cosines apart from the others; the HM layouts
// start their fields earlier to make room for their eleven or twelve sensors.
const TGyroLayoutInfo kLayouts[] = {
    {TGyroLayout::K2, "K2", 3, 3184, 0, 0, 0, 3208, 0, 0},
    {TGyroLayout::K5, "K5", 6, 2920, 0, 0, 0, 3032, 0, 0},
    {TGyroLayout::K6, "K6", 7, 2920, 0, 0, 0, 3032, 0, 0},
    {TGyroLayout::QZ1, "QZ1", 4, 2920, 2696, 2, 2700, 3032, 1, 2},
    {TGyroLayout::HM1, "HM1", 11, 2744, 2740, 2, 2848, 2984, 2, 9},
    {TGyroLayout::QZ3, "QZ3", 5, 2920, 2696, 3, 2700, 3032, 3, 2},
    {TGyroLayout::HM3, "HM3", 12, 2744, 2740, 3, 2840, 2984, 4, 9},
};

} // namespace

const TGyroLayoutInfo& GyroLayoutInfo(TGyroLayout layout) {
    // Each of the seven layouts has an entry, so the K2 fallback is reached only for a value
    // outside the enum.
    for (const auto& info : kLayouts)
        if (info.layout == layout)
            return info;
    return kLayouts[0];
}

std::optional<TNSGyroCosineRows> NSGyroCosineRows(int gyroType) {
    TGyroLayout layout;
    switch (gyroType) {
    // Only types 1 and 2 have rows; every other type code gives nullopt.
    case 1:
        layout = TGyroLayout::QZ1;
        break;
    case 2:
        layout = TGyroLayout::HM1;
        break;
    default:
        return std::nullopt;
    }
    // Sensor 0 is XP and sensor 1 YP; a cosine row is three doubles.
    const size_t first = GyroLayoutInfo(layout).cosines;
    // YP is the next three-double row, 24 bytes on: for type 1, QZ1's table entry gives xp 3032
    // and yp 3056.
    return TNSGyroCosineRows{first, first + 24};
}

void CALIBRATION_DATA::vCheck(size_t off, size_t width) const {
    // Tests off before subtracting so neither step can wrap: off 3276 with width 8 fails since 8 >
    // 4, while off 3272 with width 8 passes.
    if (off > SIZE || width > SIZE - off)
        throw plat::ERangeError("Calibration record offset out of range: " + plat::intToStr(int64_t(off)));
}

uint8_t CALIBRATION_DATA::byGetByte(size_t off) const {
    vCheck(off, 1);
    return m_bytes[off];
}
void CALIBRATION_DATA::vSetByte(size_t off, uint8_t v) {
    vCheck(off, 1);
    m_bytes[off] = v;
}
uint16_t CALIBRATION_DATA::wGetUInt16(size_t off) const {
    vCheck(off, 2);
    return leGet<uint16_t>(&m_bytes[off]);
}
void CALIBRATION_DATA::vSetUInt16(size_t off, uint16_t v) {
    vCheck(off, 2);
    lePut<uint16_t>(&m_bytes[off], v);
}
uint32_t CALIBRATION_DATA::uGetUInt32(size_t off) const {
    vCheck(off, 4);
    return leGet<uint32_t>(&m_bytes[off]);
}
void CALIBRATION_DATA::vSetUInt32(size_t off, uint32_t v) {
    vCheck(off, 4);
    lePut<uint32_t>(&m_bytes[off], v);
}
float CALIBRATION_DATA::fGetFloat(size_t off) const {
    vCheck(off, 4);
    return leGet<float>(&m_bytes[off]);
}
void CALIBRATION_DATA::vSetFloat(size_t off, float v) {
    vCheck(off, 4);
    lePut<float>(&m_bytes[off], v);
}
double CALIBRATION_DATA::dGetDouble(size_t off) const {
    vCheck(off, 8);
    return leGet<double>(&m_bytes[off]);
}
void CALIBRATION_DATA::vSetDouble(size_t off, double v) {
    vCheck(off, 8);
    lePut<double>(&m_bytes[off], v);
}

std::string CALIBRATION_DATA::sGetSerial() const {
    std::string s;
    // Reads at most 8 bytes and stops at the first zero, so it does not depend on a terminator
    // being present.
    for (size_t i = 0; i < CalOffset::SerialSize - 1; ++i) {
        const uint8_t c = m_bytes[CalOffset::Serial + i];
        if (c == 0)
            break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

void CALIBRATION_DATA::vSetSerial(const std::string& serial) {
    // Truncation keeps at most 8 bytes on a character boundary, so the zero lands at most at the
    // ninth byte; the bytes after it keep their old contents.
    const std::string cut = plat::utf8Truncate(serial, CalOffset::SerialSize - 1);
    std::memcpy(&m_bytes[CalOffset::Serial], cut.data(), cut.size());
    m_bytes[CalOffset::Serial + cut.size()] = 0;
}

TGyroLayout CALIBRATION_DATA::eGetGyroLayout() const {
    // A type code 1 to 4 wins over the K5 and K6 bits, and with both of those bits set K5 is
    // chosen.
    switch (iGetGyroType()) {
    case 1:
        return TGyroLayout::QZ1;
    case 2:
        return TGyroLayout::HM1;
    case 3:
        return TGyroLayout::QZ3;
    case 4:
        return TGyroLayout::HM3;
    default:
        break;
    }
    const uint16_t f = wGetFlags();
    if (f & CalFlag::GyroK5)
        return TGyroLayout::K5;
    if (f & CalFlag::GyroK6)
        return TGyroLayout::K6;
    return TGyroLayout::K2;
}
