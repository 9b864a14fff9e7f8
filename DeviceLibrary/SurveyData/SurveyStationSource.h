#pragma once
// What the well path and its survey-log factory read of the survey data: the
// survey-log stations that a log's selection names, whether a selection key
// still names a station, and the survey data's mutex. The collected survey
// data implements it; the well path only knows this interface, so the two
// do not depend on each other's headers.
//
// Lock order: the survey data's mutex is always taken before the well path's
// and a survey log's own mutex, never after them.

#include <cstdint>
#include <map>
#include <set>

#include "DeviceLibrary/SurveyData/SurveyLogStation.h"

class TMutex;

/// Selection keys of one survey log, as the logs keep them.
using TStationKeySet = std::set<uint32_t>;
/// Survey-log stations keyed by depth (an unset depth as 0).
using TDepthStationMap = std::map<double, TSurveyLogStation>;

class ISurveyStationSource {
public:
    virtual ~ISurveyStationSource() = default;

    /// The stations the three key sets name, keyed by depth: continuous
    /// sections first, then north-seeking stations with a set depth
    /// (replacing), then manual stations (not replacing). A key that names
    /// no station raises EResNotFound.
    virtual TDepthStationMap GetSurveyLogStations(TStationKeySet nsTimes, TStationKeySet sections,
                                                  TStationKeySet manualNumbers) const = 0;

    virtual bool bHasNSStation(int32_t timestamp) const = 0;
    virtual bool bHasContinuousSection(uint16_t index) const = 0;
    virtual bool bHasManualStation(int32_t number) const = 0;

    /// The recursive mutex that guards the survey data; held for the length
    /// of each access, and by a well-path rebuild for the whole rebuild.
    virtual TMutex& GetDataMutex() const = 0;
};
