// The accelerometer update against the simulated tool: the live compass
// takes the inclination and gravity tool face of the tool's orientation with
// the current depth; packets that do not check leave it as it was.
#include <gtest/gtest.h>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {

using namespace surveytest;

TEST(AccelDataAction, theCompassTakesTheToolsInclinationAndToolFace_orNothingFromBadPackets) {
    const struct {
        const char* name;
        bool packetsCheck;
        const char* shown;
    } rows[] = {
        {"packets that check", true, "Accel data updated."},
        {"packets that do not check", false, "Could not get accel data."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RigOptions o;
        // The angles are given in degrees times DEG, and the checks below divide differences by
        // DEG, so their tolerances read in degrees.
        o.tool.orientation = {200.0 * DEG, 63.0 * DEG, 110.0 * DEG};
        Rig rig(o);
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
        TCompassStation* compass = TCompassStation::pGetInstance();
        // The compass is a shared instance that outlives each row, so it is zeroed first; the
        // bad-packet row then proves nothing was written by finding 0.0 still there.
        compass->vUpdateInclination(0.0, 0.0, 0.0, 0.0);
        rig.lowerTool();
        if (!row.packetsCheck)
            rig.tool.setFault(kvsim::Fault::BadCrc, 3);
        rig.controller->vRequestAccelData();
        // Waiting for the row's own message, then for the tool thread to settle, keeps the checks
        // below from racing the action.
        ASSERT_TRUE(rig.until([&] { return rig.shown(row.shown); }));
        ASSERT_TRUE(rig.settled());
        EXPECT_EQ(rig.shown("Could not get accel packet."), !row.packetsCheck);
        EXPECT_FALSE(rig.qzTool().bIsWaiting());
        if (row.packetsCheck) {
            // The expected gravity tool face comes from the simulator's own solution for this
            // latitude and orientation, since it is derived rather than set.
            const kvsim::ExpectedSolution truth =
                kvsim::expectedSolution(o.tool.latitude, o.tool.orientation);
            EXPECT_NEAR(compass->dGetInclination(), o.tool.orientation.inclination, 1e-4);
            // angleDiff compares across the wrap at 360 degrees; 0.01 degree is the allowed gap.
            EXPECT_LT(kvtest::angleDiff(compass->dGetGravTF(), truth.gravityToolFace) / DEG, 0.01);
            EXPECT_DOUBLE_EQ(compass->dGetDepth(), rig.controller->depthTracker().dGetCurrentDepth());
            EXPECT_GT(compass->dGetDepth(), 0.0);
        } else {
            EXPECT_EQ(compass->dGetInclination(), 0.0);
        }
    }
}

} // namespace
