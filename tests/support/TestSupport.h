#pragma once
// Helpers shared by the tests: temporary folders under the test run's own
// scratch root (never the real home folder), the one bounded wait, guards
// that set an environment variable or the time zone for a scope, a free
// loopback port and the distance between two angles.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Clock.h"
#include "Platform/Dialogs.h"

namespace kvtest {

/// Real time sped up by a factor: waits and deadlines on plat::clock() shrink
/// by it, for tests that talk to a simulator thread in real time (a
/// pseudo-terminal) without waiting whole time-outs. Held, it stands still:
/// no wait on it can run out, however slowly a loaded machine runs the
/// threads, until every hold is released (sleeps only yield meanwhile).
/// Thread-safe.
class FastClock : public plat::IClock {
public:
    explicit FastClock(int factor);
    int64_t nowMs() override;
    int64_t nowUnixMs() override { return 1700000000000LL + nowMs(); }
    void sleepMs(uint32_t ms) override;
    /// Blocks as the steady clock does, for the real share of ms, in steps
    /// of at most WAIT_REAL_STEP; held, a step stands for no time.
    uint32_t waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                      const std::function<bool()>& ready) override;
    static constexpr std::chrono::milliseconds WAIT_REAL_STEP{5};
    /// Runs the clock `factor` times faster than real time from now on,
    /// going on from where it stands: a stretch in which only time-outs can
    /// happen (a silent tool) passes quickly, one in which a thread must
    /// answer in time runs slower.
    void setFactor(int factor);
    int factor() const { return m_factor.load(); }
    void hold();
    /// Ends one hold; after the last, time goes on from where it stood.
    void release();
    bool held() const;

private:
    int64_t nowLocked() const;

    std::atomic<int> m_factor;
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_start; ///< when the clock last showed m_startMs
    int64_t m_startMs = 1000000;
    int m_holds = 0;
};

/// Holds a clock that can be held (a FastClock, say) for its scope.
template <class Clock = FastClock> class HeldClock {
public:
    explicit HeldClock(Clock& clock) : m_clock(clock) { m_clock.hold(); }
    ~HeldClock() { m_clock.release(); }
    HeldClock(const HeldClock&) = delete;
    HeldClock& operator=(const HeldClock&) = delete;

private:
    Clock& m_clock;
};

/// Time that moves only when the test moves it (advance): sleeps are short
/// real pauses, and a wait blocks until its condition holds or the test has
/// moved the time past its end. Shows what a thread does when no time
/// passes: nothing that waits for time happens on its own.
class StepClock : public plat::IClock {
public:
    int64_t nowMs() override { return m_ms.load(); }
    int64_t nowUnixMs() override { return 1700000000000LL + m_ms.load(); }
    void sleepMs(uint32_t ms) override;
    uint32_t waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                      const std::function<bool()>& ready) override;
    void advance(int64_t ms) { m_ms += ms; }

private:
    std::atomic<int64_t> m_ms{5000000};
};

/// The steady clock, counting the waits (plat::waitFor) that began on it:
/// shows a test that another thread has begun to wait, before it tests what
/// ends that wait. Thread-safe.
class WatchedSteadyClock : public plat::SteadyClock {
public:
    uint32_t waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                      const std::function<bool()>& ready) override {
        ++m_steps;
        return plat::SteadyClock::waitStep(cv, lock, ms, ready);
    }
    /// Steps of waits begun so far; a step is counted with the waiter's
    /// lock held, before the wait lets the lock go.
    int waitSteps() const { return m_steps.load(); }

private:
    std::atomic<int> m_steps{0};
};

/// Scratch root of this test process (created by the test main).
const std::string& scratchRoot();

/// A fresh, empty folder under the scratch root, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    /// path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

/// Sets HOME, XDG_* and KOLVEXER_DATA_DIR to folders under a new scratch
/// root, removed when the process ends; called once by the test mains
/// before anything else runs.
void isolateEnvironment();

/// The bound of every wait of the tests. Generous, for a loaded build
/// machine: a wait returns as soon as its condition holds.
inline constexpr std::chrono::milliseconds WAIT_LIMIT{30000};
/// The same in milliseconds, for the waits of the simulators and sockets.
inline constexpr int WAIT_LIMIT_MS = static_cast<int>(WAIT_LIMIT.count());

/// Polls the condition (real time, every millisecond) until it holds; false
/// when the limit passed first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = WAIT_LIMIT);
/// As waitUntil, serving the GUI thread's hand-overs between the polls: for
/// a test thread that waits for a worker which may hand work to it.
bool serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = WAIT_LIMIT);

/// Serves GUI-thread hand-overs until done is set: a worker that has
/// overrun its test's limit may still be waiting for us and must not be left
/// hanging. A worker still running after limitMs more ends the test process
/// with a message, so the test run can never hang.
void serveUntilDoneOrAbort(const std::atomic<bool>& done, int limitMs = 30000);

/// Starts fn on a worker thread and serves hand-overs until it returns, as
/// the program's event loop would. False when it did not return within the
/// limit; the worker is then served until it ends (or the process aborts,
/// see serveUntilDoneOrAbort).
bool runOnWorkerServing(const std::function<void()>& fn, std::chrono::milliseconds limit = WAIT_LIMIT);

/// Sets (or, given nullopt, removes) an environment variable for its scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

/// The process's time zone for its scope: a TZ rule ("UTC", "CET-1CEST,...";
/// POSIX rule strings need no time zone data), restored afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnv> m_tz;
};

/// A UDP port on loopback that is free now (bound once and released).
uint16_t freeUdpPort();

/// How far apart two angles are the short way round, whole turns aside: in
/// [0, turn / 2]. Radians unless a turn of 360 says degrees.
inline double angleDiff(double a, double b, double turn = 2 * 3.141592653589793) {
    return std::fabs(std::remainder(a - b, turn));
}

/// Reads a whole file (empty when missing).
std::string readAll(const std::string& path);
void writeAll(const std::string& path, const std::string& data);
/// Sets a file's times (not a link's target's) an hour back, as if it had
/// been written long ago.
void backdate(const std::string& path);
/// Mode bits of a file (0 when missing).
unsigned modeOf(const std::string& path);
/// The message of what fn throws; "(nothing thrown)" when it returns.
std::string thrownMessage(const std::function<void()>& fn);

/// The process's umask for a scope.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    unsigned m_old;
};

/// Writes an executable shell script at path that records how it was
/// started: its argument count, then each argument, one per line, written
/// to recordPath in one go (a temporary file renamed into place). Extra
/// shell lines run before the record is written.
void writeArgRecorder(const std::string& path, const std::string& recordPath, const std::string& extra = "");
/// Waits (real time, bounded) until a file exists; its content, or empty
/// when it did not appear within limitMs.
std::string waitForFile(const std::string& path, int limitMs = WAIT_LIMIT_MS);

/// Scripted dialogs installed as the process's dialogs for a scope. With
/// a default answer every box the script does not answer gets it; without
/// one, boxes are answered as Esc would.
struct ScopedDialogs {
    explicit ScopedDialogs(std::optional<int> defaultAnswer = std::nullopt) {
        if (defaultAnswer)
            dialogs.setDefaultAnswer(*defaultAnswer);
        plat::setDialogs(&dialogs);
    }
    ~ScopedDialogs() { plat::setDialogs(nullptr); }
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;
    plat::ScriptedDialogs dialogs;
};

} // namespace kvtest
