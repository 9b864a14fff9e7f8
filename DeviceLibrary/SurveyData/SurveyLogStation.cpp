/*
 * Records which kind of station a survey-log row came from and that station's key, and copies the
 * row together with that record. It computes the row's position from the previous row with the
 * chosen trajectory method. It also turns a depth into the integer key that the log's map uses.
 */
#include "DeviceLibrary/SurveyData/SurveyLogStation.h"

#include <cmath>

TSurveyLogStation::TSurveyLogStation(const TStationOrientation& orientation, const TBaseStation& base)
    : TStationPosition(orientation, base) {}

TSurveyLogStation::TSurveyLogStation(const TSurveyLogStation& other)
    : TStationPosition(other), m_values(other.m_values) {}

TSurveyLogStation& TSurveyLogStation::operator=(const TSurveyLogStation& other) {
    if (this != &other) {
        TStationPosition::operator=(other);
        m_values = other.m_values;
    }
    return *this;
}

void TSurveyLogStation::vSetSourceContinuous(int32_t timestamp) {
    m_values.sourceType = slsContinuous;
    m_values.sourceIndex = timestamp;
}

void TSurveyLogStation::vSetSourceNSStation(int32_t timestamp) {
    m_values.sourceType = slsNSStation;
    m_values.sourceIndex = timestamp;
}

void TSurveyLogStation::vSetSourceManual(int32_t number) {
    m_values.sourceType = slsManual;
    m_values.sourceIndex = number;
}

void TSurveyLogStation::vSetSourceImported(int32_t number) {
    m_values.sourceType = slsImported;
    m_values.sourceIndex = number;
}

void TSurveyLogStation::vClearSource() {
    m_values.sourceType = slsNone;
    // -1 matches the index of a freshly made station.
    m_values.sourceIndex = -1;
}

bool TSurveyLogStation::bCalculate(double vsDirection, const TStationPosition& previous, int16_t method) {
    // The course length is set before the method runs, so each method sees the step from the
    // previous row: previous 100 and this 130 give 30.
    vSetCourseLength(dGetDepthValue() - previous.dGetDepthValue());
    switch (method) {
    case tmRadiusOfCurvature:
        return bCalcRadiusOfCurvature(vsDirection, previous);
    case tmBalancedTangential:
        return bCalcBalancedTangential(vsDirection, previous);
    case tmAverageAngle:
        return bCalcAverageAngle(vsDirection, previous);
    default:
        return bCalcMinimumCurvature(vsDirection, previous);
    }
}

// 1.0625 gives 1062.5 - 0.5 = 1062, which stays 1062, so the half rounds down; 1.0634 gives about
// 1062.9, which rises to 1063.
int32_t TSurveyLogStation::iGetDepthKey(double depth) {
    // The rounded count of thousandths is taken directly: dividing by 1000 and
    // multiplying back could land just below the integer and truncate to the
    // key of the depth below.
    return static_cast<int32_t>(std::ceil(static_cast<long double>(depth) * 1000.0L - 0.5L));
}
