// Testing, timer and offset settings.
#include <gtest/gtest.h>

#include "DeviceLibrary/DeviceSettings/OffsetSettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

TEST(TimerSettings, setTimersDerivesTicks) {
    TTimerSettings t;
    const struct {
        int accelMs;
        bool accelOn;
        int gyroS;
        bool gyroOn, continuous;
        int storedMs, accelTicks, gyroTicks;
    } cases[] = {
        {150, true, 75, false, false, 300, 3, 0},     {25000, true, 75, false, false, 25000, 100, 0},
        {1000, true, 20, true, false, 1000, 10, 200}, {1000, false, 20, true, true, 1000, 0, 0},
        {299, false, 1, true, false, 300, 0, 10},
    };
    for (const auto& c : cases) {
        t.vSetTimers(c.accelMs, c.accelOn, c.gyroS, c.gyroOn, c.continuous);
        TMXLock lock(t.GetMutex());
        EXPECT_EQ(t.AccelTimerMS, c.storedMs) << c.accelMs;
        EXPECT_EQ(t.AccelTicks, c.accelTicks) << c.accelMs;
        EXPECT_EQ(t.GyroTicks, c.gyroTicks) << c.accelMs;
    }
    t.vSetTimers(500, true, 30, true, false);
    t.vStopAccelUpdates();
    TMXLock lock(t.GetMutex());
    EXPECT_EQ(t.AccelTicks, 0);
    EXPECT_FALSE(t.AccelUpdates);
    EXPECT_EQ(t.AccelTimerMS, 500);
    EXPECT_EQ(t.GyroTicks, 300);
    EXPECT_EQ(t.iGetGyroTimerMs(), 30000);
}

TEST(TimerSettings, dueTicks) {
    TTimerSettings t;
    for (int tick : {0, 3000, 6000}) {
        t.TickCount = tick;
        EXPECT_TRUE(t.bSystemInfoDue()) << tick;
    }
    t.TickCount = 2999;
    EXPECT_FALSE(t.bSystemInfoDue());
    EXPECT_FALSE(t.bAccelUpdateDue()); // off
    t.vSetTimers(500, true, 75, false, false);
    t.TickCount = 10;
    EXPECT_TRUE(t.bAccelUpdateDue());
    t.TickCount = 11;
    EXPECT_FALSE(t.bAccelUpdateDue());
}

TEST(TimerSettings, iniLoadClampsAndForcesSystemInfoCount) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("t.ini"));
    TTimerSettings t;
    t.vLoadIni(ini); // no [Timers]
    EXPECT_EQ(t.AccelTimerMS, 300);
    EXPECT_EQ(t.SystemInfoCount, 3000);
    t.vSetTimers(700, false, 33, false, false);
    t.vSaveIni(ini);
    EXPECT_EQ(ini.readSection("Timers"),
              (std::vector<std::string>{"AccelTimerMS", "GyroTimer", "SystemInfoCount"}));
    TTimerSettings u;
    u.vLoadIni(ini);
    EXPECT_EQ(u.AccelTimerMS, 700);
    EXPECT_EQ(u.GyroTimer, 33);
    ini.writeInteger("Timers", "SystemInfoCount", 100);
    ini.writeInteger("Timers", "AccelTimerMS", 20000);
    u.vLoadIni(ini);
    EXPECT_EQ(u.SystemInfoCount, 3000);
    EXPECT_EQ(u.AccelTimerMS, 10000);
}

TEST(TestingSettings, expertOptionsParseTheirTexts) {
    TTestingSettings s;
    s.vSetExpertOptions(true, false, true, false, true, true, false, true, true, "250", true, "", false, "");
    EXPECT_TRUE(s.bOverrideBinCounts());
    EXPECT_FALSE(s.bOverrideOptimalBin());
    EXPECT_TRUE(s.bOverrideFilter());
    EXPECT_TRUE(s.bOverrideFlipCount());
    EXPECT_TRUE(s.bAlwaysUsePreferredAzimuth());
    EXPECT_TRUE(s.bMotionDetectionDebug());
    EXPECT_TRUE(s.bShowNonForcedStations());
    {
        TMXLock lock(s.GetMutex());
        EXPECT_EQ(s.DataAcceptance, 250);
        EXPECT_EQ(s.RetryCount, 0); // empty text gives 0
        EXPECT_FALSE(s.RetryEnabled);
        EXPECT_TRUE(s.GyroDebugData);
        EXPECT_EQ(s.ExpectedGt, 1.0); // empty text keeps the old value
    }
    EXPECT_EQ(s.sGetExpectedGtText(), "1.0000");
    s.vSetExpertOptions(false, false, false, false, false, false, true, false, false, " 12abc", false, "-4",
                        true, "0.98765");
    EXPECT_TRUE(s.bPreferLastStationAzimuth());
    EXPECT_EQ(s.DataAcceptance, 12);
    EXPECT_EQ(s.RetryCount, -4);
    EXPECT_EQ(s.sGetExpectedGtText(), "0.9877");
    s.vSetContinuousOptions(false, false, true);
    EXPECT_FALSE(s.ApplyReferences);
    EXPECT_FALSE(s.BackCorrection);
    EXPECT_TRUE(s.ContinuousOption3);
    EXPECT_EQ(TTestingSettings::iLeadingInt("99999999999"), 2147483647);
}

