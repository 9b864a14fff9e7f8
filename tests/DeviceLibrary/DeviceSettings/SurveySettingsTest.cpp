// Survey and memory settings: setters, completeness, ini and JSON.
#include <gtest/gtest.h>

#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

// Uses EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
// work only in functions returning void.
std::unique_ptr<plat::JsonObject> parse(const std::string& text) {
    auto obj = plat::parseJsonObject(text);
    EXPECT_TRUE(obj) << text;
    return obj;
}

} // namespace

TEST(SurveySettings, memorySettersClampAndRefuse) {
    TSurveySettings s;
    // Out-of-range rest times are clamped and accepted: 2 becomes 5, and 45 becomes 30.
    EXPECT_TRUE(s.bSetMinRestTime(2));
    EXPECT_EQ(s.iGetMinRestTime(), 5);
    EXPECT_TRUE(s.bSetMinRestTime(45));
    EXPECT_EQ(s.iGetMinRestTime(), 30);
    // Max readings outside the range are refused, not clamped: 100 and -1 return false and leave
    // the default 1, while 99 is taken.
    EXPECT_FALSE(s.bSetMaxReadings(100));
    EXPECT_EQ(s.iGetMaxReadings(), 1);
    EXPECT_FALSE(s.bSetMaxReadings(-1));
    EXPECT_TRUE(s.bSetMaxReadings(99));
    EXPECT_EQ(s.iGetMaxReadings(), 99);
    // The sampling rate is clamped to 10..62: 5 becomes 10, and 100 becomes 62.
    s.vSetSamplingRate(5);
    EXPECT_EQ(s.iGetSamplingRate(), 10);
    s.vSetSamplingRate(100);
    EXPECT_EQ(s.iGetSamplingRate(), 62);
}

TEST(SurveySettings, latitudeAndStartingAzimuth) {
    TSurveySettings s;
    // Text that is not a number is refused and leaves the latitude unset.
    EXPECT_FALSE(s.bSetLatitudeText("abc"));
    EXPECT_FALSE(s.bIsLatitudeSet());
    EXPECT_EQ(s.sGetInputLat(), "");
    EXPECT_TRUE(s.bSetLatitudeText("-45.5"));
    // Degrees are stored as radians: -45.5 × π / 180 ≈ -0.79412.
    EXPECT_DOUBLE_EQ(s.dGetLatitude(), -0.7941248096574199);
    EXPECT_EQ(s.sGetInputLat(), "-45.5");
    // 200 degrees is accepted and wrapped by 360 to -160, while 90.5 is kept as typed. 361 is
    // refused and leaves the previous text.
    EXPECT_TRUE(s.bSetLatitudeText("200"));
    EXPECT_NEAR(s.dGetLatitude() * 57.29577951308232, -160.0, 1e-9);
    EXPECT_TRUE(s.bSetLatitudeText("90.5"));
    EXPECT_NEAR(s.dGetLatitude() * 57.29577951308232, 90.5, 1e-9);
    EXPECT_FALSE(s.bSetLatitudeText("361"));
    EXPECT_EQ(s.sGetInputLat(), "90.5");
    // bSetLatitude takes radians; -7 (about -401 degrees) is refused.
    EXPECT_FALSE(s.bSetLatitude(-7.0));

    {
        // With a comma as the decimal separator, "60,0" reads as 60 degrees. The expected HER is
        // then half the unset value checked below, matching cos 60° = 0.5.
        plat::ScopedDecimalSeparator comma(',');
        EXPECT_TRUE(s.bSetLatitudeText("60,0"));
        EXPECT_DOUBLE_EQ(s.dGetExpectedHER(), 7.520533589335161);
    }

    // -0.5 radians is wrapped into 0..2π: 2π - 0.5 ≈ 5.78319.
    EXPECT_TRUE(s.bSetStartingAzimuth(-0.5));
    EXPECT_DOUBLE_EQ(s.dGetStartingAzimuth(), 5.783185307179586);
    // 9999 is stored as given but leaves the starting azimuth reported as unset.
    EXPECT_TRUE(s.bSetStartingAzimuth(9999));
    EXPECT_EQ(s.dGetStartingAzimuth(), 9999);
    EXPECT_FALSE(s.bIsStartingAzimuthSet());
    // Empty text is refused. "370" degrees wraps to 10, and the typed text is kept.
    EXPECT_FALSE(s.bSetStartingAzimuthText(""));
    EXPECT_TRUE(s.bSetStartingAzimuthText("370"));
    EXPECT_NEAR(s.dGetStartingAzimuth() * 57.29577951308232, 10.0, 1e-9);
    EXPECT_EQ(s.sGetInputStartingAzimuth(), "370");
}

