// The station grid over a simulated survey of 10,000 north-seeking stations,
// offscreen: one refresh as the all-stations window asks for it (copies of
// the stations taken under the data's lock, the texts and colours of the
// station printer, the rows filled, columns and rows sized, the repaint), and
// the same refresh into the in-memory grid, which leaves the presenter's own
// share. The goal: a refresh under 100 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Presenters/NorthSeekingGridPresenter.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Testing/StringGridFake.h"
#include "support/TestSupport.h"
#include "tools/sim/SimSurvey.h"

namespace {

constexpr int kStations = 10000;

struct Survey {
    kvtest::TempDir dir;
    TSettingsManager settings{dir.path()};
    TCollectedData data;
    Survey() {
        kvsim::SimSurveySpec spec;
        spec.stations = kStations;
        kvsim::addSimulatedNSSurvey(data, spec);
        settings.SurveySettings->bSetLatitudeText("52");
    }
};

Survey& survey() {
    static Survey s;
    return s;
}

void BM_StationGridRefresh(benchmark::State& state) {
    Survey& s = survey();
    plat::qt::QtStringGrid grid;
    grid.resize(1400, 800);
    grid.show();
    TNorthSeekingGridPresenter presenter(grid, s.data, s.settings);
    QApplication::processEvents();
    for (auto _ : state) {
        presenter.vRefresh(true);
        QApplication::processEvents(); // the coalesced repaint
    }
    state.counters["stations"] = kStations;
}
BENCHMARK(BM_StationGridRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StationGridRefreshInMemoryGrid(benchmark::State& state) {
    Survey& s = survey();
    plat::FakeStringGrid grid(1, 1);
    TNorthSeekingGridPresenter presenter(grid, s.data, s.settings);
    for (auto _ : state)
        presenter.vRefresh(true);
    state.counters["stations"] = kStations;
}
BENCHMARK(BM_StationGridRefreshInMemoryGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StationCopies(benchmark::State& state) {
    Survey& s = survey();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.data.GetNSStations());
    state.counters["stations"] = kStations;
}
BENCHMARK(BM_StationCopies)->Unit(benchmark::kMillisecond);

void BM_StationTexts(benchmark::State& state) {
    Survey& s = survey();
    const auto stations = s.data.GetNSStations();
    TStationPrinter printer(s.settings);
    for (auto _ : state)
        for (const auto& [key, station] : stations) {
            benchmark::DoNotOptimize(printer.mapGetColumnTexts(station));
            benchmark::DoNotOptimize(printer.iGetResultFitColor(station));
            benchmark::DoNotOptimize(printer.iGetDeltaHERColor(station));
        }
    state.counters["stations"] = kStations;
}
BENCHMARK(BM_StationTexts)->Unit(benchmark::kMillisecond);

} // namespace
