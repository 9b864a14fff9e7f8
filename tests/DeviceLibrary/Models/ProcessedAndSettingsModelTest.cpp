/*
 * Tests the processed-data and survey-settings models against field tables that give each record
 * field's offset in every version's image. For each version a pattern image is parsed, using the
 * shared support helpers. Every carried field must then equal the image bytes, and every other
 * record byte must be 0. Further tests decode known values. They also pin the exact text of the
 * argument exceptions raised for an unknown version, a wrong header length, a bad CRC and short
 * input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Models/NSProcessedData.h"
#include "DeviceLibrary/Models/SurveySettingsModel.h"
#include "tests/DeviceLibrary/Models/ModelTestSupport.h"

namespace {

using kvtest::FieldRow;
// -1 marks a version that does not carry the field, and expectRecordFromImage skips it.
constexpr int X = -1;

// Slot 0 is version 1 (a 36-byte image) and slot 1 is version 2 (68 bytes). Version 1 ends after
// word 32, so its CRC sits at image offset 34 but lands at record offset 66, as version 2's does.
const std::vector<FieldRow> kProcessedRows = {
    {"type", 0, 1, {0, 0}},        {"version", 1, 1, {1, 1}},        {"length", 2, 2, {2, 2}},
    {"word 4", 4, 2, {4, 4}},      {"time", 6, 4, {6, 6}},           {"word 10", 10, 2, {10, 10}},
    {"azimuth", 12, 4, {12, 12}},  {"inclination", 16, 4, {16, 16}}, {"gravity tf", 20, 4, {20, 20}},
    {"gyro tf", 24, 4, {24, 24}},  {"long 28", 28, 4, {28, 28}},     {"word 32", 32, 2, {32, 32}},
    {"word 34", 34, 2, {X, 34}},   {"error", 36, 1, {X, 36}},        {"long 38", 38, 4, {X, 38}},
    {"block 42", 42, 24, {X, 42}}, {"CRC", 66, 2, {34, 66}},
};

// Slots 0 to 4 are versions 4 to 8. In versions 4 to 7, each A row and its B row read the same
// image offset at a stride of 8: A1 and B1 both read 54 in version 4. So one set of values fills
// both record groups. Only version 8 has separate B values, at 72 to 84. Fields added later shift
// what follows them: filter is at 86 in version 4 and at 88 once word 46 appears.
const std::vector<FieldRow> kSettingsRows = {
    {"type", 0, 1, {0, 0, 0, 0, 0}},
    {"version", 1, 1, {1, 1, 1, 1, 1}},
    {"length", 2, 2, {2, 2, 2, 2, 2}},
    {"word 4", 4, 2, {4, 4, 4, 4, 4}},
    {"long 6", 6, 4, {6, 6, 6, 6, 6}},
    {"word 10", 10, 2, {10, 10, 10, 10, 10}},
    {"block 12", 12, 32, {12, 12, 12, 12, 12}},
    {"word 44", 44, 2, {44, 44, 44, 44, 44}},
    {"word 46", 46, 2, {X, 46, 46, 46, 46}},
    {"word 48", 48, 2, {48, 48, 48, 48, 48}},
    {"flip count", 50, 2, {50, 50, 50, 50, 50}},
    {"word 52", 52, 2, {52, 52, 52, 52, 52}},
    {"A1", 56, 4, {54, 56, 56, 56, 56}},
    {"A2", 60, 4, {62, 64, 64, 64, 60}},
    {"A3", 64, 4, {70, 72, 72, 72, 64}},
    {"A4", 68, 4, {78, 80, 80, 80, 68}},
    {"B1", 72, 4, {54, 56, 56, 56, 72}},
    {"B2", 76, 4, {62, 64, 64, 64, 76}},
    {"B3", 80, 4, {70, 72, 72, 72, 80}},
    {"B4", 84, 4, {78, 80, 80, 80, 84}},
    {"filter", 88, 2, {86, 88, 88, 88, 88}},
    {"word 90", 90, 2, {X, X, X, 90, 90}},
    {"Bin6", 92, 2, {90, 90, 90, 92, 92}},
    {"Bin0-2", 94, 6, {92, 92, 92, 94, 94}},
    {"long 100", 100, 4, {X, X, 98, 100, 100}},
    {"long 104", 104, 4, {X, X, 102, 104, 104}},
    {"CRC", 108, 2, {98, 98, 106, 108, 108}},
};

// Returns the message so that cases compare plain text. A different exception class gets a "wrong
// class:" prefix, and no throw gives "no exception", so both fail the comparison instead of
// aborting the test.
std::string argumentMessage(const std::function<void()>& make) {
    try {
        make();
    } catch (const plat::EArgumentException& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong class: ") + e.what();
    }
    return "no exception";
}

TEST(NSProcessedData, bothVersionsByTheTableWithoutCrcCheck) {
    const std::pair<uint8_t, std::size_t> versions[] = {{1, 36}, {2, 68}};
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const auto [version, size] = versions[slot];
        auto img = kvtest::patternImage('U', version, size, 5);
        // Flipping the last CRC byte must not stop parsing, since this model does not check the
        // CRC.
        img[size - 1] ^= 0xFF; // a wrong CRC is accepted
        const std::string ctx = "version " + std::to_string(version);
        const TNSProcessedData m(img.data(), img.size());
        kvtest::expectRecordFromImage(m.GetRecord().aBytes, img, kProcessedRows, slot, {}, ctx);
        EXPECT_EQ(m.sGetPacketHex(), kvtest::hexOf(img)) << ctx;
        // Rebuilding from the model's own hex text must give an equal record, and a copy must keep
        // the hex unchanged.
        const TNSProcessedData fromHex(m.sGetPacketHex());
        EXPECT_EQ(fromHex.GetRecord(), m.GetRecord()) << ctx;
        EXPECT_EQ(TNSProcessedData(fromHex).sGetPacketHex(), m.sGetPacketHex()) << ctx;
    }
}

TEST(NSProcessedData, values) {
    // The image is never sealed. This only works because the model skips the CRC check.
    auto img = kvtest::zeroImage('U', 2, 68);
    kvtest::putFloat(img, 12, 1.5f);
    kvtest::putFloat(img, 16, 0.25f);
    kvtest::putFloat(img, 20, -2.0f);
    kvtest::putFloat(img, 24, 3.0f);
    // The test expects this byte to read back in hundredths: 157 becomes 1.57.
    img[36] = 157;
    // The little-endian uint32 at offset 6 must read back unchanged.
    kvtest::put<uint32_t>(img, 6, 1699999999u);
    const TNSProcessedData m(img.data(), img.size());
    EXPECT_DOUBLE_EQ(m.dGetAzimuth(), 1.5);
    EXPECT_DOUBLE_EQ(m.dGetInclination(), 0.25);
    EXPECT_DOUBLE_EQ(m.dGetGravityToolface(), -2.0);
    EXPECT_DOUBLE_EQ(m.dGetGyroToolface(), 3.0);
    EXPECT_DOUBLE_EQ(m.dGetProcessingError(), 1.57);
    EXPECT_EQ(m.iGetTimestamp(), 1699999999u);
}

TEST(NSProcessedData, failuresAreArgumentExceptions) {
    const auto v3 = kvtest::patternImage('U', 3, 68);
    auto v2WrongLength = kvtest::patternImage('U', 2, 68);
    // The header claims 36 bytes on a 68-byte version 2 image. The message quotes the header's
    // length, not the buffer size.
    kvtest::setLength(v2WrongLength, 36);
    auto v1WrongLength = kvtest::patternImage('U', 1, 36);
    kvtest::setLength(v1WrongLength, 68);
    // The first 72 hex characters are 36 bytes, short of the 68 that version 2 needs. An empty
    // text has no version byte, so its message gives only the count.
    const std::string v2Hex = kvtest::hexOf(kvtest::patternImage('U', 2, 68));
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;
    };
    const Case cases[] = {
        {"version 3", [&] { TNSProcessedData m(v3.data(), v3.size()); }, "Unknown Version Number: 03"},
        {"version 2 claiming 36 bytes",
         [&] { TNSProcessedData m(v2WrongLength.data(), v2WrongLength.size()); },
         "Invalid Packet Length: 36 for version 2"},
        {"version 1 claiming 68 bytes",
         [&] { TNSProcessedData m(v1WrongLength.data(), v1WrongLength.size()); },
         "Invalid Packet Length: 68 for version 1"},
        {"short text", [&] { TNSProcessedData m(v2Hex.substr(0, 72)); },
         "Packet Too Short: 36 of 68 bytes for version 2"},
        {"empty text", [] { TNSProcessedData m{std::string()}; }, "Packet Too Short: 0 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(argumentMessage(c.make), c.message) << c.name;
}

// Both type characters '2' and 'm' must parse through the same table, with the same offsets.
TEST(SurveySettingsModel, everyVersionByTheTable) {
    const std::pair<uint8_t, std::size_t> versions[] = {{4, 100}, {5, 100}, {6, 108}, {7, 110}, {8, 110}};
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const auto [version, size] = versions[slot];
        for (char type : {'2', 'm'}) {
            const std::string ctx = std::string(1, type) + " version " + std::to_string(version);
            const auto img = kvtest::patternImage(type, version, size, static_cast<int>(slot));
            auto lowFirst = img;
            kvtest::sealCrc(lowFirst, true);
            // Even when the CRC arrives low byte first, the hex must match img. So the model
            // stores the packet with its CRC high byte first.
            for (const auto& packet : {img, lowFirst}) {
                const TSurveySettingsModel m(packet.data(), packet.size());
                kvtest::expectRecordFromImage(m.GetRecord().aBytes, img, kSettingsRows, slot, {}, ctx);
                EXPECT_EQ(m.sGetPacketHex(), kvtest::hexOf(img)) << ctx;
            }
        }
    }
}

TEST(SurveySettingsModel, measurementValuesOfVersionFour) {
    // In version 4, bin6 is at 90, filter at 86, bins 0 to 2 at 92 to 96, and the flip count at
    // 50.
    auto img = kvtest::zeroImage('2', 4, 100);
    kvtest::put<uint16_t>(img, 90, 90);
    kvtest::put<uint16_t>(img, 86, 52);
    kvtest::put<uint16_t>(img, 92, 11);
    kvtest::put<uint16_t>(img, 94, 22);
    kvtest::put<uint16_t>(img, 96, 33);
    kvtest::put<int16_t>(img, 50, -4);
    // Four values at stride 8 from 54 fill version 4's A offsets: 54, 62, 70 and 78.
    for (uint32_t i = 0; i < 4; ++i)
        kvtest::put<uint32_t>(img, 54 + 8 * i, 100 + i);
    kvtest::sealCrc(img);
    const TSurveySettingsModel m(img.data(), img.size());
    uint16_t bin0 = 0, bin1 = 0, bin2 = 0, bin6 = 0, filter = 0;
    int16_t flips = 0;
    m.vGetMeasurementValues(bin0, bin1, bin2, bin6, filter, flips);
    EXPECT_EQ(bin6, 90);
    EXPECT_EQ(filter, 52);
    EXPECT_EQ(bin0, 11);
    EXPECT_EQ(bin1, 22);
    EXPECT_EQ(bin2, 33);
    EXPECT_EQ(flips, -4);
    for (uint32_t i = 0; i < 4; ++i) {
        // Version 4 has one set of values, so each must appear in both the A group at 56 + 4i and
        // the B group at 72 + 4i.
        EXPECT_EQ(m.GetRecord().Get<uint32_t>(56 + 4 * i), 100 + i);
        EXPECT_EQ(m.GetRecord().Get<uint32_t>(72 + 4 * i), 100 + i);
    }
    // No row covers record offset 54, so it stays 0.
    EXPECT_EQ(m.GetRecord().Get<uint16_t>(54), 0);
}

TEST(SurveySettingsModel, failuresAreArgumentExceptions) {
    const auto v3 = kvtest::patternImage('m', 3, 110);
    const auto v9 = kvtest::patternImage('m', 9, 110);
    auto badCrc = kvtest::zeroImage('2', 7, 110);
    badCrc[108] = 0x12;
    badCrc[109] = 0x34;
    const auto v8 = kvtest::patternImage('m', 8, 110);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;
    };
    const Case cases[] = {
        {"version 3", [&] { TSurveySettingsModel m(v3.data(), v3.size()); }, "Unknown Version Number: 03"},
        {"version 9", [&] { TSurveySettingsModel m(v9.data(), v9.size()); }, "Unknown Version Number: 09"},
        // The CRC bytes 12 34 fail both ways and are left swapped: 34 12,
        // read little-endian as 0x1234.
        {"bad CRC", [&] { TSurveySettingsModel m(badCrc.data(), badCrc.size()); }, "Invalid Checksum: 1234"},
        {"short buffer", [&] { TSurveySettingsModel m(v8.data(), 109); },
         "Packet Too Short: 109 of 110 bytes for version 8"},
        {"one byte", [&] { TSurveySettingsModel m(v8.data(), 1); }, "Packet Too Short: 1 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(argumentMessage(c.make), c.message) << c.name;
}

} // namespace
