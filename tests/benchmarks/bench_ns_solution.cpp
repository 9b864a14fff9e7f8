// Time of one complete north-seeking solution (sensor maths + multi-start
// simplex), beside the time a gyro data packet takes on the 9600 baud link.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "DeviceLibrary/lib/common/NS2DProcess.h"
#include "tools/sim/ForwardModel.h"

namespace {

constexpr double kDeg = 3.141592653589793 / 180.0;

struct Measurement {
    SAMPLE_DATA sample;
    std::array<uint8_t, 138> record;
};

Measurement measure(const CALIBRATION_DATA& cal, double lat, double az, double inc, double tf,
                    int32_t indexer) {
    kvsim::MeasurementScheme scheme;
    scheme.indexerSteps = indexer;
    const auto raw = kvsim::simulate(cal, lat * kDeg, {az * kDeg, inc * kDeg, tf * kDeg}, scheme);
    Measurement m;
    m.record = kvsim::makeGyroDataRecord(raw);
    for (int i = 0; i < 3; ++i)
        m.sample.inputs[i] = raw.accelCounts[i] / kvsim::kAccelCountsPerG;
    m.sample.inputs[6] = raw.temperatureCount * kvsim::kTempVoltsPerCount;
    return m;
}

/// What the data processor does for one packet: sensor maths, then the
/// solution with table type 4 and weight row 0.
int solveOnce(const CALIBRATION_DATA& cal, Measurement& m, double lat) {
    vSetInclinationReference();
    if (iProcessSample(m.sample, false) != 0)
        return -1;
    TNS2DProcess process;
    process.vSelectStartTable(4);
    process.vSetWeightRow(0);
    return process.iRun(m.sample, cal, lat * kDeg, m.record.data(), 2, false, 0.0);
}

void addPacketCounters(benchmark::State& state) {
    // 8N1: 10 bits per byte at 9600 baud. Gyro data packet images: version 5
    // 106 bytes, version 6 138 bytes.
    state.counters["packet_v5_ms"] = 106 * 10 / 9600.0 * 1000.0;
    state.counters["packet_v6_ms"] = 138 * 10 / 9600.0 * 1000.0;
}

void BM_NSSolution(benchmark::State& state) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    vSetCurrentCalibration(&cal);
    const Measurement base = measure(cal, 52.0, 30.0, 45.0, 20.0, 0);
    for (auto _ : state) {
        Measurement m = base;
        benchmark::DoNotOptimize(solveOnce(cal, m, 52.0));
        benchmark::DoNotOptimize(m.sample.azimuth);
    }
    addPacketCounters(state);
    vSetCurrentCalibration(nullptr);
}
BENCHMARK(BM_NSSolution)->Unit(benchmark::kMillisecond);

void BM_NSSolutionMixedOrientations(benchmark::State& state) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    vSetCurrentCalibration(&cal);
    std::vector<Measurement> set;
    for (double inc : {3.0, 30.0, 60.0, 88.0})
        for (double az : {-135.0, -0.1, 45.0, 170.0})
            set.push_back(measure(cal, 40.0, az, inc, 60.0, 1200));
    size_t i = 0;
    for (auto _ : state) {
        Measurement m = set[i++ % set.size()];
        benchmark::DoNotOptimize(solveOnce(cal, m, 40.0));
    }
    addPacketCounters(state);
    vSetCurrentCalibration(nullptr);
}
BENCHMARK(BM_NSSolutionMixedOrientations)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
