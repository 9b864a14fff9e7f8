// The survey data file: its members in order, the streamed text against the
// tree the blocks would fill, its names, and a folder that is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "../ToolInfo/CalTestSupport.h"
#include "DeviceLibrary/Codec/Crc16.h"
#include "DeviceLibrary/Data/JsonDataFile.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

using namespace caltooltest;

// Builds a station from a simulated packet at the given time. The CRC is added high byte first, as
// in modelOf, and fixed gyro and accel angles are set.
TNSStation stationAt(uint32_t time) {
    const auto raw = kvsim::simulate(kvsim::makeTestCalibration(), 0.9, {1.0, 0.5, 0.2}, {});
    std::vector<uint8_t> image = kvsim::makeGyroPacketImage(raw, 5, 'N', 1, time);
    const uint16_t n = static_cast<uint16_t>(image.size());
    const uint16_t crc = iCrc16(image.data(), static_cast<uint16_t>(n - 2));
    image[n - 2] = static_cast<uint8_t>(crc >> 8);
    image[n - 1] = static_cast<uint8_t>(crc & 0xFF);
    TNSStation s(TGyroDataModel(image.data(), image.size()));
    s.vSetGyroAngles(1.0, 0.25);
    s.vSetAccelAngles(0.5, 0.125);
    return s;
}

class JsonDataFileTest : public ::testing::Test {
protected:
    // Survey files go to a 'surveys' folder that is not created here, and the survey name "Well 7"
    // names the files. The digest's -3600 time offset is checked later in ToolInfo.
    JsonDataFileTest() : m_settings(m_dir.path()), m_tool(m_dir.path()) {
        m_settings.OptionSettings->vSetSurveyDataDirectory(m_dir.file("surveys"));
        EXPECT_TRUE(m_settings.OptionSettings->bSetSurveyName("Well 7"));
        m_tool.vSetDigest(kSerial, 4.5, 3.0, 10.0, 0x1234, 0, -3600);
        TCalItem item;
        EXPECT_TRUE(item.bLoadFromToolResponse(toolResponse(calibrationAt(1700000000)), kSerial));
        m_tool.GetCalibration().vSetCurrent(item);
        // Two stations, 100 s apart, make up the survey data.
        m_data.iAddNSStation(stationAt(1700000100));
        m_data.iAddNSStation(stationAt(1700000200));
    }

    kvtest::TempDir m_dir;
    TSettingsManager m_settings;
    TQZTool m_tool;
    TCollectedData m_data;
};

TEST_F(JsonDataFileTest, theFileHoldsTheSurveyThenSettingsToolInfoAndCalibration) {
    // The folder is created first, because vSave does not create it, as namesAndFolders shows.
    std::filesystem::create_directories(m_dir.file("surveys"));
    TJsonDataFile file(m_data, m_settings, m_tool);
    file.vSave();
    const std::string path = m_dir.file("surveys/Well 7.qzd");
    const std::string text = kvtest::readAll(path);
    ASSERT_FALSE(text.empty());
    // A first byte of '{' means no byte-order mark precedes the JSON.
    EXPECT_EQ(text[0], '{') << "no byte-order mark";
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
        // Every byte below 0x20 fails this check, newlines and tabs included, so the file is a
        // single line with escapes only.
        return static_cast<unsigned char>(c) < 0x20;
    })) << "no raw control characters: standard escapes only";

    const auto root = plat::parseJsonObject(text);
    ASSERT_TRUE(root);
    std::vector<std::string> names;
    for (size_t i = 0; i < root->count(); ++i)
        names.push_back(root->nameAt(i));
    const std::vector<std::string> expected = {
        "NS Stations",     "ContinuousStations", "ContinuousReferences", "SystemInfo", "SurveyParams",
        "Memory Stations", "TimeDepth",          "ManualStations",       "WellPath",   "SurveySettings",
        "Settings",        "ToolInfo",           "Calibration"};
    // The member order is fixed: the survey data's members first, then the settings, the tool info
    // and the calibration.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(root->getArray("NS Stations")->count(), 2u);
    EXPECT_EQ(root->getObject("ToolInfo")->get("TimeOffset")->value(), "-3600");
    EXPECT_EQ(root->getObject("Calibration")->get("Data")->value(), m_tool.GetCalibration().sGetCalData());

    // The streamed text is the text of the tree the four writers fill.
    plat::JsonObject tree;
    m_data.vWriteJSON(tree);
    m_settings.vWriteJson(tree);
    m_tool.vWriteToolInfoJSON(tree);
    m_tool.GetCalibration().vToJSON(tree);
    // Filling one tree in the same order as the file must reproduce the saved text byte for byte.
    EXPECT_EQ(text, tree.toString());

    // Read back as survey data.
    TCollectedData back;
    back.vReadJSON(*root);
    EXPECT_EQ(back.GetNSStations().size(), 2u);
}

TEST_F(JsonDataFileTest, namesAndFolders) {
    TJsonDataFile file(m_data, m_settings, m_tool);
    // Without the folder, saving raises EInOutError, and the check below shows the folder is still
    // not created.
    EXPECT_THROW(file.vSave(), plat::EInOutError) << "the survey folder is not there";
    EXPECT_EQ(kvtest::thrownMessage([&] { file.vSave(); }),
              "Cannot create file \"" + m_dir.file("surveys/Well 7.qzd") + "\": No such file or directory");
    EXPECT_FALSE(plat::directoryExists(m_dir.file("surveys")));

    std::filesystem::create_directories(m_dir.file("surveys"));
    file.vSave();
    file.vSaveMemory();
    // vSaveMemory writes a second file, named with -memory.tdlg, beside the .qzd file.
    EXPECT_EQ(plat::listFiles(m_dir.file("surveys")),
              (std::vector<std::string>{m_dir.file("surveys/Well 7-memory.tdlg"),
                                        m_dir.file("surveys/Well 7.qzd")}));

    // A rewrite replaces the file whole.
    const std::string before = kvtest::readAll(m_dir.file("surveys/Well 7.qzd"));
    m_data.iAddNSStation(stationAt(1700000300));
    file.vSave();
    const std::string after = kvtest::readAll(m_dir.file("surveys/Well 7.qzd"));
    // A third station makes the file longer and gives three stations.
    EXPECT_GT(after.size(), before.size());
    EXPECT_EQ(plat::parseJsonObject(after)->getArray("NS Stations")->count(), 3u);
    // Exactly two files remain, so the save left nothing else in the folder.
    EXPECT_EQ(plat::listFiles(m_dir.file("surveys")).size(), 2u) << "no temporary file left";
}

} // namespace
