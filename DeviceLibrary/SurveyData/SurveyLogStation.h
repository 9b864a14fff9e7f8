#pragma once
// One row of a survey log (in-run, out-run or planned): a station position
// made from a north-seeking, continuous, manual or imported station, which
// remembers what it was made from and computes its own position from the
// previous row. A plain value class; its owner guards it.

#include <cstdint>
#include <map>
#include <string>

#include "DeviceLibrary/SurveyData/StationPosition.h"

/// What a survey-log row was made from (16-bit).
enum TSurveyLogSource : int16_t {
    slsNone = 0,
    slsContinuous = 1,
    slsNSStation = 2,
    slsManual = 3,
    slsImported = 4,
};

class TSurveyLogStation : public TStationPosition {
public:
    TSurveyLogStation() = default;
    TSurveyLogStation(const TStationOrientation& orientation, const TBaseStation& base);
    TSurveyLogStation(const TSurveyLogStation& other);
    TSurveyLogStation& operator=(const TSurveyLogStation& other);

    void vSetSourceContinuous(int32_t timestamp);
    void vSetSourceNSStation(int32_t timestamp);
    void vSetSourceManual(int32_t number);
    void vSetSourceImported(int32_t number);
    void vClearSource();

    /// Course length := this depth - the previous row's depth (unset depths
    /// as 0, depth offsets not subtracted), then the trajectory step of the
    /// method (TTrajectoryMethod; any other value: minimum curvature).
    bool bCalculate(double vsDirection, const TStationPosition& previous, int16_t method);

    /// Key of a depth in thousandths: the depth rounded to 3 decimals (a half
    /// rounds down), times 1000, truncated toward zero.
    static int32_t iGetDepthKey(double depth);

    const std::string& sGetComment() const { return m_values.comment; }
    void vSetComment(const std::string& comment) { m_values.comment = comment; }
    TSurveyLogSource GetSourceType() const { return m_values.sourceType; }
    int32_t iGetSourceIndex() const { return m_values.sourceIndex; }

private:
    /// The station's own values, copied as one: a value added here is
    /// copied with the others.
    struct TValues {
        std::string comment;
        TSurveyLogSource sourceType = slsNone;
        int32_t sourceIndex = -1;
    };

    TValues m_values;
    // Two keyed maps that this version neither fills nor reads (nor copies).
    std::map<int32_t, double> m_reserved1;
    std::map<int32_t, double> m_reserved2;
};
