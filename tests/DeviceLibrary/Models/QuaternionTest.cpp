/*
 * Tests quaternion arithmetic (Hamilton products, normalising, inversion and fractional powers)
 * and the attitude derived from it. It also checks the degree ranges of TAttitude's getters.
 * Rotations are checked by conjugating a pure vector quaternion, q v q̄, and comparing against the
 * matrix from vAnglesToMatrix. This forces the angle, matrix and quaternion forms to agree. Edge
 * cases cover the identity, half turns, tiny angles and rounding just past ±1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "DeviceLibrary/Models/Attitude.h"
#include "DeviceLibrary/Models/Quaternion.h"

namespace {

constexpr double PI = std::numbers::pi;

// A tolerance of 0 demands an exact match.
void expectQuat(const TQuaternion& q, double w, double x, double y, double z, double tol,
                const std::string& ctx) {
    EXPECT_NEAR(q.w, w, tol) << ctx;
    EXPECT_NEAR(q.x, x, tol) << ctx;
    EXPECT_NEAR(q.y, y, tol) << ctx;
    EXPECT_NEAR(q.z, z, tol) << ctx;
}

TEST(Quaternion, productFollowsHamilton) {
    const TQuaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    expectQuat(i * j, 0, 0, 0, 1, 0, "i*j = k");
    expectQuat(j * i, 0, 0, 0, -1, 0, "j*i = -k");
    expectQuat(j * k, 0, 1, 0, 0, 0, "j*k = i");
    expectQuat(k * k, -1, 0, 0, 0, 0, "k*k = -1");
    const TQuaternion p(1, 2, 3, 4), q(5, 6, 7, 8);
    // Worked: w = 1·5 − (2·6 + 3·7 + 4·8) = −60, and x = 1·6 + 2·5 + 3·8 − 4·7 = 12.
    expectQuat(p * q, -60, 12, 30, 24, 0, "p*q");
    expectQuat(TQuaternion() * q, 5, 6, 7, 8, 0, "identity");
}

TEST(Quaternion, normaliseInverseAndPower) {
    TQuaternion two(2, 0, 0, 0);
    // Returns false for a value that was not of unit length and scales it: (2,0,0,0) becomes the
    // identity. The identity itself returns true.
    EXPECT_FALSE(two.bNormalise());
    expectQuat(two, 1, 0, 0, 0, 0, "normalised");
    TQuaternion unit;
    EXPECT_TRUE(unit.bNormalise());

    TQuaternion r;
    r.vSetFromAngles(0.4, 0.7, -0.3);
    // The input is scaled by 3, yet the expected inverse is the conjugate of the unit r, so no
    // factor of 3 may appear.
    const TQuaternion inv = TQuaternion(r.w * 3, r.x * 3, r.y * 3, r.z * 3).Inverse();
    expectQuat(inv, r.w, -r.x, -r.y, -r.z, 1e-12, "inverse of a scaled rotation");
    expectQuat(r * inv, 1, 0, 0, 0, 1e-12, "r * r^-1");

    // Half the rotation twice is the rotation.
    const TQuaternion half = r.Pow(0.5);
    expectQuat(half * half, r.w, r.x, r.y, r.z, 1e-12, "pow 0.5 squared");
    expectQuat(r.Pow(1.0), r.w, r.x, r.y, r.z, 1e-12, "pow 1");
    expectQuat(r.Pow(0.0), 1, 0, 0, 0, 1e-12, "pow 0");

    // Angles below 1e-5 give exactly the identity, whatever t.
    const TQuaternion tiny(0.99999999999, 1e-6, 0, 0);
    for (double t : {0.5, 2.0, -1.0, 100.0}) {
        const TQuaternion p = tiny.Pow(t);
        EXPECT_EQ(p.w, 1.0);
        EXPECT_EQ(p.x, 0.0);
    }
    // Rounding that pushes w past 1 or below -1 must not give NaN.
    for (double w : {1.0 + 1e-15, -1.0 - 1e-15}) {
        const TQuaternion p = TQuaternion(w, 0, 0, 0).Pow(0.5);
        EXPECT_FALSE(std::isnan(p.w) || std::isnan(p.x)) << w;
    }
}

TEST(Quaternion, anglesRoundTripThroughTheAttitude) {
    struct Case {
        double phi, theta, psi;
    };
    const Case cases[] = {
        {0.3, 0.5, 0.2}, {2.5, 1.2, 5.9}, {-1.0, 0.01, 3.0}, {4.0, 2.9, 0.7}, {1.0, PI / 2, 1.0}};
    for (const Case& c : cases) {
        TQuaternion q;
        q.vSetFromAngles(c.phi, c.theta, c.psi);
        const std::string ctx =
            std::to_string(c.phi) + "," + std::to_string(c.theta) + "," + std::to_string(c.psi);
        // The angle constructor must give a unit quaternion. The conjugate used below serves as
        // the inverse only for a unit quaternion.
        EXPECT_NEAR(std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z), 1.0, 1e-12) << ctx;
        const TAttitude a = q.GetAttitude();
        // Azimuth and gravity toolface may come back a whole turn away. For example, phi −1.0 can
        // read back near 2π − 1, so the difference is reduced modulo 2π.
        EXPECT_NEAR(std::remainder(a.Azimuth - c.phi, 2 * PI), 0, 1e-9) << ctx;
        EXPECT_NEAR(a.Inclination, c.theta, 1e-9) << ctx;
        EXPECT_NEAR(std::remainder(a.GravityToolface - c.psi, 2 * PI), 0, 1e-9) << ctx;
        EXPECT_GE(a.GravityToolface, 0.0) << ctx;

        // The matrix of the angles and the quaternion rotate alike.
        double m[9];
        TQuaternion::vAnglesToMatrix(c.phi, c.theta, c.psi, m);
        const TQuaternion v(0, 0.3, -0.2, 0.9);
        // q v q̄ rotates v = (0.3, −0.2, 0.9). Each component must equal the matching matrix row
        // times v.
        const TQuaternion rotated = q * v * TQuaternion(q.w, -q.x, -q.y, -q.z);
        EXPECT_NEAR(rotated.x, m[0] * 0.3 - m[1] * 0.2 + m[2] * 0.9, 1e-12) << ctx;
        EXPECT_NEAR(rotated.y, m[3] * 0.3 - m[4] * 0.2 + m[5] * 0.9, 1e-12) << ctx;
        EXPECT_NEAR(rotated.z, m[6] * 0.3 - m[7] * 0.2 + m[8] * 0.9, 1e-12) << ctx;
    }
}

TEST(Quaternion, attitudeThresholds) {
    // The identity rotation must give exactly zero for all four angles.
    const TAttitude id = TQuaternion().GetAttitude();
    EXPECT_EQ(id.Inclination, 0.0);
    EXPECT_EQ(id.Azimuth, 0.0);
    EXPECT_EQ(id.GravityToolface, 0.0);
    EXPECT_EQ(id.GyroToolface, 0.0);

    TQuaternion z90;
    z90.vSetFromAngles(PI / 2, 0, 0);
    expectQuat(z90, std::sqrt(0.5), 0, 0, std::sqrt(0.5), 1e-15, "Rz(pi/2)");
    const TAttitude a = z90.GetAttitude();
    EXPECT_NEAR(a.Inclination, 0.0, 1e-12);
    // With no tilt, the turn about z shows only as gyro toolface π/2.
    EXPECT_NEAR(a.GyroToolface, PI / 2, 1e-12);
    EXPECT_EQ(a.Azimuth, 0.0) << "a and b are both 0: no azimuth";

    // A rotation about x alone: b = 0, so the azimuth reads 0 though a is not.
    const TQuaternion aboutX(std::cos(0.2), std::sin(0.2), 0, 0);
    EXPECT_EQ(aboutX.GetAttitude().Azimuth, 0.0);
    EXPECT_NEAR(aboutX.GetAttitude().Inclination, 0.4, 1e-12);

    // Rounding beyond +-1 in the inclination term gives 0 or pi, not NaN.
    const TQuaternion over(1.0 + 1e-12, 0, 0, 0);
    // Both rounding cases must be clamped: w just past 1 gives inclination 0, and x just past 1
    // gives π.
    EXPECT_EQ(over.GetAttitude().Inclination, 0.0);
    const TQuaternion under(0, 1.0 + 1e-12, 0, 0);
    EXPECT_NEAR(under.GetAttitude().Inclination, PI, 1e-12);
}

TEST(Quaternion, halfTurnsStillGiveTheRotation) {
    // Rz(pi/2) Ry(pi) Rz(pi/2) has trace -1: no quaternion by the plain formula.
    const struct {
        double phi, theta, psi;
    } cases[] = {{PI / 2, PI, PI / 2}, {0, PI, 0}, {PI, 0, 0}, {PI / 2, 0, PI / 2}};
    for (const auto& c : cases) {
        TQuaternion q;
        q.vSetFromAngles(c.phi, c.theta, c.psi);
        double m[9];
        TQuaternion::vAnglesToMatrix(c.phi, c.theta, c.psi, m);
        const std::string ctx =
            std::to_string(c.phi) + "," + std::to_string(c.theta) + "," + std::to_string(c.psi);
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0, 1e-9) << ctx;
        const TQuaternion v(0, 1, 2, 3);
        const TQuaternion r = q * v * TQuaternion(q.w, -q.x, -q.y, -q.z);
        // v = (1, 2, 3), so each expected component is one matrix row dotted with (1, 2, 3).
        EXPECT_NEAR(r.x, m[0] + 2 * m[1] + 3 * m[2], 1e-9) << ctx;
        EXPECT_NEAR(r.y, m[3] + 2 * m[4] + 3 * m[5], 1e-9) << ctx;
        EXPECT_NEAR(r.z, m[6] + 2 * m[7] + 3 * m[8], 1e-9) << ctx;
    }
}

TEST(Attitude, degreesInTheirRanges) {
    struct Case {
        double radians;
        double az, inc;
    };
    const Case cases[] = {
        {0, 0, 0},      {PI / 2, 90, 90}, {-PI / 2, 270, 90}, {PI, 180, 0},
        {2 * PI, 0, 0}, {-PI, 180, 0},    {3 * PI, 180, 0},   {0.1, 0.1 * 180 / PI, 0.1 * 180 / PI},
    };
    for (const Case& c : cases) {
        // The same radian value feeds all four angles. The three turning angles wrap into [0,
        // 360): −π/2 gives 270 and 3π gives 180. Inclination wraps into [0, 180): π gives 0 and
        // −π/2 gives 90.
        const TAttitude a(c.radians, c.radians, c.radians, c.radians);
        const std::string ctx = std::to_string(c.radians);
        EXPECT_NEAR(a.dGetAzimuth(), c.az, 1e-9) << ctx;
        EXPECT_NEAR(a.dGetGravityToolface(), c.az, 1e-9) << ctx;
        EXPECT_NEAR(a.dGetGyroToolface(), c.az, 1e-9) << ctx;
        EXPECT_NEAR(a.dGetInclination(), c.inc, 1e-9) << ctx;
        EXPECT_GE(a.dGetAzimuth(), 0.0) << ctx;
        EXPECT_LT(a.dGetAzimuth(), 360.0) << ctx;
        EXPECT_LT(a.dGetInclination(), 180.0) << ctx;
    }
    // A default attitude holds zeros.
    const TAttitude zero;
    EXPECT_EQ(zero.Azimuth, 0.0);
    EXPECT_EQ(zero.GyroToolface, 0.0);
}

} // namespace
