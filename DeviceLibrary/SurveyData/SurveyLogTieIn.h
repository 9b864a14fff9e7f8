#pragma once
// The station every survey log starts from: the first station of a log is
// calculated against it. A survey-log station with a comment; held by the
// well-path settings, which the well path guards.

#include <string>

#include "DeviceLibrary/SurveyData/SurveyLogStation.h"

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

class TSurveyLogTieIn : public TSurveyLogStation {
public:
    /// Depth, course length and coordinates 0, comment "Tie In Station".
    TSurveyLogTieIn();

    /// Adds "Comment", "Depth" (unset as 0), "North", "East", "TVD",
    /// "Azimuth" and "Inclination" (the effective angles, radians).
    void vWriteJSON(plat::JsonObject& obj) const;
    /// Reads those keys; the depth is also the course length; missing
    /// numbers read as 0.
    void vReadJSON(const plat::JsonValue* json);
};
