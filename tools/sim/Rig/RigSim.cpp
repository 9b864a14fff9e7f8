/*
 * Serves a simulated rig controller over TCP for tests. An accept thread owns the listening socket
 * and starts one thread per connection; each connection thread reads fixed-size requests, records
 * them, moves or reads the three axis positions and writes length-prefixed replies. Requests,
 * positions, connections, listener state and the fault window share m_mutex. m_changed wakes
 * callers waiting for requests, for the listener to follow setFault(), or for stop. A fault
 * changes the replies to a window of requests numbered from the first one recorded, or, for
 * RefuseConnection, keeps the listener closed.
 */
#include "tools/sim/Rig/RigSim.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DeviceLibrary/Codec/LittleEndian.h"

namespace kvsim {

namespace {

// Every blocking wait polls in steps of this length, so a stop is noticed within about one step.
constexpr int kPollStepMs = 20;

struct FaultName {
    RigFault fault;
    const char* name;
};

// This one table serves both directions of the name lookup; a fault missing from it is named
// "none".
constexpr FaultName kFaultNames[] = {
    {RigFault::None, "none"},
    {RigFault::FailMove, "failmove"},
    {RigFault::WrongCount, "wrongcount"},
    {RigFault::HugeCount, "hugecount"},
    {RigFault::NoReply, "noreply"},
    {RigFault::LateReply, "latereply"},
    {RigFault::CloseMidReply, "closemidreply"},
    {RigFault::WrongAxis, "wrongaxis"},
    {RigFault::RefuseConnection, "refuse"},
};

// The count in front of a reply goes out big-endian, while the fields inside the reply are
// little-endian.
void putBigEndian32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// MSG_NOSIGNAL turns a send to a closed peer into an error instead of a signal. Interrupted sends
// are retried, and a send of 0 bytes counts as failure.
bool sendAll(int fd, const uint8_t* data, size_t count) {
    size_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::send(fd, data + sent, count - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

/// The reply as the rig-control program lays it out: the 38 bytes after
/// their count; fields at 0 (length), 6 (response), 8 (flags), 10 (return),
/// 12 (axis) and 14 (position).
std::array<uint8_t, RIG_REPLY_SIZE> makeReply(uint16_t response, uint16_t flags, uint16_t returnCode,
                                              uint16_t axis, double position) {
    std::array<uint8_t, RIG_REPLY_SIZE> reply{};
    lePut<uint32_t>(&reply[0], RIG_REPLY_SIZE);
    lePut<uint16_t>(&reply[6], response);
    lePut<uint16_t>(&reply[8], flags);
    lePut<uint16_t>(&reply[10], returnCode);
    lePut<uint16_t>(&reply[12], axis);
    lePut<double>(&reply[14], position);
    return reply;
}

} // namespace

const char* rigFaultName(RigFault fault) {
    for (const FaultName& f : kFaultNames)
        if (f.fault == fault)
            return f.name;
    return "none";
}

// On an unknown name, fault is left as it was.
bool rigFaultFromName(const std::string& name, RigFault& fault) {
    for (const FaultName& f : kFaultNames)
        if (name == f.name) {
            fault = f.fault;
            return true;
        }
    return false;
}

RigSim::RigSim(RigSimConfig config)
    : m_config(std::move(config)), m_positions{m_config.azimuth, m_config.dip, m_config.toolFace} {}

RigSim::~RigSim() {
    stop();
}

std::string RigSim::error() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

// Callers hold m_mutex. Once a port is known it is reused, so reopening after RefuseConnection
// keeps the same port. A configured port of 0 lets the system pick one, which getsockname() then
// reads back into m_port.
bool RigSim::openListener() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port.load() != 0 ? m_port.load() : m_config.port);
    if (::inet_pton(AF_INET, m_config.bindAddress.c_str(), &address.sin_addr) != 1) {
        m_error = "not an IPv4 address: " + m_config.bindAddress;
        ::close(fd);
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        m_error = std::string("bind/listen: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
    m_port.store(ntohs(address.sin_port));
    m_listenFd = fd;
    m_listening = true;
    m_error.clear();
    return true;
}

void RigSim::closeListener() {
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    m_listening = false;
}

bool RigSim::start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_acceptThread.joinable())
        return true;
    m_stop = false;
    if (!openListener())
        return false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void RigSim::stop() {
    // Setting the flag first makes the accept loop, the reads and the pauses all end within one
    // poll step.
    m_stop = true;
    m_changed.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // The accept thread has been joined by now, so no connection can be added after the swap. The
    // joins happen without the lock, which serve() still needs.
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto& c : connections)
        if (c->thread.joinable())
            c->thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // closeListener() is harmless after the accept loop has already closed the listener, because
    // the descriptor is set to -1.
    closeListener();
}

void RigSim::setFault(RigFault fault, int count, int after) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_fault = fault;
    // The window counts zero-based request numbers. Example: with 5 requests recorded, after=2 and
    // count=3, requests 7, 8 and 9 get the fault. A negative after counts as 0, and a count of 0
    // or less leaves the window open-ended.
    m_faultFrom = m_requests.size() + static_cast<size_t>(std::max(after, 0));
    m_faultTo = count > 0 ? m_faultFrom + static_cast<size_t>(count) : 0;
    m_wantListening = fault != RigFault::RefuseConnection;
    if (!m_acceptThread.joinable()) {
        // With no accept thread running, the listener is closed directly here.
        if (!m_wantListening)
            closeListener();
        return;
    }
    // The accept thread owns the listener: wait until it has followed.
    m_changed.wait_for(lock, std::chrono::seconds(5),
                       [this] { return m_listening == m_wantListening || m_stop || !m_error.empty(); });
}

