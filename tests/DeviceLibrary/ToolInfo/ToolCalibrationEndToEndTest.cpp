// The tool's calibration from connect to survey file against the simulated
// tool, once on an in-memory link in virtual time and once over a
// pseudo-terminal through the serial transport (real time, sped up): the
// connect reads the digest and the calibration and keeps the tool cache; a
// second connect takes the calibration from the cache; a newer calibration
// file is offered for upload and reaches the tool; a gyro packet of a known
// orientation becomes a station with those angles, and the survey data file
// is on disk after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "CalTestSupport.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Data/DataProcessor.h"
#include "DeviceLibrary/Data/JsonDataFile.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Packets/DigestHeaderPacket.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "DeviceLibrary/ToolInfo/ToolCache.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "support/PtyAnswerHold.h"
#include "support/TestSupport.h"
#include "tools/sim/MemoryLink.h"
#include "tools/sim/SimHosts.h"

namespace {

using namespace caltooltest;

// DEG turns degrees into radians. The orientation and the angle tolerances below are written in
// degrees and scaled with it.
constexpr double PI = 3.141592653589793;
constexpr double DEG = PI / 180;
// The pseudo-terminal line maps this port number to the host's slave path. It then opens the port
// as "COM" plus the same number, so the serial transport reaches the pty by an ordinary port name.
// The destructor removes the same mapping.
constexpr int kPort = 89;

/// The simulated tool and the program's end of the line to it.
class ToolLine {
public:
    virtual ~ToolLine() = default;
    // Returns the program's end of the link. Each subclass keeps the communicator inside itself
    // and only lends out this pointer.
    virtual ICommunicator* comm() = 0;
    // The simulator is a base member, so it is built before any derived member. The derived
    // constructors can therefore attach it to the link or hand it to their host.
    kvsim::ToolSim tool;
};

/// In process: an in-memory link in virtual time.
class InProcessLine : public ToolLine {
public:
    InProcessLine()
        : m_scoped(m_clock), m_link(TLogManager::pGetInstance()->pGetCommunicationLog(), &m_state) {
        m_link.bOpen();
        m_state.vSetDirect();
        // Joins the simulator to the in-memory link. From here on the tests reach the simulator
        // only through comm().
        kvsim::attach(tool, m_link);
    }
    ICommunicator* comm() override { return &m_link; }

private:
    plat::ManualClock m_clock;
    plat::ScopedClock m_scoped;
    TConnectionState m_state;
    kvsim::MemoryLink m_link;
};

/// Over a pseudo-terminal through the serial transport; real time runs ten
/// times faster on the test clock, which stands still while the tool
/// answers.
class PseudoTerminalLine : public ToolLine {
public:
    PseudoTerminalLine()
        : m_clock(10), m_scoped(m_clock), m_host(tool), m_answering(m_clock),
          m_active(TLogManager::pGetInstance()->pGetCommunicationLog(), nullptr,
                   [this] { return m_answering.makePort(); }) {
        EXPECT_TRUE(m_host.start()) << m_host.error();
        m_answering.setHost(&m_host);
        // The COM number is mapped to the pty's slave path before the connection is opened by that
        // name.
        plat::PortNames::instance().setMapping(kPort, m_host.slavePath());
        m_active.vUseSerial("COM" + std::to_string(kPort));
        EXPECT_TRUE(m_active.bOpen());
    }
    ~PseudoTerminalLine() override {
        // Teardown runs the constructor backwards. The connection closes before the answer hold
        // drops the host and the host stops. The port mapping is removed last.
        m_active.bClose();
        m_answering.setHost(nullptr);
        m_host.stop();
        plat::PortNames::instance().removeMapping(kPort);
    }
    ICommunicator* comm() override { return m_active.pGetCommunicator(); }

private:
    kvtest::FastClock m_clock;
    plat::ScopedClock m_scoped;
    kvsim::PtyHost m_host;
    kvtest::PtyAnswerHold m_answering;
    TActiveConnection m_active;
};

// Chooses which ToolLine each instance of the parameterised suite runs over.
enum class Line { InProcess, PseudoTerminal };

class ToolCalibrationEndToEndTest : public ::testing::TestWithParam<Line> {
protected:
    ToolCalibrationEndToEndTest() {
        // The scripted dialogs are installed before the line is made and removed only after it is
        // destroyed, so they record every box shown while the line exists.
        plat::setDialogs(&m_dialogs);
        if (GetParam() == Line::InProcess)
            m_line = std::make_unique<InProcessLine>();
        else
            m_line = std::make_unique<PseudoTerminalLine>();
        // The tool reports the checksum of the record it holds.
        auto c = m_line->tool.config();
        // The digest then reports the checksum computed from the record the simulator actually
        // holds. This lets bCalibrationMatchesTool hold after the first read.
        c.calibrationChecksum = kvsim::ToolSim::calibrationChecksum(m_line->tool.calibration());
        m_line->tool.setConfig(c);
    }
    ~ToolCalibrationEndToEndTest() override {
        // The line is reset explicitly so that it is destroyed while the scripted dialogs are
        // still installed, before setDialogs(nullptr).
        m_line.reset();
        plat::setDialogs(nullptr);
    }

