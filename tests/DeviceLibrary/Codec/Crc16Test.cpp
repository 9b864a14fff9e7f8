/*
 * Checks iCrc16 against a fixed string and empty input, and bCheckPacketCrc on packets whose last
 * two bytes carry the CRC of everything before them in either byte order. Whether the check passes
 * or fails, it is expected to leave those two bytes high first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLibrary/Codec/Crc16.h"

namespace {

// Appends the body's CRC in the chosen order: a CRC of 0x1234 adds 0x12, 0x34 high first, or 0x34,
// 0x12 low first.
std::vector<uint8_t> withCrc(std::vector<uint8_t> body, bool lowFirst) {
    const uint16_t crc = iCrc16(body.data(), static_cast<uint16_t>(body.size()));
    const uint8_t hi = static_cast<uint8_t>(crc >> 8), lo = static_cast<uint8_t>(crc & 0xFF);
    body.push_back(lowFirst ? lo : hi);
    body.push_back(lowFirst ? hi : lo);
    return body;
}

TEST(Crc16, checkValueOfTheStandardString) {
    const std::string s = "123456789";
    EXPECT_EQ(iCrc16(reinterpret_cast<const uint8_t*>(s.data()), 9), 0x29B1);
    EXPECT_EQ(iCrc16(nullptr, 0), 0xFFFF);
}

TEST(Crc16, packetCheckAcceptsBothByteOrdersAndLeavesTheSwap) {
    // Bytes 2 and 3 hold 12 low byte first, the size once two CRC bytes follow the ten shown.
    const std::vector<uint8_t> body{'s', 2, 12, 0, 5, 0, 'T', 0, 6, 0};
    auto high = withCrc(body, false);
    const auto highCopy = high;
    EXPECT_TRUE(bCheckPacketCrc(high.data(), static_cast<uint16_t>(high.size())));
    EXPECT_EQ(high, highCopy) << "a packet stored high byte first is not touched";

    auto low = withCrc(body, true);
    EXPECT_TRUE(bCheckPacketCrc(low.data(), static_cast<uint16_t>(low.size())));
    EXPECT_EQ(low, highCopy) << "the low-first CRC bytes stay swapped into high-first order";

    auto bad = highCopy;
    bad[4] ^= 0x01;
    const auto badCopy = bad;
    EXPECT_FALSE(bCheckPacketCrc(bad.data(), static_cast<uint16_t>(bad.size())));
    EXPECT_EQ(bad[bad.size() - 2], badCopy[bad.size() - 1]) << "a failing packet is left swapped";
    EXPECT_EQ(bad[bad.size() - 1], badCopy[bad.size() - 2]);

    uint8_t one = 0;
    EXPECT_FALSE(bCheckPacketCrc(&one, 1));
    EXPECT_FALSE(bCheckPacketCrc(nullptr, 0));
}

} // namespace
