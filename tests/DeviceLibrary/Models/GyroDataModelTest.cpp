#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Codec/PacketDecompressor.h"
#include "tests/DeviceLibrary/Models/ModelTestSupport.h"
#include "tests/DeviceLibrary/Codec/LwzTestEncoder.h"

namespace {

using kvtest::FieldRow;

constexpr int X = -1;
const std::size_t kImageSize[] = {116, 142, 144, 146, 106, 138};

// The gyro data record by record offset, with the field's offset in the
// packet of versions 1 to 6.
const std::vector<FieldRow> kGyroRows = {
    {"type", 0, 1, {0, 0, 0, 0, 0, 0}},
    {"version", 1, 1, {1, 1, 1, 1, 1, 1}},
    {"length", 2, 2, {2, 2, 2, 2, 2, 2}},
    {"measurement number", 4, 2, {4, 4, 4, 4, 4, 4}},
    {"time", 6, 4, {6, 6, 6, 6, 6, 6}},
    {"fatal flags", 10, 1, {12, 12, 12, 12, 10, 10}},
    // non-fatal flags (record 11) are checked apart: bit 5 is cleared from version 2 on
    {"byte 12", 12, 1, {14, 14, 14, 14, 12, 12}},
    {"abort code", 13, 1, {15, 15, 15, 15, 13, 13}},
    {"indexer angle", 14, 4, {14, 16, 16, 16, 14, 14}},
    {"sample count", 18, 2, {18, 20, 20, 20, 18, 18}},
    {"set count", 20, 2, {18, 20, 22, 22, 20, 20}},
    {"mode code", 22, 2, {24, 26, 28, 28, 22, 22}},
    {"gyro XP", 24, 4, {34, 36, 38, 38, 24, 24}},
    {"gyro YP", 28, 4, {46, 48, 50, 50, 28, 28}},
    {"third gyro", 32, 4, {X, X, X, X, X, 32}},
    {"g1 value 1", 36, 4, {X, 52, 54, 54, 32, 36}},
    {"g1 value 2", 40, 4, {X, 56, 58, 58, 36, 40}},
    {"g1 value 3", 44, 4, {X, X, X, X, X, 44}},
    {"g1 array 1", 48, 8, {X, 60, 62, 62, 40, 48}},
    {"g1 array 2", 56, 8, {X, 68, 70, 70, 48, 56}},
    {"g1 array 3", 64, 8, {X, X, X, X, X, 64}},
    {"g2 value 1", 72, 4, {X, 76, 78, 78, 56, 72}},
    {"g2 value 2", 76, 4, {X, 80, 82, 82, 60, 76}},
    {"g2 value 3", 80, 4, {X, X, X, X, X, 80}},
    {"g2 array 1", 84, 8, {X, 84, 86, 86, 64, 84}},
    {"g2 array 2", 92, 8, {X, 92, 94, 94, 72, 92}},
    {"g2 array 3", 100, 8, {X, X, X, X, X, 100}},
    {"encoder spread", 108, 2, {74, 100, 102, 102, 80, 108}},
    {"accelerometers", 110, 12, {76, 102, 104, 104, 82, 110}},
    {"raw temperature", 122, 2, {88, 114, 116, 116, 94, 122}},
    {"value A", 124, 4, {98, 124, 126, 126, 96, 124}},
    {"value B", 128, 4, {110, 136, 138, 138, 100, 128}},
    {"value C", 132, 4, {X, X, X, X, X, 132}},
    {"CRC", 136, 2, {114, 140, 142, 144, 104, 136}},
};
const int kNonFatalSource[] = {13, 13, 13, 13, 11, 11};

std::vector<uint8_t> gyroImage(uint8_t version, char type = 'N', int seed = 0) {
    return kvtest::patternImage(type, version, kImageSize[version - 1], seed);
}

// A version 6 packet with the given flags, abort code and spread.
TGyroDataModel gyroWith(uint8_t fatal, uint8_t nonFatal, uint8_t abortCode = 0, int16_t spread = 0) {
    auto img = kvtest::zeroImage('N', 6, 138);
    img[10] = fatal;
    img[11] = nonFatal;
    img[13] = abortCode;
    kvtest::put<int16_t>(img, 108, spread);
    kvtest::put<uint16_t>(img, 20, 3);
    kvtest::sealCrc(img);
    return TGyroDataModel(img.data(), img.size());
}

TEST(GyroDataModel, everyVersionFillsTheRecordByItsTable) {
    for (uint8_t v = 1; v <= 6; ++v) {
        for (char type : {'N', 'n'}) {
            const std::string ctx = "version " + std::to_string(v) + " type " + type;
            const auto img = gyroImage(v, type, v);
            const TGyroDataModel fromBuffer(img.data(), img.size());
            const TGyroDataModel fromHex(kvtest::hexOf(img));
            const TGyroDataModel fromLowerHex(kvtest::lowerHex(kvtest::hexOf(img)));
            for (const TGyroDataModel* m : {&fromBuffer, &fromHex, &fromLowerHex}) {
                TGyroDataRecord rec;
                m->vGetRecord(rec);
                kvtest::expectRecordFromImage(rec.aBytes, img, kGyroRows, v - 1u, {{11, -1}}, ctx);
                const uint8_t nonFatal = img[static_cast<std::size_t>(kNonFatalSource[v - 1])];
                EXPECT_EQ(rec.iGetNonFatalFlags(), v == 1 ? nonFatal : (nonFatal & ~0x20)) << ctx;
                EXPECT_EQ(m->sGetPacketHex(), kvtest::hexOf(img)) << ctx;
                EXPECT_EQ(m->bIsUnfinished(), type == 'n') << ctx;
                EXPECT_EQ(m->bIsExtendedVersion(), v == 6) << ctx;
            }
        }
    }
}

TEST(GyroDataModel, crcStoredLowByteFirstIsAcceptedAndKeptHighFirst) {
    auto img = gyroImage(5);
    const auto highFirst = img;
    kvtest::sealCrc(img, true);
    ASSERT_NE(img, highFirst);
    const TGyroDataModel m(img.data(), img.size());
    EXPECT_EQ(m.sGetPacketHex(), kvtest::hexOf(highFirst));
    EXPECT_EQ(m.GetRecord().aBytes[136], highFirst[104]);
    EXPECT_EQ(m.GetRecord().aBytes[137], highFirst[105]);
}

TEST(GyroDataModel, decodingFailures) {
    auto badCrc = gyroImage(6);
    badCrc[50] ^= 0x10;
    auto v7 = kvtest::patternImage('N', 7, 146);
    auto v0 = kvtest::patternImage('N', 0, 146);
    auto typeM = gyroImage(6, 'M');
    const std::string v2Hex = kvtest::hexOf(gyroImage(2));

    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;
    };
    const Case cases[] = {
        {"bad CRC", [&] { TGyroDataModel m(badCrc.data(), badCrc.size()); }, "Invalid Packet Checksum"},
        {"version 7", [&] { TGyroDataModel m(v7.data(), v7.size()); }, "Unknown Packet Version: 7"},
        {"version 0", [&] { TGyroDataModel m(v0.data(), v0.size()); }, "Unknown Packet Version: 0"},
        {"type letter M", [&] { TGyroDataModel m(typeM.data(), typeM.size()); }, "Unexpected Packet Type: M"},
        {"empty text", [] { TGyroDataModel m{std::string()}; }, "Packet Too Short: 0 bytes"},
        {"one character", [] { TGyroDataModel m(std::string("4")); }, "Packet Too Short: 0 bytes"},
        {"type letter only", [] { TGyroDataModel m(std::string("4E")); }, "Packet Too Short: 1 bytes"},
        {"text one byte short of version 2", [&] { TGyroDataModel m(v2Hex.substr(0, v2Hex.size() - 2)); },
         "Packet Too Short: 141 of 142 bytes for version 2"},
        {"buffer shorter than the image", [&] { TGyroDataModel m(badCrc.data(), 137); },
         "Packet Too Short: 137 of 138 bytes for version 6"},
    };
    for (const Case& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const EPacketModelException& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
    EXPECT_THROW(TGyroDataModel(badCrc.data(), badCrc.size()), EInvalidPacketChecksum);
    EXPECT_THROW(TGyroDataModel(typeM.data(), typeM.size()), EUnexpectedPacketType);
    try {
        TGyroDataModel m(v7.data(), v7.size());
    } catch (const EUnknownPacketVersion& e) {
        EXPECT_EQ(e.iGetVersion(), 7);
    }
}

TEST(GyroDataModel, lengthFieldIsNotConsulted) {
    auto img = gyroImage(3);
    kvtest::setLength(img, 200);
    kvtest::sealCrc(img);
    std::vector<uint8_t> buffer(img);
    buffer.resize(300, 0xEE); // bytes beyond the image are never read
    const TGyroDataModel m(buffer.data(), buffer.size());
    EXPECT_EQ(m.GetRecord().iGetLength(), 200);
    EXPECT_EQ(m.sGetPacketHex().size(), 2 * 144u);
}

TEST(GyroDataModel, versionSpecificFields) {
    // Version 1: the angle's low bytes also fill record bytes 12 and 13, and
    // one count fills both sample and set count.
    auto v1 = kvtest::zeroImage('N', 1, 116);
    v1[14] = 0x02;
    v1[15] = 0x00;
    v1[16] = 0x01;
    v1[17] = 0x00;
    kvtest::put<uint16_t>(v1, 18, 40);
    v1[13] = 0x20; // non-fatal bit 5 survives in version 1
    kvtest::sealCrc(v1);
    const TGyroDataModel m1(v1.data(), v1.size());
    EXPECT_EQ(m1.GetRecord().iGetIndexerAngle(), 65538);
    EXPECT_EQ(m1.GetRecord().aBytes[12], 0x02);
    EXPECT_EQ(m1.sGetAbortCodeHex(), "00");
    EXPECT_EQ(m1.iGetSampleCount(), 40);
    EXPECT_EQ(m1.GetRecord().iGetSetCount(), 40);
    EXPECT_EQ(m1.GetRecord().iGetNonFatalFlags(), 0x20);

    auto v2 = kvtest::zeroImage('N', 2, 142);
    kvtest::put<uint16_t>(v2, 20, 77);
    kvtest::sealCrc(v2);
    const TGyroDataModel m2(v2.data(), v2.size());
    EXPECT_EQ(m2.iGetSampleCount(), 77);
    EXPECT_EQ(m2.GetRecord().iGetSetCount(), 77);

    auto v3 = kvtest::zeroImage('N', 3, 144);
    v3[13] = 0x28;
    kvtest::sealCrc(v3);
    const TGyroDataModel m3(v3.data(), v3.size());
    EXPECT_EQ(m3.GetRecord().iGetNonFatalFlags(), 0x08);
    EXPECT_TRUE(m3.bIsMotionAbort());
    EXPECT_EQ(m3.sGetFlagsHex(), "0x0800");

    auto v5 = kvtest::zeroImage('N', 5, 106);
    v5[10] = 0x81;
    v5[11] = 0x01;
    kvtest::sealCrc(v5);
    const TGyroDataModel m5(v5.data(), v5.size());
    EXPECT_EQ(m5.GetRecord().iGetFatalFlags(), 0x81);
    EXPECT_EQ(m5.GetRecord().iGetNonFatalFlags(), 0x01);
    EXPECT_TRUE(m5.bIsFinishedEarly());
}

TEST(GyroDataModel, fatalFlagNamesInOrder) {
    struct Case {
        uint8_t fatal;
        const char* text;
        bool high, motor, sensor, memory, voltage;
    };
    const Case cases[] = {
        {0x00, "", false, false, false, false, false},
        {0x01, "High Current", true, false, false, false, false},
        {0x02, "Motor Failed", false, true, false, false, false},
        {0x04, "Motor Failed", false, true, false, false, false},
        {0x08, "Motor Failed", false, true, false, false, false},
        {0x20, "Motor Failed", false, true, false, false, false},
        {0x10, "Sensor Timeout", false, false, true, false, false},
        {0x40, "Memory Allocation", false, false, false, true, false},
        {0x80, "Voltage Too Low", false, false, false, false, true},
        {0x81, "Voltage Too Low", true, false, false, false, true},
        {0x24, "Motor Failed", false, true, false, false, false},
        {0x41, "High Current", true, false, false, true, false},
        {0x50, "Memory Allocation", false, false, true, true, false},
    };
    for (const Case& c : cases) {
        const TGyroDataModel m = gyroWith(c.fatal, 0);
        const std::string ctx = "fatal 0x" + std::to_string(c.fatal);
        EXPECT_EQ(m.sGetFatalFlagText(), c.text) << ctx;
        EXPECT_EQ(m.bHasFatalFlags(), c.fatal != 0) << ctx;
        EXPECT_EQ(m.bIsHighCurrent(), c.high) << ctx;
        EXPECT_EQ(m.bIsMotorFailed(), c.motor) << ctx;
        EXPECT_EQ(m.bIsSensorTimeout(), c.sensor) << ctx;
        EXPECT_EQ(m.bIsMemoryAllocation(), c.memory) << ctx;
        EXPECT_EQ(m.bIsVoltageTooLow(), c.voltage) << ctx;
    }
}

TEST(GyroDataModel, flagTextsAndSpread) {
    const TGyroDataModel m = gyroWith(0x80, 0x09, 0x3C, 15);
    EXPECT_EQ(m.sGetFatalFlagsHex(), "0x80");
    EXPECT_EQ(m.sGetNonFatalFlagsHex(), "0x09");
    EXPECT_EQ(m.sGetFlagsHex(), "0x0980");
    EXPECT_TRUE(m.bHasNonFatalFlags());
    EXPECT_TRUE(m.bIsMotionAbort());
    EXPECT_EQ(m.sGetMotionAbortText(), "Reading Aborted Due To Motion Detection - Abort Code: 0x3C");
    EXPECT_TRUE(m.bIsSpreadTooHigh());
    EXPECT_EQ(m.sGetSpreadText(), "Encoder Spread Value Too High: 15");

    const struct {
        int16_t spread;
        bool tooHigh;
    } spreads[] = {{14, false}, {15, true}, {-15, false}, {-32768, false}, {32767, true}};
    for (const auto& s : spreads)
        EXPECT_EQ(gyroWith(0, 0, 0, s.spread).bIsSpreadTooHigh(), s.tooHigh) << s.spread;
    EXPECT_EQ(gyroWith(0, 0, 0, -3).sGetSpreadText(), "Encoder Spread Value Too High: -3");
    EXPECT_FALSE(gyroWith(0, 0).bHasNonFatalFlags());
}

TEST(GyroDataModel, defaultAndCopies) {
    const TGyroDataModel empty;
    EXPECT_EQ(empty.sGetPacketHex(), "");
    EXPECT_FALSE(empty.bHasSets());
    EXPECT_EQ(empty.iGetSampleCount(), 0);
    EXPECT_EQ(empty.GetRecord(), TGyroDataRecord{});

    auto img = gyroImage(4);
    const TGyroDataModel m(img.data(), img.size());
    EXPECT_TRUE(m.bHasSets());
    TGyroDataModel copy(m);
    TGyroDataModel assigned;
    assigned = m;
    for (const TGyroDataModel* c : {&copy, &assigned}) {
        EXPECT_EQ(c->sGetPacketHex(), m.sGetPacketHex());
        EXPECT_EQ(c->GetRecord(), m.GetRecord());
    }
    // A model rebuilt from its own text gives that text back unchanged.
    EXPECT_EQ(TGyroDataModel(m.sGetPacketHex()).sGetPacketHex(), m.sGetPacketHex());
    EXPECT_EQ(TGyroDataModel(kvtest::lowerHex(m.sGetPacketHex())).sGetPacketHex(), m.sGetPacketHex());

    uint32_t x = 0, y = 0, z = 0;
    uint16_t t = 0;
    m.vGetAccelReadings(x, y, z, t);
    EXPECT_EQ(x, m.GetRecord().Get<uint32_t>(110));
    EXPECT_EQ(z, m.GetRecord().Get<uint32_t>(118));
    EXPECT_EQ(t, m.GetRecord().Get<uint16_t>(122));
    EXPECT_EQ(m.iGetTimestamp(), m.GetRecord().Get<uint32_t>(6));
    EXPECT_EQ(m.iGetMeasurementNumber(), m.GetRecord().Get<uint16_t>(4));
}

TEST(GyroDataModel, compressedPacketDecodesAfterUnpacking) {
    const auto inner = gyroImage(6, 'N', 3);
    kvtest::LwzTestEncoder enc(1);
    const auto stream = enc.encode(inner);
    std::vector<uint8_t> buffer(6001, 0);
    const std::size_t length = 6 + stream.size() + 2;
    buffer[0] = 'c';
    buffer[1] = 1;
    buffer[2] = static_cast<uint8_t>(length & 0xFF);
    buffer[3] = static_cast<uint8_t>(length >> 8);
    std::copy(stream.begin(), stream.end(), buffer.begin() + 6);
    std::vector<uint8_t> packet(buffer.begin(), buffer.begin() + static_cast<long>(length));
    kvtest::sealCrc(packet);
    std::copy(packet.begin(), packet.end(), buffer.begin());

    uint16_t len = static_cast<uint16_t>(length);
    ASSERT_TRUE(bCheckPacketCrc(buffer.data(), len));
    ASSERT_TRUE(bDecompressPacket(buffer.data(), 6000, len));
    ASSERT_TRUE(bCheckPacketCrc(buffer.data(), len));
    const TGyroDataModel m(buffer.data(), 6000);
    EXPECT_EQ(m.sGetPacketHex(), kvtest::hexOf(inner));
}

TEST(GyroDataModel, typeLetters) {
    EXPECT_TRUE(bIsGyroDataType('N'));
    EXPECT_TRUE(bIsGyroDataType('n'));
    EXPECT_FALSE(bIsGyroDataType('M'));
    EXPECT_FALSE(bIsGyroDataType('?'));
    EXPECT_FALSE(bIsGyroDataType('c'));
}

// Distinct values written at the offsets that the packet layout of each
// version gives, read back through the getters that the processing uses.
TEST(GyroDataModel, gettersReadTheFieldsOfEveryVersion) {
    struct Offsets {
        uint8_t version;
        std::size_t size, fatal, nonFatal, abort, angle, samples, sets, xp, yp, spread, accel, temp;
    };
    const Offsets cases[] = {
        {1, 116, 12, 13, 15, 14, 18, 18, 34, 46, 74, 76, 88},
        {2, 142, 12, 13, 15, 16, 20, 20, 36, 48, 100, 102, 114},
        {3, 144, 12, 13, 15, 16, 20, 22, 38, 50, 102, 104, 116},
        {4, 146, 12, 13, 15, 16, 20, 22, 38, 50, 102, 104, 116},
        {5, 106, 10, 11, 13, 14, 18, 20, 24, 28, 80, 82, 94},
        {6, 138, 10, 11, 13, 14, 18, 20, 24, 28, 108, 110, 122},
    };
    for (const Offsets& c : cases) {
        const std::string ctx = "version " + std::to_string(c.version);
        auto img = kvtest::zeroImage('N', c.version, c.size);
        kvtest::put<uint16_t>(img, 4, 4321);
        kvtest::put<uint32_t>(img, 6, 1700001234u);
        img[c.fatal] = 0x10;
        img[c.nonFatal] = 0x09;
        if (c.version != 1) // version 1 has the angle where the abort code would be
            img[c.abort] = 0x5A;
        kvtest::put<int32_t>(img, c.angle, c.version == 1 ? 65538 : -7200);
        if (c.sets != c.samples)
            kvtest::put<uint16_t>(img, c.sets, 9);
        kvtest::put<uint16_t>(img, c.samples, 250);
        kvtest::put<int32_t>(img, c.xp, -123456789);
        kvtest::put<int32_t>(img, c.yp, 987654321);
        kvtest::put<int16_t>(img, c.spread, -2);
        for (uint32_t i = 0; i < 3; ++i)
            kvtest::put<uint32_t>(img, c.accel + 4 * i, 0x00800000u + i);
        kvtest::put<uint16_t>(img, c.temp, 2345);
        kvtest::sealCrc(img);

        const TGyroDataModel m(img.data(), img.size());
        const TGyroDataRecord& r = m.GetRecord();
        EXPECT_EQ(m.iGetMeasurementNumber(), 4321) << ctx;
        EXPECT_EQ(m.iGetTimestamp(), 1700001234u) << ctx;
        EXPECT_EQ(m.sGetFatalFlagText(), "Sensor Timeout") << ctx;
        EXPECT_TRUE(m.bIsMotionAbort()) << ctx;
        EXPECT_TRUE(m.bIsFinishedEarly()) << ctx;
        EXPECT_EQ(m.sGetFlagsHex(), "0x0910") << ctx;
        EXPECT_EQ(m.sGetAbortCodeHex(), c.version == 1 ? "00" : "5A") << ctx;
        EXPECT_EQ(r.iGetIndexerAngle(), c.version == 1 ? 65538 : -7200) << ctx;
        EXPECT_EQ(m.iGetSampleCount(), 250) << ctx;
        EXPECT_EQ(r.iGetSetCount(), c.sets == c.samples ? 250 : 9) << ctx;
        EXPECT_EQ(r.iGetGyroXP(), -123456789) << ctx;
        EXPECT_EQ(r.iGetGyroYP(), 987654321) << ctx;
        EXPECT_EQ(r.iGetEncoderSpread(), -2) << ctx;
        uint32_t x = 0, y = 0, z = 0;
        uint16_t t = 0;
        m.vGetAccelReadings(x, y, z, t);
        EXPECT_EQ(x, 0x00800000u) << ctx;
        EXPECT_EQ(y, 0x00800001u) << ctx;
        EXPECT_EQ(z, 0x00800002u) << ctx;
        EXPECT_EQ(t, 2345) << ctx;
    }
}

} // namespace