TEST(TestingSettings, iniRoundTrip) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("t.ini"));
    TTestingSettings s;
    s.RetryCount = 7;
    s.ContRefThresh = 12.5;
    s.vSaveIni(ini);
    EXPECT_EQ(ini.readSection("Testing"), (std::vector<std::string>{"RetryCount", "ContRefThresh"}));
    TTestingSettings t;
    t.vLoadIni(ini);
    EXPECT_EQ(t.RetryCount, 7);
    EXPECT_EQ(t.ContRefThresh, 12.5);
    t.vSetDefaults();
    EXPECT_EQ(t.RetryCount, 3);
    EXPECT_EQ(t.ContRefThresh, 15.0);
}

TEST(OffsetSettings, valuesTextsAndJson) {
    TOffsetSettings o;
    EXPECT_EQ(o.AzimuthOffset.sGetValueText(), "Not Set");
    EXPECT_EQ(o.AzimuthOffset.dGetValue(), 0.0);
    o.AzimuthOffset.vSetPendingValue(0.5);
    EXPECT_EQ(o.AzimuthOffset.sGetValueText(), "Not Set"); // pending until applied
    o.AzimuthOffset.vApply();
    EXPECT_EQ(o.AzimuthOffset.sGetValueText(), "28.65");
    EXPECT_EQ(TOffsetValue::sFormatOffset(-0.5, 3), "-28.648");
    o.ToolFaceOffset.vSetPendingValue(0.026179938779914945);
    o.ToolFaceOffset.vApply();

    plat::JsonObject obj;
    o.vWriteJson(obj);
    EXPECT_EQ(obj.toString(),
              R"({"ToolFaceOffset":"0.0261799387799149","InclinationOffset":"0","AzimuthOffset":"0.5"})");

    TOffsetSettings p;
    p.vReadJson(&obj);
    EXPECT_NEAR(p.ToolFaceOffset.dGetValue(), 0.026179938779914945, 1e-15);
    EXPECT_EQ(p.AzimuthOffset.dGetValue(), 0.5);
    // A value read from a file is set, even when the key is missing.
    EXPECT_EQ(p.InclinationOffset.sGetValueText(), "0.00");
    auto partial = plat::parseJsonObject(R"({"ToolFaceOffset":"0.25","InclinationOffset":0.125})");
    p.vReadJson(partial.get());
    EXPECT_EQ(p.AzimuthOffset.sGetValueText(), "0.00");
    EXPECT_EQ(p.InclinationOffset.dGetValue(), 0.125);

    {
        // Files move between computers: a point whatever the user's format,
        // and an older file written under a decimal comma still reads.
        plat::ScopedDecimalSeparator comma(',');
        plat::JsonObject c;
        p.vWriteJson(c);
        EXPECT_EQ(c.toString(),
                  R"({"ToolFaceOffset":"0.25","InclinationOffset":"0.125","AzimuthOffset":"0"})");
        TOffsetSettings q;
        q.vReadJson(&c);
        EXPECT_EQ(q.ToolFaceOffset.dGetValue(), 0.25);
        auto older = plat::parseJsonObject(R"({"ToolFaceOffset":"0,5","AzimuthOffset":"1.5"})");
        q.vReadJson(older.get());
        EXPECT_EQ(q.ToolFaceOffset.dGetValue(), 0.5);
        EXPECT_EQ(q.AzimuthOffset.dGetValue(), 1.5);
    }
    {
        plat::ScopedDecimalSeparator point('.');
        auto older = plat::parseJsonObject(R"({"ToolFaceOffset":"0,5"})");
        TOffsetSettings q;
        q.vReadJson(older.get());
        EXPECT_EQ(q.ToolFaceOffset.dGetValue(), 0.5);
    }
    p.vSetDefaults();
    EXPECT_EQ(p.ToolFaceOffset.sGetValueText(), "Not Set");
}
