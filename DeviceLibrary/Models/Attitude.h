#pragma once
// Orientation of the tool in the borehole: azimuth, inclination, gravity and
// gyro tool faces, held in radians; the getters give degrees.

class TAttitude {
public:
    TAttitude() = default;
    TAttitude(double azimuth, double inclination, double gravityToolface, double gyroToolface)
        : Azimuth(azimuth), Inclination(inclination), GravityToolface(gravityToolface),
          GyroToolface(gyroToolface) {}

    double dGetAzimuth() const;         // degrees, [0, 360)
    double dGetInclination() const;     // degrees, [0, 180)
    double dGetGravityToolface() const; // degrees, [0, 360)
    double dGetGyroToolface() const;    // degrees, [0, 360)

    double Azimuth = 0.0;
    double Inclination = 0.0;
    double GravityToolface = 0.0;
    double GyroToolface = 0.0;
};
