#pragma once
// A north-seeking survey as a run with the simulated tool leaves it in the
// collected data: stations a few minutes apart down the well and back up,
// each with the tool's gyro data packet, angles near the planned direction,
// the sensors' gravity and Earth-rate vectors, temperature, fit and
// measurement time, and now and then a failed or a movement-aborted
// measurement or a poor fit. Repeatable for a seed. For screenshots,
// benchmarks and tests that need a survey of realistic size and look.

#include <cstdint>

class TCollectedData;

namespace kvsim {

struct SimSurveySpec {
    int stations = 1000;
    int32_t startTime = 1700000000; ///< UTC seconds of the first station
    int32_t spacingSeconds = 300;
    int32_t timeOffset = 0;     ///< UTC minus local time at recording
    double courseLength = 10.0; ///< metres between stations
    double latitudeDegrees = 52.0;
    uint32_t seed = 1;
};

/// Adds the survey's stations to the data (in-run, the bottom station, then
/// out-run), selects the good ones of each run into the well path and
/// recalculates it.
void addSimulatedNSSurvey(TCollectedData& data, const SimSurveySpec& spec = {});

} // namespace kvsim
