#pragma once
// CALIBRATION_DATA: a tool's calibration as one packed 3280-byte
// little-endian record. The same bytes are the ".calb" file and the payload
// of the tool's calibration hex text. Fields are unaligned (a double may
// start at an odd offset), so every field is read and written through a
// byte-offset accessor (memcpy + explicit byte order), never through a
// struct overlay.
//
// Not thread-safe by itself: the calibration library runs on the thread
// that talks to the tool.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

/// Byte offsets of the record's fields.
namespace CalOffset {
inline constexpr size_t Kind = 0;   // character: 'A' text, '!' old binary, '^' written binary
inline constexpr size_t Serial = 1; // 9 bytes: UTF-8 serial number, zero-terminated
inline constexpr size_t SerialSize = 9;
inline constexpr size_t Version = 10;        // float
inline constexpr size_t GyroAbsent = 14;     // byte: 0 when a gyro calibration is present
inline constexpr size_t GSensXY = 32;        // 39 floats
inline constexpr size_t GSensABC = 188;      // 39 floats
inline constexpr size_t TimeStamp = 492;     // signed 32-bit, seconds since 1970 (UTC)
inline constexpr size_t AccelMatrix = 496;   // 3 x 3 doubles, row i at +24i
inline constexpr size_t AccelOffsets = 568;  // 3 doubles
inline constexpr size_t AccelTempPoly = 912; // 3 x 4 doubles (cubic, square, linear, constant), axis at +32i
inline constexpr size_t MagMatrix = 1008;    // 7 x 3 doubles, row r at +24r
inline constexpr size_t MagT0 = 1176;        // double
inline constexpr size_t RateGyroTempDatum = 1184;  // unsigned 16-bit
inline constexpr size_t RateGyroTempMode = 1186;   // unsigned 16-bit
inline constexpr size_t RateGyroTempCoeff = 1204;  // rows of 3 floats at +12r
inline constexpr size_t MagScale = 1412;           // double, nT per volt
inline constexpr size_t TempSensorScale = 1420;    // double, deg C per volt
inline constexpr size_t TempSensorOffset = 1596;   // double, deg C
inline constexpr size_t MagTransformIndex = 1604;  // 3 signed 16-bit
inline constexpr size_t MagTransformFactor = 1610; // 3 doubles
inline constexpr size_t Flags = 1826;              // unsigned 16-bit
inline constexpr size_t AccelSecondOrder = 1828;   // 3 x 3 doubles, axis i at +24i
inline constexpr size_t AccelThirdOrder = 2044;    // 3 x 3 doubles, axis i at +24i
inline constexpr size_t TextReaderMark = 2116;     // byte, 255 after a text read
inline constexpr size_t Gravity = 2118;            // double (valid with flag bit 14)
inline constexpr size_t GyroScale = 2640;          // doubles, sensor k at +8k
} // namespace CalOffset

/// Bits of the flag word at offset 1826.
namespace CalFlag {
inline constexpr uint16_t NoAccelNonLinearity = 0x0001;
inline constexpr uint16_t Inverted = 0x0002;
inline constexpr uint16_t GyroK5 = 0x0004;
inline constexpr uint16_t GyroK6 = 0x0008;
inline constexpr uint16_t InversionDisabled = 0x0010;
inline constexpr uint16_t GyroTypeMask = 0x01E0; // (flags >> 5) & 15
inline constexpr uint16_t IgnoredInCompare = 0x1000;
inline constexpr uint16_t GravityPresent = 0x4000;
inline constexpr uint16_t RateGyroSections = 0x8000;
} // namespace CalFlag

/// The seven gyro layouts of the record.
enum class TGyroLayout { K2, K5, K6, QZ1, HM1, QZ3, HM3 };

