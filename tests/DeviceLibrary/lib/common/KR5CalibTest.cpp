// Calibration record and its file forms: text (".cal"), binary (".calb",
// '!' files), the tool's hex text with its Adler-32 sums, the pre-fill.

#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "CalTestFiles.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Calib.h"
#include "DeviceLibrary/lib/common/KR5Compare.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "support/TestSupport.h"

using caltest::CalTextOptions;
using caltest::makeCalText;

namespace {

/// Library boxes would go to the (absent) GUI: script them and fail the
/// test when one appears where none is expected.
class CalFileTest : public ::testing::Test {
protected:
    // TearDown fails the test on any box left unchecked. front() is reached only when that
    // expectation fails, that is, when the list is not empty.
    void SetUp() override { plat::setDialogs(&m_dialogs); }
    void TearDown() override {
        EXPECT_TRUE(m_dialogs.shown().empty()) << m_dialogs.shown().front().text;
        plat::setDialogs(nullptr);
    }

    /// Writes the text as a ".cal" file and reads it with the generator
    /// seeded from serial.
    int readText(const std::string& text, CALIBRATION_DATA& rec, bool* gyro = nullptr,
                 const std::string& serial = "QZ1-0042") {
        const std::string path = m_dir.file("t.cal");
        caltest::writeText(path, text);
        // Seeding right before the read makes the uncovered bytes equal to filler(serial).
        vSeedFillGenerator(serial);
        return iReadCalibrationFile(std::fopen(path.c_str(), "rb"), rec, gyro, true);
    }
    int readBinary(const std::string& bytes, CALIBRATION_DATA& rec, bool* gyro = nullptr) {
        const std::string path = m_dir.file("t.calb");
        kvtest::writeAll(path, bytes);
        return iReadCalibrationFile(std::fopen(path.c_str(), "rb"), rec, gyro, false);
    }

    kvtest::TempDir m_dir;
    plat::ScriptedDialogs m_dialogs;
};

// The whole record as a string, so that two records compare byte for byte.
std::string bytesOf(const CALIBRATION_DATA& rec) {
    return std::string(reinterpret_cast<const char*>(rec.data()), CALIBRATION_DATA::SIZE);
}

/// The filler the generator gives for a serial number.
std::vector<uint8_t> filler(const std::string& serial) {
    // Seeds and then draws SIZE bytes, which reproduces the pre-fill that a text read gives for
    // the same serial.
    vSeedFillGenerator(serial);
    std::vector<uint8_t> f(CALIBRATION_DATA::SIZE);
    for (auto& b : f)
        b = static_cast<uint8_t>(iNextFillByte());
    return f;
}

} // namespace

