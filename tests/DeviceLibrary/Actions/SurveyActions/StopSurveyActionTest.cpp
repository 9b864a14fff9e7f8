// The survey stop against the simulated tool: declined, nothing changes;
// confirmed, the survey ends in the program whatever the tool answers, and
// the tool is stopped at its prompt, after a reset, or not at all.
#include <gtest/gtest.h>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {

using namespace surveytest;

/// Test-clock ms per real ms while the tool answers nothing.
constexpr int kSilentSpeedUp = 200;

TEST(StopSurveyAction, declined_theSurveyAndDepthTrackingGoOn) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    rig.dialogs.pushAnswer(plat::IDNO);
    rig.thread().vStopSurvey();
    ASSERT_TRUE(rig.until([&] { return rig.shown("Survey stop cancelled."); }));
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(rig.qzTool().bIsSurveyIdle());
    EXPECT_TRUE(rig.controller->depthTracker().bIsTracking());
    EXPECT_FALSE(rig.tool.config().atTerminal);
    const auto boxes = rig.dialogs.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Stop Survey?");
}

TEST(StopSurveyAction, confirmed_endsTheSurveyWhateverTheToolAnswers) {
    const struct {
        const char* name;
        bool answersStop;
        bool answersReset;
        const char* last;
        bool digest; // a fresh digest is asked for
    } rows[] = {
        {"the tool is back at its prompt", true, true, "Survey stopped.", true},
        {"the tool answers only the reset", false, true, "Survey stopped.", true},
        {"the tool answers nothing", false, false, "Could not stop survey.", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
        const auto silent = [](kvsim::ToolSim&) {};
        if (!row.answersStop)
            rig.tool.registerCommand(2, '!', silent);
        if (!row.answersReset) {
            // From the stop on the tool answers nothing and only time-outs
            // run: they pass on a clock sped up further.
            rig.tool.registerCommand(2, '!', [&rig](kvsim::ToolSim&) { rig.fast.setFactor(kSilentSpeedUp); });
            rig.tool.registerCommand(0, 'r', silent);
        }
        rig.stopSurvey();
        EXPECT_TRUE(rig.shown(row.last));
        EXPECT_EQ(rig.shown("No response from tool. Trying to reset."), !row.answersStop);
        EXPECT_TRUE(rig.qzTool().bIsNotSurveying()) << "the program ends the survey in every case";
        EXPECT_FALSE(rig.data().bIsRecording());
        EXPECT_FALSE(rig.controller->depthTracker().bIsTracking());
        EXPECT_FALSE(rig.qzTool().bIsWaiting());
        const auto made = rig.factory->fakes.made();
        EXPECT_EQ(std::count(made.begin(), made.end(), "ToolMenu Digest"), row.digest ? 1 : 0);
    }
}

} // namespace
