/*
 * Keeps one section's continuous stations in a map keyed by time and finds, from the depth
 * differences of neighbouring stations, where the tool left its initial rest and where its final
 * rest began. Three helper templates find those boundaries, and the move-range, depth-range and
 * length queries build on them. The export methods turn each station into a survey-log station, a
 * JSON object or a text line. A timestamp lookup falls back to a scan because a station can be
 * stored under a key that is not its own time.
 */
#include "DeviceLibrary/SurveyData/ContinuousSection.h"

#include <cmath>

#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {

// A step is a depth change strictly greater than DEPTH_STEP, so depths 1.00 and 1.05 do not step
// but 1.00 and 1.25 do.
bool bIsStep(const TContinuousStation& a, const TContinuousStation& b) {
    return std::fabs(a.dGetDepthValue() - b.dGetDepthValue()) > TContinuousSection::DEPTH_STEP;
}

// These are templates so the const and non-const overloads share one walk; a const map yields a
// const_iterator. The result is the earlier station of the first stepping pair, so depths 0, 0,
// 0.5 give the second station. Zero or one station has no pair and gives end().
template <class Map> auto moveStart(Map& stations) {
    auto end = stations.end();
    for (auto q = stations.begin(); q != end; ++q) {
        auto p = std::next(q);
        if (p == end)
            break;
        if (bIsStep(q->second, p->second))
            return q;
    }
    return end;
}

// Every station is tried as q, even one whose depth is unset, but its partner is the next station
// with a set depth. Depths 0, unset, 0.5 compare 0 with 0.5 and give the first station.
template <class Map> auto moveStartSkippingUnset(Map& stations) {
    auto end = stations.end();
    for (auto q = stations.begin(); q != end; ++q) {
        auto p = std::next(q);
        while (p != end && !p->second.bIsDepthSet())
            ++p;
        if (p == end)
            break;
        if (bIsStep(q->second, p->second))
            return q;
    }
    return end;
}

// Walks backward and returns the later station of the last stepping pair, so depths 0, 0.5, 1.0,
// 1.0 give the third station. The loop stops before begin() because the first station has no
// predecessor, and a single station gives end().
template <class Map> auto moveEnd(Map& stations) {
    auto end = stations.end();
    if (stations.empty())
        return end;
    for (auto q = std::prev(end); q != stations.begin(); --q) {
        if (bIsStep(q->second, std::prev(q)->second))
            return q;
    }
    return end;
}

/// A number in the export picture, always with a decimal point so that the
/// comma-separated line keeps its columns in every number format.
std::string sExportNumber(double degrees) {
    return plat::formatFloat("000.00", degrees, '.');
}

} // namespace

void TContinuousSection::vAddStation(const TContinuousStation& station) {
    vInsertStation(station.iGetTimestamp(), station);
}

void TContinuousSection::vInsertStation(int32_t key, const TContinuousStation& station) {
    // emplace leaves an existing entry untouched, so the first station stored under a key wins.
    m_stations.emplace(key, station);
}

const TContinuousStation* TContinuousSection::pFindByTimestamp(int32_t timestamp) const {
    // Stations are normally kept under their own time; one stored under
    // another key is still found by its time.
    const auto it = m_stations.find(timestamp);
    // The key must also match the station's own time; otherwise the lookup falls through to the
    // scan.
    if (it != m_stations.end() && it->second.iGetTimestamp() == timestamp)
        return &it->second;
    // The scan returns the first match in key order.
    for (const auto& [key, station] : m_stations) {
        if (station.iGetTimestamp() == timestamp)
            return &station;
    }
    return nullptr;
}

TContinuousStation TContinuousSection::GetStation(int32_t timestamp) const {
    if (const TContinuousStation* station = pFindByTimestamp(timestamp))
        return *station;
    throw plat::EResNotFound("Cont Station at timestamp " + plat::intToStr(timestamp) +
                             " not found. Internal Error.");
}

bool TContinuousSection::bHasStation(int32_t timestamp) const {
    return pFindByTimestamp(timestamp) != nullptr;
}

// Unlike the timestamp lookups, this one finds only by key.
TContinuousStation* TContinuousSection::pFindStation(int32_t timestamp) {
    const auto it = m_stations.find(timestamp);
    return it == m_stations.end() ? nullptr : &it->second;
}

int32_t TContinuousSection::iGetFirstTimestamp() const {
    return m_stations.empty() ? -1 : m_stations.begin()->second.iGetTimestamp();
}

uint16_t TContinuousSection::iGetSectionIndex() const {
    return m_stations.empty() ? 0xFFFF : m_stations.rbegin()->second.iGetSectionIndex();
}

void TContinuousSection::vClearReferences() {
    m_startRefType = crtNone;
    m_startRefKey = -1;
    m_endRefType = crtNone;
    m_endRefKey = -1;
}

// A kind with a lower or equal number wins, so a reference of the same kind as the current one
// replaces it.
bool TContinuousSection::bCanReplaceReference(TContRefType current, TContRefType replacement) {
    return static_cast<uint16_t>(current) >= static_cast<uint16_t>(replacement);
}

void TContinuousSection::vSetStartReference(int32_t key, TContRefType type) {
    if (!bCanReplaceReference(m_startRefType, type))
        return;
    // A start on the current end key would let one station open and close the section, so both
    // references are dropped first.
    if (key == m_endRefKey)
        vClearReferences();
    m_startRefType = type;
    m_startRefKey = key;
}

