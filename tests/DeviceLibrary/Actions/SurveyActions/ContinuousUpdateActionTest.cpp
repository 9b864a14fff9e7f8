// Continuous updates against the simulated tool of a model that takes them:
// the depth-tracking check with the operator's question through its three
// phases, the update stored as a continuous station that turns the compass
// to the tool's orientation, a tool clock ahead of the computer's (a bounded
// wait, then a warning), Stop during that wait, and an update without a
// temperature code.
#include <gtest/gtest.h>

#include "DeviceLibrary/Actions/SurveyActions/ContinuousUpdateAction.h"
#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "DeviceLibrary/SurveyData/ContinuousStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {

using namespace surveytest;

RigOptions continuousTool(bool encoder) {
    RigOptions o;
    o.tool.serial = "QZX-0001";
    o.tool.sectionIndex = 3;
    o.testEncoder = encoder;
    return o;
}

/// The number of continuous stations stored.
size_t continuousStations(Rig& rig) {
    size_t n = 0;
    for (const auto& [index, section] : rig.data().GetContinuousSections())
        n += section.GetStations().size();
    return n;
}

bool accelUpdatesOn(Rig& rig) {
    TTimerSettings& timers = *rig.settings().TimerSettings;
    TMXLock lock(timers.GetMutex());
    return timers.AccelUpdates;
}

/// Queues one update and waits for the tool thread to finish it.
void requestUpdate(Rig& rig) {
    rig.thread().vRequestContinuousUpdate();
    EXPECT_TRUE(rig.settled());
}

TEST(ContinuousUpdateAction, depthCheck_declinedSkipsUntilRestart_trackingStarted_agreedGoesWithoutDepth) {
    if (IGyroToolPresenter::bIgnoreDepthTracking())
        GTEST_SKIP() << "the process already agreed to go without depth (the flag is never cleared)";
    TContinuousUpdateAction::vResetAskAboutMissingDepth();
    Rig rig(continuousTool(false));
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    rig.settings().TimerSettings->vSetTimers(1000, true, 75, false, false);

    // Before the first north-seeking station nothing is asked.
    requestUpdate(rig);
    EXPECT_TRUE(rig.shown("Collect an NS reference before continuous data."));
    EXPECT_TRUE(rig.dialogs.boxes().empty());

    // No encoder: the read of the first measurement asks for an update,
    // which asks the operator; No switches the timed updates off.
    rig.dialogs.pushAnswer(plat::IDNO);
    ASSERT_TRUE(rig.measure());
    ASSERT_TRUE(rig.until([&] { return rig.dialogs.boxes().size() == 1; }));
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(rig.shown("Set up depth tracking to collect continuous data."));
    EXPECT_EQ(rig.dialogs.boxes()[0].caption, "Continue collecting continuous updates?");
    EXPECT_FALSE(accelUpdatesOn(rig));
    EXPECT_FALSE(IGyroToolPresenter::bIgnoreDepthTracking()) << "a declined question does not set the flag";
    EXPECT_EQ(continuousStations(rig), 0u);

    // Declined: later updates are skipped without a question.
    requestUpdate(rig);
    EXPECT_EQ(rig.dialogs.boxes().size(), 1u);
    EXPECT_EQ(continuousStations(rig), 0u);

    // With the question back (a new run of the program) and an encoder that
    // does not track: the first update starts tracking, the next proceeds.
    TContinuousUpdateAction::vResetAskAboutMissingDepth();
    rig.controller->depthTracker().vStopTracking();
    ASSERT_TRUE(rig.controller->depthTracker().bConnect(TTestEncoder::TYPE_KEY, ""));
    rig.dialogs.pushAnswer(plat::IDNO);
    requestUpdate(rig);
    EXPECT_TRUE(rig.shown("Depth tracking started. Please try again."));
    EXPECT_TRUE(rig.controller->depthTracker().bIsTracking());
    requestUpdate(rig);
    EXPECT_TRUE(rig.shown("Continuous update added to survey data."));
    EXPECT_EQ(continuousStations(rig), 1u);

    // No encoder again, and the operator agrees to go without depth: the
    // update is stored, but without a logged depth the compass step fails.
    TContinuousUpdateAction::vResetAskAboutMissingDepth();
    rig.controller->depthTracker().vStopTracking();
    ASSERT_TRUE(rig.controller->depthTracker().bDisconnect());
    rig.dialogs.pushAnswer(plat::IDYES);
    plat::Sleep(1000); // a new second: a new update time
    requestUpdate(rig);
    EXPECT_TRUE(rig.shown("Updating continuous information without depth tracking."));
    EXPECT_TRUE(IGyroToolPresenter::bIgnoreDepthTracking());
    EXPECT_EQ(continuousStations(rig), 2u);
}

