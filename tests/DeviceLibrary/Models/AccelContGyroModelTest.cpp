/*
 * Checks that the acceleration data model and the continuous gyro update model copy each packet
 * version into one fixed record and reject broken packets. Each FieldRow gives a record field's
 * name, record offset and width, then the packet offset in each version, with X where a version
 * lacks the field. The shared helpers in ModelTestSupport compare these tables against pattern and
 * zero images sealed with a CRC. Both record layouts equal the newest version's packet, so older
 * versions have their fields moved into place or get defaults. The tests also rebuild each model
 * from its hex text and check copies, default models, and the exceptions for bad checksums,
 * unknown versions and short text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "DeviceLibrary/Models/AccelDataModel.h"
#include "DeviceLibrary/Models/ContGyroUpdateModel.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "tests/DeviceLibrary/Models/ModelTestSupport.h"

namespace {

using kvtest::FieldRow;
// X in a version column marks a field that version's packet does not carry.
constexpr int X = -1;

// Version 1 packets are 42 bytes with readings at 14, and version 2 packets are 22 bytes with
// readings at 6. The record takes the version 2 positions, so the version 1 temperature at packet
// byte 38 lands at record byte 18.
const std::vector<FieldRow> kAccelRowsA = {
    {"type", 0, 1, {0, 0}},    {"version", 1, 1, {1, 1}},    {"length", 2, 2, {2, 2}},
    {"word 4", 4, 2, {12, 4}}, {"readings", 6, 12, {14, 6}}, {"temperature", 18, 2, {38, 18}},
    {"CRC", 20, 2, {40, 20}},
};

// Columns are versions 1 to 6, and the version 6 offsets equal the record's. Each version's CRC
// offset plus 2 gives its size, for example 54 + 2 = 56 bytes for version 4.
const std::vector<FieldRow> kContRows = {
    {"type", 0, 1, {0, 0, 0, 0, 0, 0}},
    {"version", 1, 1, {1, 1, 1, 1, 1, 1}},
    {"length", 2, 2, {2, 2, 2, 2, 2, 2}},
    {"word 4", 4, 2, {X, 4, 4, 4, 4, 4}},
    {"time", 6, 4, {4, 6, 6, 6, 6, 6}},
    {"validity", 10, 2, {8, 10, 10, 10, 10, 10}},
    {"quaternion", 12, 16, {X, X, 12, 12, 12, 12}},
    {"section", 28, 2, {30, 32, 32, 32, 28, 28}},
    {"quality", 30, 4, {X, X, X, X, 30, 30}},
    {"long 34", 34, 4, {X, X, X, X, X, 34}},
    {"temperature", 38, 2, {X, X, X, X, X, 38}},
    {"CRC", 40, 2, {32, 34, 34, 54, 34, 40}},
};

// memcpy reads the four bytes as a float in host byte order, avoiding alignment and aliasing
// trouble.
float floatAt(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

TEST(AccelDataModel, tableCases) {
    kvtest::checkCommonCases<TAccelDataModel>('A', {{1, 42}, {2, 22}}, kAccelRowsA);
}

TEST(AccelDataModel, versionOneTakesTheTripleOfItsLetter) {
    // A version 1 packet holds two triples, at 14 and 26. The upper-case letter reads the first
    // triple and the lower-case letter the second, so 'a' yields 2000, 2001 and 2002.
    for (char type : {'A', 'a'}) {
        auto img = kvtest::zeroImage(type, 1, 42);
        for (uint32_t i = 0; i < 3; ++i) {
            kvtest::put<uint32_t>(img, 14 + 4 * i, 1000 + i);
            kvtest::put<uint32_t>(img, 26 + 4 * i, 2000 + i);
        }
        // The temperature at 38 is shared by both letters.
        kvtest::put<uint16_t>(img, 38, 777);
        kvtest::sealCrc(img);
        const TAccelDataModel m(img.data(), img.size());
        uint32_t x = 0, y = 0, z = 0;
        uint16_t t = 0;
        m.vGetAccelReadings(x, y, z, t);
        const uint32_t base = type == 'A' ? 1000 : 2000;
        EXPECT_EQ(x, base) << type;
        EXPECT_EQ(y, base + 1) << type;
        EXPECT_EQ(z, base + 2) << type;
        EXPECT_EQ(t, 777) << type;
    }
}

TEST(ContGyroUpdateModel, versionsThreeToSixByTheTable) {
    const std::pair<uint8_t, std::size_t> versions[] = {{3, 36}, {4, 56}, {5, 36}, {6, 42}};
    for (const auto& [version, size] : versions) {
        // slot selects the version's column in kContRows. Version 4 uses column 3, with the
        // quaternion at 12, the section at 32 and the CRC at 54.
        const std::size_t slot = version - 1u;
        const std::string ctx = "version " + std::to_string(version);
        const auto img = kvtest::patternImage('u', version, size, version);
        auto lowFirst = img;
        // The same bytes with the CRC stored low byte first. Both copies must decode to the record
        // and hex of img, so the model keeps the high-first order.
        kvtest::sealCrc(lowFirst, true);
        // Quality -1.0 (0xBF800000) where the version has none.
        std::map<std::size_t, int> defaults;
        // Versions 3 and 4 lack the quality field, so record bytes 30 to 33 hold -1.0 stored low
        // byte first.
        if (version < 5) {
            defaults = {{30, 0x00}, {31, 0x00}, {32, 0x80}, {33, 0xBF}};
        }
        for (const auto& packet : {img, lowFirst}) {
            const TContGyroUpdateModel m(packet.data(), packet.size());
            kvtest::expectRecordFromImage(m.GetRecord().aBytes, img, kContRows, slot, defaults, ctx);
            EXPECT_EQ(m.sGetPacketHex(), kvtest::hexOf(img)) << ctx;
            // Rebuilding from lower-case hex text must give the same record and text.
            const TContGyroUpdateModel fromHex(kvtest::lowerHex(m.sGetPacketHex()));
            EXPECT_EQ(fromHex.GetRecord(), m.GetRecord()) << ctx;
            EXPECT_EQ(fromHex.sGetPacketHex(), m.sGetPacketHex()) << ctx;
        }
    }
}

// Versions 1 and 2 carry three angles instead of a quaternion. A first angle of pi/2 gives w = z =
// cos(pi/4) = sin(pi/4) ≈ 0.7071, a quarter turn about z.
TEST(ContGyroUpdateModel, oldVersionsTurnAnglesIntoTheQuaternion) {
    struct Case {
        uint8_t version;
        float phi, theta, psi;
        double w, x, y, z;
    };
    const double h = std::sqrt(0.5);
    const float halfPi = static_cast<float>(std::numbers::pi / 2);
    const Case cases[] = {
        {2, 0, 0, 0, 1, 0, 0, 0},
        {2, halfPi, 0, 0, h, 0, 0, h},
        {1, 0, 0, 0, 1, 0, 0, 0},
        {1, halfPi, 0, 0, h, 0, 0, h},
    };
    for (const Case& c : cases) {
        // Sizes and offsets follow the version 1 and 2 columns of kContRows: time at 4 or 6,
        // angles after the validity word at 10 or 12, and section at 30 or 32.
        const std::size_t size = c.version == 1 ? 34 : 36;
        const std::size_t anglesAt = c.version == 1 ? 10 : 12;
        auto img = kvtest::zeroImage('u', c.version, size);
        kvtest::putFloat(img, anglesAt, c.phi);
        kvtest::putFloat(img, anglesAt + 4, c.theta);
        kvtest::putFloat(img, anglesAt + 8, c.psi);
        kvtest::putFloat(img, anglesAt + 12, 123.0f); // the fourth float is not read
        kvtest::put<uint32_t>(img, c.version == 1 ? 4 : 6, 1650000000u);
        kvtest::put<uint16_t>(img, c.version == 1 ? 30 : 32, 7);
        kvtest::sealCrc(img);
        const TContGyroUpdateModel m(img.data(), img.size());
        const std::string ctx = "version " + std::to_string(c.version) + " phi " + std::to_string(c.phi);
        const TQuaternion q = m.GetQuaternion();
        EXPECT_NEAR(q.w, c.w, 1e-6) << ctx;
        EXPECT_NEAR(q.x, c.x, 1e-6) << ctx;
        EXPECT_NEAR(q.y, c.y, 1e-6) << ctx;
        EXPECT_NEAR(q.z, c.z, 1e-6) << ctx;
        EXPECT_EQ(m.iGetTimestamp(), 1650000000u) << ctx;
        EXPECT_EQ(m.iGetSectionNumber(), 7) << ctx;
        // Neither version has quality or temperature, so they read -1.0 and 0. Word 4 is 0xFFFF
        // for version 1, which lacks it, and the packet's zero for version 2.
        EXPECT_DOUBLE_EQ(m.dGetQualityValue(), -1.0) << ctx;
        EXPECT_EQ(m.iGetTemperatureRaw(), 0) << ctx;
        EXPECT_EQ(m.GetRecord().Get<uint16_t>(4), c.version == 1 ? 0xFFFF : 0) << ctx;
    }
}

TEST(ContGyroUpdateModel, quaternionCopiedBitForBitAndGetters) {
    auto img = kvtest::zeroImage('u', 6, 42);
    // The float just above 0.1f has no short decimal form, so the comparisons catch any conversion
    // that is not exact.
    const float q[] = {0.5f, -0.5f, 0.25f, std::nextafter(0.1f, 1.0f)};
    for (int i = 0; i < 4; ++i)
        kvtest::putFloat(img, 12 + 4 * static_cast<std::size_t>(i), q[i]);
    kvtest::putFloat(img, 30, 0.75f);
    kvtest::put<uint16_t>(img, 38, 4321);
    // The section field uses the full unsigned 16-bit range.
    kvtest::put<uint16_t>(img, 28, 65535);
    img[10] = 0x04; // bits 0 and 1 clear: valid
    kvtest::sealCrc(img);
    const TContGyroUpdateModel m(img.data(), img.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(floatAt(m.GetRecord().pData() + 12 + 4 * i), q[i]);
    const TQuaternion quat = m.GetQuaternion();
    // The fourth float comes out as z, widened to double without change.
    EXPECT_EQ(quat.z, static_cast<double>(q[3]));
    EXPECT_TRUE(m.bIsValid());
    EXPECT_DOUBLE_EQ(m.dGetQualityValue(), 0.75);
    EXPECT_EQ(m.iGetTemperatureRaw(), 4321);
    EXPECT_EQ(m.iGetSectionNumber(), 65535);

    // Bit 0, bit 1 or both make the update invalid. Each variant is resealed so that only the
    // validity byte differs.
    for (uint8_t validity : {0x01, 0x02, 0x03}) {
        auto v = img;
        v[10] = validity;
        kvtest::sealCrc(v);
        EXPECT_FALSE(TContGyroUpdateModel(v.data(), v.size()).bIsValid()) << int(validity);
    }
}

TEST(ContGyroUpdateModel, defaultCopyAndFailures) {
    // A default model has no packet: it is invalid, with zero time and section, quality -1.0 and
    // empty hex.
    const TContGyroUpdateModel empty;
    EXPECT_FALSE(empty.bIsValid());
    EXPECT_EQ(empty.iGetTimestamp(), 0u);
    EXPECT_EQ(empty.iGetSectionNumber(), 0);
    EXPECT_DOUBLE_EQ(empty.dGetQualityValue(), -1.0);
    EXPECT_EQ(empty.sGetPacketHex(), "");

    const auto img = kvtest::patternImage('u', 5, 36);
    const TContGyroUpdateModel m(img.data(), img.size());
    TContGyroUpdateModel assigned;
    assigned = m;
    EXPECT_EQ(TContGyroUpdateModel(m).GetRecord(), m.GetRecord());
    EXPECT_EQ(assigned.sGetPacketHex(), m.sGetPacketHex());

    auto bad = img;
    // One flipped bit breaks the CRC.
    bad[20] ^= 1;
    EXPECT_THROW(TContGyroUpdateModel(bad.data(), bad.size()), EInvalidPacketChecksum);
    const auto v7 = kvtest::patternImage('u', 7, 42);
    EXPECT_THROW(TContGyroUpdateModel(v7.data(), v7.size()), EUnknownPacketVersion);
    const std::string hex = kvtest::hexOf(img);
    // The 36-byte packet is 72 hex digits, so 70 digits are one byte short.
    EXPECT_THROW(TContGyroUpdateModel(hex.substr(0, 70)), EPacketModelException);
    // Two digits give only the type byte.
    EXPECT_THROW(TContGyroUpdateModel(std::string("75")), EPacketModelException);
    EXPECT_THROW(TContGyroUpdateModel(std::string()), EPacketModelException);
}

} // namespace
