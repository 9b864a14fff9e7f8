// The encoder calibration: the two inputs, the factor, a reading of 0
// refused, and the keys in the settings file.
#include <gtest/gtest.h>

#include "DeviceLibrary/DepthCollection/EncoderCalibration.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

// The factor is distance / reading: 10/4 gives "2.500" and 7.5/2.5 gives "3.000". The reading is
// stored before the distance is checked, so a bad distance still leaves the new reading. A bad or
// zero reading, in any spelling such as "0", "0.000" or "-0", changes nothing. A distance padded
// with spaces is accepted and its text is kept as typed.
TEST(EncoderCalibrationTest, setInputs_computesTheFactor_orRefusesAndKeepsWhatTheRuleSays) {
    const struct {
        const char* distance;
        const char* reading;
        bool ok;
        const char* readingAfter;
        const char* distanceAfter;
        const char* valueText;
    } rows[] = {
        {"10", "4", true, "4", "10", "2.500"},           {"10", "abc", false, "1.000", "1.000", "1.000"},
        {"abc", "4", false, "4", "1.000", "1.000"}, // the reading is set first
        {"5", "0", false, "1.000", "1.000", "1.000"},    {"5", "0.000", false, "1.000", "1.000", "1.000"},
        {"5", "-0", false, "1.000", "1.000", "1.000"},   {"", "2", false, "2", "1.000", "1.000"},
        {" 7.5 ", "2.5", true, "2.5", " 7.5 ", "3.000"},
    };
    for (const auto& row : rows) {
        // A new calibration per row makes the defaults of "1.000" visible whenever a row is
        // refused.
        TEncoderCalibration cal;
        EXPECT_EQ(cal.bSetInputs(row.distance, row.reading), row.ok) << row.distance << " / " << row.reading;
        EXPECT_EQ(cal.sGetEncoderReadingText(), row.readingAfter) << row.distance << " / " << row.reading;
        EXPECT_EQ(cal.sGetMeasuredDistanceText(), row.distanceAfter) << row.distance << " / " << row.reading;
        EXPECT_EQ(cal.sGetCalibratedValueText(), row.valueText) << row.distance << " / " << row.reading;
    }
}

// An empty string means the inputs are acceptable. Otherwise the message names the first bad
// input; a zero reading has its own message.
TEST(EncoderCalibrationTest, checkInputs_namesWhatIsWrong) {
    EXPECT_EQ(TEncoderCalibration::sCheckInputs("10", "4"), "");
    EXPECT_EQ(TEncoderCalibration::sCheckInputs("10", "x"), "Invalid Encoder Reading Value");
    EXPECT_EQ(TEncoderCalibration::sCheckInputs("x", "4"), "Invalid Measured Distance Value");
    EXPECT_EQ(TEncoderCalibration::sCheckInputs("10", "0"), "The encoder reading must not be 0.");
}

// With ',' as the separator, "2,5" / "0,5" gives 5.0, and the factor text is written with the same
// comma.
TEST(EncoderCalibrationTest, inputsUseTheUsersDecimalSeparator) {
    plat::ScopedDecimalSeparator comma(',');
    TEncoderCalibration cal;
    EXPECT_TRUE(cal.bSetInputs("2,5", "0,5"));
    EXPECT_EQ(cal.dGetCalibratedValue(), 5.0);
    EXPECT_EQ(cal.sGetCalibratedValueText(), "5,000");
}

// The refused zero reading must leave the stored 4 and 10 in place, so the file holds 2.5 and no
// infinite factor.
TEST(EncoderCalibrationTest, saveAndLoad_roundTripTheSection_andARefusedZeroNeverReachesTheFile) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("DepthTracker.ini"));
    TEncoderCalibration cal;
    ASSERT_TRUE(cal.bSetInputs("10", "4"));
    EXPECT_FALSE(cal.bSetInputs("10", "0"));
    cal.vSave(ini, "Benchmark 603 Series");
    const std::string text = kvtest::readAll(ini.fileName());
    EXPECT_NE(text.find("EncoderReading=4"), std::string::npos) << text;
    EXPECT_NE(text.find("MeasuredDistance=10"), std::string::npos) << text;
    EXPECT_NE(text.find("CalibratedValue=2.5"), std::string::npos) << text;
    EXPECT_EQ(text.find("INF"), std::string::npos) << text;

    // A fresh object, so the values below can only have come from the file.
    TEncoderCalibration loaded;
    loaded.vLoad(ini, "Benchmark 603 Series");
    EXPECT_EQ(loaded.sGetEncoderReadingText(), "4");
    EXPECT_EQ(loaded.sGetMeasuredDistanceText(), "10");
    EXPECT_EQ(loaded.dGetCalibratedValue(), 2.5);

    // Missing keys and values that are not numbers keep what is in memory;
    // a value written under a decimal comma still reads.
    kvtest::writeAll(ini.fileName(),
                     "[Other]\nEncoderReading=abc\nCalibratedValue=INF\n[Comma]\nCalibratedValue=1,25\n");
    // An absent section and a section whose values are not numbers both leave the loaded 4 and 2.5
    // unchanged.
    loaded.vLoad(ini, "Missing");
    loaded.vLoad(ini, "Other");
    EXPECT_EQ(loaded.sGetEncoderReadingText(), "4");
    EXPECT_EQ(loaded.dGetCalibratedValue(), 2.5);
    // "1,25" loads as 1.25 even though no comma separator is in force here.
    loaded.vLoad(ini, "Comma");
    EXPECT_EQ(loaded.dGetCalibratedValue(), 1.25);
}

} // namespace
