/*
 * Forward model implementation. For a given orientation it builds the tool frame, derives the
 * gravity and north directions in that frame, and undoes a calibration to get the raw counts that
 * calibration would turn back into those directions. The accelerometer path inverts the matrix and
 * its optional polynomial terms by Newton iteration, then re-adds the temperature polynomial and
 * offsets. The gyro path projects Earth rate onto each sensor's cosine row turned by the indexer
 * angle. The readings can then be packed into version 5 or 6 packet images, or into the decoded
 * record layout, using tables of field offsets.
 */
#include "tools/sim/ForwardModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>

#include "DeviceLibrary/Codec/LittleEndian.h"

namespace kvsim {

namespace {

constexpr double kPi = 3.141592653589793;
// Earth rate in rad/s, the Omega of the Earth-rate vector used below.
constexpr double kOmega = 7.292115146706979e-05;

/// Angle in (-pi, pi].
double wrapPi(double a) {
    // atan2 can return exactly -pi; that value is moved to +pi so the result stays in the
    // half-open range.
    double w = std::atan2(std::sin(a), std::cos(a));
    if (w <= -kPi)
        w += 2 * kPi;
    return w;
}

struct Frame {
    double x[3], y[3], z[3]; // tool axes in NED
};

// Each member array holds one tool axis's north, east and down components. Element [0] of an axis
// is therefore that axis's dot product with north, which is what expectedSolution reads back.
Frame toolFrame(const ToolOrientation& o) {
    const double sA = std::sin(o.azimuth), cA = std::cos(o.azimuth);
    const double sI = std::sin(o.inclination), cI = std::cos(o.inclination);
    const double sT = std::sin(o.toolFace), cT = std::cos(o.toolFace);
    const double d[3] = {cA * sI, sA * sI, cI};
    const double h[3] = {cA * cI, sA * cI, -sI};
    const double r[3] = {-sA, cA, 0.0};
    Frame f{};
    for (int i = 0; i < 3; ++i) {
        f.x[i] = cT * h[i] + sT * r[i];
        f.y[i] = -sT * h[i] + cT * r[i];
        f.z[i] = d[i];
    }
    return f;
}

/// 3 x 3 solve by Cramer's rule; false when singular.
bool solve3(const double m[3][3], const double b[3], double x[3]) {
    // The determinant is expanded along the first row. Cramer's rule then divides the determinant
    // of m, with column c replaced by b, by this value.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Only an exactly zero or non-finite determinant is rejected. A nearly singular matrix still
    // yields large, finite answers.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    for (int c = 0; c < 3; ++c) {
        double t[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                t[i][j] = j == c ? b[i] : m[i][j];
        x[c] = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
                t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
               det;
    }
    return true;
}

/// The readings c (offset and temperature removed) that the calibration
/// maps onto the vector a, with its non-linear terms when it has them.
void invertAccel(const CALIBRATION_DATA& cal, const double a[3], double c[3]) {
    double M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = cal.dGetAccelMatrix(i, j);
    // The linear solution is the whole answer when the non-linear terms are switched off, and the
    // starting guess for Newton's method otherwise.
    if (!solve3(M, a, c))
        throw std::invalid_argument("accelerometer matrix is singular");
    if (cal.wGetFlags() & CalFlag::NoAccelNonLinearity)
        return;
    // Newton's method on f(c) = M c + n2 c^2 + n3 c^3 - a, with each term applied per component of
    // c. It runs for at most 30 steps and stops early once the summed step size falls below 1e-15.
    for (int iter = 0; iter < 30; ++iter) {
        double f[3], J[3][3];
        for (int i = 0; i < 3; ++i) {
            f[i] = -a[i];
            for (int j = 0; j < 3; ++j) {
                const double n2 = cal.dGetAccelSecondOrder(i, j), n3 = cal.dGetAccelThirdOrder(i, j);
                f[i] += M[i][j] * c[j] + n2 * c[j] * c[j] + n3 * c[j] * c[j] * c[j];
                // The derivative of row i with respect to c[j] is the matrix entry plus the
                // derivatives of the squared and cubed terms in c[j].
                J[i][j] = M[i][j] + 2 * n2 * c[j] + 3 * n3 * c[j] * c[j];
            }
        }
        double dc[3];
        if (!solve3(J, f, dc))
            throw std::invalid_argument("accelerometer calibration cannot be inverted");
        for (int j = 0; j < 3; ++j)
            c[j] -= dc[j];
        if (std::fabs(dc[0]) + std::fabs(dc[1]) + std::fabs(dc[2]) < 1e-15)
            break;
    }
}

// Byte offsets of each field within one packet layout, with size being the total length.
struct PacketOffsets {
    size_t size, indexer, sampleCount, setCount, modeCode, xp, yp, accel, temperature, crc;
};

void fillImage(uint8_t* b, const PacketOffsets& o, int version, const RawReadings& r, char typeLetter,
               uint16_t measurementNumber, uint32_t timeStamp) {
    // The first ten bytes have the same place in both layouts: type letter, version, 16-bit
    // length, measurement number and 32-bit time stamp.
    b[0] = static_cast<uint8_t>(typeLetter);
    b[1] = static_cast<uint8_t>(version);
    lePut<uint16_t>(b + 2, static_cast<uint16_t>(o.size));
    lePut<uint16_t>(b + 4, measurementNumber);
    lePut<uint32_t>(b + 6, timeStamp);
    // The signed indexer steps and gyro sums are stored as their 32-bit two's-complement bit
    // patterns. The CRC field is never written, so it stays at the zero the callers' buffers start
    // with.
    lePut<uint32_t>(b + o.indexer, static_cast<uint32_t>(r.indexerSteps));
    lePut<uint16_t>(b + o.sampleCount, r.sampleCount);
    lePut<uint16_t>(b + o.setCount, r.setCount);
    lePut<uint16_t>(b + o.modeCode, r.modeCode);
    lePut<uint32_t>(b + o.xp, static_cast<uint32_t>(r.sumXP));
    lePut<uint32_t>(b + o.yp, static_cast<uint32_t>(r.sumYP));
    for (int i = 0; i < 3; ++i)
        lePut<uint32_t>(b + o.accel + 4 * static_cast<size_t>(i), r.accelCounts[i]);
    lePut<uint16_t>(b + o.temperature, r.temperatureCount);
}

constexpr PacketOffsets kV6{138, 14, 18, 20, 22, 24, 28, 110, 122, 136};
constexpr PacketOffsets kV5{106, 14, 18, 20, 22, 24, 28, 82, 94, 104};

} // namespace

// Builds a calibration that is the identity apart from offsets, so the raw counts stay easy to
// predict.
CALIBRATION_DATA makeTestCalibration(const std::string& serial, int32_t timeStamp, TGyroLayout layout) {
    CALIBRATION_DATA cal;
    cal.vSetKind('^');
    cal.vSetSerial(serial);
    cal.vSetVersion(2.0f);
    cal.vSetByte(CalOffset::GyroAbsent, 0);
    cal.vSetTimeStamp(timeStamp);
    const TGyroLayoutInfo& info = GyroLayoutInfo(layout);
    // The layout's gyro type is placed from bit 5 up in the flags word. K5 and K6 layouts add
    // their own flag.
    uint16_t flags = static_cast<uint16_t>(info.gyroType << 5);
    if (layout == TGyroLayout::K5)
        flags |= CalFlag::GyroK5;
    if (layout == TGyroLayout::K6)
        flags |= CalFlag::GyroK6;
    cal.vSetFlags(flags);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            cal.vSetAccelMatrix(i, j, i == j ? 1.0 : 0.0);
        cal.vSetAccelOffset(i, kTestAccelOffsetG);
    }
    cal.vSetTempSensorScale(-89.05);
    cal.vSetTempSensorOffset(164.34);
    // The magnetometer matrix is 7 by 3; only its first three rows carry ones on the diagonal.
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 3; ++c)
            cal.vSetMagMatrix(r, c, r == c ? 1.0 : 0.0);
    cal.vSetMagScale(50000.0);
    for (int k = 0; k < 3; ++k) {
        cal.vSetInt16(CalOffset::MagTransformIndex + 2 * static_cast<size_t>(k), static_cast<int16_t>(k));
        cal.vSetDouble(CalOffset::MagTransformFactor + 8 * static_cast<size_t>(k), 1.0);
    }
    for (int k = 0; k < info.sensors; ++k) {
        cal.vSetGyroScale(k, kTestGyroScale);
        // Each sensor's cosine row is three doubles, 24 bytes. Sensor 0 points along x, sensor 1
        // along y, and every later sensor along z.
        for (int c = 0; c < 3; ++c)
            cal.vSetDouble(info.cosines + 24 * static_cast<size_t>(k) + 8 * static_cast<size_t>(c),
                           (k < 2 ? c == k : c == 2) ? 1.0 : 0.0);
    }
    return cal;
}

