/*
 * Runs the UDP listener. start() checks the configured addresses, binds a datagram socket and
 * starts run() on a receiver thread. That thread polls in short slices so stop() can end it, and
 * under the mutex it replaces the newest datagram with each one that passes the sender filter.
 * waitNewer() sleeps on the condition variable until a datagram with a higher sequence, a receive
 * failure or the stop shows up, up to a deadline on plat::clock(). start() copies the
 * configuration under the mutex, so setter calls take effect only at the next start(). The socket
 * descriptor is touched only by the owner's thread.
 */
#include "Platform/UdpReceiver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"

namespace plat {

namespace {

// inet_pton returns 1 only for numeric dotted IPv4 text, so host names and malformed text fail.
bool parseIPv4(const std::string& text, in_addr& out) {
    return ::inet_pton(AF_INET, text.c_str(), &out) == 1;
}

} // namespace

// Joins the receiver thread before the members it reads are destroyed.
UdpReceiver::~UdpReceiver() {
    stop();
}

void UdpReceiver::setLocalAddress(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_localAddress = address;
}

std::string UdpReceiver::localAddress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_localAddress;
}

void UdpReceiver::setSenderFilter(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_senderFilter = address;
}

std::string UdpReceiver::senderFilter() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_senderFilter;
}

// A descriptor of zero or above means a receiver is already running, so a second start() does
// nothing.
void UdpReceiver::start() {
    if (m_fd >= 0)
        return;
    // Copies both addresses under the lock so that bind() and the thread start run without holding
    // the mutex.
    std::string local, filter;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        local = m_localAddress;
        filter = m_senderFilter;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_port.load());
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // An empty local address keeps INADDR_ANY. A non-numeric address throws before any socket
    // exists, so nothing has to be closed.
    if (!local.empty() && !parseIPv4(local, addr.sin_addr))
        throw ENetError("Invalid local address for the UDP listener: " + local);
    in_addr sender{};
    if (!filter.empty() && !parseIPv4(filter, sender))
        throw ENetError("Invalid sender address for the UDP listener: " + filter);

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw ENetError(std::string("Unable to create a UDP socket: ") + errorText(errno));
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved first because close() may overwrite it.
        const int err = errno;
        ::close(fd);
        throw ENetError("Unable to listen on UDP port " + std::to_string(m_port.load()) + " at " +
                        (local.empty() ? std::string("all addresses") : local) + ": " + errorText(err));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_active = true;
        m_failure.clear();
        // Sequence numbers go on across restarts, so a reader's last
        // sequence never names a datagram of the new run.
        m_haveNewest = false;
        m_newest.bytes.clear();
        m_filtered = 0;
    }
    // m_fd is set only after bind succeeds. The thread gets its own copies of fd and the filter,
    // so it never reads the configuration fields.
    m_fd = fd;
    m_stop = false;
    const bool filtered = !filter.empty();
    // sender.s_addr stays in network byte order, the same order as the from.sin_addr.s_addr it is
    // compared with.
    m_thread = std::thread([this, fd, filtered, sender] { run(fd, filtered, sender.s_addr); });
}

// Clears m_active and notifies first, so a reader blocked in waitNewer() throws at once instead of
// waiting out its timeout. The thread notices m_stop within one RECEIVER_SLICE_MS poll. The socket
// is closed only after the join, so the thread never polls a closed descriptor. When already
// stopped, every step does nothing.
void UdpReceiver::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_active = false;
    }
    m_changed.notify_all();
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool UdpReceiver::isActive() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

// m_haveNewest is cleared at start() while the counter keeps running, so 0 reports "none yet"
// rather than a real sequence.
uint64_t UdpReceiver::lastSequence() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_haveNewest ? m_newest.sequence : 0;
}

uint64_t UdpReceiver::filteredCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_filtered;
}

// The deadline is fixed once, so each wake-up shortens the next wait rather than restarting the
// timeout. A datagram newer than afterSequence is returned even after a failure or stop. Example:
// afterSequence 5 with newest 6 returns a copy at once; with newest 5 and 200 ms, it returns
// nullopt once the 200 ms have passed.
std::optional<UdpDatagram> UdpReceiver::waitNewer(uint64_t afterSequence, uint32_t timeoutMs) {
    const int64_t deadline = clock().nowMs() + timeoutMs;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_haveNewest && m_newest.sequence > afterSequence)
            return m_newest;
        if (!m_failure.empty())
            throw ENetError(m_failure);
        if (!m_active)
            throw ENetError("UDP listener stopped");
        const int64_t left = deadline - clock().nowMs();
        if (left <= 0)
            return std::nullopt;
        // The predicate repeats the loop's three exit conditions. The loop checks them all again
        // after the wait, however the wait ended.
        waitFor(m_changed, lock, static_cast<uint32_t>(left), [&] {
            return (m_haveNewest && m_newest.sequence > afterSequence) || !m_failure.empty() || !m_active;
        });
    }
}

void UdpReceiver::run(int fd, bool filtered, uint32_t senderAddress) {
    // 65536 bytes hold any UDP payload over IPv4, so MSG_TRUNC below reports the true length of
    // each datagram.
    std::vector<uint8_t> buffer(65536);
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll just loops back to check m_stop.
        const int r = ::poll(&p, 1, RECEIVER_SLICE_MS);
        if (r == 0 || (r < 0 && errno == EINTR))
            continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // A poll error skips recvfrom and keeps poll's errno. MSG_TRUNC makes recvfrom return the
        // datagram's full length, and MSG_DONTWAIT stops it from blocking if the readiness has
        // gone.
        const ssize_t n = r < 0 ? -1
                                : ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            // Would-block and interrupts are retried. Any other error stores m_failure, wakes
            // readers so they throw it, and ends the thread while m_active stays true.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failure = std::string("UDP receive failed: ") + errorText(errno);
            }
            m_changed.notify_all();
            return;
        }
        // The guard covers the filter count and the whole update, so readers never see half a
        // datagram. continue releases it at the end of the pass.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (filtered && from.sin_addr.s_addr != senderAddress) {
            ++m_filtered;
            continue;
        }
        char senderText[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, senderText, sizeof senderText);
        const size_t full = static_cast<size_t>(n);
        // Example: a 5000-byte datagram gives n 5000, keeps 4095 bytes (MAX_DATAGRAM) and sets
        // fullSize 5000.
        const size_t kept = std::min({full, buffer.size(), MAX_DATAGRAM});
        m_newest.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(kept));
        m_newest.fullSize = full;
        m_newest.sender = senderText;
        // Each datagram replaces the previous one, so a reader that looks late sees the sequence
        // jump by more than one.
        ++m_newest.sequence;
        m_haveNewest = true;
        m_changed.notify_all();
    }
}

} // namespace plat