void TContinuousSection::vSetEndReference(int32_t key, TContRefType type) {
    if (!bCanReplaceReference(m_startRefType, type))
        return;
    if (key == m_startRefKey) {
        // One station cannot close the section it opens.
        vClearReferences();
        // The new reference becomes the start, and the section is left with no end reference.
        m_startRefType = type;
        m_startRefKey = key;
        return;
    }
    m_endRefType = type;
    m_endRefKey = key;
}

TContinuousSection::TStationMap::iterator TContinuousSection::GetMoveStart() {
    return moveStart(m_stations);
}

TContinuousSection::TStationMap::const_iterator TContinuousSection::GetMoveStart() const {
    return moveStart(m_stations);
}

TContinuousSection::TStationMap::iterator TContinuousSection::GetMoveStartSkippingUnset() {
    return moveStartSkippingUnset(m_stations);
}

TContinuousSection::TStationMap::const_iterator TContinuousSection::GetMoveStartSkippingUnset() const {
    return moveStartSkippingUnset(m_stations);
}

TContinuousSection::TStationMap::iterator TContinuousSection::GetMoveEnd() {
    return moveEnd(m_stations);
}

TContinuousSection::TStationMap::const_iterator TContinuousSection::GetMoveEnd() const {
    return moveEnd(m_stations);
}

// A single station counts as moving and an empty section does not; two or more stations need a
// depth step.
bool TContinuousSection::bHasMovingStations() const {
    if (m_stations.size() <= 1)
        return !m_stations.empty();
    return GetMoveStart() != m_stations.end();
}

TContinuousSection::TStationMap TContinuousSection::GetMovingStations() const {
    if (m_stations.size() <= 1)
        return m_stations;
    const auto s = GetMoveStart();
    if (s == m_stations.end())
        return {};
    // A step exists, so the move end exists and lies after the move start.
    const auto e = GetMoveEnd();
    // The range copy includes both boundary stations, so depths 0, 0, 0.5, 1.0, 1.0 give the
    // second to fourth stations.
    return TStationMap(s, std::next(e));
}

std::pair<double, double> TContinuousSection::GetDepthRange() const {
    if (m_stations.empty())
        return {NO_DEPTH, NO_DEPTH};
    const auto s = GetMoveStart();
    if (s == m_stations.end()) {
        // The depth never steps: the section spans its first to its last station.
        return {m_stations.begin()->second.dGetDepthValue(), m_stations.rbegin()->second.dGetDepthValue()};
    }
    return {s->second.dGetDepthValue(), GetMoveEnd()->second.dGetDepthValue()};
}

double TContinuousSection::dGetLength() const {
    if (!bHasMovingStations())
        return 0.0;
    // Measures from the first to the last station, rest stations included, so depths 0, 0, 0.5,
    // 1.0, 1.0 give 1.0 and a single station gives 0.
    return std::fabs(m_stations.begin()->second.dGetDepthValue() -
                     m_stations.rbegin()->second.dGetDepthValue());
}

bool TContinuousSection::bIsInRun() const {
    if (!bHasMovingStations())
        return true;
    const TRunType runType = m_stations.begin()->second.GetRunType();
    return runType == rtInRun || runType == rtInRunStar;
}

TSurveyLogStation TContinuousSection::GetSurveyLogStation(const TContinuousStation& station) {
    // Uses the corrected attitude, so the calculator's references and corrections show in the log.
    const TAttitude attitude = station.GetAttitude();
    TStationOrientation orientation;
    orientation.vSetAccelAngles(attitude.Inclination, attitude.GravityToolface);
    orientation.vSetGyroAngles(attitude.Azimuth, attitude.GyroToolface);
    TSurveyLogStation logStation(orientation, station);
    logStation.vSetSourceContinuous(station.iGetTimestamp());
    return logStation;
}

std::vector<TSurveyLogStation> TContinuousSection::GetSurveyLogStations() const {
    std::vector<TSurveyLogStation> result;
    // Reserves room for every station, but invalid ones are skipped, so the result may be shorter.
    result.reserve(m_stations.size());
    for (const auto& [key, station] : m_stations) {
        if (station.bIsValid())
            result.push_back(GetSurveyLogStation(station));
    }
    return result;
}

void TContinuousSection::vWriteJSON(plat::JsonArray& array) const {
    for (const auto& [key, station] : m_stations) {
        auto obj = std::make_unique<plat::JsonObject>();
        station.vWriteJSON(*obj);
        array.add(std::move(obj));
    }
}

void TContinuousSection::vAddPacketTexts(TTimeTextList& list) const {
    // Keys by the station's own time, not its map key; the multimap keeps texts of equal times.
    for (const auto& [key, station] : m_stations)
        list.emplace(station.iGetTimestamp(), station.sGetPacketHex());
}

std::string TContinuousSection::sGetProcessedLine(const TContinuousStation& station) {
    // Uses the raw attitude, so the line shows the update as received, before references and
    // corrections.
    const TAttitude raw = station.GetRawAttitude();
    std::string line = station.sGetTimeText("%Y-%m-%d");
    // The time text is followed, each after a comma, by azimuth, inclination, gravity toolface,
    // gyro toolface and quality.
    for (double degrees : {raw.dGetAzimuth(), raw.dGetInclination(), raw.dGetGravityToolface(),
                           raw.dGetGyroToolface(), station.dGetQualityValue()}) {
        line += ',';
        line += sExportNumber(degrees);
    }
    line += ",Continuous";
    return line;
}

void TContinuousSection::vAddProcessedLines(TTimeTextList& list) const {
    for (const auto& [key, station] : m_stations)
        list.emplace(station.iGetTimestamp(), sGetProcessedLine(station));
}