    /// What the connect worker does with the calibration: the digest, the
    /// tool cache, the calibration load, the tool cache again.
    bool connect(TQZTool& tool) {
        TDigestHeaderPacket digest;
        EXPECT_TRUE(digest.bGetPacket(m_line->comm(), 2));
        tool.vSetDigest(digest.sGetSerialNumber(), digest.dGetFirmwareVersion(), digest.dGetHardwareVersion(),
                        digest.dGetMemoryUsed(), digest.iGetCalibrationChecksum(), digest.iGetSystemFlags(),
                        digest.iGetTimeOffset());
        // The cache is loaded before the calibration load and saved after it. The second connect
        // relies on this order to take the calibration from the cache without a read.
        vLoadToolCache(m_data.path(), tool);
        const bool loaded = tool.bLoadCalibration(m_line->comm());
        vSaveToolCache(m_data.path(), tool);
        return loaded;
    }
    int calibrationReads() {
        // Counts the "0N" commands the simulator has received. The simulator outlives each
        // TQZTool, so the count adds up over the whole test.
        const auto commands = m_line->tool.commands();
        return static_cast<int>(std::count(commands.begin(), commands.end(), "0N"));
    }

    kvtest::TempDir m_data;
    plat::ScriptedDialogs m_dialogs;
    std::unique_ptr<ToolLine> m_line;
};

TEST_P(ToolCalibrationEndToEndTest, connectReadsOrTakesTheCachedCalibrationAndUploadsANewerFile) {
    // Bytes of the simulator's record before any connect, compared later with what the program
    // reads and keeps.
    const auto toolRecord = m_line->tool.calibration();
    {
        SCOPED_TRACE("first connect: read from the tool");
        TQZTool tool(m_data.path());
        ASSERT_TRUE(connect(tool));
        EXPECT_EQ(calibrationReads(), 1);
        EXPECT_TRUE(tool.bCalibrationMatchesTool());
        EXPECT_TRUE(bytesOf(tool.GetCalibration().GetCurrent().GetRecord()) == toolRecord);
        // The calibration read from the tool is also kept as <serial>.calb under Calibrations, and
        // the tool cache as <serial>.cache under Cache.
        EXPECT_TRUE(plat::fileExists(m_data.file("Calibrations/" + kSerial + ".calb"))) << "kept as its file";
        EXPECT_TRUE(plat::fileExists(m_data.file("Cache/" + kSerial + ".cache")));
    }
    {
        SCOPED_TRACE("second connect: the tool still reports the cached checksum");
        TQZTool tool(m_data.path());
        ASSERT_TRUE(connect(tool));
        // The count stays at 1 from the first connect, because the digest checksum matches the
        // cached one.
        EXPECT_EQ(calibrationReads(), 1) << "no calibration read";
        EXPECT_TRUE(tool.bCalibrationMatchesTool());
        EXPECT_TRUE(m_dialogs.shown().empty());
    }
    // A record stamped 86400 later than the tool's, written into Calibrations so that the next
    // connect finds a file newer than the tool.
    const CALIBRATION_DATA newer = calibrationAt(recordOf(toolRecord).iGetTimeStamp() + 86400);
    writeCalb(m_data.file("Calibrations"), newer);
    {
        SCOPED_TRACE("a newer file on this computer: offered, uploaded");
        // IDYES is queued before the connect, so the single update box is answered yes and the
        // upload goes ahead.
        m_dialogs.pushAnswer(plat::IDYES);
        TQZTool tool(m_data.path());
        ASSERT_TRUE(connect(tool));
        ASSERT_EQ(m_dialogs.shown().size(), 1u);
        EXPECT_EQ(m_dialogs.shown()[0].caption, "Update tool calibration?");
        const auto record = m_line->tool.terminalRecord();
        EXPECT_EQ(record.uploads, 1);
        // The uploaded record is 3280 bytes; the next check compares it byte for byte with the
        // file.
        EXPECT_EQ(record.uploadedCalibration.size(), 3280u);
        EXPECT_TRUE(record.uploadedCalibration == bytesOf(newer)) << "the file's record, byte for byte";
        EXPECT_EQ(tool.GetCalibration().GetCurrent().GetRecord().iGetTimeStamp(), newer.iGetTimeStamp());
        EXPECT_EQ(m_line->tool.complementErrors(), 0);
    }
    {
        SCOPED_TRACE("next connect: the tool's new checksum, its calibration read again and now the file's");
        // The dialogs are cleared so that the empty check below sees only this connect.
        m_dialogs.clear();
        TQZTool tool(m_data.path());
        ASSERT_TRUE(connect(tool));
        // The upload changed the tool's checksum, so it no longer matches the cache. The
        // calibration is read again and the count goes to 2.
        EXPECT_EQ(calibrationReads(), 2);
        EXPECT_TRUE(m_dialogs.shown().empty()) << "file and tool the same";
        // The checksum text is the 32-bit checksum of the file's record written as 8 hex digits.
        EXPECT_EQ(tool.GetCalibration().sGetChecksum(),
                  plat::intToHex(static_cast<uint32_t>(checksumOf(newer)), 8));
    }
}

TEST_P(ToolCalibrationEndToEndTest, aGyroPacketOfAKnownOrientationBecomesAStationInTheSurveyFile) {
    auto c = m_line->tool.config();
    // 120°, 35° and 40° in radians. Azimuth and inclination are compared directly; the expected
    // tool faces come from expectedSolution.
    c.orientation = {120 * DEG, 35 * DEG, 40 * DEG};
    c.latitude = 0.9;
    c.scheme.indexerSteps = 1800;
    m_line->tool.setConfig(c);
    TQZTool tool(m_data.path());
    ASSERT_TRUE(connect(tool));

    TSettingsManager settings(m_data.path());
    // The processor's latitude must equal the simulator's, because the expected solution is
    // computed from c.latitude.
    ASSERT_TRUE(settings.SurveySettings->bSetLatitude(c.latitude));
    const auto packet = m_line->tool.gyroDataPacket();
    const TGyroDataModel model(packet.data(), packet.size());
    // The packet is processed with the calibration just read from the tool over the line.
    const TNSStation station = TDataProcessor(settings, tool.GetCalibration()).ProcessGyroData(model);

    const kvsim::ExpectedSolution e = kvsim::expectedSolution(c.latitude, c.orientation);
    // std::remainder by 2π maps a difference into [−π, π]. For example, 359.99° against 0.01°
    // counts as 0.02° apart. Tolerances: azimuth 0.02° and gyro tool face 0.05°; inclination and
    // gravity tool face 1e-5 radians.
    EXPECT_LT(std::fabs(std::remainder(station.dGetAzimuth() - c.orientation.azimuth, 2 * PI)) / DEG, 0.02);
    EXPECT_NEAR(station.dGetInclination(), c.orientation.inclination, 1e-5);
    EXPECT_LT(std::fabs(std::remainder(station.dGetGravTF() - e.gravityToolFace, 2 * PI)), 1e-5);
    EXPECT_LT(std::fabs(std::remainder(station.dGetGyroTF() - e.gyroToolFace, 2 * PI)) / DEG, 0.05);
    EXPECT_TRUE(station.bIsDataValid());

    // The survey data file after the station.
    TCollectedData data;
    data.iAddNSStation(station);
    settings.OptionSettings->vSetSurveyDataDirectory(m_data.path());
    ASSERT_TRUE(settings.OptionSettings->bSetSurveyName("Check"));
    // vSave writes <survey name>.qzd into the survey data directory, here Check.qzd inside the
    // temporary directory.
    TJsonDataFile(data, settings, tool).vSave();
    const auto root = plat::parseJsonObject(kvtest::readAll(m_data.file("Check.qzd")));
    ASSERT_TRUE(root);
    const size_t n = root->count();
    // With at least four members, n − 3 is a valid index distinct from index 0, so all four name
    // checks test different members.
    ASSERT_GE(n, 4u);
    EXPECT_EQ(root->nameAt(0), "NS Stations");
    EXPECT_EQ(root->nameAt(n - 3), "Settings");
    EXPECT_EQ(root->nameAt(n - 2), "ToolInfo");
    EXPECT_EQ(root->nameAt(n - 1), "Calibration");
    EXPECT_EQ(root->getObject("ToolInfo")->get("Serial")->value(), kSerial);
    EXPECT_EQ(root->getObject("Calibration")->get("Serial Number")->value(), kSerial);
    EXPECT_EQ(root->getObject("Calibration")->get("Data")->value().size(), 6558u);
    // A station is rebuilt from the first element of the JSON array, and its azimuth must survive
    // the round trip to 1e-12.
    const TNSStation back(root->getArray("NS Stations")->get(0));
    EXPECT_NEAR(back.dGetAzimuth(), station.dGetAzimuth(), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Lines, ToolCalibrationEndToEndTest,
                         ::testing::Values(Line::InProcess, Line::PseudoTerminal),
                         [](const ::testing::TestParamInfo<Line>& info) {
                             return info.param == Line::InProcess ? "InProcess" : "PseudoTerminal";
                         });

} // namespace
