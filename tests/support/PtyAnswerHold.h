#pragma once
// A fast test clock held while a simulated device on a pseudo-terminal
// answers the program at once: from each write of the program's serial
// port until the host is idle again (the device has taken the bytes and the
// program has read what it answered). The bytes are counted on both sides:
// the pseudo-terminal keeps written bytes for a moment where neither side
// sees them, nor the host's look at its queues. On a clock many times
// faster than real time the program's wait for an answer lasts a fraction
// of its length in real time, which a loaded machine can spend before the
// host's and the program's threads have run; held, the clock lets no such
// wait run out.
// The port ends the hold as the program reads the last byte of an answer,
// before the program goes on (to a pause of its own, say); a watcher ends
// it when the device answers nothing. Stretches in which only a time-out
// can end a wait (a silent device, a device at its own delayed work) pass
// on the fast clock as before. Header only; the including test links the
// simulators.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Hardware/SerialPort.h"
#include "support/TestSupport.h"
#include "tools/sim/SimHosts.h"

namespace kvtest {

class PtyAnswerHold {
public:
    /// A hold ends once nothing has moved on the line for this long (real
    /// time): an answer the program leaves unread while it waits for its
    /// clock stops that clock for no longer. A thread of a loaded machine
    /// is not held back that long.
    static constexpr std::chrono::milliseconds STALL_LIMIT{2000};

    explicit PtyAnswerHold(FastClock& clock) : m_clock(clock), m_watcher([this] { watch(); }) {}
    ~PtyAnswerHold() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_watcher.join();
        if (m_held)
            m_clock.release();
    }
    PtyAnswerHold(const PtyAnswerHold&) = delete;
    PtyAnswerHold& operator=(const PtyAnswerHold&) = delete;

    /// The host serving the line from now on (null: none); set to null
    /// before the host goes.
    void setHost(kvsim::PtyHost* host) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_host = host;
        // The bytes on this host's line are counted from here.
        m_takenBase = host ? host->bytesTaken() : 0;
        m_givenBase = host ? host->bytesGiven() : 0;
        m_written = m_read = 0;
    }
    /// A serial port whose writes hold the clock, for the link's port
    /// factory. It must not outlive this object.
    std::unique_ptr<plat::ISerialPort> makePort() { return std::make_unique<Port>(*this); }

private:
    /// The real serial port, telling of each write.
    class Port : public plat::ISerialPort {
    public:
        explicit Port(PtyAnswerHold& hold) : m_hold(hold) {}
        void setDeviceName(const std::string& name) override { m_port.setDeviceName(name); }
        std::string deviceName() const override { return m_port.deviceName(); }
        void setBaudRate(uint32_t baud) override { m_port.setBaudRate(baud); }
        void setTimeouts(uint32_t readMs, uint32_t writeMs) override { m_port.setTimeouts(readMs, writeMs); }
        void open() override { m_port.open(); }
        void close() override { m_port.close(); }
        bool isOpen() const override { return m_port.isOpen(); }
        uint32_t inputCount() override {
            const uint32_t n = m_port.inputCount();
            m_hold.afterRead(false);
            return n;
        }
        void purgeInput() override {
            const uint64_t given = m_hold.given();
            m_port.purgeInput();
            m_hold.afterPurge(given);
        }
        bool readByte(uint8_t& b) override {
            const bool got = m_port.readByte(b);
            m_hold.afterRead(got);
            return got;
        }
        bool readByteWithin(uint8_t& b, uint32_t waitMs) override {
            const bool got = m_port.readByteWithin(b, waitMs);
            m_hold.afterRead(got);
            return got;
        }
        void write(const uint8_t* data, size_t count) override {
            Writing writing(m_hold);
            m_port.write(data, count);
            writing.wrote(count);
        }
        bool isDevicePresent() override { return m_port.isDevicePresent(); }

    private:
        PtyAnswerHold& m_hold;
        plat::SerialPort m_port;
    };

    /// Holds the clock for a write; the watcher may end the hold only once
    /// the bytes are on the line (or the write failed).
    struct Writing {
        explicit Writing(PtyAnswerHold& hold) : m_hold(hold) {
            std::lock_guard<std::mutex> lock(m_hold.m_mutex);
            ++m_hold.m_writes;
            m_hold.m_moved = std::chrono::steady_clock::now();
            if (!m_hold.m_held) {
                m_hold.m_clock.hold();
                m_hold.m_held = true;
            }
        }
        ~Writing() {
            std::lock_guard<std::mutex> lock(m_hold.m_mutex);
            --m_hold.m_writes;
        }
        /// The bytes are on the line.
        void wrote(size_t count) {
            std::lock_guard<std::mutex> lock(m_hold.m_mutex);
            m_hold.m_written += count;
        }
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;
        PtyAnswerHold& m_hold;
    };

    /// After a look at the program's side of the line (got: a byte was
    /// read): ends the hold once no write is under way and the host is
    /// idle, at once, before the program goes on.
    void afterRead(bool got) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (got) {
            m_moved = std::chrono::steady_clock::now();
            ++m_read;
        }
        endHoldIf(false);
    }
    /// The bytes the host has given so far on this line.
    uint64_t given() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_host ? m_host->bytesGiven() - m_givenBase : m_read;
    }
    /// After the program dropped its input: what the host had given before
    /// counts as read. A byte given meanwhile and dropped stays uncounted,
    /// which only keeps a hold until the stall limit.
    void afterPurge(uint64_t givenBefore) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_read = std::max(m_read, givenBefore);
        endHoldIf(false);
    }
    /// The caller holds m_mutex.
    void endHoldIf(bool overLimit) {
        if (m_held && m_writes == 0 && (!m_host || overLimit || settled())) {
            m_clock.release();
            m_held = false;
        }
    }
    /// The device has taken every byte the program wrote, has no answer on
    /// its way, and the program has read every byte the device gave: in
    /// this order, so that bytes moving meanwhile are seen at one of the
    /// looks. The caller holds m_mutex.
    bool settled() {
        return m_host->bytesTaken() - m_takenBase >= m_written && m_host->idle() &&
               m_host->bytesGiven() - m_givenBase <= m_read;
    }
    /// Ends the hold of a device that answers nothing, and of an answer
    /// that stays unread.
    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            endHoldIf(std::chrono::steady_clock::now() - m_moved > STALL_LIMIT);
            m_changed.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stop; });
        }
    }

    FastClock& m_clock;
    std::mutex m_mutex; ///< guards the fields below
    std::condition_variable m_changed;
    kvsim::PtyHost* m_host = nullptr;
    uint64_t m_takenBase = 0; ///< the host's counts when it was set
    uint64_t m_givenBase = 0;
    uint64_t m_written = 0; ///< bytes the program wrote on the host's line
    uint64_t m_read = 0;    ///< bytes the program read (or dropped) from it
    int m_writes = 0;
    bool m_held = false;
    std::chrono::steady_clock::time_point m_moved; ///< the program's last write or byte read
    bool m_stop = false;
    std::thread m_watcher; ///< last: starts once the fields are set
};

} // namespace kvtest