TEST(CalibrationDataTest, namedAccessorsWriteTheTableOffsetsLittleEndian) {
    CALIBRATION_DATA rec;
    // 0x01020304 is stored low byte first: 0x04 at 492, 0x01 at 495.
    rec.vSetTimeStamp(0x01020304);
    EXPECT_EQ(rec.data()[492], 0x04);
    EXPECT_EQ(rec.data()[495], 0x01);
    // Flags 0xC021 are stored as 0x21 at 1826 and 0xC0 at 1827. Bits 5 to 7 of 0x21 give gyro type
    // 1, which maps to QZ1.
    rec.vSetFlags(0xC021);
    EXPECT_EQ(rec.data()[1826], 0x21);
    EXPECT_EQ(rec.data()[1827], 0xC0);
    EXPECT_EQ(rec.iGetGyroType(), 1);
    EXPECT_EQ(rec.eGetGyroLayout(), TGyroLayout::QZ1);

    // Doubles at odd offsets: the magnetometer transform factors start at 1610
    // and the gravity at 2118; bytes as IEEE 754 little-endian.
    rec.vSetGravity(1.0);
    // IEEE 754 little-endian 1.0 is 00 00 00 00 00 00 F0 3F, and the 2.0f below is 00 00 00 40.
    const uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(std::memcmp(rec.data() + 2118, one, 8), 0);
    rec.vSetVersion(2.0f);
    const uint8_t two[4] = {0, 0, 0, 0x40};
    EXPECT_EQ(std::memcmp(rec.data() + 10, two, 4), 0);

    struct Field {
        const char* name;
        size_t offset;
        void (CALIBRATION_DATA::*set)(double);
    };
    const Field doubles[] = {
        {"temperature sensor scale", 1420, &CALIBRATION_DATA::vSetTempSensorScale},
        {"temperature sensor offset", 1596, &CALIBRATION_DATA::vSetTempSensorOffset},
        {"magnetometer scale", 1412, &CALIBRATION_DATA::vSetMagScale},
        {"gravity", 2118, &CALIBRATION_DATA::vSetGravity},
    };
    // Each setter is called through its member pointer, and the value is read back at the table
    // offset named beside it.
    for (const auto& f : doubles) {
        (rec.*f.set)(-123.25);
        EXPECT_EQ(rec.dGetDouble(f.offset), -123.25) << f.name;
    }
    // The matrices are row-major with eight bytes a double. The accelerometer matrix (2,1) lands
    // at 496 + 2 x 24 + 1 x 8; the magnetometer rows have three values, the polynomial rows four.
    rec.vSetAccelMatrix(2, 1, 7.5);
    EXPECT_EQ(rec.dGetDouble(496 + 48 + 8), 7.5);
    rec.vSetAccelOffset(2, 6.5);
    EXPECT_EQ(rec.dGetDouble(584), 6.5);
    rec.vSetAccelTempPoly(1, 3, 5.5);
    EXPECT_EQ(rec.dGetDouble(912 + 32 + 24), 5.5);
    rec.vSetAccelSecondOrder(1, 2, 4.5);
    EXPECT_EQ(rec.dGetDouble(1828 + 24 + 16), 4.5);
    rec.vSetAccelThirdOrder(2, 0, 3.5);
    EXPECT_EQ(rec.dGetDouble(2044 + 48), 3.5);
    rec.vSetMagMatrix(6, 2, 2.5);
    EXPECT_EQ(rec.dGetDouble(1008 + 144 + 16), 2.5);
    rec.vSetGyroScale(3, 1.5);
    EXPECT_EQ(rec.dGetDouble(2640 + 24), 1.5);
    rec.vSetGyroCosine(1, 1, 0.5); // QZ1: cosine rows from 3032
    EXPECT_EQ(rec.dGetDouble(3032 + 24 + 8), 0.5);

    // The serial is cut to eight characters, and byte 9 holds the terminating NUL.
    rec.vSetSerial("QZ1-00421234");
    EXPECT_EQ(rec.sGetSerial(), "QZ1-0042");
    EXPECT_EQ(rec.data()[9], 0);

    // 3272 + 8 = 3280 ends exactly at the record's end. 3273 would read one byte past it and
    // throws ERangeError.
    EXPECT_THROW(rec.dGetDouble(3273), plat::ERangeError);
    EXPECT_NO_THROW(rec.dGetDouble(3272));
}

TEST(CalibrationDataTest, gyroLayoutFollowsTypeCodeThenK5K6Bits) {
    struct Case {
        uint16_t flags;
        TGyroLayout layout;
    };
    // A type code in bits 5 to 7 decides the layout. Only when it is zero do the K5 bit (0x0004)
    // and K6 bit (0x0008) count, and neither gives K2; 0x0024 is therefore QZ1.
    const Case cases[] = {
        {0x0000, TGyroLayout::K2},  {0x0004, TGyroLayout::K5},  {0x0008, TGyroLayout::K6},
        {0x0020, TGyroLayout::QZ1}, {0x0040, TGyroLayout::HM1}, {0x0060, TGyroLayout::QZ3},
        {0x0080, TGyroLayout::HM3}, {0x0024, TGyroLayout::QZ1},
    };
    for (const auto& c : cases) {
        CALIBRATION_DATA rec;
        rec.vSetFlags(c.flags);
        EXPECT_EQ(rec.eGetGyroLayout(), c.layout) << "flags " << c.flags;
    }
    EXPECT_EQ(GyroLayoutInfo(TGyroLayout::HM3).offsets, 2744u);
    EXPECT_EQ(GyroLayoutInfo(TGyroLayout::HM3).tempRowsOffset, 2840u);
    EXPECT_EQ(GyroLayoutInfo(TGyroLayout::HM1).tempRowsOffset, 2848u);
    EXPECT_EQ(GyroLayoutInfo(TGyroLayout::K2).cosines, 3208u);
}

