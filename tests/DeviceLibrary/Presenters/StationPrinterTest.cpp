// Station printer: every column text under the display conventions, the
// depth columns of a station without depth, the angle decimals kept for the
// run, the time text with formats from the settings file that do not fit,
// durations, and the two highlight colours at and around their thresholds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"
#include "DeviceLibrary/Presenters/SampleStation.h"

namespace {

using K = TStationPrinter;
// Multiplying a deg/h figure by this gives the rad/s the station stores; 10 * DEG_H is printed
// back as "10.0000" in the gyro column.
constexpr double DEG_H = 1.0 / TNSQualityControl::RAD_S_TO_DEG_H;         // 1 deg/h in rad/s
constexpr double EXPECTED_HER = TSurveySettings::EARTH_RATE_DEG_PER_HOUR; // latitude not set

// 2022-07-21 07:15:30 local time, recorded at UTC+2.
constexpr int32_t LOCAL_SECONDS = 1658387730;
constexpr int32_t TIME_OFFSET = presentertest::SAMPLE_TIME_OFFSET;

/// The sample station, number 7, at 07:15:30 local time.
TNSStation sampleStation() {
    // The stored timestamp is 7200 s before local time: 1658387730 − 7200 = 1658380530. The
    // expected "07:15:30" shows that the printer undoes the station's offset.
    TNSStation s = presentertest::sampleStation(LOCAL_SECONDS + TIME_OFFSET);
    s.vSetStationNumber(7);
    return s;
}

// The printer is built on the fixture's three settings objects, so a later change to `display`
// reaches the next print without a new printer.
struct PrinterFixture : ::testing::Test {
    kvtest::TempDir dir;
    TSurveySettings survey;
    TDisplaySettingsEx display;
    TTestingSettings testing;
    TStationPrinter printer{survey, display, testing};

    // The angle decimals are kept statically across printers and tests, so each test starts and
    // ends with them forgotten.
    void SetUp() override { TStationPrinter::vForgetAngleDecimals(); }
    void TearDown() override { TStationPrinter::vForgetAngleDecimals(); }

    /// The date format as the settings file gives it.
    void vSetDateFormat(const std::string& format) {
        // The format goes through a real settings file in the temporary folder and vLoadIni, not
        // through a setter.
        plat::IniFile ini(dir.file("OrvaneSettings.ini"));
        ini.writeString("DisplaySettings", "UnixDateStringFormat", format);
        display.vLoadIni(ini);
    }
};

} // namespace

// Worked numbers at precision 2: depth 12.3456 gives "12.35", and offset depth 12.3456 − 0.5 gives
// "11.85". Azimuth 123.456 less 1° gives "122.46", grav TF 10 − 2 gives "8.00", and gyro TF 1 − 2
// wraps to "359.00". HER is sqrt(10²+5²+2²) = 11.3578 and Gt is sqrt(0.09+0.16+0.81) = 1.0296. Fit
// 0.001 gives quality 3.000, and 3725 s gives 01:02:05.
TEST_F(PrinterFixture, columnTextsFollowUnitsAndZeroConvention) {
    struct Case {
        const char* name;
        bool metric;
        bool oilGas;
        bool reverse;
        std::vector<std::pair<K::TStationDataColumns, std::string>> expected;
    };
    const std::vector<Case> cases = {
        {"metric, oil and gas",
         true,
         true,
         false,
         {{K::sdcStation, "7"},
          {K::sdcTimestamp, "22-07-21 07:15:30"},
          {K::sdcDepth, "12.35"},
          {K::sdcOffsetDepth, "11.85"},
          {K::sdcCourseLength, "2.25"},
          {K::sdcDirection, "Out Run"},
          {K::sdcInclination, "30.00"},
          {K::sdcAzimuth, "122.46"},
          {K::sdcOffGravTF, "8.00"},
          {K::sdcOffGyroTF, "359.00"},
          {K::sdcCalculatedHER, "11.3578"},
          {K::sdcDeltaHER, "3.68"},
          {K::sdcGyroWx, "10.0000"},
          {K::sdcGyroWy, "5.0000"},
          {K::sdcGyroWz, "2.0000"},
          {K::sdcCalculatedGt, "1.0296"},
          {K::sdcDeltaGt, "-0.03"},
          {K::sdcAccelGx, "0.3000"},
          {K::sdcAccelGy, "0.4000"},
          {K::sdcAccelGz, "0.9000"},
          {K::sdcTemperature, "25.5"},
          {K::sdcPercentCompleted, "100"},
          {K::sdcDuration, "01:02:05"},
          {K::sdcResultFit, "3.000"},
          {K::sdcStationType, "8 Minute - FINISHED"}}},
        {"imperial, mining dip",
         false,
         false,
         false,
         {{K::sdcDepth, "40.50"},
          {K::sdcOffsetDepth, "38.86"},
          {K::sdcCourseLength, "7.38"},
          {K::sdcInclination, "-60.00"},
          {K::sdcAzimuth, "122.46"},
          {K::sdcTemperature, "77.9"}}},
        {"metric, dip positive down",
         true,
         false,
         true,
         {{K::sdcDepth, "12.35"}, {K::sdcInclination, "60.00"}}},
    };
    const TNSStation station = sampleStation();
    for (const Case& c : cases) {
        // Imperial units turn metres into feet (12.3456 / 0.3048 = 40.50, 11.8456 / 0.3048 =
        // 38.86, 2.25 / 0.3048 = 7.38) and 25.5 °C into 77.9 °F. Without oil and gas, the 30°
        // inclination shows as a dip of −60, and the reverse option makes it 60.
        display.vSetDisplayOptions(2, c.oilGas, c.reverse, c.metric);
        const K::TColumnTexts texts = printer.mapGetColumnTexts(station);
        for (const auto& [key, text] : c.expected) {
            ASSERT_TRUE(texts.count(key)) << c.name << ": key " << key;
            EXPECT_EQ(texts.at(key), text) << c.name << ": key " << key;
        }
    }
}

