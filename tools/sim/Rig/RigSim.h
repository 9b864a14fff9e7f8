#pragma once
// A simulated calibration rig: the rig-control program's side of the TCP
// link. It listens on a loopback port, serves several connections at once
// (one thread each), keeps the three axis positions, answers position reads
// and moves (a move takes a configurable time), records every request and
// injects faults on request. Its waits are real time: it serves real sockets.
//
// The request and reply layouts are decoded here from the byte offsets
// directly, not through the program's own message code, so a test through
// the simulator checks the program's bytes against a second reading.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvsim {

enum class RigFault {
    None,
    FailMove,         ///< moves answer flags 1 and the axis stays where it is
    WrongCount,       ///< the reply comes with a count of 40 (38 bytes and two more)
    HugeCount,        ///< a count of 0xFFFFFFF0 and nothing after it
    NoReply,          ///< the request is never answered (the connection stays open)
    LateReply,        ///< the reply comes lateReplyMs after it is due
    CloseMidReply,    ///< the count and 10 bytes, then the connection is closed
    WrongAxis,        ///< the reply names another axis than the request
    RefuseConnection, ///< no listener: connection attempts are refused
};

/// The fault's name as the simulator program spells it ("failmove", ...).
const char* rigFaultName(RigFault fault);
/// False when the name is unknown.
bool rigFaultFromName(const std::string& name, RigFault& fault);

struct RigSimConfig {
    std::string bindAddress = "127.0.0.1";
    /// 0: any free port (tests); port() tells which.
    uint16_t port = 43843;
    /// Time from a move request to its reply.
    uint32_t moveTimeMs = 2000;
    /// Extra delay of a reply under RigFault::LateReply.
    uint32_t lateReplyMs = 25000;
    double azimuth = 0;
    double dip = 0;
    double toolFace = 0;
};

/// Sizes on the wire: a request, and a reply after its 4-byte count.
inline constexpr size_t RIG_REQUEST_SIZE = 54;
inline constexpr uint32_t RIG_REPLY_SIZE = 38;

/// One request as the simulator read it.
struct RigRequest {
    int connection = 0; ///< 1 for the first connection accepted, and so on
    std::array<uint8_t, RIG_REQUEST_SIZE> bytes{};
    uint32_t length = 0;
    uint16_t header = 0;
    uint16_t type = 0;
    uint16_t axis = 0;
    double target = 0;
    double speed = 0;
    double acceleration = 0;
    double tolerance = 0;
    uint32_t trailer = 0;
};

class RigSim {
public:
    static constexpr uint16_t TYPE_GET_POSITION = 3;
    static constexpr uint16_t TYPE_SET_POSITION = 7;

    explicit RigSim(RigSimConfig config = {});
    ~RigSim();
    RigSim(const RigSim&) = delete;
    RigSim& operator=(const RigSim&) = delete;

    /// Binds, listens and starts serving; false (with error()) on failure.
    bool start();
    /// Closes the listener and every connection and joins the threads.
    void stop();
    /// The port listened on (the chosen one when the config said 0).
    uint16_t port() const { return m_port.load(); }
    std::string error() const;

    /// Faults the requests numbered after+1 .. after+count (counted over all
    /// connections from now on; count 0: every one from then on). The
    /// refused connection is a state instead: the listener is closed until
    /// another fault is set, and the call returns once it is.
    void setFault(RigFault fault, int count = 0, int after = 0);

    std::vector<RigRequest> requests() const;
    size_t requestCount() const;
    /// Waits (real time) until at least n requests came; false on time-out.
    bool waitForRequests(size_t n, int timeoutMs) const;
    /// Position of axis 1 (azimuth), 2 (dip) or 3 (tool face), degrees.
    double position(uint16_t axis) const;
    void setPosition(uint16_t axis, double degrees);
    int connectionsAccepted() const { return m_accepted.load(); }
    /// Connections still open on the simulator's side.
    int openConnections() const { return m_open.load(); }
    /// Waits (real time) until at least n connections were accepted; false on time-out.
    bool waitForConnections(int n, int timeoutMs) const;
    /// Waits (real time) until no connection is open; false on time-out.
    bool waitForNoConnection(int timeoutMs) const;

private:
    struct Connection {
        int fd = -1;
        int index = 0;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    bool openListener();
    void closeListener();
    void acceptLoop();
    void serve(Connection& connection);
    /// Waits for readable bytes in short steps so a stop is seen; false on
    /// stop, end of stream or error.
    bool readFull(int fd, uint8_t* out, size_t count);
    /// Sleeps for ms unless the simulator stops first; false when stopped.
    bool pause(uint32_t ms);
    /// The fault that hits the request with this number (0-based).
    RigFault faultFor(size_t number);
    void reapFinished();

    RigSimConfig m_config;
    std::atomic<uint16_t> m_port{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_open{0};

    mutable std::mutex m_mutex; ///< guards everything below
    mutable std::condition_variable m_changed;
    std::string m_error;
    int m_listenFd = -1; ///< used by the accept thread only, once started
    bool m_wantListening = true;
    bool m_listening = false;
    RigFault m_fault = RigFault::None;
    size_t m_faultFrom = 0;
    size_t m_faultTo = 0; ///< 0: no end
    double m_positions[3];
    std::vector<RigRequest> m_requests;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::thread m_acceptThread;
};

} // namespace kvsim