/// Where a gyro layout keeps its fields.
struct TGyroLayoutInfo {
    TGyroLayout layout;
    const char* name;      // "K2", "QZ1", ...
    int sensors;           // number of gyro sensors
    size_t offsets;        // first offset double
    size_t tempModeOffset; // unsigned 32-bit mode; 0 = the layout has none
    int tempRows;          // rows of 6 doubles with mode 1
    size_t tempRowsOffset; // first row (+48r)
    size_t cosines;        // first cosine row (+24k)
    int gyroType;          // type code 1..4, 0 for K2/K5/K6
    int rateGyroRows;      // rate-gyro temperature rows (2 or 9), 0 for K2/K5/K6
};

/// Layout description (static data).
const TGyroLayoutInfo& GyroLayoutInfo(TGyroLayout layout);

/// Offsets of the cosine rows of the two cross-axis gyros (XP, YP) that the
/// north-seeking solution reads, for gyro type 1 (QZ1) and 2 (HM1).
struct TNSGyroCosineRows {
    size_t xp;
    size_t yp;
};
/// The rows of the gyro type (CALIBRATION_DATA::iGetGyroType); none for a
/// type the north-seeking solution does not handle.
std::optional<TNSGyroCosineRows> NSGyroCosineRows(int gyroType);

class CALIBRATION_DATA {
public:
    static constexpr size_t SIZE = 3280;

    /// All bytes 0.
    CALIBRATION_DATA() { m_bytes.fill(0); }

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    static constexpr size_t size() { return SIZE; }
    void vFill(uint8_t value) { m_bytes.fill(value); }
    bool operator==(const CALIBRATION_DATA& o) const { return m_bytes == o.m_bytes; }

    // Raw little-endian accessors by byte offset. Out-of-range offsets throw
    // plat::ERangeError.
    uint8_t byGetByte(size_t off) const;
    void vSetByte(size_t off, uint8_t v);
    uint16_t wGetUInt16(size_t off) const;
    void vSetUInt16(size_t off, uint16_t v);
    int16_t iGetInt16(size_t off) const { return static_cast<int16_t>(wGetUInt16(off)); }
    void vSetInt16(size_t off, int16_t v) { vSetUInt16(off, static_cast<uint16_t>(v)); }
    uint32_t uGetUInt32(size_t off) const;
    void vSetUInt32(size_t off, uint32_t v);
    int32_t iGetInt32(size_t off) const { return static_cast<int32_t>(uGetUInt32(off)); }
    void vSetInt32(size_t off, int32_t v) { vSetUInt32(off, static_cast<uint32_t>(v)); }
    float fGetFloat(size_t off) const;
    void vSetFloat(size_t off, float v);
    double dGetDouble(size_t off) const;
    void vSetDouble(size_t off, double v);

    // Named fields.
    char cGetKind() const { return static_cast<char>(byGetByte(CalOffset::Kind)); }
    void vSetKind(char c) { vSetByte(CalOffset::Kind, static_cast<uint8_t>(c)); }
    /// Serial number text (up to the first zero, at most 8 bytes).
    std::string sGetSerial() const;
    /// Cuts to 8 bytes (at a character boundary) and stores with its zero.
    void vSetSerial(const std::string& serial);
    float fGetVersion() const { return fGetFloat(CalOffset::Version); }
    void vSetVersion(float v) { vSetFloat(CalOffset::Version, v); }
    bool bHasGyro() const { return byGetByte(CalOffset::GyroAbsent) == 0; }
    int32_t iGetTimeStamp() const { return iGetInt32(CalOffset::TimeStamp); }
    void vSetTimeStamp(int32_t t) { vSetInt32(CalOffset::TimeStamp, t); }
    uint16_t wGetFlags() const { return wGetUInt16(CalOffset::Flags); }
    void vSetFlags(uint16_t f) { vSetUInt16(CalOffset::Flags, f); }
    /// Gyro type code (flags >> 5) & 15: 1 QZ1, 2 HM1, 3 QZ3, 4 HM3.
    int iGetGyroType() const { return (wGetFlags() >> 5) & 15; }
    /// Layout named by the flags: type 1..4 first, then bit 2 (K5), bit 3
    /// (K6), else K2.
    TGyroLayout eGetGyroLayout() const;