ExpectedSolution expectedSolution(double latitude, const ToolOrientation& orientation) {
    const Frame f = toolFrame(orientation);
    ExpectedSolution e;
    // Azimuth and tool face are wrapped to match what a solution reports; the inclination is
    // passed through unchanged.
    e.azimuth = wrapPi(orientation.azimuth);
    e.inclination = orientation.inclination;
    e.gravityToolFace = wrapPi(orientation.toolFace);
    e.gyroToolFace = std::atan2(f.x[1], f.x[0]);
    const double* axes[3] = {f.x, f.y, f.z};
    for (int i = 0; i < 3; ++i) {
        e.north[i] = axes[i][0];
        e.down[i] = axes[i][2];
        // The north vector's tool-frame components are the north components of the tool axes.
        e.earthRate[i] = kOmega * std::cos(latitude) * e.north[i];
    }
    return e;
}

RawReadings simulate(const CALIBRATION_DATA& cal, double latitude, const ToolOrientation& orientation,
                     const MeasurementScheme& scheme, const SensorNoise* noise) {
    // The same cosine rows as the solution reads.
    const std::optional<TNSGyroCosineRows> rows = NSGyroCosineRows(cal.iGetGyroType());
    if (!rows)
        throw std::invalid_argument("the forward model needs gyro layout QZ1 or HM1");
    // With no noise the seed does not matter, since gauss returns 0 for a zero sigma without
    // drawing.
    std::mt19937 rng(noise ? noise->seed : 1u);
    std::normal_distribution<double> normal(0.0, 1.0);
    auto gauss = [&](double sigma) { return sigma > 0 ? sigma * normal(rng) : 0.0; };

    const ExpectedSolution e = expectedSolution(latitude, orientation);
    RawReadings r;
    r.temperatureCount = scheme.temperatureCount;
    r.indexerSteps = scheme.indexerSteps;
    r.setCount = scheme.setCount;
    r.modeCode = scheme.modeCode;
    // The sample count is N1 times N2, clamped to 16 bits. For example, 8 x 64 = 512, while 1024 x
    // 128 = 131072 becomes 65535.
    r.sampleCount =
        static_cast<uint16_t>(std::min<uint32_t>(65535u, uint32_t(scheme.setCount) * scheme.modeCode));

    // Accelerometer: the calibrated vector is the gravity direction; undo
    // the inversion, the matrix, the temperature polynomial and the offsets.
    double a[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = e.down[i] + gauss(noise ? noise->accelG : 0.0);
        r.accelG[i] = a[i];
    }
    const uint16_t flags = cal.wGetFlags();
    // An inverted calibration gets y and z negated here, so that the calibration's own inversion
    // step negates them back to the vector wanted.
    if ((flags & CalFlag::Inverted) && !(flags & CalFlag::InversionDisabled)) {
        a[1] = -a[1];
        a[2] = -a[2];
    }
    double c[3];
    invertAccel(cal, a, c);
    // The temperature polynomial is evaluated in volts. With the default count of 2048, t is 1.65
    // V.
    const double t = scheme.temperatureCount * kTempVoltsPerCount;
    for (int i = 0; i < 3; ++i) {
        const double poly = ((cal.dGetAccelTempPoly(i, 0) * t + cal.dGetAccelTempPoly(i, 1)) * t +
                             cal.dGetAccelTempPoly(i, 2)) *
                                t +
                            cal.dGetAccelTempPoly(i, 3);
        // The offsets and temperature terms are added back before scaling to counts. With the test
        // calibration, 0 g gives 2147483648 counts and 1 g gives 2152567653.
        const double raw = (c[i] + poly + cal.dGetAccelOffset(i)) * kAccelCountsPerG;
        const double counts = std::round(raw);
        // The negated test also catches NaN, since a NaN fails both comparisons.
        if (!(counts >= 0.0 && counts <= 4294967295.0))
            throw std::out_of_range("accelerometer count out of range");
        r.accelCounts[i] = static_cast<uint32_t>(counts);
    }

    // Gyros: the block is turned by the indexer angle about the tool axis.
    const double alpha = scheme.indexerSteps * kPi / 7200.0;
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    double rate[3];
    for (int i = 0; i < 3; ++i)
        rate[i] = kOmega * (std::cos(latitude) * e.north[i] - std::sin(latitude) * e.down[i]);
    auto reading = [&](size_t cosOffset, double scale) {
        double cr[3];
        for (int i = 0; i < 3; ++i)
            cr[i] = cal.dGetDouble(cosOffset + 8 * static_cast<size_t>(i));
        // Rz(alpha) applied to the sensor's cosine row: the row turns in the x-y plane about the
        // tool axis.
        const double dir[3] = {ca * cr[0] - sa * cr[1], sa * cr[0] + ca * cr[1], cr[2]};
        const double w = rate[0] * dir[0] + rate[1] * dir[1] + rate[2] * dir[2];
        return scale * (w + gauss(noise ? noise->gyroRadPerSec : 0.0));
    };
    r.meanXP = reading(rows->xp, cal.dGetGyroScale(0));
    r.meanYP = reading(rows->yp, cal.dGetGyroScale(1));
    // The tool sends the sum over N1 x N2 samples, twice over. Example: with north along x at the
    // equator and the test scale, the mean is about 7292.115; times n = 2 x 8 x 64 = 1024 the sum
    // is 7467126.
    const double n = 2.0 * scheme.setCount * scheme.modeCode;
    auto toSum = [](double v) {
        const double s = std::round(v);
        if (!(s >= -2147483648.0 && s <= 2147483647.0))
            throw std::out_of_range("gyro sum out of range");
        return static_cast<int32_t>(s);
    };
    r.sumXP = toSum(r.meanXP * n);
    r.sumYP = toSum(r.meanYP * n);
    return r;
}

std::array<uint8_t, 138> makeGyroDataRecord(const RawReadings& readings, char typeLetter,
                                            uint16_t measurementNumber, uint32_t timeStamp) {
    std::array<uint8_t, 138> rec{};
    // The record uses the version 6 offsets with version byte 5. The length field is then set to
    // the version 5 size, so the bytes match a decoded version 5 packet.
    fillImage(rec.data(), kV6, 5, readings, typeLetter, measurementNumber, timeStamp);
    lePut<uint16_t>(rec.data() + 2, static_cast<uint16_t>(kV5.size));
    return rec;
}

std::vector<uint8_t> makeGyroPacketImage(const RawReadings& readings, int version, char typeLetter,
                                         uint16_t measurementNumber, uint32_t timeStamp) {
    const PacketOffsets* o = nullptr;
    if (version == 5)
        o = &kV5;
    else if (version == 6)
        o = &kV6;
    else
        throw std::invalid_argument("gyro data packet version must be 5 or 6");
    // The image starts zeroed, so every field fillImage skips, the CRC included, is 0.
    std::vector<uint8_t> image(o->size, 0);
    fillImage(image.data(), *o, version, readings, typeLetter, measurementNumber, timeStamp);
    return image;
}

} // namespace kvsim
