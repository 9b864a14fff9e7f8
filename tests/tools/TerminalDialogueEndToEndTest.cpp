// The terminal dialogue end to end: the serial transport on a
// pseudo-terminal, the simulated tool on the other side. Wake, reset, clock,
// calibration read and upload (every byte value through the line), tool log
// and survey-name query. Real time runs 10 times faster on the test clock,
// which stands still while the tool answers (PtyAnswerHold).
#include <gtest/gtest.h>

#include <algorithm>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Public/QZTerminalCommand.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Calib.h"
#include "Platform/Hardware/PortNames.h"
#include "support/PtyAnswerHold.h"
#include "support/TestSupport.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace {

// The pseudo-terminal is reached through this port number, mapped to the host's slave path and
// opened as "COM87".
constexpr int kPort = 87;

class TerminalDialogueEndToEndTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the clock, then the scope that installs it, then the
    // tool, its pty host and the answer hold. The connection's port factory uses the answer hold,
    // so the hold must exist before any port is made.
    TerminalDialogueEndToEndTest()
        : clock(10), scoped(clock), host(tool), answering(clock),
          active(TLogManager::pGetInstance()->pGetCommunicationLog(), nullptr,
                 [this] { return answering.makePort(); }) {
        EXPECT_TRUE(host.start()) << host.error();
        answering.setHost(&host);
        plat::PortNames::instance().setMapping(kPort, host.slavePath());
        active.vUseSerial("COM" + std::to_string(kPort));
        comm = active.pGetCommunicator();
    }
    // The connection closes before its host stops, and the host is unhooked from the answer hold
    // before it stops. The port mapping is removed last.
    ~TerminalDialogueEndToEndTest() override {
        active.bClose();
        answering.setHost(nullptr);
        host.stop();
        plat::PortNames::instance().removeMapping(kPort);
    }
    // Asks the tool for its calibration and parses the reply with an 'N' put in front. It returns
    // the record's SIZE bytes for comparison with the tool's own copy.
    std::vector<uint8_t> readCalibration() {
        std::string reply;
        EXPECT_TRUE(bRequestCalibration(comm, reply));
        CALIBRATION_DATA record;
        EXPECT_EQ(iParseToolCalibrationText("N" + reply, record), 0) << "the hex text and its sums";
        return std::vector<uint8_t>(record.data(), record.data() + CALIBRATION_DATA::SIZE);
    }

    kvtest::FastClock clock;
    plat::ScopedClock scoped;
    kvsim::ToolSim tool;
    kvsim::PtyHost host;
    kvtest::PtyAnswerHold answering;
    TActiveConnection active;
    ICommunicator* comm = nullptr;
};

TEST_F(TerminalDialogueEndToEndTest, wakeResetAndClock) {
    ASSERT_TRUE(active.bOpen());
    EXPECT_TRUE(bWakeTool(comm));
    // Puts the tool and the communicator out of terminal mode, so the reset has both to bring
    // back.
    auto c = tool.config();
    c.atTerminal = false;
    tool.setConfig(c);
    comm->vTerminalModeOff();
    EXPECT_TRUE(bResetToTerminalMode(comm));
    EXPECT_TRUE(tool.config().atTerminal);
    EXPECT_TRUE(comm->bIsTerminalMode());

    EXPECT_TRUE(bSetToolTime(comm, 2));
    const auto record = tool.terminalRecord();
    // One clock setting was sent, and its text is 17 characters long.
    ASSERT_EQ(record.clockTexts.size(), 1u);
    EXPECT_EQ(record.clockTexts[0].size(), 17u);
    EXPECT_EQ(tool.complementErrors(), 0);
}

TEST_F(TerminalDialogueEndToEndTest, calibrationReadAndUpload_everyByteArrivesIntact) {
    ASSERT_TRUE(active.bOpen());
    EXPECT_TRUE(readCalibration() == tool.calibration());

    // Every byte value, control characters and 0xFF included.
    std::vector<uint8_t> upload(3280);
    // 151 is odd, so i*151 runs through all 256 byte values in each block of 256, and i/256 shifts
    // each block. For example, i=1 gives 151, i=2 gives 302 mod 256 = 46, and i=256 gives 38657
    // mod 256 = 1.
    for (size_t i = 0; i < upload.size(); ++i)
        upload[i] = static_cast<uint8_t>(i * 151 + i / 256);
    EXPECT_TRUE(bUploadCalibration(comm, upload.data(), static_cast<int32_t>(upload.size())));
    const auto record = tool.terminalRecord();
    EXPECT_EQ(record.uploads, 1);
    ASSERT_EQ(record.uploadedCalibration.size(), upload.size());
    // Finds the first byte where the upload and the tool's record differ, so a failure names its
    // position.
    const auto mismatch = std::mismatch(upload.begin(), upload.end(), record.uploadedCalibration.begin());
    EXPECT_TRUE(mismatch.first == upload.end())
        << "first difference at byte " << (mismatch.first - upload.begin());
    // After the upload the communicator is left in ones'-complement mode.
    EXPECT_TRUE(comm->bIsOnesComplementMode());

    EXPECT_TRUE(readCalibration() == upload) << "the tool sends back what it was given";
    EXPECT_EQ(tool.complementErrors(), 0);
}

TEST_F(TerminalDialogueEndToEndTest, toolLogAndSurveyNameQuery) {
    auto c = tool.config();
    c.surveyNames = {"WELL-7"};
    tool.setConfig(c);
    ASSERT_TRUE(active.bOpen());

    kvtest::TempDir dir;
    // The slash in the serial number becomes an underscore in the file name, as the file read
    // below shows.
    const std::string path = sFlagsSetLogFileName(dir.path(), "QZ1/0001");
    ASSERT_TRUE(bSaveToolLog(comm, path));
    std::string expected;
    // The saved log is each configured tool log line ended with CR LF.
    for (const std::string& line : c.toolLog)
        expected += line + "\r\n";
    EXPECT_EQ(kvtest::readAll(dir.file("QZ1_0001 Log - Flags Set.txt")), expected);

    // Names are sent padded with spaces to 32 characters; the tool records them without the
    // padding.
    const auto padded = [](std::string name) { return name + std::string(32 - name.size(), ' '); };
    EXPECT_TRUE(bSurveyNameExists(comm, padded("WELL-7"), true));
    EXPECT_FALSE(bSurveyNameExists(comm, padded("WELL-8"), true));
    EXPECT_EQ(tool.terminalRecord().queriedNames, (std::vector<std::string>{"WELL-7", "WELL-8"}));
    EXPECT_TRUE(bClearToolFlag(comm, 'M')) << "the dialogue is still in step";
    EXPECT_EQ(tool.complementErrors(), 0);
}

} // namespace
