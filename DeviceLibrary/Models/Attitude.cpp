#include "DeviceLibrary/Models/Attitude.h"

#include <cmath>
#include <numbers>

namespace {
// Degrees of an angle in radians, brought into [0, range) for angles from
// -2 ranges upward.
double dDegreesIn(double radians, double range) {
    const double v = radians * 180.0 / std::numbers::pi;
    return std::fmod(v + 2.0 * range, range);
}
} // namespace

double TAttitude::dGetAzimuth() const {
    return dDegreesIn(Azimuth, 360.0);
}
double TAttitude::dGetInclination() const {
    return dDegreesIn(Inclination, 180.0);
}
double TAttitude::dGetGravityToolface() const {
    return dDegreesIn(GravityToolface, 360.0);
}
double TAttitude::dGetGyroToolface() const {
    return dDegreesIn(GyroToolface, 360.0);
}
