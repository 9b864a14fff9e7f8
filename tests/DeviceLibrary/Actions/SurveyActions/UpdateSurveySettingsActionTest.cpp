// The survey settings update against the simulated tool: each update the
// tool takes adds exactly one entry to the survey's settings updates; one
// it does not take, or one the operator declines, adds none.
#include <gtest/gtest.h>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {

using namespace surveytest;

TEST(UpdateSurveySettingsAction, oneEntryForEachUpdateTheToolTakes) {
    const struct {
        const char* name;
        int answer;
        bool toolTakesThem;
        const char* shown;
        size_t added;
    } rows[] = {
        {"taken", plat::IDYES, true, "Settings updated.", 1},
        {"the tool keeps its own", plat::IDYES, false, "Failed to update settings.", 0},
        {"declined", plat::IDNO, true, "Survey parameters not updated.", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
        if (!row.toolTakesThem) {
            rig.tool.registerCommand(1, 'e', [](kvsim::ToolSim& t) {
                t.sendPacket(kvsim::surveySettingsPacket(), false); // all zero
            });
        }
        const size_t before = rig.data().GetSettingsUpdates().size();
        const size_t sentBefore = rig.tool.terminalRecord().surveyValues.size();
        rig.dialogs.pushAnswer(row.answer);
        rig.thread().vUpdateSurveySettings();
        ASSERT_TRUE(rig.until([&] { return rig.shown(row.shown); }));
        ASSERT_TRUE(rig.settled());
        const auto updates = rig.data().GetSettingsUpdates();
        EXPECT_EQ(updates.size(), before + row.added);
        if (row.added) {
            EXPECT_EQ(updates.back(), kvsim::toHexText(rig.tool.lastPacket('m')));
        }
        EXPECT_EQ(rig.tool.terminalRecord().surveyValues.size() > sentBefore, row.answer == plat::IDYES);
    }
}

} // namespace
