/*
 * Turns a log's selection into its finished stations in vBuild. GetCandidates gathers the selected
 * stations, with edits and imported stations added. GetLastStation picks the deepest north-seeking
 * or manual one, and GetFilteredStations either crops to the depth range or resamples the
 * continuous stations onto a grid. vAddLastStation may add the picked station, and
 * vCalculatePositions chains the positions from the tie-in. The log is read once for its selection
 * and written once at the end, so a throw partway through leaves it untouched.
 */
#include "DeviceLibrary/SurveyData/SurveyLogFactory.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "DeviceLibrary/SurveyData/SurveyLog.h"
#include "DeviceLibrary/SurveyData/WellPathSettings.h"
#include "Platform/Exceptions.h"

namespace {

constexpr double RANGE_MARGIN = 0.1;
// Puts the first grid point just shallower than the start and the limit just deeper than the end,
// so an end depth on the grid still passes the strict upper test.
constexpr double GRID_MARGIN = 0.0001;
// Floor on the grid step, also for an Interval of 0; a negative Interval counts by its magnitude.
constexpr double MIN_STEP = 0.1;
constexpr double MAX_TOLERANCE = 5.0;
constexpr double LAST_STATION_GAP = 1.0;
/// Grid positions further out than this many steps cannot be told apart in
/// a double; a station there takes no grid depth.
constexpr double MAX_GRID_INDEX = 1e15;

} // namespace

void TSurveyLogFactory::vApplyEdit(TSurveyLogStation& station) const {
    const auto it = m_edits.find(station.iGetTimestamp());
    if (it == m_edits.end())
        return;
    const TSurveyLogStationEdit& edit = it->second;
    // Each angle applies only when it is not NOT_EDITED, so an edit may change the azimuth alone
    // or the inclination alone.
    if (edit.Az != TSurveyLogStationEdit::NOT_EDITED)
        station.vSetGyroAngles(edit.Az, 0.0);
    if (edit.Inc != TSurveyLogStationEdit::NOT_EDITED)
        station.vSetAccelAngles(edit.Inc, 0.0);
}

TDepthStationMap TSurveyLogFactory::GetCandidates() const {
    // The selection is copied first, so the log's mutex is not held while the survey data is
    // queried.
    const TSelectedStations selection = m_log.GetSelection();
    TDepthStationMap candidates = m_data.GetSurveyLogStations(
        selection.GetSelectedNS(), selection.GetSelectedCont(), selection.GetSelectedManual());
    for (auto& [depth, station] : candidates) {
        if (station.GetSourceType() == slsNSStation)
            vApplyEdit(station);
    }
    // Imported stations go in last through emplace, so one at exactly the depth of a selected
    // station is left out.
    for (const auto& [number, manual] : selection.GetImported()) {
        TSurveyLogStation station(manual, manual);
        station.vSetSourceImported(number);
        candidates.emplace(station.dGetDepthValue(), std::move(station));
    }
    return candidates;
}

TSurveyLogStation TSurveyLogFactory::GetLastStation(const TDepthStationMap& candidates) {
    // Walks up from the deepest key. Finding none gives a default station with source slsNone,
    // which vAddLastStation ignores.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const TSurveyLogSource source = it->second.GetSourceType();
        if (source == slsNSStation || source == slsManual)
            return it->second;
    }
    return TSurveyLogStation();
}

TDepthStationMap TSurveyLogFactory::GetStationsInRange(const TDepthStationMap& candidates, double start,
                                                       double end) {
    TDepthStationMap result;
    for (const auto& [depth, station] : candidates) {
        // Start 100 and end 200 keep depths strictly between 99.9 and 200.1, of any source.
        if (depth > start - RANGE_MARGIN && depth < end + RANGE_MARGIN)
            result.emplace(depth, station);
    }
    return result;
}

const TSurveyLogStation& TSurveyLogFactory::GetNearerStation(const TSurveyLogStation& shallower,
                                                             const TSurveyLogStation& deeper, double depth) {
    const double toShallower = std::fabs(shallower.dGetMeasuredDepth() - depth);
    const double toDeeper = std::fabs(deeper.dGetMeasuredDepth() - depth);
    return toShallower < toDeeper ? shallower : deeper;
}

const TSurveyLogStation& TSurveyLogFactory::GetNearestStation(const TDepthStationMap& candidates,
                                                              double depth) {
    if (candidates.empty())
        throw plat::EResNotFound("No stations");
    // A depth at or past the deepest key gives the deepest station, a depth above the first key
    // gives the first, and otherwise the two neighbours are compared, with a tie going to the
    // deeper one.
    const auto next = candidates.upper_bound(depth);
    if (next == candidates.end())
        return candidates.rbegin()->second;
    if (next == candidates.begin())
        return next->second;
    return GetNearerStation(std::prev(next)->second, next->second, depth);
}