// The 25 filled keys are listed in ascending order, the order the texts iterate in. The missing
// numbers are columns the printer does not fill.
TEST_F(PrinterFixture, fillsExactlyTheDocumentedKeys) {
    const std::vector<int> filled = {0,  1,  4,  5,  6,  7,  8,  9,  10, 11, 20, 21, 22,
                                     23, 24, 25, 26, 27, 28, 29, 32, 33, 34, 35, 36};
    std::vector<int> keys;
    for (const auto& [key, text] : printer.mapGetColumnTexts(sampleStation()))
        keys.push_back(key);
    EXPECT_EQ(keys, filled);
}

TEST_F(PrinterFixture, unsetDepthShowsDashesInTheDepthColumnsOnly) {
    TNSStation station = sampleStation();
    // A depth a hair above the unset marker still counts as unset, so the printer's check allows a
    // small tolerance rather than exact equality.
    station.vSetDepth(TBaseStation::UNSET_DEPTH + 0.0000009);
    const K::TColumnTexts texts = printer.mapGetColumnTexts(station);
    for (const auto key : {K::sdcDepth, K::sdcOffsetDepth, K::sdcCourseLength, K::sdcDirection})
        EXPECT_EQ(texts.at(key), "-") << "key " << key;
    EXPECT_EQ(texts.at(K::sdcStation), "7");
    EXPECT_EQ(texts.at(K::sdcAzimuth), "122.46");
    // Still 25 texts: an unset depth turns four texts into dashes but drops no key.
    EXPECT_EQ(texts.size(), 25u);
}

TEST_F(PrinterFixture, precisionAndSeparatorReachTheTexts) {
    const TNSStation station = sampleStation();
    display.vSetDisplayOptions(2, true, false, true);
    EXPECT_EQ(printer.mapGetColumnTexts(station).at(K::sdcAzimuth), "122.46");

    // A later precision changes the lengths but not the angles of this run.
    display.vSetDisplayOptions(3, true, false, true);
    K::TColumnTexts texts = printer.mapGetColumnTexts(station);
    EXPECT_EQ(texts.at(K::sdcDepth), "12.346");
    EXPECT_EQ(texts.at(K::sdcAzimuth), "122.46");
    // A new printer also prints angles with 2 decimals, so the kept decimals are shared by every
    // printer and not held per instance.
    TStationPrinter other(survey, display, testing);
    EXPECT_EQ(other.mapGetColumnTexts(station).at(K::sdcInclination), "30.00");

    // A new run takes the precision of its first angle text.
    TStationPrinter::vForgetAngleDecimals();
    display.vSetDisplayOptions(0, true, false, true);
    texts = printer.mapGetColumnTexts(station);
    // With precision 0 both the angle and the length lose their decimals; the angle does because
    // this is the run's first angle text after the forget.
    EXPECT_EQ(texts.at(K::sdcAzimuth), "122");
    EXPECT_EQ(texts.at(K::sdcDepth), "12");

    // The comma separator holds for the rest of this test. At precision 2 the depth shows it, and
    // the temperature keeps its single decimal.
    plat::ScopedDecimalSeparator comma(',');
    display.vSetDisplayOptions(2, true, false, true);
    texts = printer.mapGetColumnTexts(station);
    EXPECT_EQ(texts.at(K::sdcDepth), "12,35");
    EXPECT_EQ(texts.at(K::sdcTemperature), "25,5");
}

