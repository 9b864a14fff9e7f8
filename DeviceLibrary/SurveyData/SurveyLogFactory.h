#pragma once
// Builds one survey log from the survey data: gathers the stations its
// selection names, applies the operator's edits to the north-seeking ones,
// thins the continuous stations out to a regular depth grid, adds the
// stations that must always show, computes every position from the tie-in
// station and replaces the log's stations with the result. Made by the well
// path for one build, on the thread that recalculates the well path, which
// holds the survey data's mutex and the well path's meanwhile.

#include <cstdint>
#include <map>

#include "DeviceLibrary/SurveyData/SurveyStationSource.h"

class TSurveyLog;
class TSurveyLogFilterSettings;
class TWellPathSettings;

/// The operator's edit of one north-seeking station's angles (radians).
struct TSurveyLogStationEdit {
    static constexpr double NOT_EDITED = -9999.0;

    int32_t Idx = 0; ///< the station's timestamp
    double Az = NOT_EDITED;
    double Inc = NOT_EDITED;
};

using TStationEditMap = std::map<int32_t, TSurveyLogStationEdit>;

class TSurveyLogFactory {
public:
    /// Neither is owned; no edits.
    TSurveyLogFactory(TSurveyLog& log, const ISurveyStationSource& data) : m_log(log), m_data(data) {}

    void vSetStationEdits(const TStationEditMap& edits) { m_edits = edits; }

    /// Replaces the log's stations; leaves the log untouched when its
    /// selection names no station. A selection key that names no station
    /// raises the survey data's EResNotFound before the log is touched.
    void vBuild(const TWellPathSettings& settings);

private:
    TDepthStationMap GetCandidates() const;
    void vApplyEdit(TSurveyLogStation& station) const;
    static TSurveyLogStation GetLastStation(const TDepthStationMap& candidates);
    static TDepthStationMap GetFilteredStations(const TDepthStationMap& candidates,
                                                const TSurveyLogFilterSettings& filter);
    static TDepthStationMap GetStationsInRange(const TDepthStationMap& candidates, double start, double end);
    static TDepthStationMap GetResampled(const TDepthStationMap& candidates, double start, double end,
                                         const TSurveyLogFilterSettings& filter);
    static const TSurveyLogStation& GetNearestStation(const TDepthStationMap& candidates, double depth);
    static const TSurveyLogStation& GetNearerStation(const TSurveyLogStation& shallower,
                                                     const TSurveyLogStation& deeper, double depth);
    static void vAddNonContinuous(const TDepthStationMap& candidates, TDepthStationMap& result, double lower,
                                  double upper);
    static void vAddLastStation(TDepthStationMap& result, const TSurveyLogStation& last);
    static void vCalculatePositions(TDepthStationMap& result, const TWellPathSettings& settings);

    TSurveyLog& m_log;
    const ISurveyStationSource& m_data;
    TStationEditMap m_edits;
};
