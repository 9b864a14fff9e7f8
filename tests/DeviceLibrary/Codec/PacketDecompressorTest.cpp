/*
 * Builds inner packets (type letter, version, length low byte first, body, CRC high first),
 * LZW-encodes them with the test encoder and wraps the stream in a 'c' packet with a six-byte
 * header and its own CRC. bDecompressPacket is expected to overwrite the buffer with the decoded
 * inner packet and set length to that packet's length (138 in the first test). When it returns
 * false, length must stay as it was. The buffer's capacity is passed separately, so a decoded
 * packet larger than that capacity must fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLibrary/Codec/Crc16.h"
#include "DeviceLibrary/Codec/HexText.h"
#include "DeviceLibrary/Codec/PacketDecompressor.h"
#include "tests/DeviceLibrary/Codec/LwzTestEncoder.h"

namespace {

// A complete inner packet: letter, version, length, body, CRC high first.
std::vector<uint8_t> innerPacket(char type, uint8_t version, std::size_t length) {
    // The length counts the four header bytes and the two CRC bytes, so a 12-byte packet has body
    // bytes 4 to 9.
    std::vector<uint8_t> p(length, 0);
    p[0] = static_cast<uint8_t>(type);
    p[1] = version;
    p[2] = static_cast<uint8_t>(length & 0xFF);
    p[3] = static_cast<uint8_t>(length >> 8);
    for (std::size_t i = 4; i + 2 < length; ++i)
        p[i] = static_cast<uint8_t>((i * 7) % 5); // compressible
    const uint16_t crc = iCrc16(p.data(), static_cast<uint16_t>(length - 2));
    p[length - 2] = static_cast<uint8_t>(crc >> 8);
    p[length - 1] = static_cast<uint8_t>(crc & 0xFF);
    return p;
}

// Wraps a stream as a 'c' packet with its own CRC.
std::vector<uint8_t> compressedPacket(const std::vector<uint8_t>& stream) {
    // Six header bytes, the stream, then two CRC bytes; bytes 4 and 5 stay zero.
    const std::size_t length = 6 + stream.size() + 2;
    std::vector<uint8_t> c(6 + stream.size(), 0);
    c[0] = 'c';
    c[1] = 1;
    c[2] = static_cast<uint8_t>(length & 0xFF);
    c[3] = static_cast<uint8_t>(length >> 8);
    std::copy(stream.begin(), stream.end(), c.begin() + 6);
    const uint16_t crc = iCrc16(c.data(), static_cast<uint16_t>(c.size()));
    c.push_back(static_cast<uint8_t>(crc >> 8));
    c.push_back(static_cast<uint8_t>(crc & 0xFF));
    return c;
}

struct Buffer {
    // bytes holds size + 1 so a terminating zero fits, while size is what the decompressor is told
    // it may fill.
    explicit Buffer(std::size_t size) : bytes(size + 1, 0), size(size) {}
    std::vector<uint8_t> bytes; // one more byte for the receive primitives' terminating zero
    std::size_t size;
};

TEST(PacketDecompressor, innerPacketReplacesTheCompressedOne) {
    const auto inner = innerPacket('N', 6, 138);
    kvtest::LwzTestEncoder enc(2);
    const auto c = compressedPacket(enc.encode(inner));
    // The repetitive body makes the compressed packet shorter than the 138-byte inner one.
    ASSERT_LT(c.size(), inner.size());

    Buffer buf(6000);
    std::copy(c.begin(), c.end(), buf.bytes.begin());
    uint16_t length = static_cast<uint16_t>(c.size());
    ASSERT_TRUE(bCheckPacketCrc(buf.bytes.data(), length));
    ASSERT_TRUE(bDecompressPacket(buf.bytes.data(), buf.size, length));
    EXPECT_EQ(length, 138);
    EXPECT_EQ(buf.bytes[0], 'N');
    EXPECT_TRUE(bCheckPacketCrc(buf.bytes.data(), length));
    EXPECT_EQ(sBytesToHex(buf.bytes.data(), length), sBytesToHex(inner.data(), inner.size()));
}

TEST(PacketDecompressor, innerLengthMustFitWhatWasDecoded) {
    struct Case {
        const char* name;
        std::vector<uint8_t> decoded; // what the stream decodes to
        std::size_t bufferSize;
        bool ok;
    };
    // Rewrites only the length field; the CRC is left as it was.
    auto withLength = [](std::vector<uint8_t> p, uint16_t len) {
        p[2] = static_cast<uint8_t>(len & 0xFF);
        p[3] = static_cast<uint8_t>(len >> 8);
        return p;
    };
    const auto good = innerPacket('s', 2, 12);
    const Case cases[] = {
        {"exact", good, 100, true},
        {"trailing bytes after the inner packet",
         [&] {
             auto p = good;
             p.push_back(0xAA);
             return p;
         }(),
         100, true},
        {"length beyond the bytes decoded", withLength(good, 13), 100, false},
        {"length below 6", withLength(good, 5), 100, false},
        {"length 0", withLength(good, 0), 100, false},
        {"fewer than 4 bytes decoded", {'s', 2, 3}, 100, false},
        {"nothing decoded", {}, 100, false},
        {"decoded packet larger than the buffer", innerPacket('N', 6, 138), 120, false},
    };
    for (const Case& c : cases) {
        kvtest::LwzTestEncoder enc(0);
        const auto packet = compressedPacket(enc.encode(c.decoded));
        // Sized to hold the copied packet, then size is cut to the case's capacity, so the
        // 138-byte packet meets a 120-byte limit.
        Buffer buf(std::max(c.bufferSize, packet.size()));
        buf.size = c.bufferSize;
        std::copy(packet.begin(), packet.end(), buf.bytes.begin());
        uint16_t length = static_cast<uint16_t>(packet.size());
        const uint16_t before = length;
        EXPECT_EQ(bDecompressPacket(buf.bytes.data(), buf.size, length), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(length, before) << c.name;
        }
    }
}

TEST(PacketDecompressor, corruptStreamAndImpossibleLengthsFail) {
    Buffer buf(100);
    // A 'c' packet of 11 bytes whose stream is header 0x00 and two literals with no end code.
    const std::vector<uint8_t> noEnd{'c', 1, 11, 0, 0, 0, 0x00, 0x41, 0x42, 0x12, 0x34};
    std::copy(noEnd.begin(), noEnd.end(), buf.bytes.begin());
    uint16_t length = 11;
    EXPECT_FALSE(bDecompressPacket(buf.bytes.data(), buf.size, length));
    // Length 6 is only the header, with no stream or CRC; 101 exceeds the 100-byte capacity.
    length = 6;
    EXPECT_FALSE(bDecompressPacket(buf.bytes.data(), buf.size, length));
    length = 101;
    EXPECT_FALSE(bDecompressPacket(buf.bytes.data(), buf.size, length));
    EXPECT_FALSE(bDecompressPacket(nullptr, 0, length));
}

} // namespace
