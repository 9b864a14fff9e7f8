#pragma once
// One injectable clock and sleeper. Everything that waits, times out or
// stamps a time goes through plat::clock(), so tests can run in virtual time.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <condition_variable>

namespace plat {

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
};

/// Production clock: steady clock and real sleeps.
class SteadyClock : public IClock {
public:
    int64_t nowMs() override;
    int64_t nowUnixMs() override;
    void sleepMs(uint32_t ms) override;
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
    void advance(int64_t ms);
    void setUnixMs(int64_t unixMs);

private:
    std::atomic<int64_t> m_nowMs;
    std::atomic<int64_t> m_unixOffsetMs;
};

/// The process clock (a SteadyClock unless a test installed another).
IClock& clock();
/// Installs a clock (not owned; nullptr restores the steady clock).
void setClock(IClock* c);

/// RAII helper for tests: installs a clock for the scope.
class ScopedClock {
public:
    explicit ScopedClock(IClock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

/// Shorthands for the run-time's calls.
inline uint32_t GetTickCount() { return clock().tickMs32(); }
inline void Sleep(uint32_t ms) { clock().sleepMs(ms); }

} // namespace plat
