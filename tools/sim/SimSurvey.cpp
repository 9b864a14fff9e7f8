/*
 * Fills collected data with a synthetic north-seeking survey whose stations go down the well to a
 * bottom station and back up. For each station it picks an orientation on a planned path and runs
 * the forward model to get raw readings and the expected solution. It builds the station's gyro
 * data packet from these and sets the derived values with seeded noise. Finished stations are then
 * selected into the well path by time, and the path is recalculated. All random values come from
 * one generator in a fixed draw order, so a seed repeats the survey.
 */
#include "tools/sim/SimSurvey.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Models/GyroDataRecord.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "tools/sim/ForwardModel.h"
#include "tools/sim/SimPackets.h"

namespace kvsim {

namespace {

// Degrees to radians (pi / 180).
constexpr double kDeg = 0.017453292519943295;
constexpr uint16_t kFlips = 4; // a two-minute measurement
constexpr int32_t kMeasurementSeconds = 120;
constexpr uint8_t kFatalSensorTimeout = 0x04;
constexpr uint8_t kMotionAbortFlag = 0x08;

enum class Outcome { Finished, Failed, MovementAbort };

// Failures and aborts fall at fixed indices, not from the generator: 41, 138, 235 fail and 17, 70,
// 123 abort. Failed is checked first, so it wins where both patterns match.
Outcome outcomeOf(int index) {
    if (index % 97 == 41)
        return Outcome::Failed;
    if (index % 53 == 17)
        return Outcome::MovementAbort;
    return Outcome::Finished;
}

/// The packet the tool sends for the measurement, with its flags.
TGyroDataModel packet(const RawReadings& readings, Outcome outcome, int index, uint32_t time) {
    RawReadings r = readings;
    // An unfinished measurement reports half the flips, 2 of 4.
    r.sampleCount = outcome == Outcome::Finished ? kFlips : kFlips / 2;
    // Measurement numbers start at 1 for station index 0.
    std::vector<uint8_t> image = gyroPacket(r, 6, 'N', static_cast<uint16_t>(index + 1), time);
    if (outcome == Outcome::Failed)
        image[TGyroDataRecord::OFS_FATAL_FLAGS] = kFatalSensorTimeout;
    if (outcome == Outcome::MovementAbort) {
        image[TGyroDataRecord::OFS_NONFATAL_FLAGS] = kMotionAbortFlag;
        image[TGyroDataRecord::OFS_ABORT_CODE] = 3;
    }
    // The flags were written after gyroPacket sealed the image, so the CRC has to be computed
    // again or the packet would not check.
    finishPacket(image);
    return TGyroDataModel(image.data(), image.size());
}

} // namespace

void addSimulatedNSSurvey(TCollectedData& data, const SimSurveySpec& spec) {
    std::mt19937 rng(spec.seed);
    std::normal_distribution<double> angleNoise(0.0, 0.08 * kDeg);
    std::normal_distribution<double> rateNoise(0.0, 0.015); // relative
    std::normal_distribution<double> gravityNoise(0.0, 0.0015);
    std::normal_distribution<double> quality(2.6, 0.7);
    std::uniform_int_distribution<int> extraSeconds(0, 25);

    const CALIBRATION_DATA calibration = makeTestCalibration();
    const double latitude = spec.latitudeDegrees * kDeg;
    // The middle station is the bottom: with 1000 stations it is index 500, with lower indices
    // in-run and higher ones out-run.
    const int bottom = spec.stations / 2;
    std::vector<std::pair<int32_t, bool>> selections; // time, in-run

    for (int i = 0; i < spec.stations; ++i) {
        const int32_t time = spec.startTime + i * spec.spacingSeconds;
        const int fromBottom = std::abs(i - bottom);
        // Depth grows towards the bottom and shrinks again: with courseLength 10 and bottom 500,
        // index 0 is at 10 m, 500 at 5010 m and 999 at 20 m.
        const double depth = (bottom - fromBottom) * spec.courseLength + 10.0;
        // A well building angle towards the north-east, turning slowly.
        const double along = (bottom - fromBottom) / std::max(1.0, double(bottom));
        ToolOrientation o;
        // At the bottom the plan is 62° inclination and 60° azimuth, before noise.
        o.inclination = (2.0 + 60.0 * along) * kDeg + angleNoise(rng);
        o.azimuth = (35.0 + 25.0 * along) * kDeg + angleNoise(rng);
        o.toolFace = std::fmod(37.0 * i, 360.0) * kDeg;

        MeasurementScheme scheme;
        // Indexer steps cycle through 0, 1200, ..., 6000 over six stations.
        scheme.indexerSteps = 1200 * (i % 6);
        const RawReadings readings = simulate(calibration, latitude, o, scheme);
        const ExpectedSolution expected = expectedSolution(latitude, o);
        const Outcome outcome = outcomeOf(i);

        TNSStation s(packet(readings, outcome, i, static_cast<uint32_t>(time)));
        s.vSetTimestamp(time);
        s.vSetStationTimeOffset(spec.timeOffset);
        s.vSetDepth(depth);
        s.vSetDepthOffset(0.5);
        s.vSetCourseLength(i == 0 ? 0.0 : spec.courseLength);
        s.vSetRunType(i < bottom ? rtInRun : i == bottom ? rtBottom : rtOutRun);
        s.vSetAccelAngles(o.inclination, expected.gravityToolFace + angleNoise(rng));
        // A negative expected azimuth is moved into 0..360 degrees by adding a full turn.
        s.vSetGyroAngles(expected.azimuth < 0 ? expected.azimuth + 360.0 * kDeg : expected.azimuth,
                         expected.gyroToolFace + angleNoise(rng));
        const double rateScale = 1.0 + rateNoise(rng);
        const double gravityScale = 1.0 + gravityNoise(rng);
        double gyro[3], accel[3];
        for (int k = 0; k < 3; ++k) {
            gyro[k] = expected.earthRate[k] * rateScale;
            accel[k] = expected.down[k] * gravityScale;
        }
        s.vSetRawGyro(gyro);
        s.vSetRawAccel(accel);
        // The fit is 10^-q with q drawn around 2.6 and held at 0.2 or more, so it stays at or
        // below about 0.63; low draws of q make the poor fits.
        s.vSetTemperatureAndFit(24.0 + 0.02 * i + 3.0 * along, std::pow(10.0, -std::max(0.2, quality(rng))));
        s.vSetMaxFlipCount(kFlips);
        // Only finished measurements draw extra seconds, so each failure shifts every later draw;
        // any change to the draw order changes the whole survey for a seed.
        s.vSetMeasurementTime(outcome == Outcome::Finished ? kMeasurementSeconds + extraSeconds(rng)
                                                           : kMeasurementSeconds / 2);
        data.iAddNSStation(s);
        // Failed and aborted stations stay in the data but are not selected.
        if (outcome != Outcome::Finished)
            continue;
        if (i <= bottom)
            selections.emplace_back(time, true);
        if (i >= bottom) // the bottom station belongs to both runs
            selections.emplace_back(time, false);
    }
    // Selections are applied once all stations are added, followed by a single recalculation.
    TWellPath& path = data.GetWellPath();
    for (const auto& [time, inRun] : selections)
        path.vSelectNSStation(time, inRun);
    path.bRecalculate();
}

} // namespace kvsim
