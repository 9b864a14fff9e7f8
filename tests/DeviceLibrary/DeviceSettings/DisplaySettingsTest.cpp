// Display settings: conventions, ini keys, JSON, lengths and the device
// library's extended formats.
#include <gtest/gtest.h>

#include <utility>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

// Both the fresh-object test and the checks after vSetDefaults use this. The top-down limit and
// the trajectory values are checked only on a fresh object.
void expectDefaults(const TDisplaySettings& d) {
    EXPECT_TRUE(d.bIsMetric());
    EXPECT_TRUE(d.bIsOilGasConvention());
    EXPECT_EQ(d.iGetPrecision(), 2);
    EXPECT_TRUE(d.bGetEqualScaleNSEW());
    EXPECT_TRUE(d.bGetEqualScaleTVDVS());
    EXPECT_TRUE(d.bGetEqualScaleMDLR());
    EXPECT_TRUE(d.bGetDisplayGraphStations());
    EXPECT_EQ(d.dGetMaxDepthDistance(), 30.0);
    EXPECT_FALSE(d.bGetCenterOnStation());
}

} // namespace

TEST(DisplaySettings, freshObjectHasTheDefaults) {
    TDisplaySettings d;
    expectDefaults(d);
    EXPECT_EQ(d.dGetTopDownLimit(), 999999.0);
    EXPECT_EQ(d.WellTrajectory.Value1, 0.1745329252);
    EXPECT_EQ(d.WellTrajectory.Value2, 5.47);
}

TEST(DisplaySettings, iniRoundTripInTheWrittenOrder) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("d.ini"));
    TDisplaySettings d;
    d.vSetMetric(false);
    // Not oil-and-gas with positive-down is the reverse convention, number 2, as the JSON table
    // below shows.
    d.vSetZeroConvention(false, true);
    d.vSetPrecision(4);
    // The four flags land, in order, on NSEW, TVDVS, MDLR and graph stations, as the reloaded
    // values show.
    d.vSetPlotOptions(false, true, false, false);
    d.vSetMaxDepthDistance(12.5);
    d.vSetCenterOnStation(true);
    d.vSaveIni(ini);
    // The order of sections and keys is checked as well as the values: vSaveIni must write
    // DisplaySettings before ConventionSelect.
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"DisplaySettings", "ConventionSelect"}));
    EXPECT_EQ(
        ini.readSection("DisplaySettings"),
        (std::vector<std::string>{"MaxDepthDistance", "CenterOnStation", "DisplayPrecision", "EqualScaleNSEW",
                                  "EqualScaleTVDVS", "EqualScaleMDLR", "DisplayGraphStations"}));
    EXPECT_EQ(ini.readSection("ConventionSelect"),
              (std::vector<std::string>{"UnitConvention", "ZeroConvention"}));

    TDisplaySettings e;
    e.vLoadIni(ini);
    EXPECT_FALSE(e.bIsMetric());
    EXPECT_TRUE(e.bIsReverseConvention());
    EXPECT_EQ(e.iGetPrecision(), 4);
    EXPECT_FALSE(e.bGetEqualScaleNSEW());
    EXPECT_TRUE(e.bGetEqualScaleTVDVS());
    EXPECT_FALSE(e.bGetEqualScaleMDLR());
    EXPECT_FALSE(e.bGetDisplayGraphStations());
    EXPECT_EQ(e.dGetMaxDepthDistance(), 12.5);
    EXPECT_TRUE(e.bGetCenterOnStation());

    // A file without the keys changes nothing.
    plat::IniFile empty(dir.file("none.ini"));
    e.vLoadIni(empty);
    EXPECT_EQ(e.iGetPrecision(), 4);
    EXPECT_EQ(e.dGetMaxDepthDistance(), 12.5);
    // A convention outside 0..2 stays as read; every test answers false.
    ini.writeInteger("ConventionSelect", "ZeroConvention", 7);
    e.vLoadIni(ini);
    EXPECT_EQ(e.iGetZeroConvention(), 7);
    EXPECT_FALSE(e.bIsOilGasConvention() || e.bIsDipConvention() || e.bIsReverseConvention());
    plat::JsonObject obj;
    e.vWriteJson(obj);
    // With convention 7 no Zero name fits, so the JSON holds only the units.
    EXPECT_EQ(obj.toString(), R"({"Units":"Imperial"})");
    e.vSetDefaults();
    expectDefaults(e);
}

