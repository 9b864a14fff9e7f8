#include "Platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace plat {

namespace {
/// The real pause of the test clock's sleeps and wait steps.
constexpr std::chrono::microseconds MANUAL_YIELD{50};
} // namespace

uint32_t IClock::waitStep(std::condition_variable&, std::unique_lock<std::mutex>& lock, uint32_t ms,
                          const std::function<bool()>& ready) {
    if (ready())
        return 0;
    const uint32_t step = std::min(ms, WAIT_STEP_MS);
    lock.unlock();
    sleepMs(step);
    lock.lock();
    return step;
}

int64_t SteadyClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyClock::nowUnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t SteadyClock::waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                               const std::function<bool()>& ready) {
    if (ms == WAIT_FOREVER) {
        cv.wait(lock, ready);
        return 0;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), ready) ? 0 : ms;
}

ManualClock::ManualClock(int64_t startMs, int64_t startUnixMs)
    : m_nowMs(startMs), m_unixOffsetMs(startUnixMs - startMs) {}

int64_t ManualClock::nowMs() {
    return m_nowMs.load();
}

int64_t ManualClock::nowUnixMs() {
    return m_nowMs.load() + m_unixOffsetMs.load();
}

void ManualClock::sleepMs(uint32_t ms) {
    m_nowMs.fetch_add(ms);
    // Let other threads see the new time and make progress, so loops that
    // sleep in virtual time do not starve the threads they wait for.
    std::this_thread::sleep_for(ms == 0 ? std::chrono::microseconds(10) : MANUAL_YIELD);
}

uint32_t ManualClock::waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                               const std::function<bool()>& ready) {
    if (ready())
        return 0;
    const uint32_t step = std::min(ms, WAIT_STEP_MS);
    m_nowMs.fetch_add(step);
    cv.wait_for(lock, MANUAL_YIELD);
    return step;
}

void ManualClock::advance(int64_t ms) {
    m_nowMs.fetch_add(ms);
}

void ManualClock::setUnixMs(int64_t unixMs) {
    m_unixOffsetMs.store(unixMs - m_nowMs.load());
}

namespace {
SteadyClock g_steady;
std::atomic<IClock*> g_clock{nullptr};

/// The wait of plat::waitFor, step by step on the clock given or (none) on
/// the clock installed at each step. It ends when the clock's time has
/// reached the deadline or the steps taken add up to ms, whichever comes
/// first: a clock whose sleeps do not move its time still ends it.
bool waitOn(IClock* fixed, std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
            const std::function<bool()>& ready) {
    const bool forever = ms == WAIT_FOREVER;
    IClock* last = nullptr;
    int64_t deadline = 0;
    int64_t stepped = 0;
    while (!ready()) {
        IClock& now = fixed ? *fixed : clock();
        const int64_t at = now.nowMs();
        if (&now != last) {
            // A clock installed meanwhile takes over what is left.
            last = &now;
            deadline = at + (static_cast<int64_t>(ms) - stepped);
        }
        const int64_t left = std::min(deadline - at, static_cast<int64_t>(ms) - stepped);
        if (!forever && left <= 0)
            return false;
        stepped += now.waitStep(cv, lock, forever ? WAIT_FOREVER : static_cast<uint32_t>(left), ready);
    }
    return true;
}
} // namespace

IClock& clock() {
    IClock* c = g_clock.load();
    return c ? *c : g_steady;
}

IClock& steadyClock() {
    return g_steady;
}

void setClock(IClock* c) {
    g_clock.store(c);
}

IClock* installedClock() {
    return g_clock.load();
}

bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
             const std::function<bool()>& ready) {
    return waitOn(nullptr, cv, lock, ms, ready);
}

bool waitFor(IClock& clock, std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
             const std::function<bool()>& ready) {
    return waitOn(&clock, cv, lock, ms, ready);
}

} // namespace plat
