#pragma once
// The simulated 4G wireline unit: sends its binary depth packets as UDP
// datagrams to a host and port (loopback by default), every period on
// plat::clock() while running, or one at a time on request. It can also send
// short datagrams, packets of an unknown version (a stray sender) and fall
// silent. Thread-safe.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/Depth/CableModel.h"

namespace kvsim {

struct Wireline4GConfig {
    std::string host = "127.0.0.1";
    uint16_t port = 7536;
    uint16_t version = 4;       ///< 1 to 4; below 3 the tension sits in the old place
    uint16_t scale = 100;       ///< divisor of depth and speed; 0 = whole units
    bool metric = true;         ///< metres and kilograms, else feet and pounds
    uint32_t tensionScale = 10; ///< divisor of the tension (versions 3 and 4)
    uint32_t periodMs = 100;
};

class Wireline4GSim {
public:
    explicit Wireline4GSim(Wireline4GConfig config = {});
    ~Wireline4GSim();
    Wireline4GSim(const Wireline4GSim&) = delete;
    Wireline4GSim& operator=(const Wireline4GSim&) = delete;

    /// One packet for the state, as the unit lays it out; the bytes the
    /// reader does not look at carry a filler pattern.
    static std::vector<uint8_t> buildPacket(const CableState& state, const Wireline4GConfig& config);

    CableModel& cable() { return m_cable; }
    Wireline4GConfig config() const;
    void setConfig(const Wireline4GConfig& config);
    void setSilent(bool silent) { m_silent = silent; }

    /// Sends one packet of the current state now; false when the send failed.
    bool sendPacket();
    /// Sends any bytes as one datagram.
    bool sendDatagram(const std::vector<uint8_t>& bytes);
    /// A datagram of the first bytes of a packet only.
    bool sendShort(size_t bytes);
    /// A whole packet whose version field holds this value.
    bool sendStray(uint16_t version);

    /// Sends a packet every period until stop(); false (with error()) when
    /// no socket can be made.
    bool start();
    void stop();
    const std::string& error() const { return m_error; }
    uint64_t packetsSent() const { return m_sent.load(); }

private:
    bool openSocket();
    void run();

    CableModel m_cable;
    mutable std::mutex m_mutex; ///< guards the configuration and the socket
    Wireline4GConfig m_config;
    int m_fd = -1;
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_sent{0};
    std::string m_error;
    std::thread m_thread;
};

} // namespace kvsim
