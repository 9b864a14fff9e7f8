// Stopping a running measurement against the simulated tool: declined, the
// tool is left alone; confirmed, the tool gets the stop, the program waits
// for the flip to finish, and the data that then comes takes the normal read.
#include <gtest/gtest.h>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {

using namespace surveytest;

bool sentStop(kvsim::ToolSim& tool) {
    for (const std::string& c : tool.commands())
        if (c == "1x")
            return true;
    return false;
}

TEST(StopWirelineMeasurementAction, declined_leavesTheMeasurement_confirmed_theDataTakesTheNormalRead) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    rig.toolKeepsMeasuring();
    // This tool finishes its flip on the stop and then sends its data.
    rig.tool.registerCommand(1, 'x', [](kvsim::ToolSim& t) { t.sendPacket(t.gyroDataPacket(), false); });
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.qzTool().bIsMeasuring() && rig.thread().iCount() == 0; }));

    rig.dialogs.pushAnswer(plat::IDNO);
    rig.thread().vStopWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.shown("Stop Measurement Cancelled."); }));
    ASSERT_TRUE(rig.until([&] { return rig.thread().iCount() == 0; }));
    EXPECT_FALSE(sentStop(rig.tool));
    EXPECT_TRUE(rig.qzTool().bIsMeasuring());

    rig.dialogs.pushAnswer(plat::IDYES);
    rig.thread().vStopWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.data().iGetNSStationCount() == 1; }));
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(sentStop(rig.tool));
    EXPECT_TRUE(rig.shown("Stop signal sent. Waiting for tool to complete flip."));
    EXPECT_TRUE(rig.qzTool().bIsSurveyIdle());
    EXPECT_FALSE(rig.qzTool().bIsStopSent()) << "cleared when the measurement finished";
    EXPECT_FALSE(rig.qzTool().bIsWaiting());
    const auto boxes = rig.dialogs.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "Stop Measurement?");
    EXPECT_EQ(boxes[1].text, "Are you sure you want to stop this measurement?");
}

} // namespace
