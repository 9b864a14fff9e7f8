/*
 * Implements the shared test helpers declared in TestSupport.h. isolateEnvironment makes one
 * scratch root per process, points HOME, the XDG folders and the data folder into it, and removes
 * it at exit; scratchRoot and TempDir build their paths on it. FastClock turns steady-clock time
 * into a virtual millisecond count scaled by a factor, which holds freeze; StepClock spends almost
 * no real time and leaves every advance to the test. pollUntil drives both waitUntil and
 * serveUntil, and runOnWorkerServing pairs a worker thread with serving the GUI dispatcher so the
 * worker's hand-overs are answered.
 */
#include "TestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Platform/GuiDispatcher.h"

namespace fs = std::filesystem;

namespace kvtest {

namespace {
// Empty until isolateEnvironment succeeds; the exit handler removes whatever it holds.
std::string g_root;
// Together with the pid, keeps each TempDir name unique within the run.
std::atomic<int> g_counter{0};
} // namespace

const std::string& scratchRoot() {
    // Isolates on first use if no test main has done so yet.
    if (g_root.empty())
        isolateEnvironment();
    return g_root;
}

void isolateEnvironment() {
    // Runs only once per process; later calls return at once.
    if (!g_root.empty())
        return;
    // A test process that this one starts (a death test runs this binary
    // again and ends it with an abort) makes its folder inside this one's,
    // which goes when this process ends.
    const char* parent = std::getenv("KV_TEST_SCRATCH_PARENT");
    std::error_code ec;
    // The error_code keeps is_directory from throwing; an unset or missing parent falls back to
    // the system temporary folder.
    const fs::path base =
        parent && fs::is_directory(parent, ec) ? fs::path(parent) : fs::temp_directory_path();
    std::string tmpl = (base / "kolvexer-test-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, which is why it gets the string's own
    // writable buffer.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a scratch folder");
    g_root = tmpl;
    // Removed when the process ends, after the statics made since (the log
    // manager among them) are gone: their threads write their last lines
    // on the way out, and would make the folders again behind a removal at
    // the end of main.
    std::atexit([] {
        std::error_code removed;
        fs::remove_all(g_root, removed);
    });
    // Exported so that child test processes nest their roots inside this one.
    setenv("KV_TEST_SCRATCH_PARENT", g_root.c_str(), 1);
    const std::string home = g_root + "/home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
    fs::create_directories(g_root + "/run");
    // Replaces the mode with 0700, the mode the XDG base directory rules require of a runtime
    // folder.
    fs::permissions(g_root + "/run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("KOLVEXER_DATA_DIR", (g_root + "/data").c_str(), 1);
}

TempDir::TempDir() {
    // For example, pid 4242 and the third TempDir give "<root>/t4242-3".
    m_path = scratchRoot() + "/t" + std::to_string(getpid()) + "-" + std::to_string(++g_counter);
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

FastClock::FastClock(int factor) : m_factor(factor), m_start(std::chrono::steady_clock::now()) {}

// The caller must hold m_mutex. While held, the frozen value is returned; otherwise 200000 µs of
// real time at factor 10 adds 200000 * 10 / 1000 = 2000 virtual ms.
int64_t FastClock::nowLocked() const {
    using namespace std::chrono;
    if (m_holds > 0)
        return m_startMs;
    const auto real = duration_cast<microseconds>(steady_clock::now() - m_start).count();
    return m_startMs + real * m_factor / 1000;
}

int64_t FastClock::nowMs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return nowLocked();
}

void FastClock::sleepMs(uint32_t ms) {
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_holds > 0;
    }
    // While held, the sleep only yields; otherwise 100 ms at factor 10 sleeps 10000 µs of real
    // time.
    if (held)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    else
        std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms) * 1000 / m_factor));
}

void FastClock::setFactor(int factor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Re-anchoring keeps virtual time continuous across a change of speed; while held, release
    // re-anchors instead.
    if (m_holds == 0) {
        m_startMs = nowLocked();
        m_start = std::chrono::steady_clock::now();
    }
    m_factor = factor;
}

bool FastClock::held() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holds > 0;
}

void FastClock::hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Freezes the current virtual time; a nested hold finds it already frozen and leaves it
    // unchanged.
    m_startMs = nowLocked();
    ++m_holds;
}

void FastClock::release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unmatched release is ignored, and only the last one restarts the anchor, so time goes on
    // from the frozen m_startMs.
    if (m_holds == 0 || --m_holds > 0)
        return;
    m_start = std::chrono::steady_clock::now();
}