    // The record's rows and columns number a few at most: their offsets stay
    // far below the range of int.
    // NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)
    double dGetAccelMatrix(int row, int col) const {
        return dGetDouble(CalOffset::AccelMatrix + 24 * row + 8 * col);
    }
    void vSetAccelMatrix(int row, int col, double v) {
        vSetDouble(CalOffset::AccelMatrix + 24 * row + 8 * col, v);
    }
    double dGetAccelOffset(int axis) const { return dGetDouble(CalOffset::AccelOffsets + 8 * axis); }
    void vSetAccelOffset(int axis, double v) { vSetDouble(CalOffset::AccelOffsets + 8 * axis, v); }
    /// Coefficient k of axis i: 0 cubic, 1 square, 2 linear, 3 constant.
    double dGetAccelTempPoly(int axis, int k) const {
        return dGetDouble(CalOffset::AccelTempPoly + 32 * axis + 8 * k);
    }
    void vSetAccelTempPoly(int axis, int k, double v) {
        vSetDouble(CalOffset::AccelTempPoly + 32 * axis + 8 * k, v);
    }
    double dGetAccelSecondOrder(int axis, int k) const {
        return dGetDouble(CalOffset::AccelSecondOrder + 24 * axis + 8 * k);
    }
    void vSetAccelSecondOrder(int axis, int k, double v) {
        vSetDouble(CalOffset::AccelSecondOrder + 24 * axis + 8 * k, v);
    }
    double dGetAccelThirdOrder(int axis, int k) const {
        return dGetDouble(CalOffset::AccelThirdOrder + 24 * axis + 8 * k);
    }
    void vSetAccelThirdOrder(int axis, int k, double v) {
        vSetDouble(CalOffset::AccelThirdOrder + 24 * axis + 8 * k, v);
    }
    double dGetMagMatrix(int row, int col) const {
        return dGetDouble(CalOffset::MagMatrix + 24 * row + 8 * col);
    }
    void vSetMagMatrix(int row, int col, double v) {
        vSetDouble(CalOffset::MagMatrix + 24 * row + 8 * col, v);
    }
    double dGetTempSensorScale() const { return dGetDouble(CalOffset::TempSensorScale); }
    void vSetTempSensorScale(double v) { vSetDouble(CalOffset::TempSensorScale, v); }
    double dGetTempSensorOffset() const { return dGetDouble(CalOffset::TempSensorOffset); }
    void vSetTempSensorOffset(double v) { vSetDouble(CalOffset::TempSensorOffset, v); }
    double dGetMagScale() const { return dGetDouble(CalOffset::MagScale); }
    void vSetMagScale(double v) { vSetDouble(CalOffset::MagScale, v); }
    double dGetGravity() const { return dGetDouble(CalOffset::Gravity); }
    void vSetGravity(double v) { vSetDouble(CalOffset::Gravity, v); }

    /// Gyro scale factor of sensor k (counts per rad/s), every layout.
    double dGetGyroScale(int k) const { return dGetDouble(CalOffset::GyroScale + 8 * k); }
    void vSetGyroScale(int k, double v) { vSetDouble(CalOffset::GyroScale + 8 * k, v); }
    /// Offset and cosine row of sensor k in the record's own layout.
    double dGetGyroOffset(int k) const {
        return dGetDouble(GyroLayoutInfo(eGetGyroLayout()).offsets + 8 * k);
    }
    void vSetGyroOffset(int k, double v) { vSetDouble(GyroLayoutInfo(eGetGyroLayout()).offsets + 8 * k, v); }
    double dGetGyroCosine(int k, int c) const {
        return dGetDouble(GyroLayoutInfo(eGetGyroLayout()).cosines + 24 * k + 8 * c);
    }
    void vSetGyroCosine(int k, int c, double v) {
        vSetDouble(GyroLayoutInfo(eGetGyroLayout()).cosines + 24 * k + 8 * c, v);
    }
    // NOLINTEND(bugprone-implicit-widening-of-multiplication-result)

private:
    void vCheck(size_t off, size_t width) const;
    std::array<uint8_t, SIZE> m_bytes;
};
