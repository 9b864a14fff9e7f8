// Sustained throughput of a log file's writer: lines per second that reach
// the file, none dropped, with one and with four producer threads. Producers
// hold back while more than 500 lines wait, so the 1,000-line overflow rule
// never discards anything; every run counts the lines in the file. Then what
// the three day-log writers cost while the program does nothing (CPU seconds
// a second) and how long the stop of an idle writer takes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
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

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_ThreeIdleWriters(benchmark::State& state) {
    kvtest::TempDir dir;
    std::vector<std::unique_ptr<TLogFile>> logs;
    for (const char* name : {"packets.txt", "communication.txt", "software.txt"}) {
        logs.push_back(std::make_unique<TLogFile>());
        logs.back()->vOpen(dir.file(name));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the start markers are written
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cpu += processCpuSeconds() - cpuBefore;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    }
    for (auto& log : logs) {
        log->Terminate();
        log->WaitFor();
    }
    state.counters["cpu_s_per_s"] = cpu / wall;
}

BENCHMARK(BM_ThreeIdleWriters)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StopIdleWriter(benchmark::State& state) {
    kvtest::TempDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = dir.file("stop" + std::to_string(run++) + ".txt");
        TLogFile log;
        log.vOpen(path);
        while (!plat::fileExists(path)) // the writer has started and gone idle
            std::this_thread::yield();
        state.ResumeTiming();
        log.Terminate();
        log.WaitFor();
    }
}

BENCHMARK(BM_StopIdleWriter)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