RigFault RigSim::faultFor(size_t number) {
    // RefuseConnection acts only on the listener and never changes a reply.
    if (m_fault == RigFault::None || m_fault == RigFault::RefuseConnection)
        return RigFault::None;
    if (number < m_faultFrom || (m_faultTo != 0 && number >= m_faultTo))
        return RigFault::None;
    return m_fault;
}

std::vector<RigRequest> RigSim::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t RigSim::requestCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

bool RigSim::waitForRequests(size_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= n; });
}

double RigSim::position(uint16_t axis) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return axis >= 1 && axis <= 3 ? m_positions[axis - 1] : 0;
}

void RigSim::setPosition(uint16_t axis, double degrees) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (axis >= 1 && axis <= 3)
        m_positions[axis - 1] = degrees;
}

bool RigSim::waitForConnections(int n, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // m_accepted counts every connection ever accepted and never goes down, while m_open below
    // counts those still being served. Both are read without the lock.
    while (m_accepted.load() < n) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool RigSim::waitForNoConnection(int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_open.load() > 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool RigSim::pause(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns false if stop arrives during the wait and true after the full time. Other
    // notifications only re-check the predicate.
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

// Finished connections are moved out under the lock and joined outside it. serve() sets done as
// its last step, so each of these joins is quick.
void RigSim::reapFinished() {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if ((*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c->thread.joinable())
            c->thread.join();
}

void RigSim::acceptLoop() {
    while (!m_stop.load()) {
        int listenFd;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Listener changes asked for by setFault() are applied here, and setFault() is then
            // woken.
            if (m_wantListening != m_listening) {
                if (m_wantListening)
                    openListener();
                else
                    closeListener();
                m_changed.notify_all();
            }
            listenFd = m_listenFd;
        }
        reapFinished();
        // While refusing, the loop only sleeps, but it still reaps connections and watches m_stop.
        if (listenFd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollStepMs));
            continue;
        }
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, kPollStepMs) <= 0)
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Connection numbers start at 1. The object lives on the heap, so the reference handed to
        // the thread stays valid until reapFinished() removes it after done.
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->index = ++m_accepted;
        ++m_open;
        Connection& c = *connection;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connections.push_back(std::move(connection));
        }
        c.thread = std::thread([this, &c] { serve(c); });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    closeListener();
}

