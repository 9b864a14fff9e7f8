/*
 * Holds a station's depth, depth offset, course length, timestamp, local time offset, number and
 * run type. The value 3535.5353 marks a depth as unset, and such a depth counts as 0 wherever it
 * is used. vSetRunType classifies the station against three reference points of its run.
 * vWriteJSON and vReadJSON store every field except the run type, and reading also accepts two
 * older key names.
 */
#include "DeviceLibrary/SurveyData/BaseStation.h"

#include <cmath>
#include <ctime>

#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {

// The tolerance, in metres, within which a station's depth counts as matching a reference point's
// depth.
constexpr double NEAR_DEPTH = 0.1;

bool bNear(double a, double b) {
    return std::fabs(a - b) <= NEAR_DEPTH;
}

} // namespace

// The offset is taken from the local time zone at construction, not from the timestamp.
TBaseStation::TBaseStation() : m_timeOffset(iGetTimeOffset()) {}

TBaseStation::TBaseStation(int32_t timestamp)
    : m_timestamp(timestamp), m_timeOffset(iGetTimeOffset()), m_runType(rtBottom) {}

// The offset taken at construction is replaced by the file's TimeOffset during the read. The run
// type, which is never stored, stays In Run.
TBaseStation::TBaseStation(const plat::JsonValue* json) : TBaseStation() {
    vReadJSON(json);
}

bool TBaseStation::bIsUnsetDepth(double depth) {
    return std::fabs(depth - UNSET_DEPTH) <= UNSET_DEPTH_TOLERANCE;
}

double TBaseStation::dDepthOrZero(double depth) {
    return bIsUnsetDepth(depth) ? 0.0 : depth;
}

// A depth of 100 with an offset of 2 gives 98. An unset depth gives 0 whatever the offset is.
double TBaseStation::dGetMeasuredDepth() const {
    return bIsUnsetDepth(m_depth) ? 0.0 : m_depth - m_depthOffset;
}

void TBaseStation::vSetDepthAndCourseLength(double depth, double courseLength) {
    m_depth = depth;
    m_courseLength = courseLength;
}

// Bottom is checked first, so a station near both the bottom depth and the first point's depth is
// Bottom. Only the bottom point's time is used. A station taken exactly at that time counts as
// after the bottom. For example, with first (100, 0), bottom (500, 300) and last (900, 5): depth
// 0.05 at time 200 is *In Run*, but at time 600 it is Out Run, because it is more than 0.1 from 5.
void TBaseStation::vSetRunType(const TReferencePoint& first, const TReferencePoint& bottom,
                               const TReferencePoint& last) {
    const double d = dGetDepthValue();
    const bool beforeBottom = m_timestamp < bottom.first;
    if (bNear(d, bottom.second))
        m_runType = rtBottom;
    else if (bNear(d, first.second) && beforeBottom)
        m_runType = rtInRunStar;
    else if (bNear(d, last.second) && !beforeBottom)
        m_runType = rtOutRunStar;
    else
        m_runType = beforeBottom ? rtInRun : rtOutRun;
}

std::string TBaseStation::sGetRunTypeText(int runType) {
    switch (runType) {
    case rtInRun:
        return "In Run";
    case rtOutRun:
        return "Out Run";
    case rtInRunStar:
        return "*In Run*";
    case rtOutRunStar:
        return "*Out Run*";
    default:
        return "Bottom";
    }
}

std::string TBaseStation::sGetRunType() const {
    return sGetRunTypeText(m_runType);
}

std::string TBaseStation::sGetTimeText(const std::string& dateFormat) const {
    // Timestamps of 20000 or less are treated as not set.
    if (m_timestamp <= 20000)
        return {};
    const std::string format = dateFormat + " %H:%M:%S";
    // The offset is UTC minus local time, so subtracting it yields local time. With a timestamp of
    // 1000000 and an offset of -7200, the value broken down is 1007200.
    const std::tm t = plat::utcTime(static_cast<int64_t>(m_timestamp) - m_timeOffset);
    char buffer[128];
    // strftime returns 0 when the text does not fit in 128 bytes, so a format that is too long
    // gives an empty string.
    const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &t);
    return std::string(buffer, n);
}

int32_t TBaseStation::iGetTimeOffset() {
    return static_cast<int32_t>(plat::utcOffsetSeconds(plat::clock().nowUnix()));
}

std::string TBaseStation::sGetTimeOffsetText() {
    // Negated, so an offset of -7200 is shown as "7200".
    return plat::intToStr(-static_cast<int64_t>(iGetTimeOffset()));
}

void TBaseStation::vWriteJSON(plat::JsonObject& obj) const {
    vAddJSONReal(obj, "Depth", m_depth);
    vAddJSONReal(obj, "DepthOffset", m_depthOffset);
    vAddJSONReal(obj, "CourseLength", m_courseLength);
    vAddJSONInt(obj, "Timestamp", m_timestamp);
    vAddJSONInt(obj, "TimeOffset", m_timeOffset);
    vAddJSONInt(obj, "StationNumber", m_stationNumber);
}

void TBaseStation::vReadJSON(const plat::JsonValue* json) {
    m_depth = dReadJSONDouble("Depth", json);
    m_depthOffset = dReadJSONDouble("DepthOffset", json);

    double courseLength = 0;
    // A typed number under the current key comes first, the older key with a space second, and a
    // text value under the current key last.
    if (bTryReadJSONTypedDouble("CourseLength", json, courseLength))
        m_courseLength = courseLength;
    else if (bHasJSONKey("Course Length", json))
        m_courseLength = dReadJSONDouble("Course Length", json);
    else // a file written under a decimal comma ("12,5")
        m_courseLength = dReadJSONDouble("CourseLength", json);

    m_timestamp = iReadJSONInt("Timestamp", json);
    m_timeOffset = iReadJSONInt("TimeOffset", json);

    int32_t number = 0;
    // A typed integer under "StationNumber" wins; otherwise the older "Station Number" key is
    // read.
    if (bTryReadJSONTypedInt("StationNumber", json, number))
        m_stationNumber = number;
    else
        m_stationNumber = iReadJSONInt("Station Number", json);
}
