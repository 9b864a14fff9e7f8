/*
 * Checks that the gyro data model decodes 'N' and 'n' packets of versions 1 to 6 into one fixed
 * TGyroDataRecord, whose offsets the OFS_ constants give and whose listed fields only version 6
 * carries in full. Golden hex packets, with distinct bytes per field, are decoded from a buffer
 * and from upper- and lower-case text, then read back through recordValue and the model's getters.
 * Pattern and zero images sealed with a CRC cover version-specific moves, CRC byte order, decoding
 * failures and their exact messages, fatal and non-fatal flags, encoder spread and copies. A last
 * case covers a packet that the codec must unpack before decoding.
 */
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

// Image size per version, indexed by version minus 1. Each size matches the golden length field
// read low byte first: "7400" is 0x0074 = 116 for version 1.
const std::size_t kImageSize[] = {116, 142, 144, 146, 106, 138};

// Golden packets of every version: each field holds its own distinct bytes
// (0x11, 0x12, ... in record order, the same in every version that carries
// the field), bytes that no field covers hold 0xEE, and the CRC closes the
// packet. Spaces separate the fields: type, version, length, measurement
// number, time, then as the version lays them out.
struct Golden {
    uint8_t version;
    const char* hex;
};
// Any change to a field byte needs a new CRC at the end of its string, or the model throws its
// checksum exception.
const Golden kGolden[] = {
    {1, "4E 01 7400 1112 13141516 EEEE 17 38 1B1C1D1E 1F20 EEEEEEEE 2324 EEEEEEEEEEEEEEEE 25262728 "
        "EEEEEEEEEEEEEEEE 292A2B2C EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE 797A "
        "7B7C7D7E7F80818283848586 8788 EEEEEEEEEEEEEEEE 898A8B8C EEEEEEEEEEEEEEEE 8D8E8F90 DF91"},
    {2, "4E 02 8E00 1112 13141516 EEEE 17 38 19 1A 1B1C1D1E 1F20 EEEEEEEE 2324 EEEEEEEEEEEEEEEE 25262728 "
        "EEEEEEEEEEEEEEEE 292A2B2C 31323334 35363738 3D3E3F4041424344 45464748494A4B4C 55565758 595A5B5C "
        "6162636465666768 696A6B6C6D6E6F70 797A 7B7C7D7E7F80818283848586 8788 EEEEEEEEEEEEEEEE 898A8B8C "
        "EEEEEEEEEEEEEEEE 8D8E8F90 701A"},
    {3, "4E 03 9000 1112 13141516 EEEE 17 38 19 1A 1B1C1D1E 1F20 2122 EEEEEEEE 2324 EEEEEEEEEEEEEEEE "
        "25262728 EEEEEEEEEEEEEEEE 292A2B2C 31323334 35363738 3D3E3F4041424344 45464748494A4B4C 55565758 "
        "595A5B5C 6162636465666768 696A6B6C6D6E6F70 797A 7B7C7D7E7F80818283848586 8788 EEEEEEEEEEEEEEEE "
        "898A8B8C EEEEEEEEEEEEEEEE 8D8E8F90 E8F7"},
    {4, "4E 04 9200 1112 13141516 EEEE 17 38 19 1A 1B1C1D1E 1F20 2122 EEEEEEEE 2324 EEEEEEEEEEEEEEEE "
        "25262728 EEEEEEEEEEEEEEEE 292A2B2C 31323334 35363738 3D3E3F4041424344 45464748494A4B4C 55565758 "
        "595A5B5C 6162636465666768 696A6B6C6D6E6F70 797A 7B7C7D7E7F80818283848586 8788 EEEEEEEEEEEEEEEE "
        "898A8B8C EEEEEEEEEEEEEEEE 8D8E8F90 EEEE E0B8"},
    {5, "4E 05 6A00 1112 13141516 17 38 19 1A 1B1C1D1E 1F20 2122 2324 25262728 292A2B2C 31323334 35363738 "
        "3D3E3F4041424344 45464748494A4B4C 55565758 595A5B5C 6162636465666768 696A6B6C6D6E6F70 797A "
        "7B7C7D7E7F80818283848586 8788 898A8B8C 8D8E8F90 8192"},
    {6, "4E 06 8A00 1112 13141516 17 38 19 1A 1B1C1D1E 1F20 2122 2324 25262728 292A2B2C 2D2E2F30 31323334 "
        "35363738 393A3B3C 3D3E3F4041424344 45464748494A4B4C 4D4E4F5051525354 55565758 595A5B5C 5D5E5F60 "
        "6162636465666768 696A6B6C6D6E6F70 7172737475767778 797A 7B7C7D7E7F80818283848586 8788 898A8B8C "
        "8D8E8F90 91929394 C7DC"},
};

