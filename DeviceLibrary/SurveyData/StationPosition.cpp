#include "DeviceLibrary/SurveyData/StationPosition.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double FOUR_PI = 12.566370614359172;

/// Azimuth change from a1 to a2 the short way round, in (-pi, pi]: a course
/// from 350 to 10 degrees turns by 20 degrees across north, not by -340.
double dAzimuthChange(double a1, double a2) {
    double d = std::fmod(a2 - a1, TWO_PI);
    if (d > PI)
        d -= TWO_PI;
    else if (d <= -PI)
        d += TWO_PI;
    return d;
}

/// sin(x/2) / (x/2), with its limit 1 at 0: the factor that turns the
/// difference of two sines or cosines over the difference of the angles into
/// a smooth function of the angles.
double dHalfSinc(double x) {
    const double h = x / 2;
    return std::fabs(h) < 1e-8 ? 1.0 - h * h / 6 : std::sin(h) / h;
}

struct TStep {
    double i1, a1, i2, a2, dMD;
};

TStep makeStep(const TStationPosition& previous, const TStationPosition& current) {
    return {previous.dGetCalcInclination(), previous.dGetCalcAzimuth(), current.dGetCalcInclination(),
            current.dGetCalcAzimuth(), current.dGetMeasuredDepth() - previous.dGetMeasuredDepth()};
}

} // namespace

TStationPosition::TStationPosition(const TStationOrientation& orientation, const TBaseStation& base)
    : TStationOrientation(orientation), TBaseStation(base) {}

void TStationPosition::vClearPosition() {
    m_north = m_east = m_tvd = 0;
    m_closureDistance = m_closureDirection = 0;
    m_verticalSection = m_rightLeft = m_dogleg = 0;
}

void TStationPosition::vSetCoordinates(double north, double east, double tvd) {
    m_north = north;
    m_east = east;
    m_tvd = tvd;
}

void TStationPosition::vSetPosition(double north, double east, double tvd, double dogleg,
                                    double vsDirection) {
    m_north = north;
    m_east = east;
    m_tvd = tvd;
    m_dogleg = dogleg;
    const double n = (north > -0.00001 && north < 0.00001) ? 0.00001 : north;
    m_closureDirection = std::fmod(std::atan2(east, n) + FOUR_PI, TWO_PI);
    m_closureDistance = std::sqrt(n * n + east * east);
    const double d = vsDirection - m_closureDirection;
    m_verticalSection = m_closureDistance * std::cos(d);
    m_rightLeft = -m_closureDistance * std::sin(d);
}

double TStationPosition::dGetCalcAzimuth() const {
    return bHasAzimuthOffset() ? dGetCorrectedAzimuth() : dGetAzimuth();
}

double TStationPosition::dGetCalcInclination() const {
    return bHasInclinationOffset() ? dGetCorrectedInclination() : dGetInclination();
}

double TStationPosition::dDoglegAngle(double inc1, double azi1, double inc2, double azi2) {
    // acos(cos(I2 - I1) - sin I1 sin I2 (1 - cos(A2 - A1))) in its half-angle
    // form, which keeps its precision for small doglegs and never leaves the
    // domain of the inverse function through rounding.
    const double sI = std::sin((inc2 - inc1) / 2);
    const double sA = std::sin((azi2 - azi1) / 2);
    const double h = sI * sI + std::sin(inc1) * std::sin(inc2) * sA * sA;
    return 2 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

bool TStationPosition::bCalcMinimumCurvature(double vsDirection, const TStationPosition& previous) {
    const TStep s = makeStep(previous, *this);
    if (std::fabs(s.i2 - s.i1) <= 0.0001 && std::fabs(s.a2 - s.a1) <= 0.0001)
        return bCalcBalancedTangential(vsDirection, previous);
    double dl = dDoglegAngle(s.i1, s.a1, s.i2, s.a2);
    if (dl >= -1e-10 && dl <= 1e-10)
        dl = 1e-10;
    const double rf = 2 / dl * std::tan(dl / 2);
    const double half = s.dMD / 2;
    const double north =
        previous.m_north + half * (std::sin(s.i1) * std::cos(s.a1) + std::sin(s.i2) * std::cos(s.a2)) * rf;
    const double east =
        previous.m_east + half * (std::sin(s.i1) * std::sin(s.a1) + std::sin(s.i2) * std::sin(s.a2)) * rf;
    const double tvd = previous.m_tvd + half * (std::cos(s.i1) + std::cos(s.i2)) * rf;
    const double dogleg = s.dMD < 0.0001 ? 0.0001 : dl * 30 / s.dMD;
    vSetPosition(north, east, tvd, dogleg, vsDirection);
    return true;
}

bool TStationPosition::bCalcRadiusOfCurvature(double vsDirection, const TStationPosition& previous) {
    const TStep s = makeStep(previous, *this);
    const double dI = s.i2 - s.i1;
    const double dA = dAzimuthChange(s.a1, s.a2);
    if (std::fabs(dI) <= 0.00001 && std::fabs(dA) <= 0.00001)
        return bCalcBalancedTangential(vsDirection, previous);
    const double dl = dDoglegAngle(s.i1, s.a1, s.i2, s.a2);
    // (sin I2 - sin I1) / dI = cos Im f(dI) and (cos I1 - cos I2) / dI =
    // sin Im f(dI), likewise for the azimuth: the same values as the textbook
    // quotients, and their limits when the inclination or the azimuth holds,
    // where the quotients become 0/0.
    const double im = s.i1 + dI / 2;
    const double am = s.a1 + dA / 2;
    const double fI = dHalfSinc(dI);
    const double fA = dHalfSinc(dA);
    const double horizontal = s.dMD * std::sin(im) * fI * fA;
    const double tvd = previous.m_tvd + s.dMD * std::cos(im) * fI;
    const double north = previous.m_north + horizontal * std::cos(am);
    const double east = previous.m_east + horizontal * std::sin(am);
    vSetPosition(north, east, tvd, dl, vsDirection);
    return true;
}

bool TStationPosition::bCalcBalancedTangential(double vsDirection, const TStationPosition& previous) {
    const TStep s = makeStep(previous, *this);
    const double half = s.dMD / 2;
    const double north =
        previous.m_north + half * (std::sin(s.i1) * std::cos(s.a1) + std::sin(s.i2) * std::cos(s.a2));
    const double east =
        previous.m_east + half * (std::sin(s.i1) * std::sin(s.a1) + std::sin(s.i2) * std::sin(s.a2));
    const double tvd = previous.m_tvd + half * (std::cos(s.i1) + std::cos(s.i2));
    vSetPosition(north, east, tvd, dDoglegAngle(s.i1, s.a1, s.i2, s.a2), vsDirection);
    return true;
}

bool TStationPosition::bCalcAverageAngle(double vsDirection, const TStationPosition& previous) {
    const TStep s = makeStep(previous, *this);
    const double im = (s.i1 + s.i2) / 2;
    // The mean direction is taken the short way round: 350 and 10 degrees
    // average to north.
    const double am = s.a1 + dAzimuthChange(s.a1, s.a2) / 2;
    const double north = previous.m_north + s.dMD * std::sin(im) * std::cos(am);
    const double east = previous.m_east + s.dMD * std::sin(im) * std::sin(am);
    const double tvd = previous.m_tvd + s.dMD * std::cos(im);
    vSetPosition(north, east, tvd, dDoglegAngle(s.i1, s.a1, s.i2, s.a2), vsDirection);
    return true;
}