TEST(DisplaySettings, jsonConventions) {
    const struct {
        bool oilGas, positiveDown, metric;
        const char* json;
        int zero;
    } cases[] = {{true, true, true, R"({"Zero":"OilGas","Units":"Metric"})", 0},
                 {false, false, false, R"({"Zero":"Mining","Units":"Imperial"})", 1},
                 {false, true, true, R"({"Zero":"Reverse","Units":"Metric"})", 2}};
    for (const auto& c : cases) {
        TDisplaySettings d;
        // Oil-and-gas with positive-down gives 0, neither flag gives 1, and positive-down alone
        // gives 2. The JSON writes Zero before Units.
        d.vSetZeroConvention(c.oilGas, c.positiveDown);
        d.vSetMetric(c.metric);
        EXPECT_EQ(d.iGetZeroConvention(), c.zero) << c.json;
        plat::JsonObject obj;
        d.vWriteJson(obj);
        EXPECT_EQ(obj.toString(), c.json);
        TDisplaySettings e;
        // Starting the reader at Mining means only a real read can produce 0 or 2.
        e.vSetZeroConvention(false, false);
        e.vReadJson(&obj);
        EXPECT_EQ(e.iGetZeroConvention(), c.zero) << c.json;
        EXPECT_EQ(e.bIsMetric(), c.metric) << c.json;
    }
    // Each reader starts from Reverse and imperial. Zero names must match in case, so "mining"
    // counts as unknown. A missing or unknown Zero gives 0 rather than keeping 2. Any Units value
    // other than exactly "Imperial", or no Units at all, gives metric.
    const struct {
        const char* json;
        int zero;
        bool metric;
    } reads[] = {{R"({"Zero":"Mining","Units":"metric"})", 1, true},
                 {R"({"Zero":"mining","Units":"Feet"})", 0, true},
                 {R"({"Units":"imperial"})", 0, true},
                 {R"({"Zero":"Reverse","Units":"Imperial"})", 2, false},
                 {R"({})", 0, true}};
    for (const auto& r : reads) {
        TDisplaySettings d;
        d.vSetZeroConvention(false, true);
        d.vSetMetric(false);
        auto obj = plat::parseJsonObject(r.json);
        d.vReadJson(obj.get());
        EXPECT_EQ(d.iGetZeroConvention(), r.zero) << r.json;
        EXPECT_EQ(d.bIsMetric(), r.metric) << r.json;
    }
}

TEST(DisplaySettings, lengthsInDisplayUnits) {
    TDisplaySettings d;
    // The value is given in metres, and the second argument appends the unit.
    EXPECT_EQ(d.sFormatLength(10, true, 2, 15), "10.00 m");
    EXPECT_EQ(d.sGetDepthUnit(), "m");
    // In metric, dToMetres returns its argument unchanged. In feet it divides, so 32.8083989501 ft
    // gives 10 m.
    EXPECT_EQ(d.dToMetres(32.8083989501), 32.8083989501);
    d.vSetPrecision(3);
    // USE_DISPLAY_PRECISION takes the decimal count from vSetPrecision, here 3.
    EXPECT_EQ(d.sFormatLength(10, false, TDisplaySettings::USE_DISPLAY_PRECISION, 15), "10.000");
    d.vSetMetric(false);
    EXPECT_EQ(d.sFormatLength(10, true, 2, 15), "32.81 ft");
    EXPECT_EQ(d.sGetDepthUnit(), "ft");
    EXPECT_NEAR(d.dToMetres(32.8083989501), 10.0, 1e-9);
    plat::ScopedDecimalSeparator comma(',');
    // Formatting follows the platform separator, so 32.8 is written 32,8.
    EXPECT_EQ(d.sFormatLength(10, false, 1, 15), "32,8");
}

