#pragma once
// TCP client over POSIX sockets (IPv4): connect with a time-out, send all,
// read an exact number of bytes with a time-out, close. Every failure is
// raised as plat::ENetError, or its descendants ENetTimeout (nothing came in
// time) and ENetClosed (the peer closed the connection first).
//
// One thread drives a client at a time; callers that share one serialise
// their calls. The time-outs are real time: they are handed to poll().

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

/// What a caller needs of a TCP connection; a fake stands in for it in tests.
class ITcpClient {
public:
    virtual ~ITcpClient() = default;

    /// Connects to host (a name or dotted IPv4 address) and port within
    /// timeoutMs. A client that is open is closed first.
    virtual void connect(const std::string& host, int32_t port, uint32_t timeoutMs) = 0;
    /// Closes the connection; nothing when closed. Never raises.
    virtual void close() = 0;
    /// Open, and neither an error nor the peer's end of stream seen. Looks at
    /// the socket without taking any byte from it.
    virtual bool connected() = 0;
    /// Sends every byte, waiting at most timeoutMs for room in the socket.
    virtual void sendAll(const uint8_t* data, size_t count, uint32_t timeoutMs) = 0;
    /// Reads exactly count bytes into out, waiting at most timeoutMs for them.
    virtual void readExact(uint8_t* out, size_t count, uint32_t timeoutMs) = 0;

    /// A block sent as a 4-byte count in network byte order and that many bytes.
    struct LengthPrefixed {
        uint32_t count = 0;
        std::vector<uint8_t> bytes;
        /// The count was above the cap: the bytes were left unread.
        bool refused = false;
    };
    /// Reads the count, then the bytes when the count is at most maxCount;
    /// each of the two reads waits at most timeoutMs.
    LengthPrefixed readLengthPrefixed(uint32_t maxCount, uint32_t timeoutMs);
};

class TcpClient : public ITcpClient {
public:
    TcpClient() = default;
    ~TcpClient() override;
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    void connect(const std::string& host, int32_t port, uint32_t timeoutMs) override;
    void close() override;
    bool connected() override;
    void sendAll(const uint8_t* data, size_t count, uint32_t timeoutMs) override;
    void readExact(uint8_t* out, size_t count, uint32_t timeoutMs) override;

private:
    /// Waits for the events (POLLIN or POLLOUT) until the deadline; false on time-out.
    bool waitFor(short events, int64_t deadlineMs);
    [[noreturn]] void fail(const std::string& what, int err);

    int m_fd = -1;
    bool m_broken = false; ///< an error or the peer's end of stream was seen
};

} // namespace plat
