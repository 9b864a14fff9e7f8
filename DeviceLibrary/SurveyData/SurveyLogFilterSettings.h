#pragma once
// How a survey log thins out its continuous stations: the depth grid, the
// depth range and which stations always show. A plain value class held by
// the well-path settings; the well path guards it.

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

class TSurveyLogFilterSettings {
public:
    /// A depth value that is not set.
    static constexpr double NOT_SET = -9999.0;

    /// The defaults of vSetDefaults.
    TSurveyLogFilterSettings() = default;

    /// Interval 30, no start or end depth, all three flags on.
    void vSetDefaults();
    /// Adds "WellPathFilter".
    void vWriteJSON(plat::JsonObject& obj) const;
    /// Reads all six values from "WellPathFilter" when it is present (missing
    /// numbers as 0, flags true only for "true"); nothing changes without it.
    void vReadJSON(const plat::JsonValue* json);

    static bool bIsSet(double value) { return value != NOT_SET; }

    double Interval = 30.0;
    double StartDepth = NOT_SET;
    double EndDepth = NOT_SET;
    bool ForceShowNS = true;
    bool UseRealDepths = true;
    bool AlwaysShowLastNS = true;
};
