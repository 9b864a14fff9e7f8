/*
 * Turns the cable model's current state into the 4G unit's little-endian binary packet and sends
 * it as one UDP datagram to the configured IPv4 host and port. The configuration and the socket
 * sit behind one mutex. Each send reads a copy of the configuration, builds a packet, then sends
 * it under the lock, opening the socket on first use. start() opens the socket early so a failure
 * shows in error(), then runs a thread that sends on a fixed period of plat::clock() until stop().
 */
#include "tools/sim/Depth/Wireline4GSim.h"

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DeviceLibrary/DepthCollection/Wireline4GEncoder.h"
#include "DeviceLibrary/Codec/LittleEndian.h"
#include "Platform/Clock.h"

namespace kvsim {

namespace {

// Length and tension factors used when the configuration is not metric.
constexpr double FEET_PER_METRE = 3.2808398950132;
constexpr double POUNDS_PER_KILOGRAM = 2.2046226218488;
constexpr uint8_t FILLER = 0xA5;

// std::lround rounds halves away from zero, so 1234.5 becomes 1235 and -1234.5 becomes -1235.
int32_t rounded(double v) {
    return static_cast<int32_t>(std::lround(v));
}

} // namespace

Wireline4GSim::Wireline4GSim(Wireline4GConfig config) : m_config(std::move(config)) {}

Wireline4GSim::~Wireline4GSim() {
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<uint8_t> Wireline4GSim::buildPacket(const CableState& s, const Wireline4GConfig& c) {
    using E = TWireline4GEncoder;
    // Every byte that no field below overwrites keeps the filler value.
    std::vector<uint8_t> packet(E::PACKET_SIZE, FILLER);
    uint8_t* p = packet.data();
    const double lengthFactor = c.metric ? 1.0 : FEET_PER_METRE;
    const double tension = s.tensionKg * (c.metric ? 1.0 : POUNDS_PER_KILOGRAM);
    // A scale field of 0 means whole units. The multiplier becomes 1 while the field itself is
    // still written as 0. Example: 12.345 m at scale 100 becomes 1235; in feet it is 40.5 ft,
    // giving 4050.
    const double scale = c.scale == 0 ? 1.0 : c.scale;
    lePut<uint16_t>(p + E::AT_VERSION, c.version);
    lePut<uint16_t>(p + E::AT_SCALE, c.scale);
    lePut<uint16_t>(p + E::AT_UNITS, c.metric ? 1 : 0);
    lePut<int32_t>(p + E::AT_DEPTH, rounded(s.depthM * lengthFactor * scale));
    // Speed goes out as a magnitude, and its sign moves to the direction field (1 when paying in,
    // that is, negative speed).
    lePut<uint32_t>(p + E::AT_SPEED,
                    static_cast<uint32_t>(rounded(std::fabs(s.speedMPerMin) * lengthFactor * scale)));
    lePut<uint16_t>(p + E::AT_DIRECTION, s.speedMPerMin < 0 ? 1 : 0);
    // Versions up to 2, and any packet without a scale, carry whole-unit tension in the old field.
    // Otherwise the tension is multiplied by tensionScale: 500 kg at scale 10 gives 5000.
    if (c.version <= 2 || c.scale == 0) {
        lePut<int32_t>(p + E::AT_TENSION_OLD, rounded(tension));
    } else {
        lePut<uint32_t>(p + E::AT_TENSION_SCALE, c.tensionScale);
        lePut<int32_t>(p + E::AT_TENSION, rounded(tension * c.tensionScale));
    }
    return packet;
}

Wireline4GConfig Wireline4GSim::config() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_config;
}

void Wireline4GSim::setConfig(const Wireline4GConfig& config) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config = config;
}

bool Wireline4GSim::openSocket() {
    // The socket is made once and reused. Callers hold m_mutex, so two threads cannot both create
    // it.
    if (m_fd >= 0)
        return true;
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool Wireline4GSim::sendDatagram(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!openSocket())
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_config.port);
    // The address is parsed on every send, so a host changed by setConfig takes effect on the next
    // datagram.
    if (::inet_pton(AF_INET, m_config.host.c_str(), &to.sin_addr) != 1) {
        m_error = "not an IPv4 address: " + m_config.host;
        return false;
    }
    const ssize_t n =
        ::sendto(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // A short or failed send counts as a failure and does not advance packetsSent().
    if (n != static_cast<ssize_t>(bytes.size())) {
        m_error = std::string("sendto: ") + std::strerror(errno);
        return false;
    }
    ++m_sent;
    return true;
}

bool Wireline4GSim::sendPacket() {
    return sendDatagram(buildPacket(m_cable.now(), config()));
}

bool Wireline4GSim::sendShort(size_t bytes) {
    std::vector<uint8_t> packet = buildPacket(m_cable.now(), config());
    // A length larger than the packet leaves it whole.
    packet.resize(std::min(bytes, packet.size()));
    return sendDatagram(packet);
}

bool Wireline4GSim::sendStray(uint16_t version) {
    std::vector<uint8_t> packet = buildPacket(m_cable.now(), config());
    // Only the version field changes; the rest of the layout still follows the configured version.
    lePut<uint16_t>(packet.data() + TWireline4GEncoder::AT_VERSION, version);
    return sendDatagram(packet);
}

bool Wireline4GSim::start() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!openSocket())
            return false;
    }
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void Wireline4GSim::stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void Wireline4GSim::run() {
    int64_t nextMs = plat::clock().nowMs();
    while (!m_stop) {
        const int64_t now = plat::clock().nowMs();
        if (now >= nextMs) {
            if (!m_silent)
                sendPacket();
            // A period of 0 is treated as 1 ms.
            const int64_t period = config().periodMs == 0 ? 1 : config().periodMs;
            nextMs += period;
            // After a stall the schedule restarts from now rather than sending the missed packets
            // in a burst. Example: period 100, next due at 1100, a send at 1350 moves it to 1450.
            if (nextMs <= now)
                nextMs = now + period;
        }
        // Real time: the schedule reads the clock, which the unit never
        // moves on, so a test clock stays the program's to drive.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace kvsim