// Waits in poll steps so that a stop ends a blocked read. A peer that closes makes recv() return
// 0, which counts as failure.
bool RigSim::readFull(int fd, uint8_t* out, size_t count) {
    size_t got = 0;
    while (got < count) {
        if (m_stop.load())
            return false;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, kPollStepMs);
        if (rc == 0 || (rc < 0 && errno == EINTR))
            continue;
        if (rc < 0)
            return false;
        const ssize_t n = ::recv(fd, out + got, count - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

void RigSim::serve(Connection& connection) {
    const int fd = connection.fd;
    for (;;) {
        RigRequest request;
        request.connection = connection.index;
        // A peer that closes or a stop ends the connection between requests.
        if (!readFull(fd, request.bytes.data(), request.bytes.size()))
            break;
        const uint8_t* b = request.bytes.data();
        // Fields are read at fixed little-endian offsets: length 0, header 4, type 6, axis 8,
        // target 10, speed 18, acceleration 26, tolerance 34, trailer 50.
        request.length = leGet<uint32_t>(b + 0);
        request.header = leGet<uint16_t>(b + 4);
        request.type = leGet<uint16_t>(b + 6);
        request.axis = leGet<uint16_t>(b + 8);
        request.target = leGet<double>(b + 10);
        request.speed = leGet<double>(b + 18);
        request.acceleration = leGet<double>(b + 26);
        request.tolerance = leGet<double>(b + 34);
        request.trailer = leGet<uint32_t>(b + 50);

        RigFault fault;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The fault is chosen by this request's zero-based number before it is recorded, so it
            // lines up with the window set in setFault().
            fault = faultFor(m_requests.size());
            m_requests.push_back(request);
        }
        m_changed.notify_all();

        const bool axisKnown = request.axis >= 1 && request.axis <= 3;
        uint16_t flags = 0;
        uint16_t returnCode = 0;
        if (request.type == TYPE_SET_POSITION) {
            // A move takes moveTimeMs; a stop during that time ends the connection without a
            // reply.
            if (!pause(m_config.moveTimeMs))
                break;
            // A failed move leaves the position unchanged, and the reply carries the current one.
            if (fault == RigFault::FailMove || !axisKnown) {
                flags = 1;
                returnCode = 1;
            } else {
                setPosition(request.axis, request.target);
            }
        } else if (request.type != TYPE_GET_POSITION || !axisKnown) {
            flags = 0xFF;
            returnCode = 2;
        }
        const uint16_t replyAxis =
            fault == RigFault::WrongAxis ? static_cast<uint16_t>(request.axis % 3 + 1) : request.axis;
        const auto reply = makeReply(request.type, flags, returnCode, replyAxis, position(request.axis));

        std::vector<uint8_t> out(4);
        putBigEndian32(out.data(), RIG_REPLY_SIZE);
        out.insert(out.end(), reply.begin(), reply.end());
        bool closeAfter = false;
        switch (fault) {
        case RigFault::NoReply:
            // The request stays recorded and the connection stays open for the next one, but
            // nothing is sent.
            continue;
        case RigFault::LateReply:
            if (!pause(m_config.lateReplyMs))
                closeAfter = true;
            break;
        case RigFault::WrongCount:
            // The count claims two more bytes, and two zero bytes are appended to match it.
            putBigEndian32(out.data(), RIG_REPLY_SIZE + 2);
            out.resize(out.size() + 2, 0);
            break;
        case RigFault::HugeCount:
            putBigEndian32(out.data(), 0xFFFFFFF0u);
            // Only the count goes out, with no reply body after it.
            out.resize(4);
            break;
        case RigFault::CloseMidReply:
            // The count and the first 10 bytes of the reply go out, and then the connection is
            // closed.
            out.resize(4 + 10);
            closeAfter = true;
            break;
        default:
            break;
        }
        if (m_stop.load() || !sendAll(fd, out.data(), out.size()) || closeAfter)
            break;
    }
    ::close(fd);
    // done is set last so that the reaper joins only a thread that has already given up its socket
    // and its count.
    --m_open;
    connection.done = true;
}

} // namespace kvsim