// Drops the spaces so that pHexTextToBytes receives plain hex digits.
std::vector<uint8_t> goldenBytes(const char* hex) {
    std::string digits;
    for (const char* c = hex; *c; ++c)
        if (*c != ' ')
            digits += *c;
    return pHexTextToBytes(digits);
}

/// The little-endian value of width bytes of the record at offset.
uint64_t recordValue(const TGyroDataRecord& r, std::size_t offset, std::size_t width) {
    // Starts at the highest byte and shifts left, so bytes 11 12 give 0x12 and then 0x1211.
    uint64_t v = 0;
    for (std::size_t k = width; k-- > 0;)
        v = (v << 8) | r.aBytes[offset + k];
    return v;
}

// version must be 1 to 6 to index kImageSize; seed varies the pattern.
std::vector<uint8_t> gyroImage(uint8_t version, char type = 'N', int seed = 0) {
    return kvtest::patternImage(type, version, kImageSize[version - 1], seed);
}

// A version 6 packet with the given flags, abort code and spread.
TGyroDataModel gyroWith(uint8_t fatal, uint8_t nonFatal, uint8_t abortCode = 0, int16_t spread = 0) {
    // In the version 6 layout, fatal flags sit at 10, non-fatal flags at 11, the abort code at 13,
    // the set count (here 3) at 20 and the spread at 108.
    auto img = kvtest::zeroImage('N', 6, 138);
    img[10] = fatal;
    img[11] = nonFatal;
    img[13] = abortCode;
    kvtest::put<int16_t>(img, 108, spread);
    kvtest::put<uint16_t>(img, 20, 3);
    kvtest::sealCrc(img);
    return TGyroDataModel(img.data(), img.size());
}

