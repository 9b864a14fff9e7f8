// The tool model: a fresh model, the model tests on serial number and
// firmware, the "ToolInfo" block and the information lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Json.h"
#include "support/TestSupport.h"

namespace {

using namespace caltooltest;

// m_dir is declared first, so it exists before m_tool is built from its path.
class QZToolTest : public ::testing::Test {
protected:
    kvtest::TempDir m_dir;
    TQZTool m_tool{m_dir.path()};
};

TEST_F(QZToolTest, aFreshModelKnowsNoTool) {
    EXPECT_EQ(m_tool.sGetToolKind(), "Gyro");
    EXPECT_EQ(m_tool.sGetModelPrefix(), "-");
    EXPECT_FALSE(m_tool.bIsQZ1());
    EXPECT_FALSE(m_tool.bSupportsContinuous());
    EXPECT_FALSE(m_tool.bFirmwareAbove416());
    EXPECT_FALSE(m_tool.bHasNSProcessing());
    EXPECT_FALSE(m_tool.bIsBusy());
    EXPECT_FALSE(m_tool.bCalibrationMatchesTool());
    EXPECT_EQ(m_tool.GetCalibration().sGetCalibrationFolder(), m_dir.path() + "/Calibrations");

    // The "stale" entry shows that vFillInfoList replaces the list rather than appending to it.
    std::vector<std::string> lines{"stale"};
    IToolInfo& info = m_tool;
    info.vFillInfoList(lines);
    EXPECT_EQ(lines, std::vector<std::string>{"No Information"});
    EXPECT_FALSE(info.bHasToolInfo());

    plat::JsonObject obj;
    m_tool.vWriteToolInfoJSON(obj);
    const plat::JsonObject* block = obj.getObject("ToolInfo");
    ASSERT_TRUE(block);
    // The members are checked by position, so their order in the block is part of what is tested.
    const std::vector<std::string> keys = {"Serial",      "Firmware",     "Hardware", "MemUsed",   "Flags",
                                           "CalChecksum", "CalTimestamp", "System",   "TimeOffset"};
    ASSERT_EQ(block->count(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(block->nameAt(i), keys[i]) << i;
    EXPECT_EQ(block->get("Serial")->value(), "-");
    // Before any digest the flags are all set. After a digest with flags 0 they read 0x00000000.
    EXPECT_EQ(block->get("Flags")->value(), "0xFFFFFFFF");
    EXPECT_EQ(block->get("CalChecksum")->value(), "");
    EXPECT_EQ(block->get("TimeOffset")->value(), "0");
}

TEST_F(QZToolTest, modelTests) {
    // Worked cases: for QZ1, 4.16 is not above 4.16 but 4.161 is, and NS processing needs firmware
    // above 4.2 (4.201 passes, 4.2 does not). WK1, HM1 and QZX have NS processing at any firmware.
    // Lower-case "hm1" gets nothing, and the two-character "QZ" gets NS processing but not
    // continuous.
    const struct {
        const char* serial;
        double firmware;
        bool qz1, continuous, above416, nsProcessing;
    } cases[] = {
        {"QZ1-0001", 4.16, true, false, false, false}, {"QZ1-0001", 4.161, true, false, true, false},
        {"QZ1-0001", 4.2, true, false, true, false},   {"QZ1-0001", 4.201, true, false, true, true},
        {"WK1-0001", 4.2, false, true, true, true},    {"HM1-7", 1.0, false, true, false, true},
        {"hm1-7", 1.0, false, false, false, false},    {"QZX9", 0.0, false, true, false, true},
        {"QZ", 5.0, false, false, true, true},
    };
    for (const auto& c : cases) {
        // The same model is reused, so each digest overwrites the one before it.
        m_tool.vSetDigest(c.serial, c.firmware, 3.0, 10.0, 1, 0, 0);
        const std::string what = std::string(c.serial) + " firmware " + std::to_string(c.firmware);
        // The prefix is the first three characters of the serial, or fewer when the serial is
        // shorter, as with "QZ".
        EXPECT_EQ(m_tool.sGetModelPrefix(), std::string(c.serial).substr(0, 3)) << what;
        EXPECT_EQ(m_tool.bIsQZ1(), c.qz1) << what;
        EXPECT_EQ(m_tool.bSupportsContinuous(), c.continuous) << what;
        EXPECT_EQ(m_tool.bFirmwareAbove416(), c.above416) << what;
        EXPECT_EQ(m_tool.bHasNSProcessing(), c.nsProcessing) << what;
    }
}

// Busy means waiting for an update, measuring in a survey, or marked busy. vClearActivity and
// vStopMeasurement end the first two.
TEST_F(QZToolTest, busyWhileWaitingMeasuringOrMarked) {
    m_tool.vSetWaitingForUpdate();
    EXPECT_TRUE(m_tool.bIsBusy());
    m_tool.vClearActivity();
    EXPECT_FALSE(m_tool.bIsBusy());
    m_tool.vStartSurvey(true);
    m_tool.vStartWirelineMeasurement(60);
    EXPECT_TRUE(m_tool.bIsBusy());
    m_tool.vStopMeasurement();
    EXPECT_FALSE(m_tool.bIsBusy());
    m_tool.vSetBusy(true);
    EXPECT_TRUE(m_tool.bIsBusy());
}

TEST_F(QZToolTest, toolInfoBlockAndLines) {
    m_tool.vSetDigest(kSerial, 4.5, 3.0, 42.0, 0x12AB, 0, -3600);
    m_tool.vSetSystemInfo(12.0, 11.0, 150.0, 40.0);
    // The cache checksum is set in lower case, and the block reports it in upper case.
    m_tool.GetCalibration().vSet("deadbeef", "N");
    TCalItem item;
    // Installing an item read from a reply with the digest's serial makes the calibration match
    // the tool.
    ASSERT_TRUE(item.bLoadFromToolResponse(toolResponse(calibrationAt(1700000000)), kSerial));
    m_tool.GetCalibration().vSetCurrent(item);
    EXPECT_TRUE(m_tool.bCalibrationMatchesTool());

    plat::JsonObject obj;
    // The unrelated member must survive both writes.
    obj.addPair("Before", "x");
    m_tool.vWriteToolInfoJSON(obj);
    // The second write, with MemUsed 43, replaces the first ToolInfo block instead of adding
    // another one.
    m_tool.vSetDigest(kSerial, 4.5, 3.0, 43.0, 0x12AB, 0, -3600);
    m_tool.vWriteToolInfoJSON(obj);
    ASSERT_EQ(obj.count(), 2u) << "one ToolInfo member, the second block";
    const plat::JsonObject* block = obj.getObject("ToolInfo");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->get("Serial")->value(), kSerial);
    EXPECT_EQ(block->get("Firmware")->value(), "4.500");
    EXPECT_EQ(block->get("Hardware")->value(), "3.0");
    EXPECT_EQ(block->get("MemUsed")->value(), "43.0");
    EXPECT_EQ(block->get("Flags")->value(), "0x00000000");
    EXPECT_EQ(block->get("CalChecksum")->value(), "DEADBEEF")
        << "the cached reply's checksum, not the digest's";
    EXPECT_EQ(block->get("CalTimestamp")->value(), "2023-11-14");
    EXPECT_EQ(block->get("System")->value(), m_tool.sGetSystemSummary());
    EXPECT_EQ(block->get("TimeOffset")->value(), "-3600");

    std::vector<std::string> lines;
    m_tool.vFillInfoList(lines);
    // Four lines: serial, firmware, hardware and flags, formatted as in the block.
    EXPECT_EQ(lines, (std::vector<std::string>{kSerial, "4.500", "3.0", "0x00000000"}));

    // A reset clears the serial number and the match, but it keeps the cache.
    m_tool.vReset();
    EXPECT_FALSE(m_tool.bCalibrationMatchesTool());
    EXPECT_EQ(m_tool.sGetSerialNumber(), "-");
    EXPECT_EQ(m_tool.GetCalibration().sGetChecksum(), "DEADBEEF") << "the cache outlives a reset";
}

} // namespace
