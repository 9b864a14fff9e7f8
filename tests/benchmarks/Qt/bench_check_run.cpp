// The program's own time per shot of a check of 40 directions with 10 shots
// each (400 shots), offscreen, against what a shot really costs on the rig:
// a move of seconds and a gyro data packet of about 110 ms at 9600 baud.
//
// BM_ShotBookkeeping: the work on the GUI thread after each station has
// arrived, on a check that grows to 400 stations with the tool's packets:
// the station included in its direction with the statistics and both grids
// redrawn, the check data file saved (made whole, written to a temporary
// file, flushed to disk and renamed), and the window's refresh with the
// station count and the all-stations grid. Counters: the mean per shot and
// the mean over the last direction's shots (the largest file).
//
// BM_WholeRunWithoutWaits: the whole run through the check run and its
// workers against the recording tool thread and a simulated rig whose moves
// take no time, on a virtual clock so the waits cost nothing: what is left
// per shot is the program's own work plus its hand-overs between threads.
// The virtual clock stands still while a shot is in flight, so a loaded
// machine slows the figure down but cannot make a shot miss its deadline.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Application/Check/KolvexDirections.h"
#include "Application/Check/KolvexThresholds.h"
#include "Application/CheckRun.h"
#include "Application/CollectDirectionData.h"
#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/Presenters/NorthSeekingGridPresenter.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "Platform/Clock.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Text.h"
#include "support/CheckRunBench.h"
#include "support/CheckTestSupport.h"
#include "support/TestSupport.h"
#include "tools/sim/SimSurvey.h"

namespace {

constexpr int kDirections = 40;
constexpr int kShots = 10;

std::string directionName(int d) {
    return "D" + plat::intToStrPadded(d + 1, 2);
}

/// 400 stations as the simulated tool leaves them, in time order.
const std::vector<TNSStation>& measuredStations() {
    static const std::vector<TNSStation> stations = [] {
        TCollectedData source;
        kvsim::SimSurveySpec spec;
        spec.stations = kDirections * kShots;
        spec.spacingSeconds = 60;
        kvsim::addSimulatedNSSurvey(source, spec);
        std::vector<TNSStation> out;
        for (const auto& [time, station] : source.GetNSStations())
            out.push_back(station);
        return out;
    }();
    return stations;
}

/// The main window's share of a check: the test check (the presenter over
/// the collected data, the directions list and the direction grid) with the
/// results grid, the all-stations grid and the benchmark's directions.
struct Check : kvtest::CheckBench {
    plat::qt::QtStringGrid resultsGrid;
    plat::qt::QtStringGrid allStationsGrid;
    TNorthSeekingGridPresenter allStations{allStationsGrid, data, settings};

    Check() {
        presenter.vBindResultsGrid(&resultsGrid);
        for (int d = 0; d < kDirections; ++d)
            presenter.GetDirections().vSetDirection(directionName(d), d * 9.0, 45, 45, kShots);
        presenter.vRefreshViews();
    }
    /// The results grid goes before the presenter that writes into it.
    ~Check() { presenter.vBindResultsGrid(nullptr); }
};

/// Virtual time for the whole run: it moves as fast as the threads sleep on
/// it, except while a shot is in flight (its start asked for and not yet let
/// go by the tool thread, which stores the station while it runs it). Then
/// sleeping only yields: however late a loaded machine runs the tool thread,
/// no wait of the worker runs out before the simulated tool has answered.
/// Thread-safe.
class ShotClock : public plat::IClock {
public:
    explicit ShotClock(std::shared_ptr<std::atomic<int>> shotsInFlight)
        : m_inFlight(std::move(shotsInFlight)) {}
    int64_t nowMs() override { return m_time.nowMs(); }
    int64_t nowUnixMs() override { return m_time.nowUnixMs(); }
    void sleepMs(uint32_t ms) override {
        if (m_inFlight->load() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        else
            m_time.sleepMs(ms);
    }

private:
    plat::ManualClock m_time;
    std::shared_ptr<std::atomic<int>> m_inFlight;
};

void BM_ShotBookkeeping(benchmark::State& state) {
    const std::vector<TNSStation>& stations = measuredStations();
    double meanMs = 0;
    double lastDirectionMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto check = std::make_unique<Check>();
        const std::string path = check->dir.file("check.qzcal");
        std::vector<double> shotMs;
        state.ResumeTiming();
        size_t next = 0;
        for (int d = 0; d < kDirections; ++d) {
            check->list.setCurrentRow(d);
            check->presenter.vRefresh();
            for (int s = 0; s < kShots; ++s) {
                // The tool's side: the station arrives.
                state.PauseTiming();
                const int32_t before = TCollectDirectionData::iNewestStationTime(check->data);
                check->data.iAddNSStation(stations[next++]);
                state.ResumeTiming();
                const auto start = std::chrono::steady_clock::now();
                check->presenter.bAddNewStation(before);
                check->presenter.vSaveCheckFile(path);
                benchmark::DoNotOptimize(check->presenter.sGetStationUsage());
                check->presenter.vRefresh();
                check->allStations.vRefresh(true);
                QApplication::processEvents();
                shotMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
            }
        }
        state.PauseTiming();
        double sum = 0;
        for (double ms : shotMs)
            sum += ms;
        double last = 0;
        for (size_t i = shotMs.size() - kShots; i < shotMs.size(); ++i)
            last += shotMs[i];
        meanMs = sum / static_cast<double>(shotMs.size());
        lastDirectionMs = last / kShots;
        check.reset();
        state.ResumeTiming();
    }
    state.counters["shots"] = kDirections * kShots;
    state.counters["shot_mean_ms"] = meanMs;
    state.counters["shot_last_direction_ms"] = lastDirectionMs;
}
BENCHMARK(BM_ShotBookkeeping)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WholeRunWithoutWaits(benchmark::State& state) {
    double perShotMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Outlives the bench: a thread of the bench may still be leaving a
        // sleep on it after the run.
        std::optional<ShotClock> virtualTime;
        auto bench = std::make_unique<kvtest::CheckRunBench>(true); // on its own fast clock
        virtualTime.emplace(bench->shotsInFlight);
        for (int d = 0; d < kDirections; ++d)
            bench->addDirection(directionName(d), d * 9.0, 45, 45, kShots);
        bool ended = false;
        double ms = 0;
        {
            plat::ScopedClock onVirtualTime(*virtualTime); // back to the bench's own after
            TCheckRun run(*bench);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            run.vStart();
            ended = apptest::pumpUntil([&] { return !run.bIsRunning(); }, std::chrono::minutes(10));
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
        } // the run ends, then the bench's clock is back, before the bench goes
        if (!ended || bench->starts() != kDirections * kShots) {
            state.SkipWithError("the run did not take every shot");
            break;
        }
        perShotMs = ms / (kDirections * kShots);
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["shots"] = kDirections * kShots;
    state.counters["shot_ms"] = perShotMs;
}
BENCHMARK(BM_WholeRunWithoutWaits)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
