#pragma once
// The stations the tool itself produced during a survey: north-seeking
// stations by time, continuous reference stations by time, continuous
// sections by section index and system-information packets by time. It adds,
// replaces and looks them up, turns them into survey-log stations, writes and
// reads its keys of the survey data block and fills the two raw exports.
//
// The innermost layer of the collected survey data. One recursive data mutex,
// made here and shared by the layers above, guards every map of the chain:
// the tool thread adds and recalculates, the depth collector logs depths, the
// GUI and check threads read, write and clear. Every operation holds it for
// its length; lookups hand out copies, so readers on other threads never
// keep a reference into the maps.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Models/SystemInfoModel.h"
#include "DeviceLibrary/SurveyData/ContReferenceStation.h"
#include "DeviceLibrary/SurveyData/ContinuousSection.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/SurveyData/SurveyStationSource.h"

class TMutex;

class TJsonBlockSink;

namespace plat {
class JsonObject;
class JsonWriter;
} // namespace plat

class TGyroToolData {
public:
    using TNSStationMap = std::map<int32_t, TNSStation>;
    using TContReferenceMap = std::map<int32_t, TContReferenceStation>;
    using TSectionMap = std::map<uint16_t, TContinuousSection>;
    using TSystemInfoMap = std::map<int32_t, TSystemInfoModel>;

    TGyroToolData();
    ~TGyroToolData();
    TGyroToolData(const TGyroToolData&) = delete;
    TGyroToolData& operator=(const TGyroToolData&) = delete;

    /// The data mutex of the whole chain. A caller that needs several
    /// operations to see one state holds it around them (the mutex is
    /// re-entrant); never hold it across a hand-over to the GUI thread.
    TMutex& GetDataMutex() const { return *m_dataMutex; }

    /// Numbers the station count + 1 and stores it under its time, replacing
    /// a station stored there; returns the number.
    int32_t iAddNSStation(const TNSStation& station);
    /// Stores the station under its time unless one is stored there already.
    void vAddContReferenceStation(const TContReferenceStation& station);
    /// Stores the station in the section of its update's section index,
    /// making the section when there is none.
    void vAddContinuousStation(const TContinuousStation& station);
    /// Empties all four maps.
    void vClear();

    /// EResNotFound "Unable to find NS station at <time>" when absent.
    TNSStation GetNSStation(int32_t timestamp) const;
    /// The latest station, or a default station when there is none.
    TNSStation GetLastNSStation() const;
    /// The first section (in index order) that holds the time; EResNotFound
    /// "<time> not found in any continuous section." when none does.
    TContinuousStation GetContinuousStation(int32_t timestamp) const;
    bool bIsNSStationValid(int32_t timestamp) const;
    bool bHasNSStation(int32_t timestamp) const;
    bool bHasContinuousSection(uint16_t index) const;
    /// The stored section, for the code that works on the data in place with
    /// the data mutex held; EResNotFound "Unable to find continuous stations
    /// Index <index>" when absent.
    TContinuousSection& pGetContinuousSection(uint16_t index);
    /// A copy of the section (same failure).
    TContinuousSection GetContinuousSection(uint16_t index) const;

    /// The north-seeking station at that time as a survey-log station;
    /// EResNotFound (empty message) when absent.
    TSurveyLogStation GetSurveyLogStation(int32_t timestamp) const;
    /// The section's survey-log stations; EResNotFound (empty message) when
    /// the section is missing.
    std::vector<TSurveyLogStation> GetSectionSurveyLogStations(uint16_t index) const;
    /// The named sections' stations, then the named north-seeking stations
    /// with a set depth, keyed by depth (unset as 0); a north-seeking station
    /// wins over a continuous one at the same depth.
    TDepthStationMap GetSurveyLogStations(const TStationKeySet& nsTimes,
                                          const TStationKeySet& sections) const;

    /// Any north-seeking station, reference station or section is stored.
    bool bHasStations() const;

    /// Copies for readers on other threads.
    TNSStationMap GetNSStations() const;
    TContReferenceMap GetContReferences() const;
    TSectionMap GetContinuousSections() const;
    size_t iGetNSStationCount() const;

    /// Adds "NS Stations", "ContinuousStations", "ContinuousReferences",
    /// "SystemInfo" and "SurveyParams" (the latter two the same list).
    void vWriteJSON(plat::JsonObject& obj) const;
    /// The same members, written into the object the writer has open.
    void vWriteJSON(plat::JsonWriter& writer) const;
    /// Adds the stations of "NS Stations" (or the older "Raw Stations"),
    /// "ContinuousStations" and "ContinuousReferences" to what is held;
    /// nothing at all when neither station key is present.
    void vReadJSON(const plat::JsonObject& obj);

    /// Appends one raw packet text per station, in time order (north-seeking,
    /// continuous, then reference stations at equal times).
    void vExportPackets(std::vector<std::string>& lines) const;
    /// Appends one comma-separated line per north-seeking and continuous
    /// station, in time order.
    void vExportProcessed(std::vector<std::string>& lines) const;
    /// The processed export line of one north-seeking station.
    static std::string sGetProcessedLine(const TNSStation& station);

protected:
    void vWriteMembers(TJsonBlockSink& sink) const;

    std::unique_ptr<TMutex> m_dataMutex;
    TNSStationMap NSStations;
    TContReferenceMap ContReferences;
    TSectionMap ContinuousSections;
    TSystemInfoMap SystemInfo;
};
