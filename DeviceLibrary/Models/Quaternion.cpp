/*
 * Implements quaternion arithmetic on w, x, y and z: the Hamilton product, normalisation, and
 * powers that take the half angle from acos(w). The inverse is a normalised copy raised to -1.
 * vSetFromAngles builds the z-y-z rotation matrix and converts it, choosing its branch by the
 * trace so that it stays stable near half-turns. GetAttitude reads the inclination, azimuth and
 * both tool faces back from the components, clamping and thresholding so that rounding gives no
 * NaN or noise angle.
 */
#include "DeviceLibrary/Models/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// In GetAttitude, terms whose magnitude is below this count as zero, so atan2 is never given two
// values that are both almost nothing.
constexpr double TINY = 1e-20;
} // namespace

TQuaternion TQuaternion::operator*(const TQuaternion& q) const {
    return TQuaternion(w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                       w * q.y - x * q.z + y * q.w + z * q.x, w * q.z + x * q.y - y * q.x + z * q.w);
}

TQuaternion TQuaternion::Inverse() const {
    TQuaternion copy(*this);
    // Pow treats w as the cosine of the half angle, which holds only for a unit quaternion, so the
    // copy is normalised first.
    copy.bNormalise();
    return copy.Pow(-1.0);
}

bool TQuaternion::bNormalise() {
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    if (std::fabs(n - 1.0) <= 1e-10)
        return true;
    w /= n;
    x /= n;
    y /= n;
    z /= n;
    return false;
}

TQuaternion TQuaternion::Pow(double t) const {
    // Rounding can push the scalar part of a unit quaternion just past 1.
    const double angle = std::acos(std::clamp(w, -1.0, 1.0));
    // A near-identity rotation has sin(angle) near zero, so the identity is returned instead of
    // dividing by it; for example, w = 1 gives angle 0.
    if (angle < 1e-05)
        return TQuaternion();
    const double s = std::sin(angle * t) / std::sin(angle);
    // For t = -1 this gives cos(-angle) = w and a factor s = -1, which yields (w, -x, -y, -z), the
    // conjugate.
    return TQuaternion(std::cos(angle * t), s * x, s * y, s * z);
}

void TQuaternion::vAnglesToMatrix(double phi, double theta, double psi, double m[9]) {
    const double sf = std::sin(phi), cf = std::cos(phi);
    const double st = std::sin(theta), ct = std::cos(theta);
    const double sp = std::sin(psi), cp = std::cos(psi);
    m[0] = cf * ct * cp - sf * sp;
    m[1] = -sf * cp - cf * ct * sp;
    m[2] = cf * st;
    m[3] = sf * ct * cp + cf * sp;
    m[4] = cf * cp - sf * ct * sp;
    m[5] = sf * st;
    m[6] = -st * cp;
    m[7] = st * sp;
    m[8] = ct;
}

void TQuaternion::vSetFromAngles(double phi, double theta, double psi) {
    double m[9];
    vAnglesToMatrix(phi, theta, psi, m);
    // For a rotation matrix, 1 + trace equals 4w^2, so k = 1/(4w); the identity angles give trace1
    // = 4, k = 0.25 and w = 1.
    const double trace1 = 1.0 + m[0] + m[4] + m[8];
    if (trace1 > 1e-8) {
        const double k = 0.5 / std::sqrt(trace1);
        w = 1.0 / (4.0 * k);
        x = (m[7] - m[5]) * k;
        y = (m[2] - m[6]) * k;
        z = (m[3] - m[1]) * k;
        return;
    }
    // Near a half-turn the formula above divides by nothing: take the
    // quaternion from the largest diagonal element instead.
    if (m[0] >= m[4] && m[0] >= m[8]) {
        // Here s equals 4|x|; max(0, ...) stops rounding from taking the square root of a slightly
        // negative number.
        const double s = 2.0 * std::sqrt(std::max(0.0, 1.0 + m[0] - m[4] - m[8]));
        w = (m[7] - m[5]) / s;
        x = 0.25 * s;
        y = (m[1] + m[3]) / s;
        z = (m[2] + m[6]) / s;
    } else if (m[4] >= m[8]) {
        const double s = 2.0 * std::sqrt(std::max(0.0, 1.0 + m[4] - m[0] - m[8]));
        w = (m[2] - m[6]) / s;
        x = (m[1] + m[3]) / s;
        y = 0.25 * s;
        z = (m[5] + m[7]) / s;
    } else {
        const double s = 2.0 * std::sqrt(std::max(0.0, 1.0 + m[8] - m[0] - m[4]));
        w = (m[3] - m[1]) / s;
        x = (m[2] + m[6]) / s;
        y = (m[5] + m[7]) / s;
        z = 0.25 * s;
    }
}

TAttitude TQuaternion::GetAttitude() const {
    TAttitude att;

    // Clamped so that rounding just beyond +-1 gives 0 or pi, never NaN.
    const double d = w * w - x * x - y * y + z * z;
    att.Inclination = std::acos(std::clamp(d, -1.0, 1.0));

    double a = y * z - w * x;
    double b = w * y + x * z;
    // The azimuth is 0 whenever either term is tiny, not only when both are.
    att.Azimuth = (std::fabs(b) > TINY && std::fabs(a) > TINY) ? std::atan2(a, b) : 0.0;

    a = w * y - x * z;
    b = w * x + y * z;
    // When either term is tiny, GravityToolface is not assigned here; otherwise a negative angle
    // is wrapped into [0, 2pi).
    if (std::fabs(a) > TINY && std::fabs(b) > TINY) {
        att.GravityToolface = std::atan2(b, a);
        if (att.GravityToolface < 0.0)
            att.GravityToolface += 2.0 * std::numbers::pi;
    }

    const double g = 2.0 * (w * z + x * y);
    // The gyro tool face is left in atan2's range (-pi, pi] and is not wrapped like the gravity
    // tool face.
    att.GyroToolface = std::fabs(g) < TINY ? 0.0 : std::atan2(g, w * w + x * x - y * y - z * z);
    return att;
}