TEST(DisplaySettingsEx, iniKeysAfterTheBaseKeysAndMaxSpeedGuard) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("d.ini"));
    TDisplaySettingsEx d;
    d.vSaveIni(ini);
    const auto keys = ini.readSection("DisplaySettings");
    // The extended class appends its three keys after the seven base keys, at indexes 7 to 9.
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys[7], "UnixDateStringFormat");
    EXPECT_EQ(keys[8], "DateTimeDateStringFormat");
    EXPECT_EQ(keys[9], "MaxSpeed");
    EXPECT_EQ(ini.readString("DisplaySettings", "UnixDateStringFormat", ""), "%y-%m-%d");
    EXPECT_EQ(ini.readString("DisplaySettings", "DateTimeDateStringFormat", ""), "yy-MM-dd");

    const struct {
        double written, loaded;
    } speeds[] = {{0.5, 60.0}, {1.0, 60.0}, {1.5, 1.5}, {-3, 1.5}, {90, 90}};
    // A stored speed of 1 or less is ignored and the previous value is kept. So 0.5 and 1.0 leave
    // the default 60, and -3 leaves the 1.5 read before it.
    for (const auto& s : speeds) {
        ini.writeFloat("DisplaySettings", "MaxSpeed", s.written);
        d.vLoadIni(ini);
        EXPECT_EQ(d.dGetMaxSpeed(), s.loaded) << s.written;
    }
    // The setter keeps the same guard: the depth view divides by it.
    d.vSetMaxSpeed(0);
    // Zero is refused, so the 90 loaded last stays.
    EXPECT_EQ(d.dGetMaxSpeed(), 90);
    d.vSetMaxSpeed(2.5);
    EXPECT_EQ(d.dGetMaxSpeed(), 2.5);
    ini.writeString("DisplaySettings", "UnixDateStringFormat", "%Y/%m/%d");
    ini.writeInteger("DisplaySettings", "DisplayPrecision", 4);
    d.vLoadIni(ini);
    EXPECT_EQ(d.sGetUnixDateStringFormat(), "%Y/%m/%d");
    EXPECT_EQ(d.iGetPrecision(), 4);
    // A decimal count outside what the settings window offers is held to it.
    for (const auto& [written, loaded] : {std::pair{9, 5}, std::pair{-2, 0}, std::pair{5, 5}}) {
        ini.writeInteger("DisplaySettings", "DisplayPrecision", written);
        d.vLoadIni(ini);
        EXPECT_EQ(d.iGetPrecision(), loaded) << written;
    }
    // vSetDefaults also resets the extended values, including the date format, the speed and both
    // thresholds.
    d.vSetDefaults();
    EXPECT_EQ(d.sGetUnixDateStringFormat(), "%y-%m-%d");
    EXPECT_EQ(d.dGetMaxSpeed(), 60.0);
    EXPECT_EQ(d.dGetResultFitThreshold(), 1.25);
    EXPECT_EQ(d.dGetDeltaHERThreshold(), 0.25);
}

TEST(DisplaySettingsEx, displayOptionsAndDepthView) {
    TDisplaySettingsEx d;
    // The arguments are precision, oil-and-gas, reverse and metric. The 9 is clamped to 5, and
    // with neither convention flag set the convention is Mining, 1.
    d.vSetDisplayOptions(9, false, false, false);
    EXPECT_EQ(d.iGetPrecision(), 5);
    EXPECT_EQ(d.iGetZeroConvention(), 1);
    EXPECT_FALSE(d.bMetricUnits());
    // With both flags set, oil-and-gas wins and gives convention 0. The -1 is clamped to 0.
    d.vSetDisplayOptions(-1, true, true, true);
    EXPECT_EQ(d.iGetPrecision(), 0);
    EXPECT_EQ(d.iGetZeroConvention(), 0);
    // The same object, read through its depth-settings base, sees the metric flag and the max
    // speed set here.
    const TDisplayDepthSettings& depth = d;
    EXPECT_TRUE(depth.bIsMetric());
    EXPECT_EQ(depth.dGetMaxSpeed(), 60.0);
    EXPECT_TRUE(depth.bOption2());
    EXPECT_TRUE(depth.bOption3());
}

TEST(DisplaySettingsEx, inclinationAndTemperatureInTheConventions) {
    // Thirty degrees in radians.
    const double thirty = 0.5235987755982988;
    const struct {
        bool oilGas, reverse;
        const char* shown;
    } cases[] = {{true, false, "30.00"}, {false, false, "-60.00"}, {false, true, "60.00"}};
    TDisplaySettingsEx d;
    // The same 30° shows as 30 in oil-and-gas, as 30 − 90 = −60 in mining and as 90 − 30 = 60 in
    // reverse. Parsing the shown text undoes each of these.
    for (const auto& c : cases) {
        d.vSetDisplayOptions(2, c.oilGas, c.reverse, true);
        EXPECT_EQ(d.sFormatInclination(thirty, 2, 15), c.shown);
        EXPECT_NEAR(d.dParseInclination(c.shown), thirty, 1e-12) << c.shown;
    }
    // Text that does not parse gives 0.
    EXPECT_EQ(d.dParseInclination("x"), 0.0);
    EXPECT_EQ(TDisplaySettingsEx::sFormatAngle(thirty, 1, 15), "30.0");
    EXPECT_EQ(TDisplaySettingsEx::sFormatNumber(2.346, 2, 15), "2.35");

    d.vSetMetric(false);
    // 20 °C is 20 × 9/5 + 32 = 68 °F. The literal is split so that the F is not read as a further
    // hex digit of \xB0.
    EXPECT_EQ(d.sFormatTemperature(20, true, 1, 15), "68.0 \xC2\xB0"
                                                     "F");
    EXPECT_EQ(d.sGetTemperatureUnit(), "F");
    d.vSetMetric(true);
    EXPECT_EQ(d.sFormatTemperature(21.5, true, 2, 15), "21.50 \xC2\xB0"
                                                       "C");
    EXPECT_EQ(d.sFormatTemperature(21.5, false, 1, 15), "21.5");
}
