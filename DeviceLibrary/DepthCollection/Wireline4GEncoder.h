#pragma once
// The 4G wireline system's depth encoder: the unit sends binary packets as
// UDP datagrams. A read takes the newest datagram that came after the last
// one it saw. A datagram is read as its first 173 bytes, zero bytes standing
// for any it lacks; one too short to hold the fields of its version, or with
// a version outside 1 to 4 (another sender on the port), is ignored. When no usable datagram comes
// in time the last good packet stands in for a short while only (see
// TReadingFallback).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "DeviceLibrary/DepthCollection/ReadingFallback.h"
#include "DeviceLibrary/DepthCollection/UDPDepthEncoder.h"

class TWireline4GEncoder : public TUDPDepthEncoder {
public:
    static constexpr const char* TYPE_KEY = "4G Wireline System";
    static constexpr int32_t PERIOD_MS = 100;
    static constexpr uint32_t READ_TIMEOUT_MS = 2000;

    /// The packet: the first PACKET_SIZE bytes of a datagram, integers
    /// little-endian. The simulated unit builds its packets from these.
    static constexpr size_t PACKET_SIZE = 173;
    static constexpr size_t AT_VERSION = 21;        ///< u16, 1 to 4
    static constexpr size_t AT_SCALE = 29;          ///< u16, divisor of depth and speed, 0 = none
    static constexpr size_t AT_UNITS = 31;          ///< u16, non-zero = metres and kilograms
    static constexpr size_t AT_DEPTH = 33;          ///< s32
    static constexpr size_t AT_TENSION_OLD = 49;    ///< s32, versions 1 and 2, or scale 0
    static constexpr size_t AT_SPEED = 61;          ///< u32, per minute
    static constexpr size_t AT_DIRECTION = 65;      ///< u16, 0 down, 1 up
    static constexpr size_t AT_TENSION_SCALE = 133; ///< u32, versions 3 and 4
    static constexpr size_t AT_TENSION = 137;       ///< s32, versions 3 and 4
    static constexpr uint16_t MIN_VERSION = 1;
    static constexpr uint16_t MAX_VERSION = 4;
    /// Where the last field read ends: the direction for versions 1 and 2,
    /// the scaled tension for versions 3 and 4.
    static constexpr size_t FIELDS_END_V1 = AT_DIRECTION + 2;
    static constexpr size_t FIELDS_END_V3 = AT_TENSION + 4;
    using TPacket = std::array<uint8_t, PACKET_SIZE>;

    /// The unit's traffic is not logged; the path is taken for symmetry.
    explicit TWireline4GEncoder(const std::string& commLogPath);

    std::string sGetTypeKey() const override { return TYPE_KEY; }
    int32_t iGetPeriod() const override { return PERIOD_MS; }

    /// Bytes a datagram of this version needs to hold all the fields read;
    /// 0 for a version outside 1 to 4.
    static size_t iFieldsEnd(uint16_t version);
    /// A datagram of a known version that holds all the fields of it.
    static bool bIsAcceptable(const std::vector<uint8_t>& datagram);
    /// The packet an acceptable datagram stands for: its first PACKET_SIZE
    /// bytes, zero bytes for any it lacks; none for any other datagram.
    static std::optional<TPacket> packetOf(const std::vector<uint8_t>& datagram);
    /// Parses a packet into the point: direction, depth and speed in metres
    /// (a minute), tension in kilograms (-1 when a version 3 or 4 packet has
    /// a tension scale of 0). Raises EDepthEncoderError for a version
    /// outside 1 to 4. The point's text is left alone.
    static bool bParsePacket(const TPacket& packet, TDepthPoint& point);
    /// Datagrams ignored since the encoder was made (short or stray).
    uint64_t iIgnoredDatagrams() const { return m_ignored.load(); }

protected:
    void vConfigurePort(plat::UdpReceiver& server, const std::string& portText) override;
    bool bReadReply(plat::UdpReceiver& server, TDepthPoint& point) override;

private:
    uint64_t m_lastSequence = 0;   ///< newest datagram a read has seen; under the read lock
    TReadingFallback m_lastPacket; ///< under the read lock
    std::atomic<uint64_t> m_ignored{0};
};
