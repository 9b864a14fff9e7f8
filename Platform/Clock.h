#pragma once
// One injectable clock and sleeper. Everything that waits, times out or
// stamps a time goes through plat::clock(), so tests can run in virtual time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace plat {

/// A wait without a time limit (plat::waitFor).
inline constexpr uint32_t WAIT_FOREVER = UINT32_MAX;

class IClock {
public:
    virtual ~IClock() = default;
    /// Monotonic milliseconds (64-bit) for elapsed times and deadlines.
    virtual int64_t nowMs() = 0;
    /// 32-bit tick count as the tool software stores and prints it.
    virtual uint32_t tickMs32() { return static_cast<uint32_t>(nowMs()); }
    /// Wall clock: milliseconds since 1970-01-01 UTC.
    virtual int64_t nowUnixMs() = 0;
    /// Wall clock: seconds since 1970-01-01 UTC.
    int64_t nowUnix() { return nowUnixMs() / 1000; }
    virtual void sleepMs(uint32_t ms) = 0;
    /// One step of a wait (plat::waitFor): waits on cv, with lock held on
    /// entry and on return, until ready() holds or at most ms of this clock
    /// (WAIT_FOREVER: no limit) have passed, and returns the ms the step
    /// stood for (0 when ready() ended it). A step may end sooner: the wait
    /// goes on with the clock installed by then. Once a step has begun to
    /// wait it touches nothing of the clock, so a test may install another
    /// clock and free this one meanwhile. This default sleeps WAIT_STEP_MS
    /// on this clock, as a polling loop would.
    virtual uint32_t waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                              const std::function<bool()>& ready);

    /// The step of the default waitStep and of the test clock's.
    static constexpr uint32_t WAIT_STEP_MS = 2;
};

/// Production clock: steady clock and real sleeps.
class SteadyClock : public IClock {
public:
    int64_t nowMs() override;
    int64_t nowUnixMs() override;
    void sleepMs(uint32_t ms) override;
    /// Blocks until notified and ready, or until the time is up: one step.
    uint32_t waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                      const std::function<bool()>& ready) override;
};

/// Test clock: time moves only when a thread sleeps on it or the test
/// advances it. Thread-safe.
class ManualClock : public IClock {
public:
    explicit ManualClock(int64_t startMs = 1000000, int64_t startUnixMs = 1658412187046LL);
    int64_t nowMs() override;
    int64_t nowUnixMs() override;
    /// Advances virtual time by ms (and yields briefly so other threads run).
    void sleepMs(uint32_t ms) override;
    /// Moves virtual time on by WAIT_STEP_MS (at most ms), as sleepMs does,
    /// then waits briefly in real time on cv; a notification ends that wait
    /// at once, so a waiter sees its condition without the time moving on.
    uint32_t waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                      const std::function<bool()>& ready) override;
    void advance(int64_t ms);
    void setUnixMs(int64_t unixMs);

private:
    std::atomic<int64_t> m_nowMs;
    std::atomic<int64_t> m_unixOffsetMs;
};

/// The process clock (a SteadyClock unless a test installed another).
IClock& clock();
/// The steady clock, whatever clock is installed: for waits that stay in
/// real time under a test clock.
IClock& steadyClock();
/// Installs a clock (not owned; nullptr restores the steady clock).
void setClock(IClock* c);
/// The clock installed by setClock (nullptr: none).
IClock* installedClock();

/// Waits on cv, with lock held on entry and on return, until ready() holds
/// or ms of plat::clock() have passed (WAIT_FOREVER: no limit); the result
/// is ready(). Whoever makes ready() true changes its state under the lock's
/// mutex and then notifies cv. Production blocks until notified; a test
/// clock lets its time move meanwhile. The wait follows a clock installed
/// while it goes on.
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
             const std::function<bool()>& ready);
/// The same on the clock given.
bool waitFor(IClock& clock, std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
             const std::function<bool()>& ready);

/// RAII helper for tests: installs a clock for the scope.
class ScopedClock {
public:
    explicit ScopedClock(IClock& c) : m_before(installedClock()) { setClock(&c); }
    /// Puts back the clock installed before, so that the threads of an
    /// enclosing scope go on with their own.
    ~ScopedClock() { setClock(m_before); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* m_before;
};

/// The millisecond tick (wraps at 2^32) and a sleep, both on the installed
/// clock, so that tests run them in virtual time.
inline uint32_t GetTickCount() {
    return clock().tickMs32();
}
inline void Sleep(uint32_t ms) {
    clock().sleepMs(ms);
}

} // namespace plat
