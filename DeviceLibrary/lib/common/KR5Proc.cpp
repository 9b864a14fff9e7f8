/*
 * Turns one raw sample into calibrated gravity, tool axis and angles with the process-wide current
 * calibration. vApplyCalibration removes temperature and offset terms and applies the
 * accelerometer matrices. computeOrientation blends and normalises gravity and derives the angles.
 * iProcessSample chains both, handles inversion and a given tool face, and rejects non-finite
 * results. current() throws until vSetCurrentCalibration names a record; the public entry points
 * catch and report this.
 */
#include "DeviceLibrary/lib/common/KR5Proc.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/Dialogs.h"
#include "Platform/Exceptions.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

constexpr int kLineProcessSample = 201;
constexpr int kLineApplyCalibration = 96;
constexpr int kLineComputeOrientation = 133;
constexpr int kLineNormalise = 61;

// Not owned; every processing call reads through it.
const CALIBRATION_DATA* g_pCurrent = nullptr;
// How the reported inclination is referred; this system uses one reference
// (pi - acos(d_z)), selected by both flags false.
bool g_bInclinationFromHorizontal = false;
bool g_bInclinationUpward = false;

const CALIBRATION_DATA& current() {
    if (!g_pCurrent)
        throw plat::Exception("No current calibration");
    return *g_pCurrent;
}

/// acos with its argument kept inside [-1, 1]: a normalised component can
/// exceed 1 by an ulp, which must not turn a level tool into NaN.
double acosClamped(double x) {
    if (x > 1.0)
        return 0.0;
    if (x < -1.0)
        return kPi;
    return std::acos(x);
}

bool finite3(const double v[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

void vSetCurrentCalibration(const CALIBRATION_DATA* pCal) {
    g_pCurrent = pCal;
}

const CALIBRATION_DATA* pGetCurrentCalibration() {
    return g_pCurrent;
}

void vSetInclinationReference() {
    g_bInclinationFromHorizontal = false;
    g_bInclinationUpward = false;
}

double dNormalise(double v[3]) {
    try {
        // {3, 4, 0} becomes {0.6, 0.8, 0} and 5 is returned.
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len == 0.0)
            return 0.0;
        for (int i = 0; i < 3; ++i)
            v[i] /= len;
        return len;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Proc, kLineNormalise, e.what());
    }
    return 0.0;
}

void vApplyCalibration(const CALIBRATION_DATA& cal, const double inputs[7], double accel[3],
                       double& temperature) {
    // Only inputs 0 to 2 and 6 are read. The temperature cubic uses Horner's rule with entry 0 as
    // the cubic term: coefficients 0, 0, 1, 0.5 at t = 2 give 2.5.
    const double t = inputs[6];
    temperature = t * cal.dGetTempSensorScale() + cal.dGetTempSensorOffset();
    double c[3];
    for (int i = 0; i < 3; ++i) {
        const double a3 = cal.dGetAccelTempPoly(i, 0);
        const double a2 = cal.dGetAccelTempPoly(i, 1);
        const double a1 = cal.dGetAccelTempPoly(i, 2);
        const double a0 = cal.dGetAccelTempPoly(i, 3);
        const double poly = ((a3 * t + a2) * t + a1) * t + a0;
        c[i] = inputs[i] - poly - cal.dGetAccelOffset(i);
    }
    const bool linear = (cal.wGetFlags() & CalFlag::NoAccelNonLinearity) != 0;
    // Main matrix row times c plus, unless flagged linear, per-axis square and cube terms; no
    // cross products of different axes enter.
    for (int i = 0; i < 3; ++i) {
        double a = cal.dGetAccelMatrix(i, 0) * c[0] + cal.dGetAccelMatrix(i, 1) * c[1] +
                   cal.dGetAccelMatrix(i, 2) * c[2];
        if (!linear) {
            a += cal.dGetAccelSecondOrder(i, 0) * c[0] * c[0] + cal.dGetAccelSecondOrder(i, 1) * c[1] * c[1] +
                 cal.dGetAccelSecondOrder(i, 2) * c[2] * c[2];
            a += cal.dGetAccelThirdOrder(i, 0) * c[0] * c[0] * c[0] +
                 cal.dGetAccelThirdOrder(i, 1) * c[1] * c[1] * c[1] +
                 cal.dGetAccelThirdOrder(i, 2) * c[2] * c[2] * c[2];
        }
        accel[i] = a;
    }
}

void vApplyCalibration(const double inputs[7], double accel[3], double& temperature) {
    try {
        // With no current calibration, the exception is reported and accel and temperature keep
        // their previous contents.
        vApplyCalibration(current(), inputs, accel, temperature);
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Proc, kLineApplyCalibration, e.what());
    }
}