TEST(SurveySettings, completenessAndErrors) {
    TSurveySettings s;
    // With no latitude set, the expected HER is twice the 60-degree value above.
    EXPECT_DOUBLE_EQ(s.dGetExpectedHER(), 15.041067178670318);
    EXPECT_FALSE(s.bIsComplete());
    EXPECT_EQ(s.sGetLatitudeError(), "Please set a latitude");
    ASSERT_TRUE(s.bSetLatitudeText("52"));
    // A horizontal survey also needs a starting azimuth to be complete; a vertical one does not.
    s.vSetHorizontal(true);
    EXPECT_FALSE(s.bIsComplete());
    EXPECT_EQ(s.sGetStartingAzimuthError(), "Please set a starting azimuth");
    s.vSetHorizontal(false);
    EXPECT_TRUE(s.bIsComplete());
    EXPECT_EQ(s.sGetStartingAzimuthError(), "");
    EXPECT_EQ(s.sGetLatitudeError(), "");
}

TEST(SurveySettings, defaultsRestorePresetNine) {
    TSurveySettings s;
    s.bSetMeasurementTimePreset(2);
    s.vSetHorizontal(true);
    s.bSetLatitudeText("10");
    s.vSetDefaults();
    // vSetDefaults undoes the preset, the orientation and the latitude, and brings back the preset
    // nine values.
    const auto v = s.Measurement->GetValues();
    EXPECT_EQ(v.Bin0, 4);
    EXPECT_EQ(v.Bin2, 42);
    EXPECT_EQ(v.Bin6, 12);
    EXPECT_EQ(v.FlipCount, 48);
    EXPECT_EQ(v.Filter, 8);
    EXPECT_EQ(s.iGetOrientationSelect(), 0);
    EXPECT_FALSE(s.bIsLatitudeSet());
    EXPECT_EQ(s.iGetSamplingRate(), 20);
    EXPECT_EQ(s.Profiles->sGetActiveName(), "Default");
}

TEST(SurveySettings, iniRoundTripAndLoadClamps) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("OrvaneSettings.ini"));
    {
        TSurveySettings s;
        s.vLoadIni(ini); // creates the profiles file beside the ini
        s.bSetMeasurementTimePreset(3);
        s.vSetHorizontal(true);
        s.vSetAccelTypeSelect(2);
        s.vSetSamplingRate(33);
        s.bSetMinRestTime(12);
        s.bSetMaxReadings(7);
        s.vSetDataDumpOptions(true, 9, 41, 42);
        // The save writes these five sections, in this order, and the profiles file exists beside
        // the ini.
        s.vSaveIni(ini);
    }
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Measurement", "ConventionSelect", "Testing",
                                                            "DataDump", "MemorySurvey"}));
    EXPECT_TRUE(plat::fileExists(dir.file("MovementProfiles.ini")));
    // A fresh object loads every saved value back.
    TSurveySettings t;
    t.vLoadIni(ini);
    EXPECT_EQ(t.iGetMeasurementTimePreset(), 3);
    EXPECT_EQ(t.iGetOrientationSelect(), 1);
    EXPECT_EQ(t.iGetAccelTypeSelect(), 2);
    EXPECT_EQ(t.iGetSamplingRate(), 33);
    EXPECT_EQ(t.iGetMinRestTime(), 12);
    EXPECT_EQ(t.iGetMaxReadings(), 7);
    EXPECT_TRUE(t.bGetIgnoreTimeDepthLog());
    EXPECT_EQ(t.iGetRateGyroUpdateInterval(), 9);
    EXPECT_EQ(t.iGetSearchBack(), 41);
    EXPECT_EQ(t.iGetSearchForward(), 42);

    // Values that reach the tool's fixed-width answers are held to range;
    // the orientation is Vertical or Horizontal, as the setter keeps it.
    const struct {
        const char* section;
        const char* key;
        int written;
        int loaded;
    } cases[] = {{"Testing", "SamplingRate", 500, 62},
                 {"Testing", "SamplingRate", 3, 10},
                 {"MemorySurvey", "MinRestTime", 1, 5},
                 {"MemorySurvey", "MinRestTime", 300, 30},
                 {"MemorySurvey", "MaxReadings", 250, 99},
                 {"MemorySurvey", "MaxReadings", -4, 0},
                 {"ConventionSelect", "OrientationSelect", 7, 0},
                 {"ConventionSelect", "OrientationSelect", -1, 0},
                 {"ConventionSelect", "OrientationSelect", 1, 1}};
    // Each row writes one out-of-range key and reloads. The sampling rate clamps to 10..62, rest
    // time to 5..30, and max readings to 0..99 (unlike the setter, which refuses -1). Any
    // orientation other than 1 becomes 0.
    for (const auto& c : cases) {
        ini.writeInteger(c.section, c.key, c.written);
        t.vLoadIni(ini);
        const std::string key = c.key;
        const int got = key == "SamplingRate"  ? t.iGetSamplingRate()
                        : key == "MinRestTime" ? t.iGetMinRestTime()
                        : key == "MaxReadings" ? t.iGetMaxReadings()
                                               : t.iGetOrientationSelect();
        EXPECT_EQ(got, c.loaded) << c.key << "=" << c.written;
    }
}