TEST(GyroDataModel, goldenPacketsOfEveryVersionDecodeFieldByField) {
    using R = TGyroDataRecord;
    // Decoded value of each record field, and the versions that carry it
    // (0 in the others). Version 1 fills record bytes 12 and 13 from the
    // angle's low bytes; versions 1 and 2 fill the set count from the sample
    // count; from version 2 on bit 5 of the non-fatal flags is cleared.
    struct Field {
        const char* name;
        std::size_t offset, width;
        uint64_t value;
        uint8_t firstVersion;
        bool onlyNewest;
    };
    // Values are read low byte first from the golden bytes, so measurement bytes 11 12 give
    // 0x1211. onlyNewest fields exist in version 6 alone.
    const Field fields[] = {
        {"measurement number", R::OFS_MEASUREMENT_NUMBER, 2, 0x1211, 1, false},
        {"time", R::OFS_TIMESTAMP, 4, 0x16151413, 1, false},
        {"fatal flags", R::OFS_FATAL_FLAGS, 1, 0x17, 1, false},
        {"indexer angle", R::OFS_INDEXER_ANGLE, 4, 0x1E1D1C1B, 1, false},
        {"sample count", R::OFS_SAMPLE_COUNT, 2, 0x201F, 1, false},
        {"mode code", R::OFS_MODE_CODE, 2, 0x2423, 1, false},
        {"gyro XP", R::OFS_GYRO_XP, 4, 0x28272625, 1, false},
        {"gyro YP", R::OFS_GYRO_YP, 4, 0x2C2B2A29, 1, false},
        {"third gyro", R::OFS_GYRO_THIRD, 4, 0x302F2E2D, 6, true},
        {"group 1 value 1", R::OFS_GROUP1, 4, 0x34333231, 2, false},
        {"group 1 value 2", R::OFS_GROUP1 + 4, 4, 0x38373635, 2, false},
        {"group 1 value 3", R::OFS_GROUP1 + 8, 4, 0x3C3B3A39, 6, true},
        {"group 1 array 1", R::OFS_GROUP1 + 12, 8, 0x44434241403F3E3D, 2, false},
        {"group 1 array 2", R::OFS_GROUP1 + 20, 8, 0x4C4B4A4948474645, 2, false},
        {"group 1 array 3", R::OFS_GROUP1 + 28, 8, 0x54535251504F4E4D, 6, true},
        {"group 2 value 1", R::OFS_GROUP2, 4, 0x58575655, 2, false},
        {"group 2 value 2", R::OFS_GROUP2 + 4, 4, 0x5C5B5A59, 2, false},
        {"group 2 value 3", R::OFS_GROUP2 + 8, 4, 0x605F5E5D, 6, true},
        {"group 2 array 1", R::OFS_GROUP2 + 12, 8, 0x6867666564636261, 2, false},
        {"group 2 array 2", R::OFS_GROUP2 + 20, 8, 0x706F6E6D6C6B6A69, 2, false},
        {"group 2 array 3", R::OFS_GROUP2 + 28, 8, 0x7877767574737271, 6, true},
        {"encoder spread", R::OFS_ENCODER_SPREAD, 2, 0x7A79, 1, false},
        {"accelerometer x", R::OFS_ACCEL, 4, 0x7E7D7C7B, 1, false},
        {"accelerometer y", R::OFS_ACCEL + 4, 4, 0x8281807F, 1, false},
        {"accelerometer z", R::OFS_ACCEL + 8, 4, 0x86858483, 1, false},
        {"raw temperature", R::OFS_RAW_TEMPERATURE, 2, 0x8887, 1, false},
        {"value A", R::OFS_VALUE_A, 4, 0x8C8B8A89, 1, false},
        {"value B", R::OFS_VALUE_B, 4, 0x908F8E8D, 1, false},
        {"value C", R::OFS_VALUE_C, 4, 0x94939291, 6, true},
    };
    for (const Golden& g : kGolden) {
        const std::string ctx = "version " + std::to_string(g.version);
        // Each packet is decoded from bytes, from upper-case text and from lower-case text, and
        // all three must agree.
        const std::vector<uint8_t> packet = goldenBytes(g.hex);
        const TGyroDataModel fromBuffer(packet.data(), packet.size());
        const TGyroDataModel fromHex(kvtest::hexOf(packet));
        const TGyroDataModel fromLowerHex(kvtest::lowerHex(kvtest::hexOf(packet)));
        for (const TGyroDataModel* m : {&fromBuffer, &fromHex, &fromLowerHex}) {
            const R& r = m->GetRecord();
            EXPECT_EQ(r.cGetType(), 'N') << ctx;
            EXPECT_EQ(r.iGetVersion(), g.version) << ctx;
            EXPECT_EQ(r.iGetLength(), packet.size()) << ctx;
            for (const Field& f : fields) {
                // A field that a version lacks must read as 0 in the record.
                const bool carried = g.version >= f.firstVersion && (!f.onlyNewest || g.version == 6);
                EXPECT_EQ(recordValue(r, f.offset, f.width), carried ? f.value : 0u) << ctx << ": " << f.name;
            }
            // Version 1 fills record byte 12 and the abort code from the angle's first two bytes,
            // 1B and 1C. Later versions have their own bytes, 19 and 1A.
            EXPECT_EQ(r.aBytes[R::OFS_UNUSED_12], g.version == 1 ? 0x1B : 0x19) << ctx;
            EXPECT_EQ(r.iGetAbortCode(), g.version == 1 ? 0x1C : 0x1A) << ctx;
            // Versions 1 and 2 copy the sample count 0x201F into the set count. From version 3 on,
            // the set count 0x2221 has its own field.
            EXPECT_EQ(r.iGetSetCount(), g.version <= 2 ? 0x201F : 0x2221) << ctx;
            // 0x38 with bit 5 (0x20) cleared is 0x18.
            EXPECT_EQ(r.iGetNonFatalFlags(), g.version == 1 ? 0x38 : 0x18) << ctx;
            // The record keeps the packet's last two bytes as its CRC.
            EXPECT_EQ(r.aBytes[R::OFS_CRC], packet[packet.size() - 2]) << ctx;
            EXPECT_EQ(r.aBytes[R::OFS_CRC + 1], packet[packet.size() - 1]) << ctx;

            // What the processing reads through the model.
            EXPECT_EQ(m->sGetPacketHex(), kvtest::hexOf(packet)) << ctx;
            EXPECT_EQ(m->iGetMeasurementNumber(), 0x1211) << ctx;
            EXPECT_EQ(m->iGetTimestamp(), 0x16151413u) << ctx;
            EXPECT_EQ(m->iGetSampleCount(), 0x201F) << ctx;
            // The non-fatal byte comes first, then the fatal byte: 38 then 17 for version 1.
            EXPECT_EQ(m->sGetFlagsHex(), g.version == 1 ? "0x3817" : "0x1817") << ctx;
            EXPECT_EQ(m->sGetAbortCodeHex(), g.version == 1 ? "1C" : "1A") << ctx;
            uint32_t x = 0, y = 0, z = 0;
            uint16_t t = 0;
            m->vGetAccelReadings(x, y, z, t);
            EXPECT_EQ(x, 0x7E7D7C7Bu) << ctx;
            EXPECT_EQ(y, 0x8281807Fu) << ctx;
            EXPECT_EQ(z, 0x86858483u) << ctx;
            EXPECT_EQ(t, 0x8887) << ctx;
            EXPECT_FALSE(m->bIsUnfinished()) << ctx;
            EXPECT_EQ(m->bIsExtendedVersion(), g.version == 6) << ctx;
        }
        // The same packet with the lower-case letter is an unfinished measurement.
        auto unfinished = packet;
        unfinished[0] = 'n';
        // Resealed because the CRC covers the type letter.
        kvtest::sealCrc(unfinished);
        EXPECT_TRUE(TGyroDataModel(unfinished.data(), unfinished.size()).bIsUnfinished()) << ctx;
    }
}