namespace {

void computeOrientation(const CALIBRATION_DATA& cal, double m[3], double a[3], double d[3], double g[3],
                        double* blend, double& fieldToolFace, double& gravityToolFace, double& totalGravity,
                        double& totalField, double& dip, bool bTwoAxis) {
    // Rebuilds z for a 1 g vector, never negative: x = 0.6, y = 0 gives z = 0.8.
    if (bTwoAxis)
        a[2] = std::sqrt(std::max(0.0, 1.0 - a[0] * a[0] - a[1] * a[1]));

    // Blend each axis towards the value the other two imply for a 1 g vector.
    for (int i = 0; i < 3; ++i) {
        // Weights the own reading by 1 - p² and the value implied by the other two by p². With p =
        // 1 and the others 0, w = 1 and g = 1. a is only read here, so the axis order does not
        // matter.
        const double p = a[i];
        const double q = a[(i + 1) % 3];
        const double s = a[(i + 2) % 3];
        const double u = 1.0 - q * q - s * s;
        const double w = u >= 0.0 ? (p < 0.0 ? -1.0 : 1.0) * std::sqrt(u) : 0.0;
        g[i] = (1.0 - p * p) * p + p * p * w;
        if (blend)
            blend[i] = p == 0.0 ? 1.0 : g[i] / p;
    }

    // Both lengths are taken before normalising; the field's length is also multiplied by the
    // magnetometer scale.
    totalGravity = dNormalise(g);
    totalField = dNormalise(m) * cal.dGetMagScale();

    const double theta = acosClamped(-g[2]);
    // Without the guard, zero x and y negate to -0, and atan2(-0, -0) would give -pi instead of 0.
    const double phi = (g[0] == 0.0 && g[1] == 0.0) ? 0.0 : std::atan2(-g[0], -g[1]);
    const double X = m[0] * std::cos(phi) - m[1] * std::sin(phi);
    const double Y = (m[1] * std::cos(phi) + m[0] * std::sin(phi)) * std::cos(theta) - m[2] * std::sin(theta);
    const double psi = (X == 0.0 && Y == 0.0) ? 0.0 : std::atan2(X, Y);

    const double st = std::sin(theta), ct = std::cos(theta);
    const double sp = std::sin(psi), cp = std::cos(psi);
    const double sf = std::sin(phi), cf = std::cos(phi);
    d[0] = st * sp;
    d[1] = -st * cp;
    d[2] = ct;
    const double v[3] = {sf * st, cf * st, ct};
    gravityToolFace = -std::atan2(v[1], v[0]);
    const double w[3] = {ct * cp * sf + cf * sp, ct * cp * cf - sf * sp, -st * cf};
    fieldToolFace = std::atan2(w[1], w[0]);
    // The field tool face changes sign when the tool axis has no positive z.
    if (d[2] <= 0.0)
        fieldToolFace = -fieldToolFace;
    const double k = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    dip = kHalfPi - acosClamped(k);
}

} // namespace

void vComputeOrientation(double field[3], double accel[3], double toolAxis[3], double gravity[3],
                         double* blend, double& fieldToolFace, double& gravityToolFace, double& totalGravity,
                         double& totalField, double& dip, bool bTwoAxis) {
    try {
        computeOrientation(current(), field, accel, toolAxis, gravity, blend, fieldToolFace, gravityToolFace,
                           totalGravity, totalField, dip, bTwoAxis);
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Proc, kLineComputeOrientation, e.what());
    }
}

int iProcessSample(SAMPLE_DATA& s, bool bTwoAxis) {
    try {
        const CALIBRATION_DATA& cal = current();
        double a[3];
        vApplyCalibration(cal, s.inputs, a, s.temperature);

        const uint16_t flags = cal.wGetFlags();
        if ((flags & CalFlag::Inverted) && !(flags & CalFlag::InversionDisabled)) {
            a[1] = -a[1];
            a[2] = -a[2];
        }
        // Saved first, because two-axis mode then replaces a[2] with the rebuilt value.
        s.axialReading = a[2];

        // The unit x vector stays itself when normalised, so totalField equals the magnetometer
        // scale.
        s.field[0] = 1.0;
        s.field[1] = 0.0;
        s.field[2] = 0.0;
        double d[3];
        computeOrientation(cal, s.field, a, d, s.gravity, s.blendRatio, s.fieldToolFace, s.gravityToolFace,
                           s.totalGravity, s.totalField, s.dip, bTwoAxis);

        const double axisToolFace = (d[0] == 0.0 && d[1] == 0.0) ? 0.0 : std::atan2(d[0], d[1]);
        // d[2] = 1 (gravity along -z) gives pi; d[2] = -1 gives 0.
        s.inclination = kPi - acosClamped(d[2]);
        if (s.toolFaceGiven == 0) {
            s.axisToolFace = axisToolFace;
            s.toolAxis[0] = d[0];
            s.toolAxis[1] = d[1];
        } else {
            // A given tool face keeps d[2] and rebuilds x and y from it: tool face 0 with d[2] =
            // 0.6 gives (0, 0.8, 0.6).
            const double tf = s.axisToolFace;
            const double h = std::sqrt(std::max(0.0, 1.0 - d[2] * d[2]));
            s.toolAxis[0] = std::sin(tf) * h;
            s.toolAxis[1] = std::cos(tf) * h;
        }
        s.toolAxis[2] = d[2];

        // Without floating-point traps a bad calibration or reading shows
        // up as NaN or infinity: that is a failed sample, not a result.
        if (!finite3(s.gravity) || !finite3(s.toolAxis) || !std::isfinite(s.inclination) ||
            !std::isfinite(s.axisToolFace) || !std::isfinite(s.gravityToolFace) ||
            !std::isfinite(s.temperature) || !std::isfinite(s.totalGravity)) {
            iWriteLibraryLog("Sample processing gave a non-finite result", kUnitKR5Proc, kLineProcessSample,
                             GetLibraryLogSettings().sizeLimit);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Proc, kLineProcessSample, e.what());
    } catch (...) {
        vReportLibraryException(kUnitKR5Proc, kLineProcessSample, "unknown exception");
    }
    return 1;
}
