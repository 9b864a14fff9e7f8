// Cost of the survey data against its size: writing the survey data file
// (the JSON block streamed into its text, or through its tree, and the file)
// and the full recalculation that
// follows every measurement (depths, offsets, well path), and the reference
// assignment with the path correction of a continuous survey. Surveys of
// 1,000 to 10,000 stations: every tenth a north-seeking station, the others
// continuous stations in sections of nine between them, all with depths in
// the time/depth log and selected into the well path.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "DeviceLibrary/Models/ContGyroUpdateModel.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/StationTestPackets.h"
#include "Platform/Json.h"

namespace {

using stationtest::sealed;

constexpr double DEG = 3.141592653589793 / 180.0;
constexpr int32_t T0 = 1700000000;

TNSStation nsStation(int32_t time, double azimuth) {
    TGyroDataRecord r;
    r.Set<uint32_t>(TGyroDataRecord::OFS_TIMESTAMP, static_cast<uint32_t>(time));
    r.Set<uint16_t>(TGyroDataRecord::OFS_SAMPLE_COUNT, 8);
    r.Set<uint16_t>(TGyroDataRecord::OFS_SET_COUNT, 8);
    r.Set<uint16_t>(TGyroDataRecord::OFS_MODE_CODE, 64);
    const auto image = sealed(r, 'N', 6);
    TNSStation s(TGyroDataModel(image.data(), image.size()));
    s.vSetGyroAngles(azimuth, 0.1);
    s.vSetAccelAngles(30 * DEG, 0.2);
    s.vSetResultFit(0.001);
    return s;
}

TContinuousStation contStation(int32_t time, uint16_t section, double azimuth) {
    TQuaternion q;
    q.vSetFromAngles(azimuth, 30 * DEG, 0.3);
    TContGyroUpdateRecord r;
    r.Set<uint32_t>(TContGyroUpdateRecord::OFS_TIMESTAMP, static_cast<uint32_t>(time));
    r.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION, static_cast<float>(q.w));
    r.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 4, static_cast<float>(q.x));
    r.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 8, static_cast<float>(q.y));
    r.Set<float>(TContGyroUpdateRecord::OFS_QUATERNION + 12, static_cast<float>(q.z));
    r.Set<uint16_t>(TContGyroUpdateRecord::OFS_SECTION, section);
    r.Set<float>(TContGyroUpdateRecord::OFS_QUALITY, 0.25f);
    const auto image = sealed(r, 'u', 6);
    return TContinuousStation(TContGyroUpdateModel(image.data(), image.size()));
}

/// A survey of `stations` stations one second and 0.5 m apart.
std::unique_ptr<TCollectedData> survey(int64_t stations) {
    auto data = std::make_unique<TCollectedData>();
    for (int64_t i = 0; i < stations; ++i) {
        const auto t = static_cast<int32_t>(T0 + i);
        const double depth = 0.5 * static_cast<double>(i);
        const double azimuth = (40 + 0.001 * static_cast<double>(i)) * DEG;
        data->vAddTimeDepth(t, depth);
        if (i % 10 == 0)
            data->iAddNSStation(nsStation(t, azimuth));
        else
            data->vAddContinuousStation(contStation(t, static_cast<uint16_t>(i / 10), azimuth));
    }
    data->vRecalculate(true);
    for (int64_t i = 0; i < stations; i += 10)
        data->GetWellPath().vSelectNSStation(static_cast<int32_t>(T0 + i), true);
    data->vAssignSectionReferences(true, true, 15.0);
    data->vSelectContinuousPaths();
    return data;
}

void vWriteFile(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

/// The survey data file as it should be written: the block streamed into
/// its text station by station, then the file.
void BM_SurveyFileWrite(benchmark::State& state) {
    const auto data = survey(state.range(0));
    std::string text;
    for (auto _ : state) {
        text.clear();
        plat::JsonWriter writer(text);
        writer.beginObject();
        data->vWriteJSON(writer);
        writer.endObject();
        vWriteFile(text);
    }
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    state.SetComplexityN(state.range(0));
}

/// The same file through the JSON tree of the block, for comparison.
void BM_SurveyFileWriteThroughTree(benchmark::State& state) {
    const auto data = survey(state.range(0));
    for (auto _ : state) {
        plat::JsonObject root;
        data->vWriteJSON(root);
        vWriteFile(root.toString());
    }
    state.SetComplexityN(state.range(0));
}

void BM_FullRecalculation(benchmark::State& state) {
    const auto data = survey(state.range(0));
    for (auto _ : state)
        data->vRecalculate(true);
    state.counters["in_log_stations"] = data->GetWellPath().GetInLog().iGetCount();
    state.SetComplexityN(state.range(0));
}

void BM_ReferencesAndPaths(benchmark::State& state) {
    const auto data = survey(state.range(0));
    for (auto _ : state) {
        data->vAssignSectionReferences(true, true, 15.0);
        data->vSelectContinuousPaths();
    }
    state.counters["paths"] = static_cast<double>(data->GetContinuousPaths().size());
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_SurveyFileWrite)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SurveyFileWriteThroughTree)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_FullRecalculation)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_ReferencesAndPaths)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
