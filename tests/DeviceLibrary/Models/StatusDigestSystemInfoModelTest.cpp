/*
 * Checks the status, digest header and system info models against hand-built byte images of each
 * wire version. Each image comes from zeroImage with the model's type letter and is filled with
 * put at that version's offsets. sealCrc runs after every put so the CRC covers the final bytes.
 * The row tables feed the shared checkCommonCases helper. The other tests read values back through
 * the getters, covering unit conversions, clamping and a not-set sentinel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DeviceLibrary/Models/DigestHeaderModel.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Models/StatusModel.h"
#include "DeviceLibrary/Models/SystemInfoModel.h"
#include "Platform/Clock.h"
#include "tests/DeviceLibrary/Models/ModelTestSupport.h"

namespace {

using kvtest::FieldRow;

// Rows are {name, record offset, width, {version 1 offset, version 2 offset}}. The record uses the
// version 2 offsets, while version 1 moves every field from mode char on by 6, e.g. mode char at
// 12 instead of 6.
const std::vector<FieldRow> kStatusRows = {
    {"type", 0, 1, {0, 0}},       {"version", 1, 1, {1, 1}},    {"length", 2, 2, {2, 2}},
    {"count", 4, 2, {4, 4}},      {"mode char", 6, 1, {12, 6}}, {"byte 7", 7, 1, {13, 7}},
    {"link mode", 8, 2, {14, 8}}, {"CRC", 10, 2, {16, 10}},
};
// There are three image offsets per row, for versions 1, 2 and 3. Versions 1 and 2 agree up to the
// CRC (58 against 64). Version 3 is packed, and from serial on its offsets differ from the
// record's (10 against 8).
const std::vector<FieldRow> kDigestRows = {
    {"type", 0, 1, {0, 0, 0}},
    {"version", 1, 1, {1, 1, 1}},
    {"length", 2, 2, {2, 2, 2}},
    {"tool clock", 4, 4, {6, 6, 4}},
    {"serial", 8, 8, {12, 12, 10}},
    {"firmware", 16, 2, {20, 20, 18}},
    {"hardware", 18, 2, {22, 22, 20}},
    {"flags", 20, 4, {28, 28, 22}},
    {"checksum", 24, 4, {32, 32, 26}},
    {"memory used", 28, 4, {44, 44, 30}},
    {"memory size", 32, 4, {48, 48, 34}},
    {"CRC", 36, 2, {58, 64, 42}},
};
// Version 3's image offsets equal the record's. Versions 1 and 2 agree up to current and then
// differ by 2, e.g. temperature at 46 and 48.
const std::vector<FieldRow> kSystemInfoRows = {
    {"type", 0, 1, {0, 0, 0}},
    {"version", 1, 1, {1, 1, 1}},
    {"length", 2, 2, {2, 2, 2}},
    {"word 4", 4, 2, {10, 10, 4}},
    {"long 6", 6, 4, {20, 20, 6}},
    {"current", 10, 2, {42, 42, 10}},
    {"temperature", 12, 2, {46, 48, 12}},
    {"battery", 14, 2, {50, 52, 14}},
    {"external", 16, 2, {52, 54, 16}},
    {"CRC", 18, 2, {60, 62, 18}},
};

TEST(StatusModel, tableCases) {
    // Each image size is the CRC offset plus its 2 bytes: 16 + 2 = 18 for version 1, 10 + 2 = 12
    // for version 2.
    kvtest::checkCommonCases<TStatusModel>('s', {{1, 18}, {2, 12}}, kStatusRows);
}

TEST(StatusModel, modesAndCount) {
    struct Case {
        uint8_t version;
        char mode;
        uint16_t bits;
        bool terminal, prefix, complement;
    };
    // In these rows bit 0x0002 of the link-mode word gives prefix mode and bit 0x0004 ones'
    // complement, while terminal mode needs the mode character to be exactly 'T'. The last row
    // sets every other bit (0xFFF9) with a lower-case 't', and all three read false.
    const Case cases[] = {
        {1, 'T', 0x0006, true, true, true},    {1, 'T', 0x0002, true, true, false},
        {2, 'X', 0x0004, false, false, true},  {2, 'T', 0x0000, true, false, false},
        {2, 't', 0xFFF9, false, false, false},
    };
    for (const Case& c : cases) {
        auto img = kvtest::zeroImage('s', c.version, c.version == 1 ? 18 : 12);
        const std::size_t modeAt = c.version == 1 ? 12 : 6, bitsAt = c.version == 1 ? 14 : 8;
        img[modeAt] = static_cast<uint8_t>(c.mode);
        kvtest::put<uint16_t>(img, bitsAt, c.bits);
        // 513 is 0x0201, two different bytes, so reading the count in the wrong byte order would
        // give 258 instead.
        kvtest::put<uint16_t>(img, 4, 513);
        kvtest::sealCrc(img);
        const TStatusModel m(img.data(), img.size());
        const std::string ctx = "v" + std::to_string(c.version) + " " + c.mode;
        EXPECT_EQ(m.bIsTerminalMode(), c.terminal) << ctx;
        EXPECT_EQ(m.bIsPrefixMode(), c.prefix) << ctx;
        EXPECT_EQ(m.bIsOnesComplementMode(), c.complement) << ctx;
        EXPECT_EQ(m.iGetMeasurementCount(), 513) << ctx;
        const TStatusModel copy(m);
        EXPECT_EQ(copy.GetRecord(), m.GetRecord());
        EXPECT_EQ(copy.sGetPacketHex(), m.sGetPacketHex());
    }
}

TEST(DigestHeaderModel, tableCases) {
    // 60, 66 and 44 are each version's CRC offset plus 2.
    kvtest::checkCommonCases<TDigestHeaderModel>('L', {{1, 60}, {2, 66}, {3, 44}}, kDigestRows);
}

// A digest header with the given values at the offsets of its version.
std::vector<uint8_t> digestImage(uint8_t version, const std::string& serial, uint16_t firmware, uint32_t used,
                                 uint32_t size, uint32_t clock = 1700000000) {
    const std::size_t imageSize = version == 1 ? 60 : version == 2 ? 66 : 44;
    const bool v3 = version == 3;
    auto img = kvtest::zeroImage('L', version, imageSize);
    kvtest::put<uint32_t>(img, v3 ? 4 : 6, clock);
    // At most 8 serial characters are copied. A shorter serial leaves zero bytes, which
    // sGetSerialNumber must not return, as the expected "AB123" shows.
    for (std::size_t i = 0; i < serial.size() && i < 8; ++i)
        img[(v3 ? 10 : 12) + i] = static_cast<uint8_t>(serial[i]);
    // Firmware is written in thousandths: 4201 reads back as 4.201 and 2150 as 2.15. The hardware
    // word is fixed at 3, read as 3.0.
    kvtest::put<uint16_t>(img, v3 ? 18 : 20, firmware);
    kvtest::put<uint16_t>(img, v3 ? 20 : 22, 3);
    kvtest::put<uint32_t>(img, v3 ? 22 : 28, 0xFFFFFFBEu);
    kvtest::put<int32_t>(img, v3 ? 26 : 32, -123456);
    kvtest::put<uint32_t>(img, v3 ? 30 : 44, used);
    kvtest::put<uint32_t>(img, v3 ? 34 : 48, size);
    kvtest::sealCrc(img);
    return img;
}

TEST(DigestHeaderModel, values) {
    // The second argument is 1700000100 × 1000. The expected time offset of 100 is 1700000100 less
    // the tool clock 1700000000 that digestImage writes by default.
    plat::ManualClock clock(0, 1700000100LL * 1000);
    plat::ScopedClock scoped(clock);
    const auto v1 = digestImage(1, "AB123", 4201, 3, 4);
    const auto v3 = digestImage(3, "AB123", 4201, 3, 4);
    const TDigestHeaderModel m1(v1.data(), v1.size());
    const TDigestHeaderModel m3(v3.data(), v3.size());
    EXPECT_EQ(v3.size(), 44u);
    for (const TDigestHeaderModel* m : {&m1, &m3}) {
        EXPECT_EQ(m->sGetSerialNumber(), "AB123");
        EXPECT_DOUBLE_EQ(m->dGetFirmwareVersion(), 4.201);
        EXPECT_DOUBLE_EQ(m->dGetHardwareVersion(), 3.0);
        EXPECT_DOUBLE_EQ(m->dGetMemoryUsed(), 75.0);
        EXPECT_EQ(m->iGetToolTime(), 1700000000u);
        EXPECT_EQ(m->iGetTimeOffset(), 100);
        EXPECT_EQ(m->iGetCalibrationChecksum(), -123456);
        EXPECT_EQ(m->iGetSystemFlags(), 0xFFFFFFBEu);
    }
    // Same values, same record apart from the version byte and CRC.
    auto r1 = m1.GetRecord().aBytes, r3 = m3.GetRecord().aBytes;
    // Byte 1 is the version and byte 2 the low byte of the length field at record offset 2. Bytes
    // 36 and 37 are the record CRC, per kDigestRows.
    r1[1] = r3[1] = 0;
    r1[2] = r3[2] = 0;
    r1[36] = r1[37] = r3[36] = r3[37] = 0;
    EXPECT_EQ(r1, r3);

    const auto full = digestImage(2, "ABCDEFGH", 2150, 0, 10);
    const TDigestHeaderModel m2(full.data(), full.size());
    EXPECT_EQ(m2.sGetSerialNumber(), "ABCDEFGH");
    EXPECT_DOUBLE_EQ(m2.dGetFirmwareVersion(), 2.15);
    EXPECT_DOUBLE_EQ(m2.dGetMemoryUsed(), 0.0);

    // Used above size is capped at 100 (5 of 4). A size of 0 gives 0 whatever is used. 0xFFFFFFFF
    // of 0xFFFFFFFF must come out as exactly 100.
    const struct {
        uint32_t used, size;
        double percent;
    } memory[] = {{3, 4, 75.0}, {5, 4, 100.0}, {0, 4, 0.0},
                  {0, 0, 0.0},  {7, 0, 0.0},   {0xFFFFFFFF, 0xFFFFFFFF, 100.0}};
    for (const auto& c : memory) {
        const auto img = digestImage(3, "S", 1000, c.used, c.size);
        EXPECT_DOUBLE_EQ(TDigestHeaderModel(img.data(), img.size()).dGetMemoryUsed(), c.percent)
            << c.used << " of " << c.size;
    }
}

TEST(SystemInfoModel, tableCases) {
    // 62, 64 and 20 are the CRC offsets 60, 62 and 18 plus 2.
    kvtest::checkCommonCases<TSystemInfoModel>('i', {{1, 62}, {2, 64}, {3, 20}}, kSystemInfoRows);
}

TEST(SystemInfoModel, conversions) {
    auto img = kvtest::zeroImage('i', 3, 20);
    kvtest::put<uint16_t>(img, 10, 100);  // current
    kvtest::put<uint16_t>(img, 12, 0);    // temperature
    kvtest::put<uint16_t>(img, 14, 1000); // battery
    kvtest::put<uint16_t>(img, 16, 4095); // external
    kvtest::sealCrc(img);
    const TSystemInfoModel m(img.data(), img.size());
    // Battery and external use the same conversion, count × 3.3 / 4096 × 11: 1000 × 3.3 / 4096 ×
    // 11 = 8.8623046875.
    EXPECT_DOUBLE_EQ(m.dGetBatteryVoltage(), 8.8623046875);
    EXPECT_DOUBLE_EQ(m.dGetExternalVoltage(), 4095 * 3.3 / 4096 * 11);
    // Current is count × 3.3 divided by 24.739839553833008, about 13.3388 for a count of 100.
    EXPECT_NEAR(m.dGetCurrent(), 13.3388, 1e-4);
    EXPECT_DOUBLE_EQ(m.dGetCurrent(), 100 * 3.3 / 24.739839553833008);
    // At a count of 0 the temperature is sqrt(2676586.5) − 1481.9599609375, about 154.068. Both
    // the exact form and the rounded value are checked.
    EXPECT_DOUBLE_EQ(m.dGetTemperature(), std::sqrt(2676586.5) - 1481.9599609375);
    EXPECT_NEAR(m.dGetTemperature(), 154.068, 1e-3);

    // The curve ends at count 12890; beyond it the value is "not set", never NaN.
    const struct {
        uint16_t count;
        bool real;
    } temps[] = {{12890, true}, {12891, false}, {65535, false}};
    for (const auto& t : temps) {
        auto v = kvtest::zeroImage('i', 3, 20);
        kvtest::put<uint16_t>(v, 12, t.count);
        kvtest::sealCrc(v);
        const double celsius = TSystemInfoModel(v.data(), v.size()).dGetTemperature();
        EXPECT_FALSE(std::isnan(celsius)) << t.count;
        EXPECT_EQ(celsius == 99999.0, !t.real) << t.count;
    }
}

// The converter counts of the older layouts, read back through the getters.
TEST(SystemInfoModel, olderVersionsThroughTheGetters) {
    struct Case {
        uint8_t version;
        std::size_t size, current, temperature, battery, external;
    };
    const Case cases[] = {{1, 62, 42, 46, 50, 52}, {2, 64, 42, 48, 52, 54}, {3, 20, 10, 12, 14, 16}};
    for (const Case& c : cases) {
        auto img = kvtest::zeroImage('i', c.version, c.size);
        kvtest::put<uint16_t>(img, c.current, 100);
        kvtest::put<uint16_t>(img, c.temperature, 0);
        kvtest::put<uint16_t>(img, c.battery, 1000);
        kvtest::put<uint16_t>(img, c.external, 2048);
        kvtest::sealCrc(img);
        const TSystemInfoModel m(img.data(), img.size());
        const std::string ctx = "version " + std::to_string(c.version);
        EXPECT_DOUBLE_EQ(m.dGetBatteryVoltage(), 8.8623046875) << ctx;
        // 2048 is half of 4096, so 0.5 × 3.3 × 11 = 18.15.
        EXPECT_DOUBLE_EQ(m.dGetExternalVoltage(), 18.15) << ctx;
        EXPECT_NEAR(m.dGetCurrent(), 13.3388, 1e-4) << ctx;
        EXPECT_NEAR(m.dGetTemperature(), 154.068, 1e-3) << ctx;
    }
}

} // namespace
