// The last-gyro-data request against the simulated tool: a measurement
// whose data never came is asked for again once its time is up and stored
// without a file save or a beep; a packet that arrives but cannot be read
// makes the request try the next number; without a number nothing is asked.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Controls.h"
#include "Platform/Paths.h"

namespace {

using namespace surveytest;

/// The measurement numbers the tool was asked for with 'q'.
std::vector<std::string> requested(kvsim::ToolSim& tool) {
    std::vector<std::string> out;
    for (const auto& v : tool.terminalRecord().surveyValues)
        if (v.letter == 'q')
            out.push_back(v.value);
    return out;
}

TEST(LastGyroDataAction, timeUpWithoutData_theLastPacketIsAskedForAndStoredWithoutSave) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    rig.toolKeepsMeasuring();
    std::atomic<int> beeps{0};
    plat::setBeepHook([&](uint32_t, uint32_t) { ++beeps; });
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.qzTool().bIsMeasuring(); }));
    // The time limit passes; the tool thread ends the measurement and asks.
    ASSERT_TRUE(rig.until([&] { return rig.data().iGetNSStationCount() == 1; }));
    ASSERT_TRUE(rig.settled());
    plat::setBeepHook({});
    EXPECT_EQ(requested(rig.tool), std::vector<std::string>{"00001"});
    EXPECT_TRUE(rig.shown("Requesting last gyro data packet."));
    EXPECT_TRUE(rig.qzTool().bIsSurveyIdle());
    EXPECT_FALSE(plat::fileExists(rig.surveyFile())) << "a last-gyro read does not save";
    EXPECT_EQ(beeps.load(), 0);
    EXPECT_FALSE(rig.qzTool().bIsWaiting());
}

TEST(LastGyroDataAction, packetReadFails_theNextNumberIsTriedOnce) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    // Packet 12 comes back as another kind of packet, 13 as gyro data.
    std::mutex mutex;
    std::vector<std::string> asked;
    rig.tool.registerCommand(1, 'q', [&](kvsim::ToolSim& t) {
        kvsim::ToolSim::Input number;
        number.width = 5;
        number.bang = kvsim::ToolSim::Input::Bang::Cancel;
        number.done = [&](kvsim::ToolSim& t, const std::string& text) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                asked.push_back(text);
            }
            auto c = t.config();
            const char letter = c.gyroLetter;
            c.gyroLetter = text == "00012" ? 'M' : 'N';
            t.setConfig(c);
            t.sendPacket(t.gyroDataPacket(), false);
            c.gyroLetter = letter;
            t.setConfig(c);
        };
        t.expectInput(number);
    });
    rig.qzTool().vSetMeasurementNumber(12);
    rig.thread().vRequestLastGyroData();
    ASSERT_TRUE(rig.until([&] { return rig.data().iGetNSStationCount() == 1; }));
    ASSERT_TRUE(rig.settled());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(asked, (std::vector<std::string>{"00012", "00013"}));
}

TEST(LastGyroDataAction, noMeasurementYet_nothingIsAsked) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    rig.thread().vRequestLastGyroData();
    ASSERT_TRUE(
        rig.until([&] { return rig.shown("No gyro data to get. Start a measurement to get gyro data."); }));
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(requested(rig.tool).empty());
}

} // namespace