TDepthStationMap TSurveyLogFactory::GetResampled(const TDepthStationMap& candidates, double start, double end,
                                                 const TSurveyLogFilterSettings& filter) {
    const double lower = start - GRID_MARGIN;
    const double upper = end + GRID_MARGIN;
    const double step = std::max(std::fabs(filter.Interval), MIN_STEP);
    // Interval 30 gives step 30 and tolerance 5; Interval 0.05 gives step 0.1 and tolerance 0.1.
    const double tolerance = std::min(step, MAX_TOLERANCE);

    // Only a grid depth within the tolerance of a continuous station can take
    // one, so the walk visits the grid positions around those stations and
    // skips the empty stretches: a depth range far wider than the survey
    // costs nothing. The positions are lower + k x step.
    std::set<int64_t> positions;
    const double reach = tolerance / step + 1.0;
    for (const auto& [depth, station] : candidates) {
        if (station.GetSourceType() != slsContinuous)
            continue;
        // With start 0 (lower -0.0001) and step 30, a station at 92 gives k ≈ 3.067 and reach ≈
        // 1.167, so positions 1 to 5 are visited. Only grid 89.9999 lies within 5 of it.
        const double k = (depth - lower) / step;
        // The negated test also skips a NaN k.
        if (!(k + reach >= 0.0) || k - reach > MAX_GRID_INDEX)
            continue;
        const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(k - reach)));
        const int64_t last = static_cast<int64_t>(std::ceil(k + reach));
        for (int64_t p = first; p <= last; ++p)
            positions.insert(p);
    }

    TDepthStationMap result;
    double previous = 0.0;
    // The set is ascending, so once one grid point reaches upper, every later one does too.
    for (int64_t k : positions) {
        const double grid = lower + static_cast<double>(k) * step;
        if (!(grid < upper))
            break;
        const TSurveyLogStation& nearest = GetNearestStation(candidates, grid);
        const double stationDepth = nearest.dGetDepthValue();
        // A grid point is dropped when its nearest candidate is not continuous, so a nearby
        // north-seeking, manual or imported station blanks out the grid around it. It is also
        // dropped when the station is too far away or deeper than upper.
        if (nearest.GetSourceType() != slsContinuous || std::fabs(stationDepth - grid) > tolerance ||
            stationDepth > upper)
            continue;
        const double depth = filter.UseRealDepths ? stationDepth : grid;
        TSurveyLogStation taken = nearest;
        taken.vSetDepthAndCourseLength(depth, depth - previous);
        previous = depth;
        // With real depths two grid points can take the same station, and so the same key;
        // insert_or_assign keeps a single row for it.
        result.insert_or_assign(depth, std::move(taken));
    }

    if (filter.ForceShowNS)
        vAddNonContinuous(candidates, result, lower, upper);
    return result;
}

void TSurveyLogFactory::vAddNonContinuous(const TDepthStationMap& candidates, TDepthStationMap& result,
                                          double lower, double upper) {
    for (const auto& [depth, station] : candidates) {
        // The bounds are inclusive, and emplace keeps a resampled row already at that exact depth.
        if (station.GetSourceType() != slsContinuous && depth >= lower && depth <= upper)
            result.emplace(depth, station);
    }
}

TDepthStationMap TSurveyLogFactory::GetFilteredStations(const TDepthStationMap& candidates,
                                                        const TSurveyLogFilterSettings& filter) {
    // Requires a non-empty candidates map, which vBuild ensures.
    const double start =
        TSurveyLogFilterSettings::bIsSet(filter.StartDepth) ? filter.StartDepth : candidates.begin()->first;
    const double end =
        TSurveyLogFilterSettings::bIsSet(filter.EndDepth) ? filter.EndDepth : candidates.rbegin()->first;
    if (!TSurveyLogFilterSettings::bIsSet(filter.Interval))
        return GetStationsInRange(candidates, start, end);
    return GetResampled(candidates, start, end, filter);
}

void TSurveyLogFactory::vAddLastStation(TDepthStationMap& result, const TSurveyLogStation& last) {
    if (last.GetSourceType() == slsNone)
        return;
    const double lastDepth = last.dGetDepthValue();
    if (!result.empty()) {
        const auto deepest = std::prev(result.end());
        // A continuous row at 1499.5 with the last station at 1500 is 0.5 apart, so the row is
        // dropped. A deeper row from another station is dropped too, while a row with the same
        // timestamp stays.
        if (deepest->second.iGetTimestamp() != last.iGetTimestamp() &&
            lastDepth - deepest->second.dGetDepthValue() < LAST_STATION_GAP)
            result.erase(deepest);
    }
    result.emplace(lastDepth, last);
}

void TSurveyLogFactory::vCalculatePositions(TDepthStationMap& result, const TWellPathSettings& settings) {
    // Rows are calculated in ascending depth, each from the one before; the pointer stays valid
    // because map nodes do not move.
    const TStationPosition* previous = &settings.GetTieIn();
    for (auto& [depth, station] : result) {
        station.bCalculate(settings.dGetVertSecPlane(), *previous, settings.iGetCalcMethod());
        previous = &station;
    }
}

void TSurveyLogFactory::vBuild(const TWellPathSettings& settings) {
    const TDepthStationMap candidates = GetCandidates();
    if (candidates.empty())
        return;
    // Picked from all candidates, before the range or the grid can drop it.
    const TSurveyLogStation last = GetLastStation(candidates);
    TDepthStationMap result = GetFilteredStations(candidates, settings.Filter);
    if (settings.Filter.AlwaysShowLastNS)
        vAddLastStation(result, last);
    vCalculatePositions(result, settings);

    std::vector<TSurveyLogStation> stations;
    stations.reserve(result.size());
    for (auto& [depth, station] : result)
        stations.push_back(std::move(station));
    m_log.vReplaceStations(stations);
}
