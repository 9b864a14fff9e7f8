// Expert (testing) settings: the texts they parse and the ini keys.
#include <gtest/gtest.h>

#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "support/TestSupport.h"

// Drives the testing settings through their two setters and through the ini file. It checks how
// each text argument of vSetExpertOptions becomes a number, and which ini keys are written and
// read back.
TEST(TestingSettings, expertOptionsParseTheirTexts) {
    TTestingSettings s;
    // The bools map in order onto the flags checked below, and "250" feeds DataAcceptance.
    s.vSetExpertOptions(true, false, true, false, true, true, false, true, true, "250", true, "", false, "");
    EXPECT_TRUE(s.bOverrideBinCounts());
    EXPECT_FALSE(s.bOverrideOptimalBin());
    EXPECT_TRUE(s.bOverrideFilter());
    EXPECT_TRUE(s.bOverrideFlipCount());
    EXPECT_TRUE(s.bAlwaysUsePreferredAzimuth());
    EXPECT_TRUE(s.bMotionDetectionDebug());
    EXPECT_TRUE(s.bShowNonForcedStations());
    {
        // The fields are read under the settings' own mutex, held through TMXLock for this block
        // only.
        TMXLock lock(s.GetMutex());
        EXPECT_EQ(s.DataAcceptance, 250);
        EXPECT_EQ(s.RetryCount, 0); // empty text gives 0
        EXPECT_FALSE(s.RetryEnabled);
        EXPECT_TRUE(s.GyroDebugData);
        EXPECT_EQ(s.ExpectedGt, 1.0); // empty text keeps the old value
    }
    EXPECT_EQ(s.sGetExpectedGtText(), "1.0000");
    // Leading-integer parsing skips the space and stops at the letters, so " 12abc" gives 12 and
    // "-4" keeps its sign. "0.98765" is shown back rounded to four decimals, as "0.9877".
    s.vSetExpertOptions(false, false, false, false, false, false, true, false, false, " 12abc", false, "-4",
                        true, "0.98765");
    EXPECT_TRUE(s.bPreferLastStationAzimuth());
    EXPECT_EQ(s.DataAcceptance, 12);
    EXPECT_EQ(s.RetryCount, -4);
    EXPECT_EQ(s.sGetExpectedGtText(), "0.9877");
    // The three bools land in ApplyReferences, BackCorrection and ContinuousOption3, in that
    // order.
    s.vSetContinuousOptions(false, false, true);
    EXPECT_FALSE(s.ApplyReferences);
    EXPECT_FALSE(s.BackCorrection);
    EXPECT_TRUE(s.ContinuousOption3);
    // Digits past the int range clamp to the largest int rather than wrapping.
    EXPECT_EQ(TTestingSettings::iLeadingInt("99999999999"), 2147483647);
}

// Saving writes the Testing section with RetryCount and then ContRefThresh, and vSetDefaults
// afterwards resets them to 3 and 15.0.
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
