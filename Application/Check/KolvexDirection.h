#pragma once
// One check direction: an orientation at which the rig (or the operator)
// sets the tool, with its name, the expected azimuth, inclination and tool
// face (degrees; the inclination in the oil-and-gas sense, 0 = vertical), the
// number of shots wanted there and the time stamps of the north-seeking
// stations that count for it. The direction only names its stations; a time
// stamp whose station is gone matches nothing. It writes and reads its object
// of the "Directions" block and computes its statistics from the stations it
// is handed. A plain value class, used on the GUI thread.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Application/Check/DirectionResults.h"

class TNSStation;

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

class TKolvexDirection {
public:
    static constexpr int32_t DEFAULT_COUNT = 10;
    static constexpr int32_t MAX_COUNT = 100;

    /// Azimuth 0, inclination 1, tool face 2, count 10, no stations.
    TKolvexDirection();
    explicit TKolvexDirection(std::string name);

    /// Adds "Name", "Az", "Inclination", "TF", "Count" (texts) and "Include"
    /// (the time stamps as numbers, ascending).
    void vWriteJSON(plat::JsonObject& obj) const;
    /// Reads the pairs of vWriteJSON; the older "Dip" stands for a missing
    /// "Inclination"; "Count" is taken as stored (not held to 0..100, so
    /// a file read and saved keeps it); a missing "Include" keeps
    /// the stations. An "Include" element that is no integer raises
    /// plat::EConvertError and leaves the direction as it was.
    void vReadJSON(const plat::JsonValue* json);

    void vSetAngles(double azimuth, double inclination, double toolFace);
    void vSetAzimuth(double degrees) { m_azimuth = degrees; }
    void vSetInclination(double degrees) { m_inclination = degrees; }
    void vSetToolFace(double degrees) { m_toolFace = degrees; }
    double dGetAzimuth() const { return m_azimuth; }
    double dGetInclination() const { return m_inclination; }
    double dGetToolFace() const { return m_toolFace; }
    const std::string& sGetName() const { return m_name; }

    /// Held to 0..100.
    void vSetCount(int32_t count);
    int32_t iGetCount() const { return m_count; }
    std::string sGetCount() const;

    void vIncludeStation(int32_t timestamp);
    void vExcludeStation(int32_t timestamp);
    void vClearStations();
    bool bIsIncluded(int32_t timestamp) const;
    const std::set<int32_t>& GetIncludedStations() const { return m_includedStations; }
    /// At least Count stations are included (a direction with Count 0 is
    /// complete from the start).
    bool bIsComplete() const;
    /// The expected inclination is at or below the limit (degrees).
    bool bIsNearVertical(double limitDegrees) const;

    /// Statistics of the given stations (in the order given) against the
    /// expected angles. Near vertical (at or below the gyro tool-face limit,
    /// degrees) the azimuth samples are the stations' measured gyro tool
    /// faces and there are no tool-face samples; otherwise the effective
    /// azimuth and the measured gravity tool face. No offset is applied. The
    /// results carry the direction's Count as the shots wanted.
    TDirectionResults GetResults(const std::vector<TNSStation>& stations, double gyroTFLimitDegrees) const;

private:
    double m_azimuth = 0;
    double m_inclination = 1;
    double m_toolFace = 2;
    std::string m_name;
    int32_t m_count = DEFAULT_COUNT;
    std::set<int32_t> m_includedStations;
};
