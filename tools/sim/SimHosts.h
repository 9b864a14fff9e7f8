#pragma once
// Transports for the simulated tool: an in-memory link (virtual time), the
// fake D2XX driver, and a pseudo-terminal pair served by a thread of its own
// (real time), whose slave path a serial link or a person can open.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace plat {
class FakeFtdiApi;
}

namespace kvsim {

class MemoryLink;
class SimDevice;

/// The tool answers on the link: what the program sends reaches the tool,
/// the tool's bytes arrive on the link (delays in plat::clock() time).
void attach(SimDevice& tool, MemoryLink& link);
/// The same over the fake D2XX driver (delays are not kept: bytes are queued
/// at once).
void attach(SimDevice& tool, plat::FakeFtdiApi& api);

/// A pseudo-terminal pair whose master side the simulated device plays (the
/// tool, or the modem pair in front of it).
class PtyHost {
public:
    explicit PtyHost(SimDevice& tool);
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    /// Opens the pair and starts serving; false (with error()) on failure.
    bool start();
    void stop();
    /// Path of the slave side ("/dev/pts/N").
    const std::string& slavePath() const { return m_slavePath; }
    /// Nothing is on its way between the two sides: no byte the other side
    /// wrote is still to be taken or handed to the device, and every reply
    /// of the device that is due has been written and read by the other
    /// side. A reply the device delays (its own working time) is not on its
    /// way until it is due. True once stopped. Any thread. It cannot see
    /// bytes still inside the pseudo-terminal (written by one side and not
    /// yet readable by the other): bytesTaken and bytesGiven tell those.
    bool idle();
    /// Bytes the other side wrote that the device has taken so far. Any
    /// thread.
    uint64_t bytesTaken() const { return m_taken.load(); }
    /// Bytes of the device's replies written to the other side so far. Any
    /// thread.
    uint64_t bytesGiven() const { return m_given.load(); }
    const std::string& error() const { return m_error; }

private:
    struct Pending {
        int64_t dueMs;
        std::string bytes;
    };
    void run();
    void setPassing(bool passing);

    SimDevice& m_tool;
    int m_master = -1;
    int m_slaveKeep = -1; ///< keeps the slave in raw mode and the master alive
    std::string m_slavePath;
    std::string m_error;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    /// Counted while m_passing is set, so that a look at a count and then
    /// at idle() misses no bytes.
    std::atomic<uint64_t> m_taken{0};
    std::atomic<uint64_t> m_given{0};
    std::mutex m_mutex;        ///< guards the fields below and the closing of the descriptors
    std::deque<Pending> m_out; ///< the device's replies, in order
    bool m_passing = false;    ///< bytes between the master and the device, either way
};

} // namespace kvsim
