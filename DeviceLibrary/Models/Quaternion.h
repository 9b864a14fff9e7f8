#pragma once
// Unit quaternion of the tool's orientation, with the few operations the
// continuous survey needs: product, inverse, power, normalisation, building
// from the rotation Rz(phi) * Ry(theta) * Rz(psi) and reading the attitude.

#include "DeviceLibrary/Models/Attitude.h"

class TQuaternion {
public:
    TQuaternion() = default;
    TQuaternion(double w, double x, double y, double z) : w(w), x(x), y(y), z(z) {}
    TQuaternion(const TQuaternion&) = default;
    TQuaternion& operator=(const TQuaternion&) = default;

    /// Hamilton product this x q.
    TQuaternion operator*(const TQuaternion& q) const;
    /// A normalised copy raised to the power -1.
    TQuaternion Inverse() const;
    /// True when the length was already 1 (within 1e-10); otherwise divides
    /// by the length and gives false.
    bool bNormalise();
    /// This unit quaternion raised to the power t (slerp from the identity).
    TQuaternion Pow(double t) const;
    /// this := the quaternion of Rz(phi) * Ry(theta) * Rz(psi).
    void vSetFromAngles(double phi, double theta, double psi);
    /// The rotation matrix Rz(phi) * Ry(theta) * Rz(psi), row by row.
    static void vAnglesToMatrix(double phi, double theta, double psi, double m[9]);
    /// Azimuth, inclination, gravity and gyro tool faces, in radians.
    TAttitude GetAttitude() const;

    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
