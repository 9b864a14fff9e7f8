#pragma once
// Runs work on a worker thread while the test thread (the GUI thread of the
// dispatcher) serves its hand-overs, as the program's event loop would.
// Bounded: a worker that never finishes fails the test instead of hanging.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "Platform/GuiDispatcher.h"

namespace kvtest {

/// Starts fn on a worker thread and serves hand-overs until it returns.
/// Returns false when it did not return within the limit; the worker is
/// then served a little longer, and a worker that still hangs ends the test
/// process rather than letting it hang.
inline bool runOnWorkerServing(const std::function<void()>& fn,
                               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
    });
    auto& dispatcher = plat::GuiDispatcher::instance();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool inTime = true;
    while (!done) {
        dispatcher.serve();
        if (std::chrono::steady_clock::now() > deadline) {
            inTime = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto lastChance = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done) { // the worker may be waiting for us: keep serving
        dispatcher.serve();
        if (std::chrono::steady_clock::now() > lastChance) {
            std::fprintf(stderr, "worker thread hangs; aborting the test run\n");
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    return inTime;
}

} // namespace kvtest