TEST(GyroDataModel, crcStoredLowByteFirstIsAcceptedAndKeptHighFirst) {
    auto img = gyroImage(5);
    const auto highFirst = img;
    // Stores the CRC low byte first. ASSERT_NE makes sure the two orders differ for this pattern,
    // so the check below can tell them apart.
    kvtest::sealCrc(img, true);
    ASSERT_NE(img, highFirst);
    const TGyroDataModel m(img.data(), img.size());
    EXPECT_EQ(m.sGetPacketHex(), kvtest::hexOf(highFirst));
    // The record's CRC sits at 136 and 137 in every version, while the 106-byte version 5 packet
    // holds it at 104 and 105.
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
    // Lengths in the messages count whole bytes: one digit makes 0 bytes and "4E" makes 1. The
    // short buffer is reported by length even though badCrc also has a wrong checksum, so the
    // length check comes first.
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
    // The version exception also carries the version number.
    try {
        TGyroDataModel m(v7.data(), v7.size());
    } catch (const EUnknownPacketVersion& e) {
        EXPECT_EQ(e.iGetVersion(), 7);
    }
}

TEST(GyroDataModel, lengthFieldIsNotConsulted) {
    // The length field says 200, yet decoding takes version 3's 144 bytes. The text has 2 * 144 =
    // 288 digits, and the record still reports 200.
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
    // Angle bytes 02 00 01 00 read low byte first give 0x00010002 = 65538. Record byte 12 takes
    // the 0x02, and the abort code takes the 0x00 at byte 15.
    v1[14] = 0x02;
    v1[15] = 0x00;
    v1[16] = 0x01;
    v1[17] = 0x00;
    // Version 1 keeps its single count at 18, and it fills both the sample count and the set
    // count.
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
    // Version 2's sample count sits at 20 and is copied into the set count as well.
    kvtest::put<uint16_t>(v2, 20, 77);
    kvtest::sealCrc(v2);
    const TGyroDataModel m2(v2.data(), v2.size());
    EXPECT_EQ(m2.iGetSampleCount(), 77);
    EXPECT_EQ(m2.GetRecord().iGetSetCount(), 77);

    auto v3 = kvtest::zeroImage('N', 3, 144);
    // 0x28 loses bit 5 and becomes 0x08, which the model reads as a motion abort. The flags text
    // puts the non-fatal 08 before the fatal 00.
    v3[13] = 0x28;
    kvtest::sealCrc(v3);
    const TGyroDataModel m3(v3.data(), v3.size());
    EXPECT_EQ(m3.GetRecord().iGetNonFatalFlags(), 0x08);
    EXPECT_TRUE(m3.bIsMotionAbort());
    EXPECT_EQ(m3.sGetFlagsHex(), "0x0800");

    auto v5 = kvtest::zeroImage('N', 5, 106);
    // Version 5 has its flags at 10 and 11, with no gap before them.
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
    // Single-bit rows give each name. Combined rows show one name chosen in this order among the
    // pairs tested: Voltage Too Low over High Current, High Current over Memory Allocation, and
    // Memory Allocation over Sensor Timeout. 0x02, 0x04, 0x08 and 0x20 each mean Motor Failed.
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
    // Abort code 0x3C appears in the motion text. Non-fatal 0x09 includes bit 3, the motion abort
    // bit also seen with version 3.
    const TGyroDataModel m = gyroWith(0x80, 0x09, 0x3C, 15);
    EXPECT_EQ(m.sGetFatalFlagsHex(), "0x80");
    EXPECT_EQ(m.sGetNonFatalFlagsHex(), "0x09");
    EXPECT_EQ(m.sGetFlagsHex(), "0x0980");
    EXPECT_TRUE(m.bHasNonFatalFlags());
    EXPECT_TRUE(m.bIsMotionAbort());
    EXPECT_EQ(m.sGetMotionAbortText(), "Reading Aborted Due To Motion Detection - Abort Code: 0x3C");
    EXPECT_TRUE(m.bIsSpreadTooHigh());
    EXPECT_EQ(m.sGetSpreadText(), "Encoder Spread Value Too High: 15");

    // The spread check is signed and one-sided: 15 and above is too high, while -15 and even
    // -32768 are not.
    const struct {
        int16_t spread;
        bool tooHigh;
    } spreads[] = {{14, false}, {15, true}, {-15, false}, {-32768, false}, {32767, true}};
    for (const auto& s : spreads)
        EXPECT_EQ(gyroWith(0, 0, 0, s.spread).bIsSpreadTooHigh(), s.tooHigh) << s.spread;
    // The spread text is built for any value, even one that is not too high.
    EXPECT_EQ(gyroWith(0, 0, 0, -3).sGetSpreadText(), "Encoder Spread Value Too High: -3");
    EXPECT_FALSE(gyroWith(0, 0).bHasNonFatalFlags());
}

