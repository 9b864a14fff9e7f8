#pragma once
// The values every station carries, whatever produced it: where it is (depth,
// depth offset, course length), when it was taken (timestamp and the local
// time offset), its number and its run type. A plain value class; the classes
// that contain it guard it where they need to.

#include <cstdint>
#include <string>
#include <utility>

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

/// Run classification of a station (16-bit). Values outside 0..4 read as Bottom.
enum TRunType : int16_t {
    rtInRun = 0,
    rtOutRun = 1,
    rtInRunStar = 2,  // "*In Run*": at the first point's depth, before the bottom time
    rtOutRunStar = 3, // "*Out Run*": at the last point's depth, from the bottom time on
    rtBottom = 4,
};

/// A reference point of the run: (time in UTC seconds, depth in metres).
using TReferencePoint = std::pair<int32_t, double>;

class TBaseStation {
public:
    /// Marker of a depth that is not known yet.
    static constexpr double UNSET_DEPTH = 3535.5353;
    /// Tolerance of the unset-depth test.
    static constexpr double UNSET_DEPTH_TOLERANCE = 0.000001;

    /// Unset depths, no time, In Run.
    TBaseStation();
    /// Unset depths, the time offset of now, Bottom until classified.
    explicit TBaseStation(int32_t timestamp);
    /// The default state, then the JSON keys.
    explicit TBaseStation(const plat::JsonValue* json);

    /// True when the depth lies within the tolerance of the unset marker.
    static bool bIsUnsetDepth(double depth);
    /// The depth, or 0 when it is the unset marker: the value used wherever a
    /// depth takes part in arithmetic or a comparison.
    static double dDepthOrZero(double depth);

    double dGetDepth() const { return m_depth; }
    void vSetDepth(double depth) { m_depth = depth; }
    bool bIsDepthSet() const { return !bIsUnsetDepth(m_depth); }
    /// The depth, unset counted as 0.
    double dGetDepthValue() const { return dDepthOrZero(m_depth); }
    /// Depth less the depth offset, or 0 when the depth is unset: the measured
    /// depth of the trajectory methods.
    double dGetMeasuredDepth() const;
    double dGetDepthOffset() const { return m_depthOffset; }
    void vSetDepthOffset(double offset) { m_depthOffset = offset; }
    double dGetCourseLength() const { return m_courseLength; }
    void vSetCourseLength(double length) { m_courseLength = length; }
    void vSetDepthAndCourseLength(double depth, double courseLength);

    int32_t iGetTimestamp() const { return m_timestamp; }
    void vSetTimestamp(int32_t timestamp) { m_timestamp = timestamp; }
    /// UTC minus local time in seconds when the station was made.
    int32_t iGetStationTimeOffset() const { return m_timeOffset; }
    void vSetStationTimeOffset(int32_t offset) { m_timeOffset = offset; }
    int32_t iGetStationNumber() const { return m_stationNumber; }
    void vSetStationNumber(int32_t number) { m_stationNumber = number; }

    TRunType GetRunType() const { return m_runType; }
    void vSetRunType(int16_t runType) { m_runType = static_cast<TRunType>(runType); }
    /// Classifies the station against the run's first, bottom and last points.
    void vSetRunType(const TReferencePoint& first, const TReferencePoint& bottom,
                     const TReferencePoint& last);
    std::string sGetRunType() const;
    static std::string sGetRunTypeText(int runType);

    /// Local date and time at which the station was made: the date format
    /// followed by " %H:%M:%S" (strftime conversions); empty for a timestamp
    /// of 20000 or less.
    std::string sGetTimeText(const std::string& dateFormat) const;

    /// UTC minus local time in seconds now, daylight saving included
    /// (-7200 at UTC+2).
    static int32_t iGetTimeOffset();
    /// Local time minus UTC now, in decimal ("7200" at UTC+2).
    static std::string sGetTimeOffsetText();

    /// Adds "Depth", "DepthOffset", "CourseLength", "Timestamp", "TimeOffset",
    /// "StationNumber"; the run type is not written.
    void vWriteJSON(plat::JsonObject& obj) const;
    /// Reads the keys of vWriteJSON and the older "Course Length" and
    /// "Station Number".
    void vReadJSON(const plat::JsonValue* json);

    bool operator==(const TBaseStation&) const = default;

private:
    double m_depth = UNSET_DEPTH;
    double m_depthOffset = 0;
    double m_courseLength = UNSET_DEPTH;
    int32_t m_timestamp = 0;
    int32_t m_timeOffset = 0;
    int32_t m_stationNumber = 0;
    TRunType m_runType = rtInRun;
};
