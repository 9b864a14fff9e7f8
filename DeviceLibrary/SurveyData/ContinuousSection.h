#pragma once
// The continuous stations of one section number, ordered by time, with the
// two references that tie the section to known orientations. It finds where
// the tool started and stopped moving along hole from the depth steps, and
// turns its stations into survey-log stations and export lines. A plain value
// class: the collected survey data keeps the sections in its maps and guards
// them with its data mutex.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DeviceLibrary/SurveyData/ContReferenceStation.h"
#include "DeviceLibrary/SurveyData/ContinuousStation.h"
#include "DeviceLibrary/SurveyData/SurveyLogStation.h"

namespace plat {
class JsonArray;
}

/// Texts keyed by a station time; equal times keep their insertion order.
using TTimeTextList = std::multimap<int32_t, std::string>;

class TContinuousSection {
public:
    using TStationMap = std::map<int32_t, TContinuousStation>;

    /// Depths of two neighbouring stations further apart than this make a step.
    static constexpr double DEPTH_STEP = 0.1;
    /// Depth range of an empty section.
    static constexpr double NO_DEPTH = -999.0;

    /// Empty, both references none.
    TContinuousSection() = default;

    /// Stores the station under its timestamp; a station already stored
    /// there is kept.
    void vAddStation(const TContinuousStation& station);
    void vInsertStation(int32_t key, const TContinuousStation& station);

    /// A copy of the first station (in time order) with that timestamp;
    /// EResNotFound when there is none.
    TContinuousStation GetStation(int32_t timestamp) const;
    bool bHasStation(int32_t timestamp) const;
    /// The station stored under that time, or nullptr.
    TContinuousStation* pFindStation(int32_t timestamp);

    /// Timestamp of the first station, -1 when empty.
    int32_t iGetFirstTimestamp() const;
    /// Section index of the last station's update, 0xFFFF when empty.
    uint16_t iGetSectionIndex() const;

    bool bIsEmpty() const { return m_stations.empty(); }
    size_t iGetCount() const { return m_stations.size(); }
    const TStationMap& GetStations() const { return m_stations; }
    TStationMap& GetStations() { return m_stations; }

    void vClearReferences();
    /// A reference of a kind with a higher number than the current start
    /// reference's never replaces it (manual beats north-seeking beats
    /// continuous beats none).
    void vSetStartReference(int32_t key, TContRefType type);
    void vSetEndReference(int32_t key, TContRefType type);
    static bool bCanReplaceReference(TContRefType current, TContRefType replacement);

    TContRefType GetStartRefType() const { return m_startRefType; }
    int32_t iGetStartRefKey() const { return m_startRefKey; }
    TContRefType GetEndRefType() const { return m_endRefType; }
    int32_t iGetEndRefKey() const { return m_endRefKey; }
    bool bHasStartReference() const { return m_startRefType != crtNone; }
    bool bHasEndReference() const { return m_endRefType != crtNone; }

    /// The last station before the first depth step (end of initial rest);
    /// end() when there is no step.
    TStationMap::iterator GetMoveStart();
    TStationMap::const_iterator GetMoveStart() const;
    /// As GetMoveStart, but the successor of a station is the next one whose
    /// depth is set.
    TStationMap::iterator GetMoveStartSkippingUnset();
    TStationMap::const_iterator GetMoveStartSkippingUnset() const;
    /// The first station after the last depth step (start of final rest);
    /// end() when there is no step.
    TStationMap::iterator GetMoveEnd();
    TStationMap::const_iterator GetMoveEnd() const;

    /// The stations from the move start to the move end; every station of a
    /// section of at most one station; empty when the depth never steps.
    TStationMap GetMovingStations() const;
    /// Depths of the move start and move end stations (unset as 0); the first
    /// and last stations' depths when the depth never steps; (-999, -999)
    /// for an empty section.
    std::pair<double, double> GetDepthRange() const;
    /// Absolute difference of the first and last stations' depths; 0 when
    /// there are no moving stations.
    double dGetLength() const;
    /// No moving stations, or the first station is In Run or *In Run*.
    bool bIsInRun() const;

    /// One survey-log station per station with a valid update, in time order.
    std::vector<TSurveyLogStation> GetSurveyLogStations() const;
    /// The station's corrected attitude on its base values, source continuous.
    static TSurveyLogStation GetSurveyLogStation(const TContinuousStation& station);

    /// Appends one object per station, in time order.
    void vWriteJSON(plat::JsonArray& array) const;
    /// One packet hex text per station, keyed by its time.
    void vAddPacketTexts(TTimeTextList& list) const;
    /// One processed line per station, keyed by its time.
    void vAddProcessedLines(TTimeTextList& list) const;
    /// The processed export line of one continuous station.
    static std::string sGetProcessedLine(const TContinuousStation& station);

private:
    bool bHasMovingStations() const;
    const TContinuousStation* pFindByTimestamp(int32_t timestamp) const;

    TStationMap m_stations;
    TContRefType m_startRefType = crtNone;
    int32_t m_startRefKey = -1;
    TContRefType m_endRefType = crtNone;
    int32_t m_endRefKey = -1;
};
