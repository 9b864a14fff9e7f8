#pragma once
// Settings of the well path: the trajectory method, the direction of the
// vertical-section plane, the tie-in station and the survey-log filter, with
// a name, a colour and a hole radius. A copyable value class; the well path
// holds one under its mutex and hands out copies.

#include <cstdint>
#include <string>

#include "DeviceLibrary/DeviceSettings/DisplaySettings.h"
#include "DeviceLibrary/SurveyData/StationDistance.h"
#include "DeviceLibrary/SurveyData/SurveyLogFilterSettings.h"
#include "DeviceLibrary/SurveyData/SurveyLogTieIn.h"

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

class TWellPathSettings : public TWellTrajectorySettings {
public:
    TWellPathSettings() = default;

    /// Adds "VertSecPlane", "CalcMethod", "Color", "Name", "HoleRadius",
    /// "TieIn" and "WellPathFilter", in this order.
    void vWriteJSON(plat::JsonObject& obj) const;
    /// Missing numbers read as 0 and a missing name as empty; "Color" only
    /// when it reads as non-zero, "TieIn" only when present.
    void vReadJSON(const plat::JsonValue* json);

    double dGetVertSecPlane() const { return VertSecPlane; }
    int16_t iGetCalcMethod() const { return CalcMethod; }
    const TSurveyLogTieIn& GetTieIn() const { return TieIn; }

    TSurveyLogFilterSettings Filter;
    double VertSecPlane = 0.0; ///< radians
    /// 0 minimum curvature, 1 radius of curvature, 2 balanced tangential,
    /// 3 average angle; any other value computes as 0.
    int16_t CalcMethod = 0;
    std::string Name;
    uint32_t Color = 0;
    TStationDistance Distance1{8.246211, 4.0, 4.0};
    TStationDistance Distance2{5.0, 5.0, 5.0};
    double HoleRadius = 0.0;
    TSurveyLogTieIn TieIn;
};