TEST_F(CalFileTest, fullTextFile_everyFieldLandsAtItsOffset) {
    CALIBRATION_DATA rec;
    bool gyro = false;
    ASSERT_EQ(readText(makeCalText(), rec, &gyro), 0);
    EXPECT_TRUE(gyro);

    // Kind 'A' marks a record read from text. The version is a float at 10, and byte 14 is 0 when
    // a gyro section was read.
    EXPECT_EQ(rec.data()[0], 'A');
    EXPECT_EQ(rec.data()[1], 0);
    EXPECT_EQ(rec.fGetFloat(10), 2.5f);
    EXPECT_EQ(rec.data()[14], 0);
    EXPECT_EQ(rec.iGetInt32(492), 1700000000);
    // 1.0009765625 is 1 + 1/1024 and 0.000244140625 is 1/4096, so the parsed values compare
    // exactly.
    EXPECT_EQ(rec.dGetDouble(496), 1.0009765625);
    EXPECT_EQ(rec.dGetDouble(504), 0.000244140625);
    EXPECT_EQ(rec.dGetDouble(520), 0.00048828125);
    EXPECT_EQ(rec.dGetDouble(1828), 1e-4);
    EXPECT_EQ(rec.dGetDouble(1828 + 48 + 16), 9e-4);
    EXPECT_EQ(rec.dGetDouble(2044 + 24 + 8), 5e-6);
    EXPECT_EQ(rec.dGetDouble(568), 422.5);
    EXPECT_EQ(rec.dGetDouble(576), 422.25);
    EXPECT_EQ(rec.dGetDouble(584), 422.125);
    EXPECT_EQ(rec.dGetDouble(912), 0.001);
    EXPECT_EQ(rec.dGetDouble(912 + 64 + 24), 0.012);
    EXPECT_EQ(rec.dGetDouble(1420), -89.05);
    EXPECT_EQ(rec.dGetDouble(1596), 164.34);
    EXPECT_EQ(rec.dGetDouble(1176), 25.5);
    EXPECT_EQ(rec.dGetDouble(1008), 0.25);
    EXPECT_EQ(rec.dGetDouble(1008 + 144 + 16), 7.25);
    EXPECT_EQ(rec.dGetDouble(1412), 50000.0);
    // The axis lines X:+X, Y:-Z and Z:+Y become source indices 0, 2, 1 at 1604 to 1608 and signs
    // +1, -1, +1 as doubles from 1610.
    EXPECT_EQ(rec.iGetInt16(1604), 0);
    EXPECT_EQ(rec.iGetInt16(1606), 2);
    EXPECT_EQ(rec.iGetInt16(1608), 1);
    EXPECT_EQ(rec.dGetDouble(1610), 1.0);
    EXPECT_EQ(rec.dGetDouble(1618), -1.0);
    EXPECT_EQ(rec.dGetDouble(1626), 1.0);
    EXPECT_EQ(rec.wGetUInt16(1826), 0xC020); // QZ1, gravity present, rate-gyro sections
    EXPECT_EQ(rec.data()[2116], 255);
    EXPECT_EQ(rec.dGetDouble(2118), 9.80665);
    EXPECT_EQ(rec.dGetDouble(2640), 1e8);
    // 1.03e8 is scale 3 (1e8 + 3 x 1e6) at 2640 + 3 x 8.
    EXPECT_EQ(rec.dGetDouble(2664), 1.03e8);
    EXPECT_EQ(rec.dGetDouble(2928), 0.5);
    EXPECT_EQ(rec.dGetDouble(3032), 1.0);
    EXPECT_EQ(rec.dGetDouble(3056 + 8), 1.0);
    EXPECT_EQ(rec.dGetDouble(3080 + 16), 1.0);
    EXPECT_EQ(rec.uGetUInt32(2696), 1u);
    // Mode 1 is stored at 2696, with six-double rows from 2700. 2700 + 48 + 40 is row 1, index 5:
    // 0.25 + 5 x 0.0625 = 0.5625.
    EXPECT_EQ(rec.dGetDouble(2700), 0.125);
    EXPECT_EQ(rec.dGetDouble(2700 + 48 + 40), 0.5625);
    // The 39 XY floats start at 32, so index 38 is 0.5 + 38 x 0.25 = 10.0. The ABC floats follow
    // at 32 + 4 x 39 = 188.
    EXPECT_EQ(rec.fGetFloat(32), 0.5f);
    EXPECT_EQ(rec.fGetFloat(32 + 4 * 38), 10.0f);
    EXPECT_EQ(rec.fGetFloat(188), -0.5f);
    // "1 2500" is stored as 1 at 1186 and 2500 at 1184. The three-float rate rows start at 1204,
    // so 1216 + 8 is row 1, index 2: 2.5 + 0.5 = 3.0.
    EXPECT_EQ(rec.wGetUInt16(1186), 1);
    EXPECT_EQ(rec.wGetUInt16(1184), 2500);
    EXPECT_EQ(rec.fGetFloat(1204), 1.5f);
    EXPECT_EQ(rec.fGetFloat(1216 + 8), 3.0f);

    // Bytes no field covers keep the serial number's filler.
    const auto fill = filler("QZ1-0042");
    // These offsets, through the last byte 3279, lie outside every field, so they must still hold
    // the seeded filler.
    for (size_t off : {15u, 31u, 400u, 700u, 1300u, 1500u, 1700u, 2000u, 2117u, 2300u, 3279u})
        EXPECT_EQ(rec.data()[off], fill[off]) << "offset " << off;
}

