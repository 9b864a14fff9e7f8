#pragma once
// A station with a position on the well path: north, east, true vertical
// depth and the dogleg of the last trajectory step, with the closure and the
// vertical section derived from them. The four trajectory methods compute a
// station's position from the previous station's. Angles in radians, lengths
// in metres.

#include "DeviceLibrary/SurveyData/BaseStation.h"
#include "DeviceLibrary/SurveyData/StationOrientation.h"

/// Trajectory method numbers as the well-path settings keep them; any other
/// value means minimum curvature.
enum TTrajectoryMethod : int16_t {
    tmMinimumCurvature = 0,
    tmRadiusOfCurvature = 1,
    tmBalancedTangential = 2,
    tmAverageAngle = 3,
};

class TStationPosition : public TStationOrientation, public TBaseStation {
public:
    TStationPosition() = default;
    TStationPosition(const TStationOrientation& orientation, const TBaseStation& base);

    /// Sets the eight position values to 0.
    void vClearPosition();
    void vSetCoordinates(double north, double east, double tvd);
    /// Stores north, east, TVD and the dogleg value and derives the closure,
    /// the vertical section and the right/left displacement for the
    /// vertical-section direction.
    void vSetPosition(double north, double east, double tvd, double dogleg, double vsDirection);

    /// Corrected azimuth when an azimuth offset is set, else the effective one.
    double dGetCalcAzimuth() const;
    /// Corrected inclination when an inclination offset is set, else the effective one.
    double dGetCalcInclination() const;

    /// Each computes this station's position from the previous one; true.
    bool bCalcMinimumCurvature(double vsDirection, const TStationPosition& previous);
    bool bCalcRadiusOfCurvature(double vsDirection, const TStationPosition& previous);
    bool bCalcBalancedTangential(double vsDirection, const TStationPosition& previous);
    bool bCalcAverageAngle(double vsDirection, const TStationPosition& previous);

    /// Dogleg angle between two directions (radians).
    static double dDoglegAngle(double inc1, double azi1, double inc2, double azi2);

    double dGetNorth() const { return m_north; }
    double dGetEast() const { return m_east; }
    double dGetTVD() const { return m_tvd; }
    double dGetClosureDistance() const { return m_closureDistance; }
    double dGetClosureDirection() const { return m_closureDirection; }
    double dGetVerticalSection() const { return m_verticalSection; }
    double dGetRightLeft() const { return m_rightLeft; }
    /// Dogleg severity (radians per 30 m) after minimum curvature, the dogleg
    /// angle (radians) after the other methods.
    double dGetDogleg() const { return m_dogleg; }

private:
    double m_north = 0;
    double m_east = 0;
    double m_tvd = 0;
    double m_closureDistance = 0;
    double m_closureDirection = 0;
    double m_verticalSection = 0;
    double m_rightLeft = 0;
    double m_dogleg = 0;
};
