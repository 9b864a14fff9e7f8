#pragma once
// The trajectory of the surveyed well as the survey data presents it: the
// in-run, out-run and planned survey logs, each with its own selection, the
// well-path settings and the operator's angle edits of north-seeking
// stations. Every recalculation rebuilds the three logs from the survey data
// and compares the deepest stations of the in-run and out-run logs.
//
// Recalculated on the tool thread (after measurements) and on the GUI thread
// (loads and resets). Its own mutex guards the settings, the edits, the
// selections it changes and the comparison value; the logs guard their
// stations. A rebuild reads the survey data, so it takes the survey data's
// mutex before the well path's (the one lock order of the survey data).

#include <cstdint>
#include <memory>

#include "DeviceLibrary/SurveyData/DataChangeTracker.h"
#include "DeviceLibrary/SurveyData/SurveyLog.h"
#include "DeviceLibrary/SurveyData/SurveyLogFactory.h"
#include "DeviceLibrary/SurveyData/WellPathSettings.h"
#include "Platform/Exceptions.h"

class ISurveyStationSource;
class TMutex;

/// A survey data file of the older layout, which has no planned log: it is
/// refused as a whole. Shown to the operator.
class EOldStyleDataFile : public plat::Exception {
public:
    EOldStyleDataFile() : plat::Exception("Old style .qzd data file found") {}
};

class TWellPath : public TDataChangeTracker {
public:
    /// The comparison when either log is empty.
    static constexpr double RUNS_EMPTY = -1.0;
    /// The in-run log ends more than 0.5 m deeper than the out-run log.
    static constexpr double RUNS_IN_DEEPER = -2.0;
    /// The in-run log ends at depth 0.
    static constexpr double RUNS_AT_SURFACE = -3.0;

    static constexpr uint32_t IN_LOG_COLOR = 10863206;
    static constexpr uint32_t OUT_LOG_COLOR = 6458876;
    static constexpr uint32_t PLANNED_LOG_COLOR = 13344909;

    /// Reads its stations from the data, which outlives it.
    explicit TWellPath(const ISurveyStationSource& data);
    ~TWellPath();
    TWellPath(const TWellPath&) = delete;
    TWellPath& operator=(const TWellPath&) = delete;

    /// Rebuilds the in-run, out-run and planned logs, then compares the runs.
    /// A selected station that no longer exists raises EResNotFound and
    /// leaves the logs built so far as they are.
    bool bRecalculate();
    /// -1 when either log is empty; -2 when the in-run log ends more than
    /// 0.5 deeper than the out-run log; -3 when the in-run log ends at depth
    /// 0; else the distance of the two last positions in percent of the
    /// in-run depth.
    static void vCompareRuns(const TSurveyLog& inLog, const TSurveyLog& outLog, double& result);
    double dGetRunComparison() const;

    void vSelectNSStation(int32_t timestamp, bool inRun);
    void vSelectContinuousSection(uint16_t index, bool inRun);
    /// The in-run or the out-run log has the station selected.
    bool bIsStationSelected(int32_t timestamp) const;

    /// Makes the edit of that station when there is none, then sets both angles.
    void vSetStationEdit(int32_t timestamp, double azimuth, double inclination);
    bool bHasStationEdit(int32_t timestamp) const;
    /// EResNotFound "Station Edit Not Found: <timestamp>" when there is none.
    TSurveyLogStationEdit GetStationEdit(int32_t timestamp) const;
    TStationEditMap GetStationEdits() const;

    /// Empties the three logs (stations, selections, imported stations) and
    /// removes every edit; the settings stay.
    void vClearLogs();

    TWellPathSettings GetSettings() const;
    void vSetSettings(const TWellPathSettings& settings);

    TSurveyLog& GetInLog() { return ActiveInLog; }
    TSurveyLog& GetOutLog() { return ActiveOutLog; }
    TSurveyLog& GetPlannedLog() { return PlannedLog; }
    const TSurveyLog& GetInLog() const { return ActiveInLog; }
    const TSurveyLog& GetOutLog() const { return ActiveOutLog; }
    const TSurveyLog& GetPlannedLog() const { return PlannedLog; }

    /// Adds the "WellPath" block.
    void vWriteJSON(plat::JsonObject& obj) const;
    /// Raises EOldStyleDataFile when the object has a "WellPath" block without
    /// a "PlannedLog"; nothing else.
    static void vCheckFileStyle(const plat::JsonObject& obj);
    /// Merges the "WellPath" block into the logs, settings and edits, drops
    /// selection keys that name no station (logged), then recalculates;
    /// false without a block. An old-style block is refused before anything
    /// is merged (EOldStyleDataFile).
    bool bReadJSON(const plat::JsonObject& obj);

private:
    void vDropUnknownKeys(TSurveyLog& log, const char* name);

    std::unique_ptr<TMutex> m_mutex;
    TWellPathSettings m_settings;
    const ISurveyStationSource& m_data;
    TStationEditMap m_edits;
    TSurveyLog ActiveInLog;
    TSurveyLog ActiveOutLog;
    TSurveyLog PlannedLog;
    double m_runComparison = RUNS_EMPTY;
};
