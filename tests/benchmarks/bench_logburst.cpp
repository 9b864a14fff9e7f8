// What a log file's writer does with the burst of a calibration upload: 3280
// one-line sends, queued as fast as the link takes them. Argument: the gap
// between lines in microseconds (0: a link that buffers every byte at once,
// as a pseudo-terminal or a serial driver with room does; 1040: one byte at
// 9600 baud). Counters: lines that reach the file, lines the overflow rule
// dropped (as the file's markers say), and lines unaccounted for, which must
// stay 0.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

constexpr int BURST_LINES = 3280;

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

size_t droppedByMarkers(const std::string& text) {
    const std::string marker = "====== LOG OVERFLOW: ";
    size_t dropped = 0;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        dropped += std::stoul(text.substr(at + marker.size()));
    return dropped;
}

void BM_LogFileUploadBurst(benchmark::State& state) {
    const auto gap = std::chrono::microseconds(state.range(0));
    kvtest::TempDir dir;
    int run = 0;
    double written = 0, dropped = 0, lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = dir.file("burst" + std::to_string(run++) + ".txt");
        auto log = std::make_unique<TLogFile>();
        log->vOpen(path);
        state.ResumeTiming();

        for (int i = 0; i < BURST_LINES; ++i) {
            log->vLogLabelled("SND>>: <0x" + std::to_string(i % 256) + ">", "TSerialConn::vTxChar");
            if (gap.count() > 0)
                std::this_thread::sleep_for(gap);
        }
        while (log->iQueuedLines() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));

        state.PauseTiming();
        log->Terminate();
        log->WaitFor();
        log.reset();
        const std::string text = kvtest::readAll(path);
        const size_t lines = countOf(text, "SND>>: ");
        const size_t gone = droppedByMarkers(text);
        written += static_cast<double>(lines);
        dropped += static_cast<double>(gone);
        lost += static_cast<double>(BURST_LINES) - static_cast<double>(lines + gone);
        plat::deleteFile(path);
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["written"] = written / runs;
    state.counters["dropped"] = dropped / runs;
    state.counters["unaccounted"] = lost / runs;
}

} // namespace

BENCHMARK(BM_LogFileUploadBurst)->Arg(0)->Arg(100)->Arg(1040)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