TEST(GyroDataModel, defaultAndCopies) {
    const TGyroDataModel empty;
    EXPECT_EQ(empty.sGetPacketHex(), "");
    EXPECT_FALSE(empty.bHasSets());
    EXPECT_EQ(empty.iGetSampleCount(), 0);
    // A default record equals a value-initialised record.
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
    // The getters read fixed record offsets: accelerometer from 110, temperature at 122, time at 6
    // and measurement at 4, not the version 4 packet's positions.
    EXPECT_EQ(x, m.GetRecord().Get<uint32_t>(110));
    EXPECT_EQ(z, m.GetRecord().Get<uint32_t>(118));
    EXPECT_EQ(t, m.GetRecord().Get<uint16_t>(122));
    EXPECT_EQ(m.iGetTimestamp(), m.GetRecord().Get<uint32_t>(6));
    EXPECT_EQ(m.iGetMeasurementNumber(), m.GetRecord().Get<uint16_t>(4));
}

TEST(GyroDataModel, compressedPacketDecodesAfterUnpacking) {
    // A version 6 image with seed 3 is compressed into a 'c' packet: type, version 1, length low
    // byte first at 2 and 3, the stream from byte 6, and a two-byte CRC. A 100-byte stream would
    // give length 6 + 100 + 2 = 108.
    const auto inner = gyroImage(6, 'N', 3);
    kvtest::LwzTestEncoder enc(1);
    const auto stream = enc.encode(inner);
    // 6001 zero bytes leave room for the unpacked packet, and only 6000 are offered to the
    // decompressor and the model.
    std::vector<uint8_t> buffer(6001, 0);
    const std::size_t length = 6 + stream.size() + 2;
    buffer[0] = 'c';
    buffer[1] = 1;
    buffer[2] = static_cast<uint8_t>(length & 0xFF);
    buffer[3] = static_cast<uint8_t>(length >> 8);
    std::copy(stream.begin(), stream.end(), buffer.begin() + 6);
    // The CRC is sealed on an exact-length copy, so it lands at the packet's end rather than at
    // the end of the buffer.
    std::vector<uint8_t> packet(buffer.begin(), buffer.begin() + static_cast<long>(length));
    kvtest::sealCrc(packet);
    std::copy(packet.begin(), packet.end(), buffer.begin());

    uint16_t len = static_cast<uint16_t>(length);
    ASSERT_TRUE(bCheckPacketCrc(buffer.data(), len));
    // Unpacks in place and updates len. The unpacked packet must then carry a valid CRC of its
    // own.
    ASSERT_TRUE(bDecompressPacket(buffer.data(), 6000, len));
    ASSERT_TRUE(bCheckPacketCrc(buffer.data(), len));
    // 6000 is only the buffer's size; the model takes as many bytes as version 6 needs.
    const TGyroDataModel m(buffer.data(), 6000);
    EXPECT_EQ(m.sGetPacketHex(), kvtest::hexOf(inner));
}

TEST(GyroDataModel, typeLetters) {
    // Only N and n count as gyro data; the compressed letter c does not.
    EXPECT_TRUE(bIsGyroDataType('N'));
    EXPECT_TRUE(bIsGyroDataType('n'));
    EXPECT_FALSE(bIsGyroDataType('M'));
    EXPECT_FALSE(bIsGyroDataType('?'));
    EXPECT_FALSE(bIsGyroDataType('c'));
}

} // namespace