TEST_F(PrinterFixture, invalidGyroComponentShowsDashes) {
    TNSStation station = sampleStation();
    // The printer treats this y value as invalid: its own column and both HER columns, which use
    // all three axes, show dashes, while x keeps its text.
    const double gyro[3] = {10 * DEG_H, 0.00015, 2 * DEG_H};
    station.vSetRawGyro(gyro);
    const K::TColumnTexts texts = printer.mapGetColumnTexts(station);
    EXPECT_EQ(texts.at(K::sdcGyroWy), "-");
    EXPECT_EQ(texts.at(K::sdcCalculatedHER), "-");
    EXPECT_EQ(texts.at(K::sdcDeltaHER), "-");
    EXPECT_EQ(texts.at(K::sdcGyroWx), "10.0000");
}

TEST_F(PrinterFixture, timeTextUsesTheSettingsFormatWhenItFits) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // The date text plus " 07:15:30" may be at most 24 characters. "2022-07-21-----" is 15
    // characters, which makes 24; one more dash makes 25, and the default "%y-%m-%d" is used
    // instead.
    const Case cases[] = {
        {"%y-%m-%d", "22-07-21 07:15:30"},
        {"%Y-%m-%d", "2022-07-21 07:15:30"},
        {"%d/%m/%Y", "21/07/2022 07:15:30"},
        // 24 characters: the longest text that fits.
        {"%Y-%m-%d-----", "2022-07-21----- 07:15:30"},
        // 25 characters and more: the default format instead.
        {"%Y-%m-%d------", "22-07-21 07:15:30"},
        {"%Y-%m-%d %Y-%m-%d %Y-%m-%d %Y-%m-%d", "22-07-21 07:15:30"},
    };
    const TNSStation station = sampleStation();
    for (const Case& c : cases) {
        vSetDateFormat(c.format);
        EXPECT_EQ(printer.mapGetColumnTexts(station).at(K::sdcTimestamp), c.expected) << c.format;
    }
}

TEST(StationPrinter, timeThatCannotBeBrokenDownGivesDash) {
    // The largest int64 cannot be broken into a calendar time and gives "-". Time 0 is the epoch,
    // and an empty format leaves only the space and the time.
    EXPECT_EQ(TStationPrinter::sFormatTimeText(std::numeric_limits<int64_t>::max(), "%y-%m-%d"), "-");
    EXPECT_EQ(TStationPrinter::sFormatTimeText(0, "%y-%m-%d"), "70-01-01 00:00:00");
    EXPECT_EQ(TStationPrinter::sFormatTimeText(LOCAL_SECONDS, ""), " 07:15:30");
}

