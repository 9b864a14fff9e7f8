// Saving and loading the device settings: one save of the settings manager
// ("OrvaneSettings.ini" and "MovementProfiles.ini", each read once and, when
// it changes, written once) and one load of both files.

#include <benchmark/benchmark.h>

#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "support/TestSupport.h"

namespace {

/// A save after a change: the settings file is rewritten (temporary file,
/// sync, rename); the unchanged profile file is read but not written.
void BM_SettingsSave(benchmark::State& state) {
    kvtest::TempDir dir; // before anything asks for a folder: the scratch environment
    TSettingsManager manager(dir.path());
    manager.vSave();
    int rate = 10;
    for (auto _ : state) {
        rate = rate == 10 ? 11 : 10;
        manager.SurveySettings->vSetSamplingRate(rate);
        manager.vSave();
    }
}

BENCHMARK(BM_SettingsSave)->UseRealTime()->Unit(benchmark::kMillisecond);

/// A save that changes nothing: both files are read and left alone.
void BM_SettingsSaveUnchanged(benchmark::State& state) {
    kvtest::TempDir dir;
    TSettingsManager manager(dir.path());
    manager.vSave();
    for (auto _ : state)
        manager.vSave();
}

BENCHMARK(BM_SettingsSaveUnchanged)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SettingsLoad(benchmark::State& state) {
    kvtest::TempDir dir;
    TSettingsManager manager(dir.path());
    manager.vSave();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.bLoad());
}

BENCHMARK(BM_SettingsLoad)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
