// Sustained throughput of a log file's writer: lines per second that reach
// the file, none dropped, with one and with four producer threads. Producers
// hold back while more than 500 lines wait, so the 1,000-line overflow rule
// never discards anything; every run counts the lines in the file.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

constexpr int LINES_PER_RUN = 20000;
constexpr size_t HOLD_BACK_ABOVE = 500;

void produce(TLogFile& log, int producer, int lines) {
    const std::string text = "Producer " + std::to_string(producer) + " measurement station processed, line ";
    for (int i = 0; i < lines; ++i) {
        while (log.iQueuedLines() > HOLD_BACK_ABOVE)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        log.vLogInfo(text + std::to_string(i), __FILE__, __LINE__);
    }
}

size_t countLines(const std::string& path) {
    std::string bytes;
    if (!plat::readFile(path, bytes))
        return 0;
    size_t n = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++n;
    return n;
}

void BM_LogFileWriterThroughput(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const int linesEach = LINES_PER_RUN / producers;
    kvtest::TempDir dir;
    int run = 0;
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = dir.file("bench" + std::to_string(run++) + ".txt");
        auto log = std::make_unique<TLogFile>();
        log->vOpen(path);
        state.ResumeTiming();

        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back(produce, std::ref(*log), p, linesEach);
        for (std::thread& t : threads)
            t.join();
        // A line leaves the queue only after it has been written.
        while (log->iQueuedLines() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));

        state.PauseTiming();
        log->Terminate();
        log->WaitFor();
        log.reset();
        const size_t lines = countLines(path) - 1; // less the start marker
        if (lines != static_cast<size_t>(linesEach * producers)) {
            state.SkipWithError("lines were dropped");
            break;
        }
        written += static_cast<int64_t>(lines);
        plat::deleteFile(path);
        state.ResumeTiming();
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
    state.counters["producers"] = producers;
}

BENCHMARK(BM_LogFileWriterThroughput)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
