#pragma once
// A small vector record with its length, kept by the well-path settings.

#include <cmath>

class TStationDistance {
public:
    TStationDistance() = default;
    TStationDistance(double x, double y, double z)
        : Magnitude(std::sqrt(x * x + y * y + z * z)), X(x), Y(y), Z(z) {}

    double Magnitude = 0;
    double X = 0;
    double Y = 0;
    double Z = 0;
};
