// The flip-plane update against the simulated tool on an in-memory link in
// virtual time: the "w" command, each angle as five characters whose echo
// is compared, four carriage returns that leave the remaining prompts; an
// angle the tool echoes differently stops the update and is reported; an
// angle outside 0..1800 is never sent; the action refuses to run without a
// survey or during a measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Application/SetMeasurementTesting.h"
#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/Public/DialogueTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "support/TestSupport.h"

namespace {

using dialoguetest::Bench;
using kvsim::ToolSim;

/// How the simulated tool answers the flip-plane prompts.
enum class Echo { Faithful, Garbled, Silent };

// Each test gets a simulated tool on the bench's in-memory link and a tool state that is already
// surveying, so by default the action is allowed to run.
class SetMeasurementTestingActionTest : public dialoguetest::DialogueTest {
protected:
    SetMeasurementTestingActionTest() : tool(dir.path()) {
        linktest::ensureLogsStarted();
        // A survey is started here because the action refuses to run without one.
        tool.vStartSurvey(true);
    }

    /// Registers the tool's "w": two typed angles, each echoed as told.
    void playFlipPlanes(Echo echo) {
        // On 'w' the simulator waits for two angle inputs, each handled as the echo mode says.
        bench.tool.registerCommand(1, 'w', [this, echo](ToolSim& t) { expectAngle(t, echo, 2); });
    }
    // Only the faithful mode echoes automatically. In the garbled mode the handler sends back "0X"
    // followed by the value from its third character on, so "01800" comes back as "0X800". In the
    // silent mode nothing is returned. The next input is expected only after the current one is
    // done, which chains the two angles in order.
    void expectAngle(ToolSim& t, Echo echo, int left) {
        ToolSim::Input input;
        input.width = 5;
        input.bang = ToolSim::Input::Bang::Text;
        input.echo = echo == Echo::Faithful;
        input.done = [this, echo, left](ToolSim& sim, const std::string& value) {
            received.push_back(value);
            if (echo == Echo::Garbled)
                sim.send("0X" + value.substr(2));
            if (left > 1)
                expectAngle(sim, echo, left - 1);
        };
        t.expectInput(input);
    }

    // The deleter does nothing because the bench owns the link, so the action's pointer must never
    // free it.
    std::shared_ptr<ICommunicator> link() {
        return std::shared_ptr<ICommunicator>(&bench.link, [](ICommunicator*) {});
    }
    TSetMeasurementTestingAction action() {
        // The planes are read when the action is built, so vSetFlipPlanes has to be called before
        // this.
        return TSetMeasurementTestingAction(link(), &lines.view, &tool, planes);
    }
    /// Carriage returns on the wire (each after its complement) since the
    /// last call.
    int returnsSent() {
        // Taking the sent bytes also clears them, so a call made before vExecute throws away
        // earlier traffic and the next call counts only that run.
        const std::string wire = bench.link.takeSent();
        const std::string cr = dialoguetest::onWire("\r", true);
        int count = 0;
        // The search resumes after each match, so matches never overlap.
        for (size_t at = wire.find(cr); at != std::string::npos; at = wire.find(cr, at + cr.size()))
            ++count;
        return count;
    }

