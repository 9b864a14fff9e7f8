// Writing the survey data of many north-seeking stations as JSON text: per
// station time for 100, 1,000 and 10,000 stations (linear growth keeps it
// flat), the whole-document way (every station an object in one tree, then
// the text) beside the streamed way (each station's members written out as
// its writer adds them), and adding one station to 10,000 and rewriting the
// file atomically, as happens after every measurement.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"
#include "tools/sim/ForwardModel.h"
#include "tools/sim/SimPackets.h"

namespace {

/// n stations, each with its own packet and values.
std::vector<TNSStation> makeStations(int n) {
    std::vector<TNSStation> stations;
    stations.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        kvsim::RawReadings r;
        r.accelCounts[0] = 2147483648u + static_cast<uint32_t>(i) * 977u;
        r.accelCounts[1] = 2147483648u - static_cast<uint32_t>(i) * 531u;
        r.accelCounts[2] = 2147483648u + 3355443u;
        r.temperatureCount = static_cast<uint16_t>(2048 + i % 100);
        r.sampleCount = 8;
        r.setCount = 8;
        r.modeCode = 64;
        r.sumXP = 123456 + i;
        r.sumYP = -654321 + i;
        const std::vector<uint8_t> packet = kvsim::gyroPacket(r, 6, 'N', static_cast<uint16_t>(i + 1),
                                                              1700000000u + static_cast<uint32_t>(i) * 60u);
        TNSStation s{TGyroDataModel(packet.data(), packet.size())};
        const double k = i * 0.001;
        s.vSetAccelAngles(0.1 + k, 1.2 - k);
        s.vSetGyroAngles(2.3 + k, 0.4 + k);
        s.vSetDepthAndCourseLength(10.0 * i + 0.125, 10.0);
        s.vSetStationNumber(i + 1);
        s.vSetTemperatureAndFit(25.0 + k, 0.0012345 + k);
        s.vSetRawAccelXYZ(0.01 + k, -0.02 - k, 0.99987);
        const double gyro[3] = {0.1 + k, 0.2 - k, 0.3};
        s.vSetRawGyro(gyro);
        stations.push_back(std::move(s));
    }
    return stations;
}

/// The whole document as one tree, then its text.
std::string writeAsTree(const std::vector<TNSStation>& stations) {
    plat::JsonObject root;
    auto array = std::make_unique<plat::JsonArray>();
    for (const TNSStation& s : stations) {
        auto obj = std::make_unique<plat::JsonObject>();
        s.vWriteJSON(*obj);
        array->add(std::move(obj));
    }
    root.addPair("NS Stations", std::move(array));
    return root.toString();
}

/// The same text, each station's members written out as its writer adds
/// them: no tree at all.
void writeStreamed(const std::vector<TNSStation>& stations, std::string& text) {
    text.clear();
    plat::JsonWriter writer(text);
    writer.beginObject();
    writer.key("NS Stations");
    writer.beginArray();
    for (const TNSStation& s : stations) {
        plat::JsonStreamObject obj(writer);
        s.vWriteJSON(obj);
    }
    writer.endArray();
    writer.endObject();
}

void report(benchmark::State& state, size_t stations, size_t bytes) {
    state.counters["per_station"] =
        benchmark::Counter(static_cast<double>(stations),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_StationsAsOneTree(benchmark::State& state) {
    const auto stations = makeStations(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = writeAsTree(stations);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    report(state, stations.size(), bytes);
}

BENCHMARK(BM_StationsAsOneTree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_StationsStreamed(benchmark::State& state) {
    const auto stations = makeStations(static_cast<int>(state.range(0)));
    if (writeAsTree(stations) != [&] {
            std::string t;
            writeStreamed(stations, t);
            return t;
        }()) {
        state.SkipWithError("the streamed text differs from the tree's");
        return;
    }
    std::string text;
    for (auto _ : state) {
        writeStreamed(stations, text);
        benchmark::DoNotOptimize(text.data());
    }
    report(state, stations.size(), text.size());
}

BENCHMARK(BM_StationsStreamed)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

/// After each measurement: one more station, the whole file written again
/// (temporary file, sync, rename).
void BM_AddStationAndRewriteFile(benchmark::State& state) {
    auto stations = makeStations(static_cast<int>(state.range(0)));
    const TNSStation extra = stations.back();
    kvtest::TempDir dir;
    const std::string path = dir.file("Survey.qzd");
    std::string text;
    for (auto _ : state) {
        stations.push_back(extra);
        writeStreamed(stations, text);
        if (!plat::writeFileAtomic(path, text)) {
            state.SkipWithError("the file could not be written");
            break;
        }
        state.PauseTiming();
        stations.pop_back();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_AddStationAndRewriteFile)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The file write alone (temporary file, sync, rename) of the same text: what
/// the disk takes of the step above.
void BM_RewriteFileOnly(benchmark::State& state) {
    const auto stations = makeStations(static_cast<int>(state.range(0)));
    std::string text;
    writeStreamed(stations, text);
    kvtest::TempDir dir;
    const std::string path = dir.file("Survey.qzd");
    for (auto _ : state)
        if (!plat::writeFileAtomic(path, text)) {
            state.SkipWithError("the file could not be written");
            break;
        }
    state.counters["bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_RewriteFileOnly)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
