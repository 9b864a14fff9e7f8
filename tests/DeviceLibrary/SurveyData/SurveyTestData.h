/*
 * Builds stations for tests from angles and depths, and provides FakeStationSource, which answers
 * the survey-station-source interface from three maps of survey-log stations. nsStation and
 * contStation go through the sealed packets of StationTestPackets.h, so their values are decoded
 * by the model classes. logStation builds a survey-log station directly and tags its source kind
 * and index. Tests fill the maps with vAddSection, vAddNS and vAddManual, and GetSurveyLogStations
 * then returns the stations for a given set of selected keys.
 */
#pragma once
// Stations and a stand-in survey data source for the survey data, survey log
// and well-path tests.

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "DeviceLibrary/SurveyData/ContinuousStation.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/SurveyData/SurveyStationSource.h"
#include "Platform/Exceptions.h"
#include "Platform/Mutex.h"
#include "StationTestPackets.h"

namespace surveytest {

constexpr double PI = 3.141592653589793;

// Converts degrees to radians; for example, rad(180) is PI.
inline double rad(double degrees) {
    return degrees * PI / 180.0;
}

/// A valid north-seeking station at that time, depth and direction.
inline TNSStation nsStation(int32_t time, double depth = TBaseStation::UNSET_DEPTH, double azimuth = 0,
                            double inclination = 0) {
    // Only the time is taken from the arguments; every other gyro field keeps its GyroFields
    // default. The gyro and accel toolfaces are both set to 0.
    stationtest::GyroFields f;
    f.time = static_cast<uint32_t>(time);
    TNSStation s(stationtest::gyroModel(f));
    s.vSetDepth(depth);
    s.vSetGyroAngles(azimuth, 0.0);
    s.vSetAccelAngles(inclination, 0.0);
    return s;
}

/// A continuous station of that section whose update quaternion is
/// Rz(azimuth) Ry(inclination) Rz(toolface).
inline TContinuousStation contStation(int32_t time, uint16_t section,
                                      double depth = TBaseStation::UNSET_DEPTH, double azimuth = 0,
                                      double inclination = 0, double toolface = 0, bool valid = true) {
    // The quaternion is narrowed to float for the packet, so angles read back from the station
    // agree with the inputs only to float precision.
    TQuaternion q;
    q.vSetFromAngles(azimuth, inclination, toolface);
    stationtest::UpdateFields f;
    f.time = static_cast<uint32_t>(time);
    f.section = section;
    f.w = static_cast<float>(q.w);
    f.x = static_cast<float>(q.x);
    f.y = static_cast<float>(q.y);
    f.z = static_cast<float>(q.z);
    // A valid station has validity 0; an invalid one has all 16 bits set.
    f.validity = valid ? 0 : 0xFFFF;
    TContinuousStation s(stationtest::updateModel(f));
    s.vSetDepth(depth);
    return s;
}

/// A survey-log station of the given source at a depth.
inline TSurveyLogStation logStation(TSurveyLogSource source, double depth, int32_t time, double azimuth = 0,
                                    double inclination = 0) {
    // time serves as both the base station's time and the source index. An unlisted source, such
    // as slsNone, leaves the source unset.
    TStationOrientation o;
    o.vSetGyroAngles(azimuth, 0);
    o.vSetAccelAngles(inclination, 0);
    TBaseStation base(time);
    base.vSetDepth(depth);
    TSurveyLogStation s(o, base);
    switch (source) {
    case slsContinuous:
        s.vSetSourceContinuous(time);
        break;
    case slsNSStation:
        s.vSetSourceNSStation(time);
        break;
    case slsManual:
        s.vSetSourceManual(time);
        break;
    case slsImported:
        s.vSetSourceImported(time);
        break;
    default:
        break;
    }
    return s;
}

/// Survey data in miniature: survey-log stations by key, answered by the
/// rules of the real survey data (sections first, then north-seeking
/// stations with a depth, replacing; then manual stations, not replacing).
class FakeStationSource : public ISurveyStationSource {
public:
    // Insertion order decides which station wins at a shared depth. Section stations go in first;
    // north-seeking stations with a set depth overwrite them through insert_or_assign; manual
    // stations use emplace and never replace a station already at that depth. Any key the maps
    // lack throws EResNotFound before a result is returned, and every call increments calls.
    TDepthStationMap GetSurveyLogStations(TStationKeySet nsTimes, TStationKeySet sections,
                                          TStationKeySet manualNumbers) const override {
        ++calls;
        TDepthStationMap result;
        for (uint32_t index : sections) {
            const auto it = sectionStations.find(index);
            if (it == sectionStations.end())
                throw plat::EResNotFound("");
            for (const TSurveyLogStation& s : it->second)
                result.insert_or_assign(s.dGetDepthValue(), s);
        }
        for (uint32_t time : nsTimes) {
            const auto it = nsStations.find(static_cast<int32_t>(time));
            if (it == nsStations.end())
                throw plat::EResNotFound("");
            if (it->second.bIsDepthSet())
                result.insert_or_assign(it->second.dGetDepth(), it->second);
        }
        for (uint32_t number : manualNumbers) {
            const auto it = manualStations.find(static_cast<int32_t>(number));
            if (it == manualStations.end())
                throw plat::EResNotFound("");
            result.emplace(it->second.dGetDepthValue(), it->second);
        }
        return result;
    }
    bool bHasNSStation(int32_t t) const override { return nsStations.count(t) != 0; }
    bool bHasContinuousSection(uint16_t i) const override { return sectionStations.count(i) != 0; }
    bool bHasManualStation(int32_t n) const override { return manualStations.count(n) != 0; }
    TMutex& GetDataMutex() const override { return mutex; }

    /// Adds continuous stations at the depths, times 1, 2, ... of the section.
    void vAddSection(uint16_t index, const std::vector<double>& depths) {
        // Station times are index * 1000 + position + 1, so the third depth of section 1 gets
        // 1003. Adding to the same section again continues that numbering.
        auto& stations = sectionStations[index];
        for (double d : depths)
            stations.push_back(
                logStation(slsContinuous, d, static_cast<int32_t>(index * 1000 + stations.size() + 1)));
    }
    void vAddNS(int32_t time, double depth, double azimuth = 0, double inclination = 0) {
        nsStations[time] = logStation(slsNSStation, depth, time, azimuth, inclination);
    }
    void vClear() {
        sectionStations.clear();
        nsStations.clear();
        manualStations.clear();
    }
    void vAddManual(int32_t number, double depth) {
        manualStations[number] = logStation(slsManual, depth, number);
    }

    // The maps are public so tests can adjust a station in place, as the edit test does with the
    // toolfaces.
    std::map<uint32_t, std::vector<TSurveyLogStation>> sectionStations;
    std::map<int32_t, TSurveyLogStation> nsStations;
    std::map<int32_t, TSurveyLogStation> manualStations;
    // mutable so the const GetDataMutex can return a non-const reference.
    mutable TMutex mutex;
    // Counts GetSurveyLogStations calls; mutable because that method is const.
    mutable int calls = 0;
};

} // namespace surveytest
