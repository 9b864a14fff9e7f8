#include "Platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {

int64_t SteadyClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyClock::nowUnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

ManualClock::ManualClock(int64_t startMs, int64_t startUnixMs)
    : m_nowMs(startMs), m_unixOffsetMs(startUnixMs - startMs) {}

int64_t ManualClock::nowMs() { return m_nowMs.load(); }

int64_t ManualClock::nowUnixMs() { return m_nowMs.load() + m_unixOffsetMs.load(); }

void ManualClock::sleepMs(uint32_t ms) {
    m_nowMs.fetch_add(ms);
    // Let other threads see the new time and make progress, so loops that
    // sleep in virtual time do not starve the threads they wait for.
    std::this_thread::sleep_for(std::chrono::microseconds(ms == 0 ? 10 : 50));
}

void ManualClock::advance(int64_t ms) { m_nowMs.fetch_add(ms); }

void ManualClock::setUnixMs(int64_t unixMs) { m_unixOffsetMs.store(unixMs - m_nowMs.load()); }

namespace {
SteadyClock g_steady;
std::atomic<IClock*> g_clock{nullptr};
} // namespace

IClock& clock() {
    IClock* c = g_clock.load();
    return c ? *c : g_steady;
}

void setClock(IClock* c) { g_clock.store(c); }

} // namespace plat