TEST(StationPrinter, durationTexts) {
    struct Case {
        int64_t seconds;
        const char* expected;
    };
    // Hours do not wrap at 24 (360000 s is 100 hours), and a negative duration gets a leading
    // minus. INT32_MIN is 2147483648 s, which is 596523 h 14 min 8 s.
    const Case cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {60, "00:01:00"},
        {3725, "01:02:05"},
        {360000, "100:00:00"},
        {-59, "-00:00:59"},
        {INT32_MIN, "-596523:14:08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TStationPrinter::sFormatDuration(c.seconds), c.expected) << c.seconds;
}

TEST_F(PrinterFixture, highlightColours) {
    struct Case {
        const char* name;
        uint32_t abortCode; // 0: a finished measurement
        double resultFit;   // quality = -log10(fit)
        double measuredHER; // deg/h along x
        uint32_t fitColour;
        uint32_t herColour;
    };
    // Delta HER is the expected rate less the measured one. A measured rate 0.25 deg/h under the
    // expected one sits on the threshold, and a measured rate above it gives a negative delta that
    // is not highlighted.
    const double atHERLimit = EXPECTED_HER - 0.25;
    // −log10(0.05623413251903491) is 1.25, the fit threshold: quality at the threshold is
    // highlighted, while 0.056221 gives a quality just over it and is not. A fit of 0 counts as
    // quality 0. An abort code colours both cells whatever the values are, but finishing early
    // does not.
    const Case cases[] = {
        {"failed beats good values", TNSStation::ABORT_MOTOR_20, 0.001, EXPECTED_HER, K::COLOR_FAILED,
         K::COLOR_FAILED},
        {"movement abort", TNSStation::ABORT_MOVEMENT, 0.001, EXPECTED_HER, K::COLOR_MOVEMENT_ABORT,
         K::COLOR_MOVEMENT_ABORT},
        {"good measurement", 0, 0.001, EXPECTED_HER, K::COLOR_NONE, K::COLOR_NONE},
        {"quality at the threshold", 0, 0.05623413251903491, EXPECTED_HER, K::COLOR_BEYOND_THRESHOLD,
         K::COLOR_NONE},
        {"quality just above the threshold", 0, 0.056221, EXPECTED_HER, K::COLOR_NONE, K::COLOR_NONE},
        {"no fit: quality 0", 0, 0, EXPECTED_HER, K::COLOR_BEYOND_THRESHOLD, K::COLOR_NONE},
        {"delta HER at the threshold", 0, 0.001, atHERLimit, K::COLOR_NONE, K::COLOR_BEYOND_THRESHOLD},
        {"delta HER just below the threshold", 0, 0.001, atHERLimit + 0.001, K::COLOR_NONE, K::COLOR_NONE},
        {"measured above expected", 0, 0.001, EXPECTED_HER + 0.30, K::COLOR_NONE, K::COLOR_NONE},
        {"finished early is no abort", TNSStation::ABORT_FINISHED_EARLY, 0.001, EXPECTED_HER, K::COLOR_NONE,
         K::COLOR_NONE},
    };
    for (const Case& c : cases) {
        TNSStation s = sampleStation();
        // The abort code is stored in the upper 16 bits of the station flags.
        s.vSetStationFlags(c.abortCode << 16);
        s.vSetResultFit(c.resultFit);
        const double gyro[3] = {c.measuredHER * DEG_H, 0, 0};
        s.vSetRawGyro(gyro);
        EXPECT_EQ(printer.iGetResultFitColor(s), c.fitColour) << c.name;
        EXPECT_EQ(printer.iGetDeltaHERColor(s), c.herColour) << c.name;
    }
    // The boundary rows really sit on the thresholds.
    TNSStation s = sampleStation();
    s.vSetResultFit(0.05623413251903491);
    // Confirms that the boundary rows hit the display's thresholds exactly, so these checks fail
    // first if the thresholds differ.
    EXPECT_EQ(s.dGetQuality(), display.dGetResultFitThreshold());
    const double gyro[3] = {atHERLimit * DEG_H, 0, 0};
    s.vSetRawGyro(gyro);
    EXPECT_EQ(s.dGetGyroMagnitudeError(EXPECTED_HER), display.dGetDeltaHERThreshold());
}

TEST(StationPrinter, readsTheSettingsOfItsManager) {
    kvtest::TempDir dir;
    TSettingsManager settings(dir.path());
    // Sets precision 1, oil and gas, not reversed, and imperial units on the manager's display
    // settings.
    settings.DisplaySettings->vSetDisplayOptions(1, true, false, false);
    {
        // The testing settings are written while holding their own mutex.
        TMXLock lock(settings.TestingSettings->GetMutex());
        settings.TestingSettings->ExpectedGt = 1.5;
    }
    TStationPrinter::vForgetAngleDecimals();
    const K::TColumnTexts texts = TStationPrinter(settings).mapGetColumnTexts(sampleStation());
    TStationPrinter::vForgetAngleDecimals();
    EXPECT_EQ(texts.at(K::sdcDepth), "40.5");
    // 1.5 − 1.0296 = 0.4704, printed as "0.47"; at one decimal the depth in feet is "40.5" and the
    // inclination is "30.0".
    EXPECT_EQ(texts.at(K::sdcDeltaGt), "0.47");
    EXPECT_EQ(texts.at(K::sdcInclination), "30.0");
}