TEST(SurveySettings, jsonRoundTripAndOlderKeys) {
    TSurveySettings s;
    s.vSetHorizontal(true);
    s.bSetLatitudeText("51.5");
    s.bSetStartingAzimuthText("123.25");
    plat::JsonObject obj;
    s.vWriteJson(obj);
    // Written in this order: orientation, typed latitude, typed azimuth. The typed texts are what
    // go into the block.
    EXPECT_EQ(obj.toString(),
              R"({"Orientation":"Horizontal","InputLat":"51.5","InputStartingAzimuth":"123.25"})");

    TSurveySettings t;
    EXPECT_TRUE(t.bReadJson(&obj));
    EXPECT_EQ(t.iGetOrientationSelect(), 1);
    EXPECT_DOUBLE_EQ(t.dGetLatitude(), s.dGetLatitude());
    EXPECT_DOUBLE_EQ(t.dGetStartingAzimuth(), s.dGetStartingAzimuth());
    EXPECT_EQ(t.sGetInputStartingAzimuth(), "123.25");

    // No orientation: refused, nothing changed.
    TSurveySettings u;
    EXPECT_FALSE(u.bReadJson(parse(R"({"InputLat":"10"})").get()));
    EXPECT_FALSE(u.bIsLatitudeSet());
    // Lower-case orientation text selects Vertical.
    t.bReadJson(parse(R"({"Orientation":"horizontal","InputLat":"10"})").get());
    EXPECT_EQ(t.iGetOrientationSelect(), 0);
    // Older files: radians under "Latitude"; InputLat stays as it was.
    EXPECT_TRUE(
        u.bReadJson(parse(R"({"Orientation":"Vertical","Latitude":"0.5","Starting Azimuth":"1.25"})").get()));
    // The radian values under Latitude and Starting Azimuth are used directly.
    EXPECT_DOUBLE_EQ(u.dGetLatitude(), 0.5);
    EXPECT_DOUBLE_EQ(u.dGetStartingAzimuth(), 1.25);
    EXPECT_EQ(u.sGetInputLat(), "");
    plat::JsonObject again;
    u.vWriteJson(again);
    // Writing back gives empty typed texts, so values read from the radian keys are not carried in
    // this block.
    EXPECT_EQ(again.toString(), R"({"Orientation":"Vertical","InputLat":"","InputStartingAzimuth":""})");
    // Without a latitude the block reads but reports false.
    TSurveySettings w;
    EXPECT_FALSE(w.bReadJson(parse(R"({"Orientation":"Vertical"})").get()));
    // An orientation number typed into the ini loads as Vertical, so the
    // data file still carries "Orientation" and its survey part reads back.
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("o.ini"));
    // 5 is out of range, so the load turns it into 0, Vertical.
    ini.writeInteger("ConventionSelect", "OrientationSelect", 5);
    w.vLoadIni(ini);
    w.bSetLatitudeText("12");
    plat::JsonObject written;
    w.vWriteJson(written);
    EXPECT_EQ(sReadJSONString("Orientation", &written), "Vertical");
    TSurveySettings x;
    // With both orientation and latitude present, the block reads as true.
    EXPECT_TRUE(x.bReadJson(&written));
    EXPECT_DOUBLE_EQ(x.dGetLatitude(), w.dGetLatitude());
}

TEST(SurveySettings, typedTextsFromAnotherNumberFormatStillRead) {
    // The typed texts travel in the file as typed; a computer with the other
    // decimal separator still takes the value and keeps the text.
    const struct {
        // Each row reads text typed with one separator on a computer set to the other. The third
        // row uses the radian keys, with one value typed with a comma.
        char userSeparator;
        const char* json;
        double latitudeDegrees, azimuthDegrees;
    } cases[] = {
        {',', R"({"Orientation":"Horizontal","InputLat":"51.5","InputStartingAzimuth":"123.25"})", 51.5,
         123.25},
        {'.', R"({"Orientation":"Horizontal","InputLat":"51,5","InputStartingAzimuth":"123,25"})", 51.5,
         123.25},
        {',', R"({"Orientation":"Vertical","Latitude":"0.5","Starting Azimuth":"1,25"})",
         0.5 / TSurveySettings::DEG_TO_RAD, 1.25 / TSurveySettings::DEG_TO_RAD},
    };
    // For the radian row, the expected degrees are the radians divided by DEG_TO_RAD, so
    // multiplying back gives the stored radians.
    for (const auto& c : cases) {
        plat::ScopedDecimalSeparator sep(c.userSeparator);
        TSurveySettings s;
        EXPECT_TRUE(s.bReadJson(parse(c.json).get())) << c.json;
        EXPECT_NEAR(s.dGetLatitude(), c.latitudeDegrees * TSurveySettings::DEG_TO_RAD, 1e-12) << c.json;
        EXPECT_NEAR(s.dGetStartingAzimuth(), c.azimuthDegrees * TSurveySettings::DEG_TO_RAD, 1e-12) << c.json;
        // Only rows with typed texts can check that the text is kept unchanged.
        if (std::string(c.json).find("InputLat") != std::string::npos) {
            EXPECT_EQ(s.sGetInputLat(), parse(c.json)->get("InputLat")->value()) << c.json;
            EXPECT_EQ(s.sGetInputStartingAzimuth(), parse(c.json)->get("InputStartingAzimuth")->value())
                << c.json;
        }
    }
}