TEST_F(CalFileTest, crlfLinesReadTheSameRecord) {
    CALIBRATION_DATA lf, crlf;
    ASSERT_EQ(readText(makeCalText(), lf), 0);
    CalTextOptions o;
    o.crlf = true;
    ASSERT_EQ(readText(makeCalText(o), crlf), 0);
    EXPECT_EQ(bytesOf(lf), bytesOf(crlf));
}

namespace {

/// Switches LC_NUMERIC to a locale found under LOCPATH = dir for its
/// lifetime, then restores the previous locale and LOCPATH.
class TScopedNumericLocale {
public:
    TScopedNumericLocale(const std::string& dir, const char* name)
        : m_old(std::setlocale(LC_NUMERIC, nullptr)) {
        if (const char* p = std::getenv("LOCPATH")) {
            m_hadLocPath = true;
            m_oldLocPath = p;
        }
        ::setenv("LOCPATH", dir.c_str(), 1);
        // The flag is true only if the C library accepted the locale name under the new LOCPATH.
        m_switched = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // Restores LC_NUMERIC first, then puts back LOCPATH, or removes it if it was not set before.
    ~TScopedNumericLocale() {
        std::setlocale(LC_NUMERIC, m_old.c_str());
        if (m_hadLocPath)
            ::setenv("LOCPATH", m_oldLocPath.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    // Copying is deleted so that one switch is never restored twice.
    TScopedNumericLocale(const TScopedNumericLocale&) = delete;
    TScopedNumericLocale& operator=(const TScopedNumericLocale&) = delete;
    bool bSwitched() const { return m_switched; }

private:
    std::string m_old;
    bool m_hadLocPath = false;
    std::string m_oldLocPath;
    bool m_switched = false;
};

} // namespace

TEST_F(CalFileTest, aDecimalCommaLocaleReadsTheSameRecord) {
    const std::string text = makeCalText();
    CALIBRATION_DATA plain, localised;
    ASSERT_EQ(readText(text, plain), 0);

    // The build compiles the German locale once, so that the test runs
    // wherever localedef is present and not only where the locale is
    // installed.
    const std::string localeDir = KV_TEST_LOCALE_DIR;
    // Skips with the build's recorded reason when the compiled locale files are absent.
    if (!std::filesystem::exists(localeDir + "/de_DE.UTF-8/LC_NUMERIC"))
        GTEST_SKIP() << "the build could not compile the test locale de_DE.UTF-8 into " << localeDir << ": "
                     << kvtest::readAll(localeDir + "/why.txt");

    TScopedNumericLocale german(localeDir, "de_DE.UTF-8");
    ASSERT_TRUE(german.bSwitched()) << "the compiled locale was not accepted";
    // Checks for the decimal comma, so the read below really runs under one.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale must have a decimal comma";

    ASSERT_EQ(readText(text, localised), 0);
    // Equal bytes show that the reader parses "2.5" and "-89.05" the same under a decimal-comma
    // locale.
    EXPECT_EQ(bytesOf(plain), bytesOf(localised));
    EXPECT_EQ(localised.fGetVersion(), 2.5f);
    EXPECT_EQ(localised.dGetDouble(1420), -89.05);

    // The comparison's texts keep the decimal point too.
    CALIBRATION_DATA older = localised;
    older.vSetVersion(2.0f);
    std::string diff;
    // Result 3 comes with a text that keeps the decimal point: the version is printed with two
    // decimals and the offsets in E notation.
    EXPECT_EQ(iCompareCalibration(localised, older, diff), 3);
    EXPECT_EQ(diff, "Calibration versions differ: 2.50:2.00");
    older = localised;
    older.vSetAccelOffset(0, 1.5);
    EXPECT_EQ(iCompareCalibration(localised, older, diff), 3);
    EXPECT_EQ(diff, "Accelerometer offset differs: [0] 4.225000000E+02:1.500000000E+00");
}

TEST_F(CalFileTest, calbTwinWrittenFromTheTextReadsBackToTheSameRecord) {
    CALIBRATION_DATA fromText;
    ASSERT_EQ(readText(makeCalText(), fromText), 0);
    CALIBRATION_DATA toWrite = fromText;
    const std::string calb = m_dir.file("QZ1-0042.calb");
    ASSERT_EQ(iWriteCalibrationFile(std::fopen(calb.c_str(), "wb"), "QZ1-0042", toWrite), 0);
    EXPECT_EQ(kvtest::readAll(calb).size(), 3280u);

    CALIBRATION_DATA fromBinary;
    bool gyro = false;
    ASSERT_EQ(iReadCalibrationFile(std::fopen(calb.c_str(), "rb"), fromBinary, &gyro, false), 0);
    EXPECT_TRUE(gyro);
    EXPECT_EQ(fromBinary.cGetKind(), '^');
    EXPECT_EQ(fromBinary.sGetSerial(), "QZ1-0042");
    // The first ten bytes differ, holding the kind ('^' against 'A') and the serial field. Every
    // byte from 10 on matches, and the comparison reports "OK".
    EXPECT_EQ(bytesOf(fromBinary).substr(10), bytesOf(fromText).substr(10));
    std::string text;
    EXPECT_EQ(iCompareCalibration(fromText, fromBinary, text), 0);
    EXPECT_EQ(text, "OK");
}

TEST_F(CalFileTest, textVariants) {
    struct Case {
        const char* name;
        CalTextOptions options;
        int result;
        bool gyro;
        uint16_t flags;
    };
    // Starts from the default options and applies one change, so each case differs from the full
    // file in one respect.
    auto with = [](auto change) {
        CalTextOptions o;
        change(o);
        return o;
    };
    // The expected flags suggest these bits: 0x4000 goes with a gravity line, 0x8000 with the
    // G-sensitivity sections, 0x0001 with a linear row, 0x0002 with "R: 1.0", 0x0004 with K5, and
    // bits 5 to 7 with the gyro type.
    const Case cases[] = {
        {"accelerometer only", with([](auto& o) { o.scaleCount = 0; }), 0, false, 0x4000},
        {"row 1 linear", with([](auto& o) { o.valuesPerMatrixRow[1] = 3; }), 0, true, 0xC021},
        {"row with 5 values", with([](auto& o) { o.valuesPerMatrixRow[0] = 5; }), 1, false, 0},
        {"inverted", with([](auto& o) { o.inversionLine = "R: 1.0"; }), 0, true, 0xC022},
        {"no gravity", with([](auto& o) { o.gravityLine = "C: 0"; }), 0, true, 0x8020},
        {"scale line with 8 values", with([](auto& o) { o.scaleCount = 8; }), 1, false, 0},
        {"QZ3 mode 1", with([](auto& o) { o.scaleCount = 5; }), 0, true, 0xC060},
        {"QZ3 mode 2", with([](auto& o) { o.scaleCount = 5, o.gyroTempMode = 2; }), 1, true, 0},
        {"QZ1 mode 0", with([](auto& o) { o.gyroTempMode = 0; }), 0, true, 0xC020},
        {"HM1 with 9 rate rows", with([](auto& o) { o.scaleCount = 11; }), 0, true, 0xC040},
        {"HM3", with([](auto& o) { o.scaleCount = 12; }), 0, true, 0xC080},
        {"K2 without temperature section", with([](auto& o) { o.scaleCount = 3, o.gyroTempMode = -1; }), 0,
         true, 0x4000},
        {"K2 with temperature section", with([](auto& o) { o.scaleCount = 3; }), 1, true, 0},
        {"K5 without temperature section", with([](auto& o) { o.scaleCount = 6, o.gyroTempMode = -1; }), 0,
         true, 0x4004},
        {"no G-sensitivity", with([](auto& o) { o.gSensitivity = false; }), 0, true, 0x4020},
        {"date without version", with([](auto& o) { o.dateLine = "1700000000"; }), 0, true, 0xC020},
        {"date unreadable", with([](auto& o) { o.dateLine = "yesterday"; }), 1, false, 0},
        {"time stamp over 32 bits", with([](auto& o) { o.dateLine = "4294967296 2.0"; }), 1, false, 0},
    };
    for (const auto& c : cases) {
        CALIBRATION_DATA rec;
        bool gyro = false;
        const int rc = readText(makeCalText(c.options), rec, &gyro);
        EXPECT_EQ(rc, c.result) << c.name;
        // When a read fails, the record's contents are not checked.
        if (rc != 0 || c.result != 0)
            continue;
        EXPECT_EQ(gyro, c.gyro) << c.name;
        // Byte 14 is 0 with a gyro section and 1 without one.
        EXPECT_EQ(rec.data()[14], c.gyro ? 0 : 1) << c.name;
        EXPECT_EQ(rec.wGetFlags(), c.flags) << c.name;
    }
}

TEST_F(CalFileTest, textVariantDetails) {
    // Accelerometer only: the gyro area keeps the filler.
    CalTextOptions accelOnly;
    accelOnly.scaleCount = 0;
    CALIBRATION_DATA rec;
    ASSERT_EQ(readText(makeCalText(accelOnly), rec), 0);
    const auto fill = filler("QZ1-0042");
    // With no gyro section, every byte from 2640 to the end keeps the filler.
    for (size_t off = 2640; off < 3280; ++off)
        ASSERT_EQ(rec.data()[off], fill[off]) << off;
    EXPECT_EQ(rec.data()[2116], 255);

    // A linear row zeroes only its own axis's non-linearity.
    CalTextOptions linear;
    linear.valuesPerMatrixRow[1] = 3;
    ASSERT_EQ(readText(makeCalText(linear), rec), 0);
    EXPECT_EQ(rec.dGetAccelSecondOrder(1, 0), 0.0);
    EXPECT_EQ(rec.dGetAccelThirdOrder(1, 2), 0.0);
    EXPECT_EQ(rec.dGetAccelSecondOrder(0, 0), 1e-4);
    EXPECT_EQ(rec.dGetAccelThirdOrder(2, 2), 9e-6);

    // QZ3 reads three rows of six temperature coefficients at 2700.
    CalTextOptions qz3;
    qz3.scaleCount = 5;
    ASSERT_EQ(readText(makeCalText(qz3), rec), 0);
    // 2700 + 96 is row 2, index 0: 0.125 x 3 = 0.375. Adding 40 reaches index 5: 0.375 + 5 x
    // 0.0625 = 0.6875.
    EXPECT_EQ(rec.dGetDouble(2700 + 96), 0.375);
    EXPECT_EQ(rec.dGetDouble(2700 + 96 + 40), 0.6875);

    // The version defaults to 2.0 when the date line gives none.
    CalTextOptions noVersion;
    noVersion.dateLine = "1700000000";
    ASSERT_EQ(readText(makeCalText(noVersion), rec), 0);
    EXPECT_EQ(rec.fGetVersion(), 2.0f);
}

TEST_F(CalFileTest, prefillIsDeterministicAndDependsOnTheSerialDigits) {
    CalTextOptions accelOnly;
    accelOnly.scaleCount = 0;
    CALIBRATION_DATA a, b, c;
    ASSERT_EQ(readText(makeCalText(accelOnly), a, nullptr, "QZ1-0042"), 0);
    ASSERT_EQ(readText(makeCalText(accelOnly), b, nullptr, "QZ1-0042"), 0);
    ASSERT_EQ(readText(makeCalText(accelOnly), c, nullptr, "QZ1-0043"), 0);
    EXPECT_EQ(bytesOf(a), bytesOf(b));
    // Accelerometer-only records leave the gyro area filled, so from 2640 on the bytes show the
    // seed. The serials differ in one digit and the fillers differ.
    EXPECT_NE(bytesOf(a).substr(2640), bytesOf(c).substr(2640));
    // Serials without digits in places 5 to 8 share the default seed.
    EXPECT_EQ(filler("QZ1-ABCD"), filler("QZ1"));
    EXPECT_NE(filler("QZ1-0001"), filler("QZ1"));
}

TEST_F(CalFileTest, binaryForms) {
    CALIBRATION_DATA src = CALIBRATION_DATA();
    // Every byte is 0x11 except kind '^' and byte 14 = 0, which marks a gyro section.
    src.vFill(0x11);
    src.vSetKind('^');
    src.vSetByte(14, 0);
    CALIBRATION_DATA rec;
    bool gyro = false;

    // A short '^' file: the missing bytes keep 255.
    ASSERT_EQ(readBinary(bytesOf(src).substr(0, 2000), rec, &gyro), 0);
    EXPECT_TRUE(gyro);
    EXPECT_EQ(rec.data()[1999], 0x11);
    EXPECT_EQ(rec.data()[2000], 255);
    EXPECT_EQ(rec.data()[3279], 255);

    // '!' files carry no gyro calibration; version from flag bit 2.
    src.vSetKind('!');
    src.vSetFlags(CalFlag::GyroK5);
    ASSERT_EQ(readBinary(bytesOf(src), rec, &gyro), 0);
    EXPECT_FALSE(gyro);
    EXPECT_EQ(rec.data()[14], 255);
    EXPECT_EQ(rec.fGetVersion(), 2.0f);
    src.vSetFlags(0);
    ASSERT_EQ(readBinary(bytesOf(src), rec, &gyro), 0);
    EXPECT_EQ(rec.fGetVersion(), 1.0f);

    // An empty file is neither form.
    EXPECT_EQ(readBinary("", rec, &gyro), 1);
    // An empty file and a null stream both give result 1.
    EXPECT_EQ(iReadCalibrationFile(nullptr, rec, &gyro, false), 1);
}

TEST_F(CalFileTest, writerReportsAFailedWrite) {
    const std::string path = m_dir.file("ro.calb");
    kvtest::writeAll(path, "x");
    CALIBRATION_DATA rec;
    // A stream opened for reading refuses the write.
    EXPECT_EQ(iWriteCalibrationFile(std::fopen(path.c_str(), "rb"), "QZ1-0042", rec), 1);
    EXPECT_EQ(iWriteCalibrationFile(nullptr, "QZ1-0042", rec), 1);
    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        EXPECT_EQ(iWriteCalibrationFile(full, "QZ1-0042", rec), 1);
    }
}

namespace {

// Writes an "R" line, then two hex digits per byte with a line end after every 32 bytes; 3280
// bytes fill 102 full lines and a half. It can add ":" with the Adler-32 A and B halves as four
// hex digits each, then "[000]". delta is added to A to spoil the sum.
std::string hexText(const CALIBRATION_DATA& rec, const std::string& eol, bool withSums, int delta = 0) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "R" + eol;
    for (size_t i = 0; i < CALIBRATION_DATA::SIZE; ++i) {
        s += digits[rec.data()[i] >> 4];
        s += digits[rec.data()[i] & 15];
        if (i % 32 == 31)
            s += eol;
    }
    if (withSums) {
        const uLong adler = adler32(adler32(0L, Z_NULL, 0), rec.data(), CALIBRATION_DATA::SIZE);
        char sums[32];
        std::snprintf(sums, sizeof sums, ":%04lX%04lX", (adler & 0xFFFF) + delta, (adler >> 16) & 0xFFFF);
        s += sums + eol + "[000]";
    }
    return s;
}

} // namespace

TEST_F(CalFileTest, toolHexText) {
    CALIBRATION_DATA src;
    // Byte i is (i x 7 + 3) mod 256, so neighbouring bytes differ and a shift would show.
    for (size_t i = 0; i < CALIBRATION_DATA::SIZE; ++i)
        src.data()[i] = static_cast<uint8_t>(i * 7 + 3);

    struct Case {
        const char* name;
        std::string text;
        int result;
    };
    const std::string good = hexText(src, "\r\n", true);
    // "bad pair" drops the first five characters, "R\r\n" and the first pair, and puts "ZZ" in
    // their place. "no line feed" is 6560 zeros with no "R" line.
    const Case cases[] = {
        {"CR LF lines with sums", good, 0},          {"LF lines with sums", hexText(src, "\n", true), 0},
        {"no sums", hexText(src, "\r\n", false), 0}, {"wrong sum A", hexText(src, "\r\n", true, 1), 1},
        {"truncated", good.substr(0, 3000), 1},      {"no line feed", std::string(6560, '0'), 1},
        {"bad pair", "R\r\nZZ" + good.substr(5), 1},
    };
    for (const auto& c : cases) {
        CALIBRATION_DATA rec;
        rec.vFill(0xEE);
        EXPECT_EQ(iParseToolCalibrationText(c.text, rec), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(bytesOf(rec), bytesOf(src)) << c.name;
        } else {
            // A rejected text must leave the record as it was, here with 0xEE at byte 100.
            EXPECT_EQ(rec.data()[100], 0xEE) << c.name << ": a rejected text leaves the record alone";
        }
    }

    // The running sums are zlib's Adler-32 of the record.
    CALIBRATION_DATA rec;
    ASSERT_EQ(iParseToolCalibrationText(good, rec), 0);
    const uLong adler = adler32(adler32(0L, Z_NULL, 0), src.data(), CALIBRATION_DATA::SIZE);
    // After a parse the running sums equal zlib's Adler-32 of the record, with A the low half and
    // B the high half. A reset sets A to 1 and B to 0, the Adler-32 start values.
    EXPECT_EQ(uAdler32A(), adler & 0xFFFF);
    EXPECT_EQ(uAdler32B(), (adler >> 16) & 0xFFFF);
    vAdler32Reset();
    EXPECT_EQ(uAdler32A(), 1u);
    EXPECT_EQ(uAdler32B(), 0u);
}
