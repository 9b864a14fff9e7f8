// Settings manager: "OrvaneSettings.ini" of a first start (golden file),
// every key restored, shared ownership of the file, the effective
// parameters, the "Settings" block and the save at shutdown.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <tuple>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/OffsetSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

using Entry = std::tuple<std::string, std::string, std::string>;

/// Every (section, key, value) of an ini text, in file order.
std::vector<Entry> entries(const std::string& text) {
    // Reads [Section] headers and key=value lines and keeps file order, so the golden comparison
    // also checks the order of keys.
    std::vector<Entry> out;
    std::string section;
    for (const std::string& line : plat::splitLines(text)) {
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // For "[Display]", find gives 8, so substr(1, 7) keeps "Display" between the brackets.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        // A line without '=' gives npos. The key is then the whole line, and because npos + 1
        // wraps to 0, the value is the whole line too.
        const size_t eq = line.find('=');
        out.emplace_back(section, line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

std::string goldenPath() {
    // KV_TESTS_DIR must be a string literal, so adjacent-literal concatenation builds the full
    // path at compile time.
    return KV_TESTS_DIR "/DeviceLibrary/DeviceSettings/data/OrvaneSettings.golden.ini";
}

// The two temp folders keep settings files and survey files apart. The scripted dialogs record
// what the manager shows and supply its answers.
struct ManagerFixture : ::testing::Test {
    kvtest::TempDir data;
    kvtest::TempDir surveys;
    plat::ScriptedDialogs dialogs;
    void SetUp() override { plat::setDialogs(&dialogs); }
    void TearDown() override { plat::setDialogs(nullptr); }
    // This is where the manager is expected to keep its settings: OrvaneSettings.ini in the data
    // folder.
    std::string iniPath() const { return data.file("OrvaneSettings.ini"); }
};

} // namespace

TEST_F(ManagerFixture, firstStartWritesTheDefaultsOfTheGoldenFile) {
    {
        // Construction loads from the empty folder. The file appears only after the destructor
        // runs at the end of this scope, which is the save at shutdown.
        TSettingsManager m(data.path());
        EXPECT_EQ(m.sGetSettingsIniPath(), iniPath());
        EXPECT_FALSE(plat::fileExists(iniPath())); // loading writes nothing
    }
    std::string golden = kvtest::readAll(goldenPath());
    ASSERT_FALSE(golden.empty()) << goldenPath();
    // The golden file holds the documents folder as the 11-character placeholder @DOCUMENTS@,
    // which is replaced with this machine's folder before comparing.
    golden.replace(golden.find("@DOCUMENTS@"), 11, plat::documentsFolder());
    const auto want = entries(golden);
    const auto got = entries(kvtest::readAll(iniPath()));
    // Sizes are checked first, so the index loop below cannot read past either vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "entry " << i << ": [" << std::get<0>(want[i]) << "] "
                                   << std::get<1>(want[i]);

    // A first start also creates the profiles file, with the Default profile selected.
    plat::IniFile profiles(data.file("MovementProfiles.ini"));
    EXPECT_EQ(profiles.readSections(), (std::vector<std::string>{"Default", "LastSelectedProfile"}));
    EXPECT_EQ(profiles.readString("LastSelectedProfile", "Name", ""), "Default");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ManagerFixture, everyKeyIsRestoredFromTheSectionItWasWrittenTo) {
    {
        // The values are set on the first manager and saved only by its destructor. The second
        // manager below must load each one from the section it was written to.
        TSettingsManager m(data.path());
        m.SurveySettings->bSetMeasurementTimePreset(4);
        // vSetHorizontal(true) is read back as orientation 1.
        m.SurveySettings->vSetHorizontal(true);
        m.SurveySettings->vSetAccelTypeSelect(1);
        m.SurveySettings->vSetSamplingRate(40);
        // The four data-dump values come back through four getters: the ignore flag, the rate gyro
        // interval, and the search back and search forward counts.
        m.SurveySettings->vSetDataDumpOptions(true, 6, 30, 31);
        m.SurveySettings->bSetMinRestTime(9);
        // Rest time 9 and max readings 12 are inside the setters' ranges, so they come back
        // unchanged.
        m.SurveySettings->bSetMaxReadings(12);
        m.DisplaySettings->vSetMaxDepthDistance(42.5);
        m.DisplaySettings->vSetCenterOnStation(true);
        m.DisplaySettings->vSetDisplayOptions(4, false, true, false);
        m.DisplaySettings->vSetPlotOptions(false, false, true, false);
        m.DisplaySettings->vSetMaxSpeed(75.5);
        m.TimerSettings->vSetTimers(1200, true, 60, true, false);
        m.OptionSettings->vSetSurveyDataDirectory(surveys.path());
        m.OptionSettings->vSetDepthTrackerPort(40000);
        // The Testing fields are public members, saved as set.
        m.TestingSettings->RetryCount = 5;
        m.TestingSettings->ContRefThresh = 7.25;
    }
    // A new manager on the same folder reloads the file the first one wrote.
    TSettingsManager m(data.path());
    EXPECT_EQ(m.SurveySettings->iGetMeasurementTimePreset(), 4);
    EXPECT_EQ(m.SurveySettings->iGetOrientationSelect(), 1);
    EXPECT_EQ(m.SurveySettings->iGetAccelTypeSelect(), 1);
    EXPECT_EQ(m.SurveySettings->iGetSamplingRate(), 40);
    EXPECT_TRUE(m.SurveySettings->bGetIgnoreTimeDepthLog());
    EXPECT_EQ(m.SurveySettings->iGetRateGyroUpdateInterval(), 6);
    EXPECT_EQ(m.SurveySettings->iGetSearchBack(), 30);
    EXPECT_EQ(m.SurveySettings->iGetSearchForward(), 31);
    EXPECT_EQ(m.SurveySettings->iGetMinRestTime(), 9);
    EXPECT_EQ(m.SurveySettings->iGetMaxReadings(), 12);
    EXPECT_EQ(m.DisplaySettings->dGetMaxDepthDistance(), 42.5);
    EXPECT_TRUE(m.DisplaySettings->bGetCenterOnStation());
    EXPECT_EQ(m.DisplaySettings->iGetPrecision(), 4);
    EXPECT_TRUE(m.DisplaySettings->bIsReverseConvention());
    EXPECT_FALSE(m.DisplaySettings->bIsMetric());
    EXPECT_FALSE(m.DisplaySettings->bGetEqualScaleNSEW());
    EXPECT_TRUE(m.DisplaySettings->bGetEqualScaleMDLR());
    EXPECT_EQ(m.DisplaySettings->dGetMaxSpeed(), 75.5);
    EXPECT_EQ(m.TimerSettings->AccelTimerMS, 1200);
    EXPECT_EQ(m.TimerSettings->GyroTimer, 60);
    EXPECT_EQ(m.OptionSettings->sGetSurveyDataDirectory(), surveys.path());
    EXPECT_EQ(m.OptionSettings->iGetDepthTrackerPort(), 40000);
    EXPECT_EQ(m.TestingSettings->RetryCount, 5);
    EXPECT_EQ(m.TestingSettings->ContRefThresh, 7.25);
}

TEST_F(ManagerFixture, aSaveKeepsTheKeysOfTheFilesOtherOwners) {
    // This handle stands for another writer of the same file. It has keys in sections the manager
    // does not own, plus a foreign key inside Testing, a section the manager also writes.
    plat::IniFile other(iniPath());
    other.writeInteger("Connection", "Port", 3);
    other.writeString("StringGridColumns", "NSGrid", "v1;order=2,0,1");
    other.writeString("KolvexOutputDirectories", "Csv", "/tmp/out");
    other.writeString("StickyKolvexer", "Last", "x");
    other.writeInteger("Testing", "ForeignKey", 9);

    // The manager loads here, before the other writer's changes below.
    TSettingsManager m(data.path());
    // Another owner changes its keys after the manager has loaded.
    other.writeInteger("Connection", "Port", -1);
    other.writeString("StickyKolvexer", "Last", "y");
    m.DisplaySettings->vSetPrecision(3);
    // The save must merge with what is on disk now, not with the copy loaded at construction: Port
    // stays -1 and Last stays "y".
    m.vSave();

    EXPECT_EQ(other.readInteger("Connection", "Port", 0), -1);
    EXPECT_EQ(other.readString("StringGridColumns", "NSGrid", ""), "v1;order=2,0,1");
    EXPECT_EQ(other.readString("KolvexOutputDirectories", "Csv", ""), "/tmp/out");
    EXPECT_EQ(other.readString("StickyKolvexer", "Last", ""), "y");
    EXPECT_EQ(other.readInteger("Testing", "ForeignKey", 0), 9);
    EXPECT_EQ(other.readInteger("DisplaySettings", "DisplayPrecision", 0), 3);

    // And the other owner's later write keeps the manager's keys.
    other.writeInteger("Connection", "Port", 4);
    EXPECT_EQ(other.readInteger("DisplaySettings", "DisplayPrecision", 0), 3);
    EXPECT_EQ(other.readInteger("Measurement", "FlipCount", 0), 48);
}

TEST_F(ManagerFixture, effectiveParametersAndTimes) {
    TSettingsManager m(data.path());
    // The default measurement time is 536. The measurement timeout adds 10 (546), and the station
    // timeout adds a further 5 (551).
    EXPECT_EQ(m.iGetStationTimeout(), 5 + 536 + 10);
    EXPECT_EQ(m.iGetMeasurementTimeout(), 546);
    EXPECT_EQ(m.iGetOptimalMeasurementTime(), 9);
    // Tool parameters are zero-padded to a fixed width: flip count 48 to three digits, and rest
    // time 5 and readings 1 to two digits each.
    EXPECT_EQ(m.sGetFlipCountParam(), "048");
    EXPECT_EQ(m.sGetMinRestTimeParam(), "05");
    EXPECT_EQ(m.sGetMaxReadingsParam(), "01");
    // A number wider than the width is not cut.
    EXPECT_EQ(TSettingsManager::sZeroPadded(1234, 3), "1234");
    // The default filter index 8 has the code "51".
    EXPECT_EQ(m.sGetFilterCode(), "51");

    // The override measurement holds the values the expert flags can pull in: filter 10, Bin0 1,
    // Bin6 25 and flip count 2.
    TMeasurementSettings& over = *m.TestingSettings->OverrideSurvey->Measurement;
    over.bSetFilter(10);
    over.bSetBins(1, 2, 3, 25);
    over.vSetFlipCount(2);
    // In each row, bins brings in the override's Bin0 (4 becomes 1) and filter brings in its index
    // 10. With optimal and flips both on, Bin6 becomes 25 and the flip count 2. The time follows
    // the mix, from 536 with no flags to 10 with all four.
    const struct {
        bool bins, optimal, filter, flips;
        int bin0, bin6, filterIndex, flipCount, time;
    } cases[] = {
        {false, false, false, false, 4, 12, 8, 48, 536}, {false, false, true, false, 4, 12, 10, 48, 248},
        {true, false, false, false, 1, 12, 8, 48, 198}, // (6 / 12.5) * 96 + 152.8
        {false, true, false, true, 4, 25, 8, 2, 26},    // (50 / 12.5) * 4 + 10.2
        {true, true, true, true, 1, 25, 10, 2, 10},
    };
    for (const auto& c : cases) {
        // Only the bins, optimal, filter and flips arguments vary between rows; the others stay
        // fixed.
        m.TestingSettings->vSetExpertOptions(c.bins, c.optimal, c.filter, false, c.flips, false, false, false,
                                             false, "999", false, "3", true, "1");
        EXPECT_EQ(m.iGetBin0(), c.bin0);
        EXPECT_EQ(m.iGetBin6(), c.bin6);
        EXPECT_EQ(m.iGetFilter(), c.filterIndex);
        EXPECT_EQ(m.sGetFilterCode(), TMeasurementSettings::sFilterCode(c.filterIndex));
        EXPECT_EQ(m.iGetFlipCount(), c.flipCount);
        EXPECT_EQ(m.iGetMeasurementTime(), c.time) << "bins " << c.bins << " optimal " << c.optimal
                                                   << " filter " << c.filter << " flips " << c.flips;
    }
    // The last row leaves the override's flip count in effect, so the parameter is "002".
    EXPECT_EQ(m.sGetFlipCountParam(), "002");

    m.OptionSettings->vSetSurveyName("AB");
    // The survey name parameter is the 32-byte padded name.
    EXPECT_EQ(m.sGetSurveyNameParam(), "AB" + std::string(30, ' '));
    EXPECT_FALSE(m.bUsePreferredAzimuth());
    m.SurveySettings->vSetHorizontal(true);
    // Switching to horizontal orientation turns the preferred azimuth on.
    EXPECT_TRUE(m.bUsePreferredAzimuth());
}

TEST_F(ManagerFixture, profileValuesAndCounts) {
    TSettingsManager m(data.path());
    // These are the built-in Default profile's values and their integer counts. Equal values give
    // equal counts (0.25 for both NS accel figures), and halving the gyro value from 1.0 to 0.5
    // halves the count.
    EXPECT_EQ(m.dGetNSAccelMean(), 0.25);
    EXPECT_EQ(m.dGetNSGyroMean(), 1.0);
    EXPECT_EQ(m.dGetNSAccelStdDev(), 0.25);
    EXPECT_EQ(m.dGetNSGyroStdDev(), 0.5);
    EXPECT_EQ(m.dGetSPAccelMean(), 0.003);
    EXPECT_EQ(m.dGetSPGyroMean(), 0.35);
    EXPECT_EQ(m.dGetSPAccelStdDev(), 0.003);
    EXPECT_EQ(m.dGetSPGyroStdDev(), 0.07);
    EXPECT_EQ(m.iGetNSAccelMeanCounts(), 838860);
    EXPECT_EQ(m.iGetNSAccelStdDevCounts(), 838860);
    EXPECT_EQ(m.iGetNSGyroMeanCounts(), 67108);
    EXPECT_EQ(m.iGetNSGyroStdDevCounts(), 33554);
}

TEST_F(ManagerFixture, anEditedDefaultProfileIsUsedAndSurvivesTheNextSave) {
    // The user's own values in the "Default" section: the built-in profile of
    // that name must give way to them, and the save must not write the
    // built-in values over them.
    {
        plat::IniFile profiles(data.file("MovementProfiles.ini"));
        // The value under NSAccelMeanDefault is taken as the NS accel mean; after the save it is
        // found under NSAccelMean.
        profiles.writeString("Default", "NSAccelMeanDefault", "0.5");
        profiles.writeString("Default", "SPAccelMean", "0.004");
        profiles.writeString("Default", "SPGyroStdDev", "0.09");
        profiles.writeString("LastSelectedProfile", "Name", "Default");
    }
    {
        TSettingsManager m(data.path());
        EXPECT_EQ(m.dGetNSAccelMean(), 0.5);
        EXPECT_EQ(m.dGetSPAccelMean(), 0.004);
        EXPECT_EQ(m.dGetSPGyroStdDev(), 0.09);
        EXPECT_EQ(m.dGetNSGyroMean(), 1.0) << "a key the section lacks keeps the built-in value";
        // The save must keep the user's entries rather than write the built-in profile over them.
        m.vSave();
    }
    plat::IniFile profiles(data.file("MovementProfiles.ini"));
    EXPECT_EQ(profiles.readString("Default", "SPAccelMean", ""), "0.004");
    EXPECT_EQ(profiles.readString("Default", "SPGyroStdDev", ""), "0.09");
    EXPECT_EQ(profiles.readString("Default", "NSAccelMean", ""), "0.5");
    // A third manager reads the saved file and gets the same values.
    TSettingsManager again(data.path());
    EXPECT_EQ(again.dGetSPAccelMean(), 0.004);
    EXPECT_EQ(again.dGetNSAccelMean(), 0.5);
}

TEST_F(ManagerFixture, toolParametersCurrent) {
    TSettingsManager m(data.path());
    EXPECT_FALSE(m.bToolParametersCurrent()); // nothing reported yet
    // These values match the manager's defaults, including Bin2 42, Bin6 12, filter code 51 and
    // flip count 48, so the tool's copy is current.
    m.vSetToolParameters(4, 4, 42, 12, 51, 48);
    EXPECT_TRUE(m.bToolParametersCurrent());

    // An unknown filter code is a mismatch, not "current".
    m.vSetToolParameters(4, 4, 42, 12, 7, 48);
    // Code 7 maps to UNKNOWN_FILTER, which does not match the requested filter.
    EXPECT_EQ(m.ToolParameters->iGetFilter(), TMeasurementSettings::UNKNOWN_FILTER);
    EXPECT_FALSE(m.bToolParametersCurrent());
    m.vSetToolParameters(4, 4, 42, 12, 51, 48);

    // Turning an expert debug option on makes the tool's copy stale until the matching tool flag
    // is set too; a second option then needs its own flag.
    m.TestingSettings->vSetExpertOptions(false, false, false, false, false, false, false, false, true, "999",
                                         false, "3", true, "1");
    EXPECT_FALSE(m.bToolParametersCurrent());
    m.ToolGyroDebugData = true;
    EXPECT_TRUE(m.bToolParametersCurrent());
    m.TestingSettings->vSetExpertOptions(false, false, false, false, false, false, false, true, true, "999",
                                         false, "3", true, "1");
    EXPECT_FALSE(m.bToolParametersCurrent());
    m.ToolMotionDetectionDebug = true;
    EXPECT_TRUE(m.bToolParametersCurrent());

    // A single changed value, 12 to 13, is enough for bParametersDiffer.
    m.vSetToolParameters(4, 4, 42, 13, 51, 48);
    EXPECT_TRUE(m.bParametersDiffer(*m.ToolParameters));
    m.vSetToolParameters(4, 4, 42, 12, 51, 48);

    // A Normal measurement never matches the tool's copy, which stays Optimal.
    m.SurveySettings->Measurement->bSetMeasurementType(0);
    // The override is cleared, so the Normal type set just above is the one in effect.
    m.TestingSettings->OverrideMeasurementType = false;
    EXPECT_FALSE(m.bIsOptimalMeasurement());
    EXPECT_FALSE(m.bToolParametersCurrent());
}

TEST_F(ManagerFixture, settingsBlockWrittenAndReadBack) {
    TSettingsManager m(data.path());
    m.DisplaySettings->vSetDisplayOptions(2, false, false, false);
    // Applying the pending value makes the block carry AzimuthOffset "0.5", while the other
    // offsets stay "0".
    m.OffsetSettings->AzimuthOffset.vSetPendingValue(0.5);
    m.OffsetSettings->AzimuthOffset.vApply();
    m.SurveySettings->bSetLatitudeText("45");
    m.OptionSettings->vSetSurveyName("Well 7");
    plat::JsonObject root;
    root.addPair("Other", "x");
    // The block is added as "Settings" after the existing "Other" key, which is kept.
    m.vWriteJson(root);
    EXPECT_EQ(
        root.toString(),
        R"({"Other":"x","Settings":{"Vendrake":"Tools","North Seeker":"2D","Zero":"Mining","Units":"Imperial",)"
        R"("ToolFaceOffset":"0","InclinationOffset":"0","AzimuthOffset":"0.5","Orientation":"Vertical",)"
        R"("InputLat":"45","InputStartingAzimuth":"","Name":"Well 7"}})");

    kvtest::TempDir other;
    // A manager on a separate folder starts from the defaults, so every value checked below comes
    // from the block.
    TSettingsManager n(other.path());
    ASSERT_TRUE(n.bReadJson(root));
    EXPECT_EQ(n.DisplaySettings->iGetZeroConvention(), 1);
    EXPECT_FALSE(n.DisplaySettings->bIsMetric());
    EXPECT_EQ(n.OffsetSettings->AzimuthOffset.dGetValue(), 0.5);
    // A "0" offset in the block counts as set, so its text is "0.00", not the default "Not Set".
    EXPECT_EQ(n.OffsetSettings->ToolFaceOffset.sGetValueText(), "0.00");
    EXPECT_EQ(n.SurveySettings->sGetInputLat(), "45");
    EXPECT_EQ(n.OptionSettings->sGetSurveyName(), "Well 7");
    plat::JsonObject again;
    n.vWriteJson(again);
    // Writing into an empty object gives the same block, so putting the Other key in front
    // reproduces the first document.
    EXPECT_EQ("{\"Other\":\"x\"," + again.toString().substr(1), root.toString());
}

TEST_F(ManagerFixture, settingsBlockReadingRules) {
    // Every checked value in this block differs from the defaults, so a successful read shows on
    // each getter.
    const std::string full =
        R"({"Vendrake":"Tools","North Seeker":"2D","Zero":"Reverse","Units":"Metric","ToolFaceOffset":"0.25",)"
        R"("InclinationOffset":"0","AzimuthOffset":"0","Orientation":"Horizontal","InputLat":"12",)"
        R"("InputStartingAzimuth":"30","Name":"Second"})";
    struct Case {
        std::string root;
        bool result;
    };
    // With a duplicated Settings key, the full block is read, and "Survey Parameters" is accepted
    // as the block name. An empty or missing block, a 3D north seeker, lower-case "tools" or a
    // non-object block is refused.
    const Case cases[] = {
        {R"({"Settings":{},"Settings":)" + full + "}", true},
        {R"({"Settings":{}})", false},
        {R"({"Survey Parameters":)" + full + "}", true},
        {R"({"Survey Parameters":{}})", false},
        {R"({"Nothing":1})", false},
        {R"({"Settings":{"Vendrake":"Tools","North Seeker":"3D","Zero":"Mining","Name":"Bad"}})", false},
        {R"({"Settings":{"Vendrake":"tools","North Seeker":"2D","Zero":"Mining","Name":"Bad"}})", false},
        {R"({"Settings":"text"})", false},
    };
    for (const Case& c : cases) {
        kvtest::TempDir folder; // each case starts from the defaults
        TSettingsManager n(folder.path());
        // Every case is valid JSON, so each parse must succeed; only the reading rules differ.
        auto root = plat::parseJsonObject(c.root);
        ASSERT_TRUE(root) << c.root;
        const std::string before = root->toString();
        EXPECT_EQ(n.bReadJson(*root), c.result) << c.root;
        EXPECT_EQ(root->toString(), before) << "the caller's document is left alone";
        if (c.result) {
            // Reverse is zero convention 2, and Horizontal is orientation 1.
            EXPECT_EQ(n.DisplaySettings->iGetZeroConvention(), 2) << c.root;
            EXPECT_EQ(n.OptionSettings->sGetSurveyName(), "Second") << c.root;
            EXPECT_EQ(n.SurveySettings->iGetOrientationSelect(), 1) << c.root;
            EXPECT_EQ(n.OffsetSettings->ToolFaceOffset.dGetValue(), 0.25) << c.root;
        } else {
            // A refused block applies nothing: zero convention 0, no name, and the tool face
            // offset unset, so even the "Bad" names are not taken.
            EXPECT_EQ(n.DisplaySettings->iGetZeroConvention(), 0) << c.root;
            EXPECT_EQ(n.OptionSettings->sGetSurveyName(), "") << c.root;
            EXPECT_EQ(n.OffsetSettings->ToolFaceOffset.sGetValueText(), "Not Set") << c.root;
        }
    }
}

TEST_F(ManagerFixture, unsafeNameInABlockIsRefusedAndTheRestRead) {
    TSettingsManager m(data.path());
    m.OptionSettings->vSetSurveyName("Mine");
    // The JSON escape "\/" decodes to '/', so the name read is "../../evil".
    auto root = plat::parseJsonObject(
        R"({"Settings":{"Vendrake":"Tools","North Seeker":"2D","Zero":"Mining","Name":"..\/..\/evil"}})");
    ASSERT_TRUE(root);
    // The block still reads as true: only the name is refused, with one dialog, and the Mining
    // zero convention is applied.
    EXPECT_TRUE(m.bReadJson(*root));
    EXPECT_EQ(m.OptionSettings->sGetSurveyName(), "Mine");
    EXPECT_EQ(m.DisplaySettings->iGetZeroConvention(), 1);
    ASSERT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(ManagerFixture, validateSettingsAsksAboutOverwriting) {
    TSettingsManager m(data.path());
    m.OptionSettings->vSetSurveyDataDirectory(surveys.path());
    m.OptionSettings->vSetSurveyName("S");
    // Validation needs a latitude as well as a name and a folder.
    EXPECT_FALSE(m.bValidateSettings()); // no latitude
    m.SurveySettings->bSetLatitudeText("10");
    EXPECT_TRUE(m.bValidateSettings());
    kvtest::writeAll(surveys.file("S.qzd"), "old data");
    // Once the file exists, validation asks about it; a no fails it and a yes passes it.
    dialogs.pushAnswer(plat::IDNO);
    EXPECT_FALSE(m.bValidateSettings());
    dialogs.pushAnswer(plat::IDYES);
    EXPECT_TRUE(m.bValidateSettings());
    EXPECT_TRUE(m.bValidateSettings()); // asked once
    // Two dialogs in all, the no and the yes; the last validation reused the yes.
    EXPECT_EQ(dialogs.shown().size(), 2u);
}

TEST_F(ManagerFixture, unwritableSettingsFileIsReportedNotFatal) {
    // A folder in the file's place: every read gives the defaults and every
    // write fails, whoever runs the test.
    ASSERT_TRUE(plat::forceDirectories(iniPath() + "/blocker"));
    {
        // Loading from the blocked path yields the defaults, such as sampling rate 20.
        TSettingsManager m(data.path());
        EXPECT_EQ(m.SurveySettings->iGetSamplingRate(), 20);
        // An explicit save throws and shows nothing; only the destructor turns the failure into a
        // dialog.
        EXPECT_THROW(m.vSave(), plat::EIniFileException);
        EXPECT_TRUE(dialogs.shown().empty());
    } // the destructor's save fails: shown, not thrown
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Settings not saved");
    EXPECT_NE(shown[0].text.find(iniPath()), std::string::npos);
    EXPECT_EQ(shown[0].flags, 48u);
}

TEST_F(ManagerFixture, theSaveAtTheEndNamesTheFileThatWasNotWrittenAndWhy) {
    // The profiles file cannot be written; the settings file can.
    const std::string profiles = data.file("MovementProfiles.ini");
    // Only the profiles path is blocked by a folder.
    ASSERT_TRUE(plat::forceDirectories(profiles + "/blocker"));
    { TSettingsManager m(data.path()); }
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Settings not saved");
    EXPECT_EQ(shown[0].text,
              "The settings could not be saved.\n\nUnable to write to " + profiles + ": Is a directory");
    EXPECT_TRUE(plat::fileExists(iniPath())) << "the settings file itself was written";
}

TEST(SettingsManagerFolder, withTheDataOverrideNothingIsWrittenIntoTheHomeFolder) {
    kvtest::TempDir home, data;
    // HOME and XDG data point at a temp home, the documents override is removed, and
    // KOLVEXER_DATA_DIR sends data to the temp data folder.
    kvtest::ScopedEnv homeEnv("HOME", home.path());
    kvtest::ScopedEnv xdgEnv("XDG_DATA_HOME", home.file(".local/share"));
    kvtest::ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", std::nullopt);
    kvtest::ScopedEnv dataEnv("KOLVEXER_DATA_DIR", data.path());
    plat::ScriptedDialogs dialogs;
    plat::setDialogs(&dialogs);
    {
        // The library's default folder, the settings and profile files, and a
        // survey file in the default survey folder.
        TSettingsManager m("");
        m.OptionSettings->vSetSurveyName("Override");
        // Creates the survey file in the default survey folder, which must also fall under the
        // data override.
        EXPECT_TRUE(m.OptionSettings->bIsSurveyFileValid(false));
        m.vSave();
        // rfind(prefix, 0) can match only at position 0, so comparing its result to 0 checks that
        // the path starts with the data folder.
        EXPECT_EQ(m.sGetSettingsIniPath().rfind(data.path(), 0), 0u) << m.sGetSettingsIniPath();
        EXPECT_EQ(m.OptionSettings->sGetSurveyFilePath().rfind(data.path(), 0), 0u)
            << m.OptionSettings->sGetSurveyFilePath();
    }
    plat::setDialogs(nullptr);
    EXPECT_TRUE(plat::fileExists(
        plat::path::combine(TOptionSettings::sGetProgramDataFolder(), "OrvaneSettings.ini")));
    EXPECT_TRUE(plat::fileExists(
        plat::path::combine(TOptionSettings::sGetProgramDataFolder(), "MovementProfiles.ini")));
    EXPECT_TRUE(plat::fileExists(plat::path::combine(plat::documentsFolder(), "Override.qzd")));
    // Walks the temp home recursively, so any file or folder created there shows up in the list,
    // and the list must be empty.
    std::vector<std::string> inHome;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        inHome.push_back(entry.path().string());
    EXPECT_EQ(inHome, std::vector<std::string>{});
}

TEST(SettingsManagerFolder, emptyFolderSelectsTheLibraryDefault) {
    plat::ScriptedDialogs dialogs;
    plat::setDialogs(&dialogs);
    {
        TSettingsManager m("");
        // The empty argument makes sGetDataFolder return the program data folder.
        EXPECT_EQ(m.OptionSettings->sGetDataFolder(), TOptionSettings::sGetProgramDataFolder());
        // The scratch environment keeps it out of the real home folder.
        EXPECT_EQ(m.sGetSettingsIniPath().rfind(kvtest::scratchRoot(), 0), 0u) << m.sGetSettingsIniPath();
    }
    plat::setDialogs(nullptr);
}
