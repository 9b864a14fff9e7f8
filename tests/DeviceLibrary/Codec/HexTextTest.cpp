/*
 * Tests hex text both ways: bytes to uppercase digit pairs, and reading a pair either leniently or
 * strictly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLibrary/Codec/HexText.h"

namespace {

TEST(HexText, bytesToHexAndPairReading) {
    const uint8_t bytes[] = {0x4E, 0x06, 0x8A, 0x00, 0xFF};
    EXPECT_EQ(sBytesToHex(bytes, 5), "4E068A00FF");
    EXPECT_EQ(sBytesToHex(bytes, 0), "");

    struct Case {
        const char* pair;
        uint8_t value;
    };
    // A lone digit before a space or the end reads as that digit, so 'A ' gives 0x0A, not 0xA0; a
    // non-hex character ends the reading, so 'G0' gives zero.
    const Case cases[] = {{"4e", 0x4E}, {"4E", 0x4E}, {"0G", 0x00}, {"G0", 0x00}, {" A", 0x0A},
                          {"A ", 0x0A}, {"  ", 0x00}, {"ff", 0xFF}, {"7", 0x07},  {"", 0x00}};
    for (const Case& c : cases)
        EXPECT_EQ(iReadHexPair(c.pair), c.value) << "'" << c.pair << "'";

    uint8_t v = 0;
    EXPECT_TRUE(bTryReadHexPairStrict("1a", v));
    EXPECT_EQ(v, 0x1A);
    EXPECT_FALSE(bTryReadHexPairStrict("0G", v));
    EXPECT_FALSE(bTryReadHexPairStrict(" 1", v));
    EXPECT_FALSE(bTryReadHexPairStrict("1", v));
}

} // namespace
