#pragma once
// Forward model of the north-seeking tool's sensors: for a known azimuth,
// inclination and gravity tool face at a latitude, the raw values a tool
// with a given calibration reports (accelerometer counts, temperature
// count, indexer angle, gyro set counts and summed XP/YP readings), as the
// calibration maths consumes them. Used by the tests, the simulated tool
// and the benchmarks.
//
// Physics and frames:
// - Earth frame NED (north, east, down). The Earth-rate vector is
//   Omega (cos(lat), 0, -sin(lat)).
// - Tool frame: z along the tool axis, pointing down the hole
//   (d = (cos A sin I, sin A sin I, cos I) in NED); x = cos(tf) h + sin(tf) r
//   and y = -sin(tf) h + cos(tf) r with the high side h = (cos A cos I,
//   sin A cos I, -sin I) and the right side r = (-sin A, cos A, 0).
// - The accelerometer reports the gravity direction in the tool frame (down
//   = +z for a vertical tool), in g.
// - The gyro block is turned about the tool axis by the indexer angle alpha;
//   the calibration's cosine row c of a sensor is its direction in the
//   block, so its tool-frame direction is Rz(alpha) c. Mean reading =
//   scale x (Earth rate . direction); the tool sends sum = 2 x N1 x N2 x mean.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "DeviceLibrary/lib/common/CalibrationData.h"

namespace kvsim {

/// Counts per g of the accelerometer channels.
inline constexpr double kAccelCountsPerG = 5084004.8;
/// Volts per count of the temperature channel (3.3 V / 4096).
inline constexpr double kTempVoltsPerCount = 0.0008056640625;
/// Accelerometer offset (g) of the test calibration: zero g at mid-scale.
inline constexpr double kTestAccelOffsetG = 2147483648.0 / kAccelCountsPerG;
/// Gyro scale factor (counts per rad/s) of the test calibration.
inline constexpr double kTestGyroScale = 1.0e8;

/// A calibration close to identity: identity accelerometer matrix, no
/// non-linearity or temperature terms, offsets kTestAccelOffsetG, the
/// default temperature line (-89.05 V^-1, 164.34 deg C), gyro layout QZ1
/// (type 1) or HM1 (type 2) with scale kTestGyroScale and XP = x, YP = y,
/// Z and ZH = z. Kind '^', version 2.0, gyro present.
CALIBRATION_DATA makeTestCalibration(const std::string& serial = "QZ1-0001", int32_t timeStamp = 1700000000,
                                     TGyroLayout layout = TGyroLayout::QZ1);

/// Orientation of the tool, radians.
struct ToolOrientation {
    double azimuth = 0;
    double inclination = 0;
    double toolFace = 0; // gravity tool face
};

/// How the tool takes the measurement.
struct MeasurementScheme {
    int32_t indexerSteps = 0; // indexer angle, steps of pi/7200 rad
    uint16_t setCount = 8;    // N1
    uint16_t modeCode = 64;   // N2, samples per set
    uint16_t temperatureCount = 2048;
};

/// Optional white noise (standard deviations); seed makes it repeatable.
struct SensorNoise {
    double accelG = 0;        // per axis, g
    double gyroRadPerSec = 0; // per mean gyro reading, rad/s
    uint32_t seed = 1;
};

/// The raw values of one measurement.
struct RawReadings {
    uint32_t accelCounts[3] = {};
    uint16_t temperatureCount = 0;
    int32_t indexerSteps = 0;
    uint16_t sampleCount = 0;
    uint16_t setCount = 0;
    uint16_t modeCode = 0;
    int32_t sumXP = 0;
    int32_t sumYP = 0;
    // Unquantised values, for checks.
    double accelG[3] = {}; // calibrated gravity vector (tool frame)
    double meanXP = 0, meanYP = 0;
};

/// What the solution should give back for an orientation.
struct ExpectedSolution {
    double azimuth = 0; // in (-pi, pi]
    double inclination = 0;
    double gravityToolFace = 0; // in (-pi, pi]
    double gyroToolFace = 0;    // atan2(E . x, N . x), in (-pi, pi]
    double north[3] = {};       // north unit vector, tool frame
    double down[3] = {};        // gravity unit vector, tool frame
    double earthRate[3] = {};   // horizontal Earth rate, tool frame: Omega cos(lat) north
};

/// Raw readings of a tool with calibration cal (gyro layout QZ1 or HM1) at
/// latitude lat. Throws std::invalid_argument for another gyro layout and
/// std::out_of_range when a value does not fit its field.
RawReadings simulate(const CALIBRATION_DATA& cal, double latitude, const ToolOrientation& orientation,
                     const MeasurementScheme& scheme, const SensorNoise* noise = nullptr);

ExpectedSolution expectedSolution(double latitude, const ToolOrientation& orientation);

/// The 138-byte decoded gyro data record (newest layout) with the readings,
/// as decoded from a version 5 packet (version byte 5, length 106: the
/// two-axis data the processing handles); fields the readings do not give
/// are 0 (the CRC too).
std::array<uint8_t, 138> makeGyroDataRecord(const RawReadings& readings, char typeLetter = 'N',
                                            uint16_t measurementNumber = 1, uint32_t timeStamp = 0);

/// The packet image of gyro data version 5 (106 bytes) or 6 (138 bytes),
/// little-endian, with the CRC field left 0 for the packet layer to fill.
std::vector<uint8_t> makeGyroPacketImage(const RawReadings& readings, int version, char typeLetter = 'N',
                                         uint16_t measurementNumber = 1, uint32_t timeStamp = 0);

} // namespace kvsim