uint32_t FastClock::waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                             const std::function<bool()>& ready) {
    // held() takes m_mutex, which is a different mutex from the waiter's lock.
    if (held()) {
        // Time stands still: a short real wait that stands for none.
        cv.wait_for(lock, std::chrono::microseconds(50), ready);
        return 0;
    }
    const int factor = m_factor.load();
    // The result is the virtual time consumed, or 0 when ready held. At factor 10 a step is at
    // most 5 * 10 = 50 virtual ms, so a 500 ms request waits 5000 µs of real time per step.
    const int64_t longest = WAIT_REAL_STEP.count() * factor;
    const auto step = static_cast<uint32_t>(std::min<int64_t>(ms, longest));
    return cv.wait_for(lock, std::chrono::microseconds(int64_t(step) * 1000 / factor), ready) ? 0 : step;
}

void StepClock::sleepMs(uint32_t ms) {
    // Any nonzero ms sleeps 100 µs, and 0 does not sleep.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min<uint32_t>(ms, 1) * 100));
}

uint32_t StepClock::waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t,
                             const std::function<bool()>& ready) {
    // Stands for no time at all: only the test's advance ends the wait.
    cv.wait_for(lock, std::chrono::milliseconds(1), ready);
    // Returning 0 means the caller's remaining time never shrinks.
    return 0;
}

std::string TempDir::file(const std::string& name) const {
    return m_path + "/" + name;
}

uint16_t freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 in the zeroed address lets the kernel choose a port, which getsockname then reads
    // back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeAll(const std::string& path, const std::string& data) {
    // Missing parent folders are created, and an existing file is truncated.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

void backdate(const std::string& path) {
    const time_t hourAgo = ::time(nullptr) - 3600;
    const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    // Both access and modification times are set; AT_SYMLINK_NOFOLLOW changes a link itself.
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the times of " + path);
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string thrownMessage(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// umask returns the previous mask, which the destructor puts back.
ScopedUmask::ScopedUmask(unsigned mask) : m_old(::umask(static_cast<mode_t>(mask))) {}

ScopedUmask::~ScopedUmask() {
    ::umask(static_cast<mode_t>(m_old));
}

void writeArgRecorder(const std::string& path, const std::string& recordPath, const std::string& extra) {
    // The record goes to a .tmp file that is then moved into place, so waitForFile never reads it
    // half written.
    writeAll(path, "#!/bin/sh\n" + extra +
                       "\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                       recordPath + ".tmp'\nmv '" + recordPath + ".tmp' '" + recordPath + "'\n");
    // Gives the script mode 0750.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string waitForFile(const std::string& path, int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A file that appears empty is indistinguishable from a timeout.
    return readAll(path);
}

namespace {

bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit, bool serve) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Serving comes before the check, so a hand-over that satisfies the condition counts in
        // the same round; the condition is always tested at least once, even with a zero limit.
        if (serve)
            plat::GuiDispatcher::instance().serve();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return pollUntil(condition, limit, false);
}

bool serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return pollUntil(condition, limit, true);
}

void serveUntilDoneOrAbort(const std::atomic<bool>& done, int limitMs) {
    if (!serveUntil([&] { return done.load(); }, std::chrono::milliseconds(limitMs))) {
        std::fprintf(stderr, "worker thread hangs; aborting the test run\n");
        std::abort();
    }
}

bool runOnWorkerServing(const std::function<void()>& fn, std::chrono::milliseconds limit) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // done and fn are captured by reference, so the join below must run before this frame
        // ends.
        fn();
        done = true;
    });
    const bool inTime = serveUntil([&] { return done.load(); }, limit);
    // Serving continues even after the limit; up to 5000 ms later the process aborts instead of
    // hanging.
    serveUntilDoneOrAbort(done, 5000); // the worker may be waiting for us: keep serving
    worker.join();
    return inTime;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
    // The old value is saved before the change, so the destructor restores it, or unsets the
    // variable if there was none.
    if (const char* old = std::getenv(m_name.c_str()))
        m_old = old;
    if (value)
        setenv(m_name.c_str(), value->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

ScopedTimeZone::ScopedTimeZone(const std::string& tz) {
    m_tz.emplace("TZ", tz);
    // tzset makes the C library re-read TZ.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    // Resetting first restores TZ before tzset re-reads it.
    m_tz.reset();
    tzset();
}

} // namespace kvtest
