/*
 * Turns the wireline unit's UDP datagrams into depth points. bReadReply waits on the receiver for
 * datagrams newer than m_lastSequence and passes each to packetOf, which keeps it only when
 * bIsAcceptable and iFieldsEnd find a known version and enough bytes. The first packet kept is
 * parsed by bParsePacket and stored in m_lastPacket. When no usable datagram arrives before the
 * deadline, a fallback packet from m_lastPacket is parsed instead if it gives one; otherwise an
 * EDepthEncoderError is raised. m_lastSequence and m_lastPacket carry over from one read to the
 * next.
 */
#include "DeviceLibrary/DepthCollection/Wireline4GEncoder.h"

#include <algorithm>
#include <optional>

#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/Codec/LittleEndian.h"
#include "DeviceLibrary/Support/Convert.h"
#include "Platform/Clock.h"
#include "Platform/UdpReceiver.h"

namespace {

// The array is value-initialised to zeros, so a 67-byte datagram leaves bytes 67 to 172 at zero. A
// datagram longer than PACKET_SIZE is cut to its first 173 bytes.
TWireline4GEncoder::TPacket packetFrom(const uint8_t* bytes, size_t size) {
    TWireline4GEncoder::TPacket packet{};
    std::copy_n(bytes, std::min(size, packet.size()), packet.begin());
    return packet;
}

} // namespace

// The log path is not used.
TWireline4GEncoder::TWireline4GEncoder(const std::string&) {}

// Stops the receiver, then sets the port parsed from the text; nothing here starts the receiver
// again.
void TWireline4GEncoder::vConfigurePort(plat::UdpReceiver& server, const std::string& portText) {
    server.stop();
    server.setPort(iPortFromText(portText));
}

// Version 1 or 2 needs 67 bytes (AT_DIRECTION 65 + 2), and version 3 or 4 needs 141 (AT_TENSION
// 137 + 4). Version 0 or 5 gives 0, which callers read as unknown.
size_t TWireline4GEncoder::iFieldsEnd(uint16_t version) {
    if (version < MIN_VERSION || version > MAX_VERSION)
        return 0;
    return version <= 2 ? FIELDS_END_V1 : FIELDS_END_V3;
}

bool TWireline4GEncoder::bIsAcceptable(const std::vector<uint8_t>& datagram) {
    // The version sits in bytes 21 and 22, so at least 23 bytes are needed before it can be read.
    if (datagram.size() < AT_VERSION + 2)
        return false;
    const size_t end = iFieldsEnd(leGet<uint16_t>(datagram.data() + AT_VERSION));
    // The end of 0 rejects unknown versions. A version 3 datagram of 100 bytes is also rejected,
    // because its scaled tension ends at byte 141.
    return end != 0 && datagram.size() >= end;
}

std::optional<TWireline4GEncoder::TPacket>
TWireline4GEncoder::packetOf(const std::vector<uint8_t>& datagram) {
    if (!bIsAcceptable(datagram))
        return std::nullopt;
    return packetFrom(datagram.data(), datagram.size());
}

bool TWireline4GEncoder::bReadReply(plat::UdpReceiver& server, TDepthPoint& point) {
    if (!bIsConnected())
        return false;
    std::string cause = "UDP Server Timeout Occured.";
    // The deadline is fixed once, and each wait gets only the time left. A run of ignored
    // datagrams therefore cannot stretch a read past READ_TIMEOUT_MS: after 1500 ms of strays, the
    // next wait is at most 500 ms.
    const int64_t deadline = plat::clock().nowMs() + READ_TIMEOUT_MS;
    for (;;) {
        const int64_t left = deadline - plat::clock().nowMs();
        if (left <= 0)
            break;
        // A listener that was stopped or failed raises here: no stand-in
        // for a unit that is no longer listened to.
        const std::optional<plat::UdpDatagram> datagram =
            server.waitNewer(m_lastSequence, static_cast<uint32_t>(left));
        if (!datagram)
            break;
        // The sequence moves on even for a datagram that is rejected, so the next wait does not
        // return it again.
        m_lastSequence = datagram->sequence;
        const std::optional<TPacket> packet = packetOf(datagram->bytes);
        if (!packet) {
            // This counts toward iIgnoredDatagrams, and the loop waits again with the time that is
            // left.
            ++m_ignored;
            continue;
        }
        if (bParsePacket(*packet, point)) {
            // The packet bytes are kept as a string so a later read can fall back on them.
            m_lastPacket.vGood(std::string(packet->begin(), packet->end()));
            return true;
        }
        cause = "Failed to Extract Requested Data Point\n";
        break;
    }
    // The stored string is turned back into a packet through packetFrom, so it is zero-filled or
    // truncated just as a datagram is.
    if (const auto last = m_lastPacket.fallback())
        return bParsePacket(packetFrom(reinterpret_cast<const uint8_t*>(last->data()), last->size()), point);
    // A reading was stored but gives no fallback now, so the error text is built by sSpentMessage
    // from the cause.
    if (m_lastPacket.bHasReading())
        throw EDepthEncoderError(m_lastPacket.sSpentMessage(cause));
    throw EDepthEncoderError(cause + " No Prior data Points Received.");
}

bool TWireline4GEncoder::bParsePacket(const TPacket& packet, TDepthPoint& point) {
    const uint8_t* p = packet.data();
    const uint16_t version = leGet<uint16_t>(p + AT_VERSION);
    if (version < MIN_VERSION || version > MAX_VERSION)
        throw EDepthEncoderError("Server Picking up Incompatable Packets, perhaps listening to wrong port");

    // A direction other than 0 or 1 leaves point.direction as it was.
    const uint16_t direction = leGet<uint16_t>(p + AT_DIRECTION);
    if (direction == 0)
        point.direction = TDepthPoint::Down;
    else if (direction == 1)
        point.direction = TDepthPoint::Up;

    const uint16_t scale = leGet<uint16_t>(p + AT_SCALE);
    const bool metric = leGet<uint16_t>(p + AT_UNITS) != 0;

    double depth = leGet<int32_t>(p + AT_DEPTH);
    double speed = leGet<uint32_t>(p + AT_SPEED);
    // A scale of 0 keeps the raw values. With raw depth 123456 and scale 100, the depth is 1234.56
    // before the unit conversion.
    if (scale != 0) {
        depth /= scale;
        speed /= scale;
    }
    point.depth = dToMeters(depth, metric);
    point.speed = dToMeters(speed, metric);

    // The old tension field is used for versions 1 and 2, and for any version whose scale is 0.
    if (version <= 2 || scale == 0) {
        point.tension = dToKilograms(leGet<int32_t>(p + AT_TENSION_OLD), metric);
    } else {
        const uint32_t tensionScale = leGet<uint32_t>(p + AT_TENSION_SCALE);
        // A tension scale of 0 gives no tension rather than a division by 0.
        point.tension = tensionScale == 0
                            ? -1.0
                            : dToKilograms(double(leGet<int32_t>(p + AT_TENSION)) / tensionScale, metric);
    }
    // Once the version check passes, the result is always true.
    return true;
}
