/*
 * Implements a blocking-style TCP client on top of a non-blocking IPv4 socket. Each call loops
 * over send or recv, and whenever the socket has no room or no data it sleeps in poll() until a
 * deadline fixed once at the start of that call. The shared state is m_fd and m_broken: connect
 * sets both, close resets both, and any error, reset or end of stream sets m_broken so that
 * connected() answers false without probing the socket. readLengthPrefixed uses only the
 * interface's readExact, so it works over any ITcpClient.
 */
#include "Platform/TcpClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Exceptions.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

namespace plat {

namespace {

// The socket waits are real waits on the operating system, so they run on
// the steady clock, not on the injectable one (a test clock would never move
// while poll() sleeps).
int64_t steadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The count and the body are two separate readExact calls, each with a fresh timeoutMs. So a full
// block can take up to twice timeoutMs.
ITcpClient::LengthPrefixed ITcpClient::readLengthPrefixed(uint32_t maxCount, uint32_t timeoutMs) {
    LengthPrefixed block;
    uint8_t prefix[4];
    readExact(prefix, sizeof prefix, timeoutMs);
    // Big-endian decoding: prefix bytes 00 00 01 02 give 0x00000102 = 258.
    block.count = (uint32_t{prefix[0]} << 24) | (uint32_t{prefix[1]} << 16) | (uint32_t{prefix[2]} << 8) |
                  uint32_t{prefix[3]};
    // On a refused block the count is still returned, but the body stays in the stream. The next
    // read would start inside it.
    if (block.count > maxCount) {
        block.refused = true;
        return block;
    }
    block.bytes.resize(block.count);
    // A zero count yields an empty block without calling readExact.
    if (block.count > 0)
        readExact(block.bytes.data(), block.count, timeoutMs);
    return block;
}

TcpClient::~TcpClient() {
    close();
}

// Marks the connection unusable before raising, so connected() reports false afterwards.
void TcpClient::fail(const std::string& what, int err) {
    m_broken = true;
    throw ENetError(what + ": " + errorText(err));
}

// Closing first means a failed connect always leaves the client closed, with m_fd at -1.
void TcpClient::connect(const std::string& host, int32_t port, uint32_t timeoutMs) {
    close();
    if (port <= 0 || port > 65535)
        throw ENetError("Invalid port " + intToStr(port));

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = intToStr(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0 || !found)
        throw ENetError("Cannot resolve host \"" + host + "\": " + ::gai_strerror(rc));
    sockaddr_in address{};
    // Only the first address found is used, and the copy is capped at sockaddr_in so a longer
    // ai_addrlen cannot overrun it.
    std::memcpy(&address, found->ai_addr, std::min<size_t>(sizeof address, found->ai_addrlen));
    ::freeaddrinfo(found);

    // The socket is non-blocking from the start. All waiting goes through poll() with a deadline
    // rather than blocking in the kernel.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw ENetError(std::string("Cannot create a socket: ") + errorText(errno));
    // Stored before connecting, because waitFor polls m_fd.
    m_fd = fd;
    m_broken = false;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    // Closes before throwing, so every failed connect leaves no socket open.
    auto failAndClose = [this](const std::string& what, int err) {
        const std::string text = what + ": " + errorText(err);
        close();
        throw ENetError(text);
    };
    // On a non-blocking socket, a connect still under way returns EINPROGRESS. Any other errno is
    // a real failure.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            failAndClose("Cannot connect to " + host + ":" + service, errno);
        // Writability only says the attempt has finished. The getsockopt below tells success from
        // failure.
        if (!waitFor(POLLOUT, steadyNowMs() + timeoutMs)) {
            close();
            throw ENetTimeout("Connect to " + host + ":" + service + " timed out");
        }
        // SO_ERROR holds the outcome of the connect that was in progress, with 0 meaning
        // connected.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        if (err != 0)
            failAndClose("Cannot connect to " + host + ":" + service, err);
    }
}

// Safe to call repeatedly. It also clears m_broken so the next connect starts fresh.
void TcpClient::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_broken = false;
}

bool TcpClient::connected() {
    if (m_fd < 0 || m_broken)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    // A zero timeout makes this a probe. No event, and also a failing poll, both count as still
    // open.
    if (::poll(&p, 1, 0) <= 0)
        return true; // nothing to tell: still open
    if (p.revents & (POLLERR | POLLNVAL)) {
        m_broken = true;
        return false;
    }
    // Readable: either bytes wait (still connected) or the peer has ended
    // the stream. Peeking tells them apart without taking a byte.
    uint8_t byte;
    const ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
        return true;
    m_broken = true;
    return false;
}

// The deadline is absolute, so retries after EINTR do not extend the total wait. A deadline
// already reached returns false before polling at all.
bool TcpClient::waitFor(short events, int64_t deadlineMs) {
    for (;;) {
        const int64_t left = deadlineMs - steadyNowMs();
        if (left <= 0)
            return false;
        pollfd p{m_fd, events, 0};
        // Each poll sleeps at most 60000 ms and the loop recomputes what is left, which keeps the
        // int argument in range.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 60000)));
        if (rc > 0)
            return true; // ready, or an error the following call reports
        if (rc < 0 && errno != EINTR)
            fail("Cannot wait on the socket", errno);
    }
}

void TcpClient::sendAll(const uint8_t* data, size_t count, uint32_t timeoutMs) {
    if (m_fd < 0)
        throw ENetClosed("Not connected");
    // One deadline covers the whole block, not each chunk. With timeoutMs 0, any wait for room
    // times out at once.
    const int64_t deadline = steadyNowMs() + timeoutMs;
    size_t sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE signal.
        const ssize_t n = ::send(m_fd, data + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, deadline)) {
                m_broken = true; // part of the block may have gone out
                throw ENetTimeout("Send timed out");
            }
            continue;
        }
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
            m_broken = true;
            throw ENetClosed(std::string("Connection closed by the peer: ") + errorText(errno));
        }
        // A send returning 0 has no errno, so EIO is reported instead.
        fail("Cannot send", n < 0 ? errno : EIO);
    }
}

void TcpClient::readExact(uint8_t* out, size_t count, uint32_t timeoutMs) {
    if (m_fd < 0)
        throw ENetClosed("Not connected");
    const int64_t deadline = steadyNowMs() + timeoutMs;
    size_t got = 0;
    while (got < count) {
        // Bytes already copied into out stay consumed if a later wait times out.
        const ssize_t n = ::recv(m_fd, out + got, count - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        // recv returning 0 means the peer ended the stream. The message says how many bytes
        // arrived, e.g. 3 of 8.
        if (n == 0) {
            m_broken = true;
            throw ENetClosed("Connection closed by the peer after " + intToStr(static_cast<int64_t>(got)) +
                             " of " + intToStr(static_cast<int64_t>(count)) + " bytes");
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Unlike a send timeout, a read timeout does not mark the connection broken.
            if (!waitFor(POLLIN, deadline))
                throw ENetTimeout("Read timed out after " + intToStr(timeoutMs) + " ms");
            continue;
        }
        if (errno == ECONNRESET) {
            m_broken = true;
            throw ENetClosed(std::string("Connection reset by the peer: ") + errorText(errno));
        }
        fail("Cannot read", errno);
    }
}

} // namespace plat
