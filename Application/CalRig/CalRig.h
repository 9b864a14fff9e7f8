#pragma once
// The last known position of the calibration rig's three axes, in degrees,
// each value under the record's own mutex so any thread may read or store it.

#include <string>

#include "Platform/Mutex.h"

class TCalRig {
public:
    /// Marks a position that is not known.
    static constexpr double NOT_SET = 99999;

    TCalRig() = default;
    TCalRig(const TCalRig&) = delete;
    TCalRig& operator=(const TCalRig&) = delete;

    /// "Not Set" within 0.1 of 99999, otherwise the "000.000" picture
    /// (5.5 -> 005.500, -5.25 -> -005.250).
    static std::string sPositionText(double dPosition);

    std::string sGetAzimuthText();
    std::string sGetDipText();
    std::string sGetToolFaceText();

    double dGetAzimuth();
    double dGetDip();
    double dGetToolFace();

protected:
    void vSetAzimuth(double dValue);
    void vSetDip(double dValue);
    void vSetToolFace(double dValue);

private:
    TMutex m_mutex;
    double m_azimuth = NOT_SET;
    double m_dip = NOT_SET;
    double m_toolFace = NOT_SET;
};
