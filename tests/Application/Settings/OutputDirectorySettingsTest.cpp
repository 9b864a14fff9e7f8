// The output folders: without a root the survey folder stays; with one the
// dated folder of the tool's line and serial number is made under it (and
// a serial number cannot lead out of it); a folder that cannot be made
// raises and changes nothing; the empty section is written once for the
// operator and never over his values.
#include <gtest/gtest.h>

#include <string>

#include "Application/Settings/OutputDirectorySettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

using S = TOutputDirectorySettings;

class OutputDirectorySettingsTest : public ::testing::Test {
protected:
    // A new handle on the settings manager's ini file each time; tests write through it and then
    // build S so it reads the values.
    plat::IniFile ini() { return plat::IniFile(settings.sGetSettingsIniPath()); }
    // Only the serial number matters to these tests; the other values are fixed.
    void vSetSerial(const std::string& serial) { tool.vSetDigest(serial, 4.2, 2.0, 0, 0, 0, 0); }

    // The clock's day becomes the last level of the dated folder.
    plat::ManualClock clock; // 2022-07-21 14:03:07 UTC
    plat::ScopedClock useClock{clock};
    kvtest::ScopedTimeZone utc{"UTC"};
    kvtest::TempDir dir;
    kvtest::TempDir out;
    TSettingsManager settings{dir.path()};
    TQZTool tool{dir.path()};
};

// No root key is written, so the survey folder is left unchanged and nothing is created.
TEST_F(OutputDirectorySettingsTest, withoutARootTheSurveyFolderStays) {
    settings.OptionSettings->vSetSurveyDataDirectory(out.file("surveys"));
    vSetSerial("QZ1-0042");
    S output(settings, tool);
    output.vLoad();
    output.vApplyOutputDirectory();
    EXPECT_EQ(settings.OptionSettings->sGetSurveyDataDirectory(), out.file("surveys"));
    EXPECT_FALSE(plat::directoryExists(out.file("surveys")));
}

// The serial's prefix picks the folder name under the root, from the QZ1 key, the WK1 key or the
// continuous key (used for HM1 and QZX); an empty name or an unlisted prefix puts the serial
// folder straight under the root. In "QZ1/../.." the six characters after QZ1 become six
// underscores, which gives "QZ1______".
TEST_F(OutputDirectorySettingsTest, datedFolderOfTheToolLineIsMadeUnderTheRoot) {
    const struct {
        const char* serial;
        const char* qz1;
        const char* expected; // under the root
    } cases[] = {
        {"QZ1-0042", "", "QZ1-0042/GyroDebug/2022-07-21"},
        {"QZ1-0042", "Veldrin tools", "Veldrin tools/QZ1-0042/GyroDebug/2022-07-21"},
        {"WK1-0007", "", "Ostrine tools/WK1-0007/GyroDebug/2022-07-21"},
        {"HM1-0003", "", "Brevant tools/HM1-0003/GyroDebug/2022-07-21"},
        {"QZX-0001", "", "Brevant tools/QZX-0001/GyroDebug/2022-07-21"},
        {"AB1-0001", "", "AB1-0001/GyroDebug/2022-07-21"},
        {"QZ1/../..", "", "QZ1______/GyroDebug/2022-07-21"},
    };
    for (const auto& c : cases) {
        // A fresh root for each case, so the existence check proves that this case made the
        // folder.
        kvtest::TempDir root;
        {
            plat::IniFile file = ini();
            file.writeString(S::SECTION, S::ROOT_KEY, root.path());
            file.writeString(S::SECTION, S::QZ1_KEY, c.qz1);
            file.writeString(S::SECTION, S::CONTINUOUS_KEY, "Brevant tools");
            file.writeString(S::SECTION, S::WK1_KEY, "Ostrine tools");
        }
        vSetSerial(c.serial);
        S output(settings, tool);
        output.vLoad();
        output.vApplyOutputDirectory();
        const std::string expected = plat::path::combine(root.path(), c.expected);
        EXPECT_EQ(settings.OptionSettings->sGetSurveyDataDirectory(), expected) << c.serial;
        EXPECT_TRUE(plat::directoryExists(expected)) << c.serial;
    }
}

TEST_F(OutputDirectorySettingsTest, folderThatCannotBeMadeRaisesAndTheSurveyFolderStays) {
    // A plain file at the root path means no folder can be made under it.
    kvtest::writeAll(out.file("a-file"), "in the way");
    ini().writeString(S::SECTION, S::ROOT_KEY, out.file("a-file"));
    settings.OptionSettings->vSetSurveyDataDirectory(out.file("surveys"));
    vSetSerial("QZ1-0042");
    S output(settings, tool);
    output.vLoad();
    try {
        output.vApplyOutputDirectory();
        FAIL() << "no error";
    } catch (const plat::EInOutError& e) {
        // The error message names the folder that could not be made.
        EXPECT_NE(std::string(e.what()).find("GyroDebug"), std::string::npos) << e.what();
    }
    EXPECT_EQ(settings.OptionSettings->sGetSurveyDataDirectory(), out.file("surveys"));
}

TEST_F(OutputDirectorySettingsTest, emptySectionIsWrittenOnceAndNeverOverTheOperatorsValues) {
    { S first(settings, tool); }
    {
        const plat::IniFile file = ini();
        EXPECT_EQ(file.readSection(S::SECTION),
                  (std::vector<std::string>{"Root", "Veldrin", "Brevant", "Ostrine"}));
        EXPECT_EQ(file.readString(S::SECTION, S::ROOT_KEY, "absent"), "");
    }
    // The operator fills in the root.
    ini().writeString(S::SECTION, S::ROOT_KEY, "/data/checks");
    {
        S second(settings, tool);
        second.vLoad();
        EXPECT_EQ(second.sGetRoot(), "/data/checks");
    }
    // The operator's value is still there after the second instance is destroyed.
    EXPECT_EQ(ini().readString(S::SECTION, S::ROOT_KEY, ""), "/data/checks");
}

} // namespace