TEST(ContinuousUpdateAction, update_turnsTheCompassToTheToolsOrientation_withItsLoggedDepth) {
    RigOptions o = continuousTool(true);
    o.tool.orientation = {250.0 * DEG, 35.0 * DEG, 80.0 * DEG};
    Rig rig(o);
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    rig.lowerTool();
    ASSERT_TRUE(rig.measure());
    ASSERT_TRUE(rig.until([&] { return continuousStations(rig) == 1; })) << "the read asked for one";
    ASSERT_TRUE(rig.settled());

    const auto sections = rig.data().GetContinuousSections();
    ASSERT_EQ(sections.count(3), 1u) << "the tool's section";
    const TContinuousStation station = sections.at(3).GetStations().begin()->second;
    EXPECT_EQ(station.dGetDepthOffset(), rig.controller->depthTracker().dGetTotalOffset());
    TCompassStation* compass = TCompassStation::pGetInstance();
    EXPECT_LT(kvtest::angleDiff(station.GetRawAttitude().Azimuth, o.tool.orientation.azimuth) / DEG, 1e-3);
    EXPECT_NEAR(compass->dGetInclination(), station.GetAttitude().Inclination, 1e-9);
    EXPECT_DOUBLE_EQ(compass->dGetAzimuth(), station.GetAttitude().Azimuth);
    EXPECT_DOUBLE_EQ(compass->dGetDepth(), rig.data().dGetDepthAtTime(station.iGetTimestamp()));
}

TEST(ContinuousUpdateAction, toolClockAhead_boundedWaitThenWarning_stopEndsTheWait) {
    Rig rig(continuousTool(true));
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    ASSERT_TRUE(rig.measure());
    ASSERT_TRUE(rig.until([&] { return continuousStations(rig) == 1; }));
    ASSERT_TRUE(rig.settled());
    const double temperature = TCompassStation::pGetInstance()->dGetTemperature();

    // The tool's clock runs 100 s ahead; its updates carry no temperature code.
    auto c = rig.tool.config();
    c.toolTime = rig.tool.toolClock() + 100;
    c.scheme.temperatureCount = 0;
    rig.tool.setConfig(c);
    // A slower clock from here: the bounded wait (a second of real time)
    // ends well before the tool's clock is reached on a loaded machine too.
    rig.fast.setFactor(5);
    const int64_t start = plat::clock().nowMs();
    requestUpdate(rig);
    const int64_t waited = plat::clock().nowMs() - start;
    EXPECT_GE(waited, TContinuousUpdateAction::MAX_CLOCK_WAIT_MS);
    EXPECT_LT(waited, 100000 / 2) << "virtual ms: given up well before the tool's clock is reached";
    EXPECT_TRUE(rig.shown("Tool clock is ahead of the computer clock. Set the tool's time."));
    EXPECT_EQ(continuousStations(rig), 2u) << "stored all the same";
    EXPECT_EQ(TCompassStation::pGetInstance()->dGetTemperature(), temperature)
        << "an update without a temperature code leaves the temperature";

    // Stop in the middle of the wait ends it; nothing is stored. The clock
    // stands still meanwhile: the wait cannot run out before the Stop
    // lands, however late a loaded machine lets it land.
    const auto commandsBefore = rig.tool.commands();
    const auto updatesAsked = std::count(commandsBefore.begin(), commandsBefore.end(), "1g");
    {
        kvtest::HeldClock held(rig.fast);
        rig.thread().vRequestContinuousUpdate();
        ASSERT_TRUE(rig.until([&] {
            const auto commands = rig.tool.commands();
            return std::count(commands.begin(), commands.end(), "1g") > updatesAsked;
        }));
        const int64_t stoppedAt = plat::clock().nowMs();
        rig.thread().vCancelAction();
        ASSERT_TRUE(rig.until([&] { return rig.shown("Action cancelled before finishing."); }));
        EXPECT_LT(plat::clock().nowMs() - stoppedAt, TContinuousUpdateAction::MAX_CLOCK_WAIT_MS)
            << "virtual ms: cut short before the wait's own bound";
    }
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(continuousStations(rig), 2u);
}

} // namespace