    kvtest::TempDir dir;
    Bench bench;
    TQZTool tool;
    TMeasurementSettings planes;
    actiontest::ProgressLines lines;
    std::vector<std::string> received;
};

TEST_F(SetMeasurementTestingActionTest, anglesAreTypedAsFiveCharactersAndConfirmedByTheirEcho) {
    struct Row {
        int32_t plane0;
        int32_t plane180;
        const char* text0;
        const char* text180;
    };
    for (const Row& row :
         {Row{0, 1800, "00000", "01800"}, Row{1800, 0, "01800", "00000"}, Row{5, 905, "00005", "00905"}}) {
        received.clear();
        playFlipPlanes(Echo::Faithful);
        planes.vSetFlipPlanes(row.plane0, row.plane180);
        // Clears the wire so the later count covers this row's run only.
        returnsSent();
        TSetMeasurementTestingAction a = action();
        ASSERT_TRUE(a.bCanExecute(&tool, &lines.view)) << row.text0;
        a.vExecute();
        EXPECT_EQ(received, (std::vector<std::string>{row.text0, row.text180})) << row.text0;
        EXPECT_TRUE(a.bConfirmed()) << row.text0;
        EXPECT_EQ(returnsSent(), TSetMeasurementTestingAction::DEFAULT_RETURNS)
            << "the remaining prompts are left at their defaults";
        EXPECT_EQ(lines.lines().back(), TSetMeasurementTestingAction::DONE_TEXT) << row.text0;
    }
}

TEST_F(SetMeasurementTestingActionTest, aGarbledEchoStopsTheUpdateAndIsReportedNotConfirmed) {
    playFlipPlanes(Echo::Garbled);
    // 1800 goes out as "01800", and the garbled echo sends back "0X800", which does not match.
    planes.vSetFlipPlanes(1800, 0);
    // The watch captures only what is written to the software log from this point on.
    linktest::LogWatch log(linktest::softwareLog());
    returnsSent();
    TSetMeasurementTestingAction a = action();
    a.vExecute();
    EXPECT_FALSE(a.bConfirmed());
    EXPECT_EQ(received, std::vector<std::string>{"01800"}) << "the second angle is not sent after a mismatch";
    EXPECT_TRUE(lines.has("Flip Plane 0 not confirmed: sent 01800, the tool echoed 0X800."));
    EXPECT_EQ(lines.lines().back(), TSetMeasurementTestingAction::FAILED_TEXT);
    EXPECT_FALSE(lines.has(TSetMeasurementTestingAction::DONE_TEXT));
    EXPECT_EQ(returnsSent(), TSetMeasurementTestingAction::DEFAULT_RETURNS)
        << "the prompts are still left, so the tool is not stuck in them";
    // The mismatch is also logged with the error tag.
    EXPECT_NE(log.flush().find(":Erro:Flip Plane 0 not confirmed"), std::string::npos);
}

TEST_F(SetMeasurementTestingActionTest, noEchoIsALinkErrorForTheActionRunner) {
    playFlipPlanes(Echo::Silent);
    // With no echo at all, the timeout comes out of vExecute itself and is not turned into a
    // status line.
    planes.vSetFlipPlanes(900, 900);
    TSetMeasurementTestingAction a = action();
    EXPECT_THROW(a.vExecute(), ERxTimedOut);
    EXPECT_FALSE(a.bConfirmed());
    EXPECT_FALSE(lines.has(TSetMeasurementTestingAction::DONE_TEXT));
}

TEST_F(SetMeasurementTestingActionTest, refusesWithoutASurveyDuringAMeasurementAndForAnglesOutOfRange) {
    struct Row {
        const char* name;
        bool surveying;
        bool measuring;
        int32_t plane0;
        int32_t plane180;
        bool runs;
        const char* text; ///< the status shown when refused (empty: none)
    };
    const Row rows[] = {
        {"no survey", false, false, 0, 1800, false, TSetMeasurementTestingAction::NO_SURVEY_TEXT},
        {"measuring", true, true, 0, 1800, false, ""},
        {"idle survey", true, false, 0, 1800, true, ""},
        {"plane 0 too large", true, false, 123456, 1800, false,
         "Flip Plane 0 of 123456 is not a flip plane from 0 to 1800."},
        {"plane 0 negative", true, false, -5, 1800, false,
         "Flip Plane 0 of -5 is not a flip plane from 0 to 1800."},
        {"plane 180 too large", true, false, 0, 1801, false,
         "Flip Plane 180 of 1801 is not a flip plane from 0 to 1800."},
    };
    for (const Row& row : rows) {
        // Each row gets a fresh state, and the action checks the state it is given.
        TQZTool state(dir.path());
        if (row.surveying)
            state.vStartSurvey(true);
        if (row.measuring)
            state.vStartWirelineMeasurement(120);
        planes.vSetFlipPlanes(row.plane0, row.plane180);
        actiontest::ProgressLines shown;
        TSetMeasurementTestingAction a(link(), &shown.view, &state, planes);
        EXPECT_EQ(a.bCanExecute(&state, &shown.view), row.runs) << row.name;
        // An empty text means the row does not check for any particular status.
        if (*row.text) {
            EXPECT_TRUE(shown.has(row.text)) << row.name;
        }
    }
    // bCanExecute only decides whether the action may run; no row sends anything, whether it is
    // refused or allowed.
    EXPECT_EQ(bench.link.takeSent(), "") << "nothing reaches the tool while refusing";
}

TEST_F(SetMeasurementTestingActionTest, anglesAreZeroPaddedToFiveCharacters) {
    // Padding only fills up to five characters, so 12345 is unchanged.
    for (auto [angle, text] : {std::pair{0, "00000"}, {7, "00007"}, {1800, "01800"}, {12345, "12345"}})
        EXPECT_EQ(TSetMeasurementTestingAction::sAngleText(angle), text) << angle;
    // An in-range pair gives an empty error text.
    EXPECT_EQ(TSetMeasurementTestingAction::sAngleError(0, 1800), "");
}

} // namespace
