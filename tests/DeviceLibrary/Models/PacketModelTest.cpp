/*
 * Checks two pieces of the base packet model. The first is how hex text becomes bytes, and how the
 * stored packet hex is formatted and carried through a copy. The second is the constexpr packet
 * layout table, which maps each record field to an image offset per version. static_assert shows
 * which malformed tables the soundness check rejects. A sound table then fills one record from the
 * same image, read once as version 2 and once as version 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLibrary/Models/PacketLayout.h"
#include "DeviceLibrary/Models/PacketModel.h"

namespace {

TEST(PacketModel, hexTextToBytes) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"", {}},
        {"4E", {0x4E}},
        {"4e06", {0x4E, 0x06}},
        {"4E0", {0x4E}},                // the odd last character is ignored
        {"0G1 ZZ", {0x00, 0x01, 0x00}}, // a pair reads up to its first non-hex character
        {" 7FF", {0x07, 0xFF}},         // leading blank of a pair skipped
        {"ffFFaA", {0xFF, 0xFF, 0xAA}},
    };
    // Pairs are read two characters at a time and each pair stands alone, so an unreadable pair
    // yields a zero byte rather than ending the parse.
    for (const Case& c : cases)
        EXPECT_EQ(pHexTextToBytes(c.text), c.bytes) << "'" << c.text << "'";
}

TEST(PacketModel, packetHexIsUpperCaseAndCopied) {
    TPacketModel m;
    EXPECT_EQ(m.sGetPacketHex(), "");
    const uint8_t bytes[] = {0x73, 0x02, 0x0C, 0x00, 0xab};
    // Only 4 of the 5 bytes are passed, so 0xab must not appear, and "0C" shows that the output is
    // upper case.
    m.vSetPacketHex(bytes, 4);
    EXPECT_EQ(m.sGetPacketHex(), "73020C00");
    const TPacketModel copy(m);
    EXPECT_EQ(copy.sGetPacketHex(), "73020C00");
}

// The soundness check that every model's table passes at compile time.
TEST(PacketLayout, soundnessCheckCatchesBadRows) {
    // Version 1 images are 10 bytes and version 2 images are 12. Each field lists one image offset
    // per version, in this order, with LAYOUT_NONE for a field the version does not carry.
    static constexpr TLayoutVersion versions[] = {{1, 10}, {2, 12}};
    static constexpr TLayoutField good[] = {LayoutField(0, 1, {0, 0}), LayoutField(4, 2, {LAYOUT_NONE, 8}),
                                            LayoutField(6, 2, {8, 10})};
    static constexpr TLayoutField missingVersion[] = {LayoutField(0, 1, {0})};
    // Version 1 reads 2 bytes from offset 9 of a 10-byte image, which needs 11 bytes.
    static constexpr TLayoutField beyondImage[] = {LayoutField(6, 2, {9, 10})};
    // A 2-byte field at record offset 7 needs 9 record bytes, but the record has 8.
    static constexpr TLayoutField beyondRecord[] = {LayoutField(7, 2, {8, 10})};
    static_assert(TPacketLayout(versions, good, 8).bIsSound());
    static_assert(!TPacketLayout(versions, missingVersion, 8).bIsSound());
    static_assert(!TPacketLayout(versions, beyondImage, 8).bIsSound());
    static_assert(!TPacketLayout(versions, beyondRecord, 8).bIsSound());

    constexpr TPacketLayout layout(versions, good, 8);
    // The slot is the index into versions: version 2 is slot 1, and an unlisted version gives -1.
    EXPECT_EQ(layout.iFindSlot(2), 1);
    EXPECT_EQ(layout.iFindSlot(3), -1);
    const uint8_t image[12] = {'x', 2, 12, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    uint8_t record[8] = {0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
    // For slot 1: record[0] takes image[0] 'x', record[4..5] take image[8..9], and record[6..7]
    // take image[10..11]. Bytes 1 to 3 belong to no field and stay 0.
    layout.vFill(image, record, 1);
    const uint8_t expected[8] = {'x', 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    EXPECT_EQ(std::vector<uint8_t>(record, record + 8), std::vector<uint8_t>(expected, expected + 8));
    uint8_t keep[8] = {0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
    layout.vFill(image, keep, 0); // version 1 does not carry offset 4: the record keeps it
    EXPECT_EQ(keep[4], 0x11);
    // In version 1, record offset 6 reads from image offset 8, which holds 0xAA.
    EXPECT_EQ(keep[6], 0xAA);
}

} // namespace
