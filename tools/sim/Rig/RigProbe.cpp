/*
 * Asks a rig server for the positions of axes 1 to 3 over a fresh TCP connection on each call. It
 * sends one fixed-size little-endian request per axis and reads that axis's length-prefixed reply
 * before sending the next. Any failure ends the call with no result and a message in m_error.
 */
#include "tools/sim/Rig/RigProbe.h"

#include <exception>

#include "DeviceLibrary/Codec/LittleEndian.h"
#include "Platform/TcpClient.h"
#include "tools/sim/Rig/RigSim.h"

namespace kvsim {

RigProbe::RigProbe(std::string host, uint16_t port, int timeoutMs)
    : m_host(std::move(host)), m_port(port), m_timeoutMs(timeoutMs) {}

std::optional<std::array<double, 3>> RigProbe::positions() {
    // Clearing the error first means error() reports only this call's failure.
    m_error.clear();
    const auto timeout = static_cast<uint32_t>(m_timeoutMs);
    plat::TcpClient client;
    std::array<double, 3> out{};
    try {
        client.connect(m_host, m_port, timeout);
        for (uint16_t axis = 1; axis <= 3; ++axis) {
            // The request as the rig-control program reads it: length, header
            // word, type and axis, then doubles and unused bytes left zero.
            uint8_t request[RIG_REQUEST_SIZE] = {};
            lePut<uint32_t>(request + 0, RIG_REQUEST_SIZE);
            lePut<uint16_t>(request + 4, 1);
            lePut<uint16_t>(request + 6, RigSim::TYPE_GET_POSITION);
            lePut<uint16_t>(request + 8, axis);
            client.sendAll(request, sizeof request, timeout);
            // The reply: response at 6, flags at 8, axis at 12, position at 14.
            const plat::ITcpClient::LengthPrefixed reply = client.readLengthPrefixed(RIG_REPLY_SIZE, timeout);
            const uint8_t* b = reply.bytes.data();
            // A reply counts only if it has the full size, echoes the get-position type, has zero
            // flags and names the axis that was asked for.
            if (reply.refused || reply.bytes.size() != RIG_REPLY_SIZE ||
                leGet<uint16_t>(b + 6) != RigSim::TYPE_GET_POSITION || leGet<uint16_t>(b + 8) != 0 ||
                leGet<uint16_t>(b + 12) != axis) {
                m_error = "the rig did not give the position of axis " + std::to_string(axis);
                return std::nullopt;
            }
            out[axis - 1] = leGet<double>(b + 14);
        }
    } catch (const std::exception& e) {
        m_error = "rig at " + m_host + ":" + std::to_string(m_port) + ": " + e.what();
        return std::nullopt;
    }
    return out;
}

} // namespace kvsim
