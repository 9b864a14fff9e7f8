#pragma once
// A UDP listener: one receiver thread takes every datagram that arrives on
// the bound port and keeps the newest one with a sequence number; readers on
// other threads wait (on plat::clock()) for a datagram newer than the last
// they saw. The stand-in for the UDP server component of the depth encoders.
//
// IPv4. The local address to bind to is configurable (empty: all
// interfaces), and a sender filter (empty: anyone) drops datagrams from
// other hosts. Configure while stopped; start() and stop() come from the
// owner's thread, waitNewer() from another one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat {

struct UdpDatagram {
    std::vector<uint8_t> bytes; ///< at most UdpReceiver::MAX_DATAGRAM bytes
    size_t fullSize = 0;        ///< size as sent (larger than bytes when cut)
    std::string sender;         ///< sender's address ("127.0.0.1")
    uint64_t sequence = 0;      ///< grows by one a datagram for the life of the receiver
};

class UdpReceiver {
public:
    /// Bytes kept of one datagram (the receive buffer of the encoders).
    static constexpr size_t MAX_DATAGRAM = 4095;
    /// Longest single wait of the receiver thread, so stop() ends it soon.
    static constexpr int RECEIVER_SLICE_MS = 100;

    UdpReceiver() = default;
    ~UdpReceiver();
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    void setPort(uint16_t port) { m_port = port; }
    uint16_t port() const { return m_port.load(); }
    /// Numeric IPv4 address to bind to; empty = all interfaces.
    void setLocalAddress(const std::string& address);
    std::string localAddress() const;
    /// Numeric IPv4 address whose datagrams alone are taken; empty = any.
    void setSenderFilter(const std::string& address);
    std::string senderFilter() const;

    /// Binds and starts the receiver thread; raises ENetError (bad address,
    /// port in use). Nothing when active.
    void start();
    /// Stops the thread and closes the socket; a waiting reader ends with
    /// ENetError. Nothing when stopped.
    void stop();
    bool isActive() const;

    /// Sequence of the newest datagram taken since start() (0: none).
    uint64_t lastSequence() const;
    /// Datagrams dropped by the sender filter since start().
    uint64_t filteredCount() const;
    /// The newest datagram once there is one with a sequence above
    /// afterSequence; none when none came within timeoutMs. Raises
    /// ENetError when the receiver is stopped or failed.
    std::optional<UdpDatagram> waitNewer(uint64_t afterSequence, uint32_t timeoutMs);

private:
    void run(int fd, bool filtered, uint32_t senderAddress);

    std::atomic<uint16_t> m_port{0};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_fd = -1; ///< owner's thread only

    mutable std::mutex m_mutex;        ///< guards the fields below
    std::condition_variable m_changed; ///< a datagram, a failure, the stop
    std::string m_localAddress;
    std::string m_senderFilter;
    bool m_active = false;
    std::string m_failure;
    UdpDatagram m_newest;
    bool m_haveNewest = false;
    uint64_t m_filtered = 0;
};

} // namespace plat
