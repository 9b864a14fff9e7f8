/*
 * Walks a section's stations and the time/depth log together in one forward pass, matching each
 * station to a log entry by exact timestamp.
 */
#include "DeviceLibrary/SurveyData/ContDepthMerger.h"

#include "DeviceLibrary/SurveyData/ContinuousSection.h"

void TContDepthMerger::vSetReferencePoints(const TReferencePoint& first, const TReferencePoint& bottom,
                                           const TReferencePoint& last) {
    m_first = first;
    m_bottom = bottom;
    m_last = last;
}

void TContDepthMerger::vMergeSection(TContinuousSection& section) const {
    TContinuousSection::TStationMap& stations = section.GetStations();
    if (stations.empty())
        return;
    // Course length is the depth minus the last matched depth, e.g. depths 100 then 130 give 100
    // and 30; an unmatched station does not move it.
    double previous = 0.0;
    // position only moves forward, so a station whose time lies below an earlier station's time
    // finds no equal entry and gets the unset depth.
    auto position = m_log.lower_bound(stations.begin()->second.iGetTimestamp());
    for (auto& [key, station] : stations) {
        const int32_t time = station.iGetTimestamp();
        while (position != m_log.end() && position->first < time)
            ++position;
        if (position == m_log.end())
            return; // no more depths for the remaining stations
        if (position->first != time) {
            station.vSetDepth(TBaseStation::UNSET_DEPTH);
            continue;
        }
        const double depth = position->second;
        station.vSetDepthAndCourseLength(depth, depth - previous);
        station.vSetRunType(m_first, m_bottom, m_last);
        previous = depth;
    }
}
