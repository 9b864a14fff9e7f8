// The survey start action against the simulated tool: a start that the tool
// refuses leaves the program without a survey and depth tracking off; a
// memory survey start sends the memory command and says the tool may go.
#include <gtest/gtest.h>

#include "DeviceLibrary/Actions/SurveyActions/StartSurveyAction.h"
#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {

using namespace surveytest;

TEST(StartSurveyAction, refusedByTheTool_noSurveyAndNoDepthTracking) {
    RigOptions o;
    o.tool.surveyNames = {"Rig Survey"};
    Rig rig(o);
    ASSERT_TRUE(rig.open());
    EXPECT_FALSE(rig.startSurvey());
    EXPECT_TRUE(rig.windows->hasLine("F Survey not started.")) << rig.windows->allLines();
    EXPECT_TRUE(rig.shown("Could not start survey."));
    EXPECT_TRUE(rig.qzTool().bIsNotSurveying());
    EXPECT_FALSE(rig.controller->depthTracker().bIsTracking());
}

TEST(StartSurveyAction, memorySurvey_theToolIsToldAndMayBeDisconnected) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    auto start = std::make_unique<TStartSurveyAction>(rig.comm(), &rig.qzTool(), rig.data(),
                                                      rig.controller->depthTracker(), rig.settings(),
                                                      &rig.controller->progressView(), rig.windows);
    start->vSetSurveyKind(TStartSurveyAction::skMemory);
    rig.thread().vAddAction(std::move(start));
    ASSERT_TRUE(rig.until([&] { return rig.windows->progressShown == 1; }));
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(rig.shown("Memory Survey started. Tool can now be disconnected."));
    EXPECT_TRUE(rig.qzTool().bIsMemorySurvey());
    const auto commands = rig.tool.commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "0U"), commands.end())
        << "the memory start command";
}

} // namespace
