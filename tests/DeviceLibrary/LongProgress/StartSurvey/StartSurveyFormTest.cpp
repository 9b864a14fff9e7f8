// The survey start worker under its window (run headless) against the
// simulated tool on an in-memory link, in virtual time: the lines and the
// records of a start, every way the preparation refuses to start, the start
// attempts with a prompt the tool should not ask, and Stop in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Kernel/CancellableWait.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/LongProgress/StartSurvey/StartSurveyForm.h"
#include "DeviceLibrary/Public/DialogueTestSupport.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"
#include "Platform/GuiDispatcher.h"
#include "support/TestSupport.h"
#include "tools/sim/ForwardModel.h"
#include "tools/sim/SimPackets.h"

namespace {

// Degrees to radians: 52.0 * DEG is about 0.9076, the latitude that both the simulated tool and
// the survey settings receive below.
constexpr double DEG = 3.14159265358979323846 / 180.0;

/// The tool on its link, the program's survey objects, the start window.
struct StartBench {
    // The row's change runs after the defaults inside the configure call, so it can override the
    // flags or the latitude. Settings and tool can use dir.path() here because dir is declared
    // before them.
    explicit StartBench(const std::function<void(kvsim::ToolSimConfig&)>& change = {})
        : settings(dir.path()), tool(dir.path()) {
        linktest::ensureLogsStarted();
        // The scripted dialogs answer every question the form asks. The destructor unhooks them
        // because they are destroyed with the bench.
        plat::setDialogs(&dialogs);
        // The answer is Yes to every question by default, so a set flag stops the start only where
        // a test changes this answer.
        dialogs.setDefaultAnswer(plat::IDYES);
        bench.configure([&](kvsim::ToolSimConfig& c) {
            c.systemFlags = 0xFFFFFFFF; // active low: no flag set
            c.latitude = 52.0 * DEG;
            if (change)
                change(c);
        });
        // Survey files go into the bench's temporary directory.
        settings.OptionSettings->vSetSurveyDataDirectory(dir.path());
        // The row "name already on the tool" puts this exact name on the tool to make preparation
        // refuse.
        EXPECT_TRUE(settings.OptionSettings->bSetSurveyName("Bench Survey"));
        EXPECT_TRUE(settings.SurveySettings->bSetLatitude(52.0 * DEG));
        // The form talks through the bench's link, which it does not own.
        form = std::make_unique<TStartSurveyForm>(
            true, data, settings, tool, std::shared_ptr<ICommunicator>(bench.comm(), [](ICommunicator*) {}));
    }
    ~StartBench() { plat::setDialogs(nullptr); }

    /// The window's first activation: the run, headless.
    void run() { form->FormActivate(); }
    /// The window's lines: the history and the current step, each as its
    /// kind letter and text.
    std::vector<std::string> lines() const {
        // Finished steps come first and the current step last. Each line is prefixed by its kind
        // letter, so success reads as "SSurvey started." and failure as "F…".
        std::vector<std::string> out;
        for (const auto& l : form->history())
            out.push_back(TLongProgress::sKindLetter(l.iKind) + l.sText);
        out.push_back(TLongProgress::sKindLetter(form->stepKind()) + form->stepText());
        return out;
    }
    bool hasLine(const std::string& line) const {
        const auto all = lines();
        // Matches the whole line, kind letter included. The position of the line in the history is
        // not checked.
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    std::string shown() const {
        std::string out;
        for (const auto& l : lines())
            out += l + "\n";
        return out;
    }
    // Counts the start commands the simulated tool received, whether or not the survey then ran.
    int starts() { return bench.tool.terminalRecord().surveyStarts; }

    // Virtual time starts at 1000 and is installed for the bench's lifetime. It is declared first,
    // so it is built before everything that may read the clock and destroyed after it.
    plat::ManualClock clock{1000};
    plat::ScopedClock scoped{clock};
    kvtest::TempDir dir;
    plat::ScriptedDialogs dialogs;
    dialoguetest::Bench bench;
    TCollectedData data;
    TSettingsManager settings;
    TQZTool tool;
    // Declared last, so it is destroyed first, while the link it borrows from bench and the
    // dialogs are still alive.
    std::unique_ptr<TStartSurveyForm> form;
};

TEST(StartSurveyForm, start_linesRecordsAndTheSurveyRunning) {
    StartBench b;
    linktest::LogWatch packets(linktest::packetsLog());
    b.run();
    EXPECT_EQ(b.form->closeRequest(), TLongProgress::mrCancel) << "a started survey closes the window\n"
                                                               << b.shown();
    // The lines of a successful start. hasLine checks only that each is present, not their order.
    for (const char* line : {"STool details updated.", "STime set", "SCalibration loaded successfully",
                             "SSurvey name used.", "SParameters sent.", "SSurvey started.", "SFinished."})
        EXPECT_TRUE(b.hasLine(line)) << line << "\n" << b.shown();
    EXPECT_FALSE(b.form->bHasFailed());
    EXPECT_TRUE(b.tool.bIsSurveyIdle());
    EXPECT_TRUE(b.tool.bIsWirelineSurvey());
    EXPECT_FALSE(b.bench.link.bIsTerminalMode()) << "binary survey packets from now on";
    EXPECT_TRUE(b.settings.OptionSettings->bIsOverwriteConfirmed());
    const auto updates = b.data.GetSettingsUpdates();
    ASSERT_GE(updates.size(), 1u);
    EXPECT_EQ(updates.front(), kvsim::toHexText(kvsim::surveySettingsPacket())) << "the packet the tool sent";
    EXPECT_TRUE(packets.waitFor("===== Wireline Survey Started ====="));
    // The packets log also holds the calibration text after a semicolon.
    EXPECT_TRUE(packets.waitFor(";" + b.tool.GetCalibration().sGetCalData()));
    EXPECT_EQ(b.starts(), 1);
    // The simulated tool recorded 18 survey answers during the single start.
    EXPECT_EQ(b.bench.tool.terminalRecord().surveyAnswers.size(), 18u);
}

// Each row changes one thing on the tool, or the answer to the flags question, so that preparation
// refuses. The row's own failure line must appear together with the common "Survey not started."
// line.
TEST(StartSurveyForm, preparationRefuses_noStartCommandAndTheFailureLines) {
    // Gives the tool the calibration built for a different serial text than its own.
    const auto otherToolsCalibration = [](kvsim::ToolSimConfig& c) {
        const CALIBRATION_DATA other = kvsim::makeTestCalibration("QZ1-0777");
        c.calibration.assign(other.data(), other.data() + CALIBRATION_DATA::SIZE);
    };
    // 3200 units of memory used refuses here, while 3160 starts in the next test, so the limit
    // lies between them. 0xFFFFFFFE clears bit 0 of the active-low flags, which means one flag is
    // set, and IDNO answers the question about it.
    const struct {
        const char* name;
        std::function<void(kvsim::ToolSimConfig&)> change;
        int flagAnswer;
        const char* lastFailure;
    } rows[] = {
        {"memory 80 % full", [](kvsim::ToolSimConfig& c) { c.memoryUsed = 3200; }, plat::IDYES,
         "FTool memory full. Please clear memory."},
        {"name already on the tool", [](kvsim::ToolSimConfig& c) { c.surveyNames = {"Bench Survey"}; },
         plat::IDYES, "FSurvey name already exists on tool. Clear memory or enter a new name."},
        {"flags set, the operator stops", [](kvsim::ToolSimConfig& c) { c.systemFlags = 0xFFFFFFFE; },
         plat::IDNO, "FAborting start survey."},
        {"the tool holds another tool's calibration", otherToolsCalibration, plat::IDYES,
         "FCould not load calibration."},
        {"the clock is refused", [](kvsim::ToolSimConfig& c) { c.clockAnswer = kvsim::ClockAnswer::Refused; },
         plat::IDYES, "FCould not set tool's time. Check communication."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh bench per row, so no tool or settings state carries over between rows.
        StartBench b(row.change);
        // Overrides the constructor's default Yes; only the flags row answers No.
        b.dialogs.setDefaultAnswer(row.flagAnswer);
        b.run();
        EXPECT_TRUE(b.hasLine(row.lastFailure)) << b.shown();
        EXPECT_TRUE(b.hasLine("FSurvey not started.")) << b.shown();
        // mrNone keeps the window open with its failure history, unlike the mrCancel that follows
        // a start.
        EXPECT_EQ(b.form->closeRequest(), TLongProgress::mrNone) << "the window stays with its history";
        EXPECT_EQ(b.starts(), 0);
        EXPECT_TRUE(b.tool.bIsNotSurveying());
    }
}

TEST(StartSurveyForm, memory79PercentFull_starts) {
    // 3160 lies just under the limit that the 3200 row reaches.
    StartBench b([](kvsim::ToolSimConfig& c) { c.memoryUsed = 3160; });
    b.run();
    EXPECT_TRUE(b.hasLine("SSurvey started.")) << b.shown();
}

// faultPrompt 4 selects the prompt the fault hits, which gives "Failed to send parameter 4". Each
// wrong prompt ends one attempt and the form sends the start again.
TEST(StartSurveyForm, unknownPrompt_endsTheAttempt_retryCountPlusOneAttemptsAtMost) {
    const struct {
        const char* name;
        int faultyPrompts; // 0: every prompt
        int starts;
        bool started;
    } rows[] = {
        {"once", 1, 2, true},
        {"every time", 0, 4, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartBench b([](kvsim::ToolSimConfig& c) { c.faultPrompt = 4; });
        // With 1, only the first attempt sees the wrong prompt, so the second of 2 starts
        // succeeds. With 0, every attempt fails and the run gives up after 4 starts, the retry
        // count plus one named by the test.
        b.bench.tool.setFault(kvsim::Fault::WrongPrompt, row.faultyPrompts);
        b.run();
        EXPECT_EQ(b.starts(), row.starts) << b.shown();
        EXPECT_EQ(b.tool.bIsSurveyRunning(), row.started);
        EXPECT_TRUE(b.hasLine("FFailed to send parameter 4")) << b.shown();
        EXPECT_TRUE(b.hasLine("FUnexpected Prompt Received")) << b.shown();
        // The warning appears only when every attempt failed.
        EXPECT_EQ(b.hasLine("WCould not start survey. Invalid survey parameters used."), !row.started);
    }
}

TEST(StartSurveyForm, stopWhileTheCalibrationIsRead_endsTheRunAsNotStarted) {
    StartBench b;
    // The operator presses Stop while the tool is asked for its calibration
    // (the click reaches the GUI thread, which pumps while the worker runs);
    // the tool answers only once the click has been taken.
    b.bench.tool.registerCommand(0, 'N', [&b](kvsim::ToolSim& t) {
        t.send("N");
        plat::GuiDispatcher::instance().post([&b] { b.form->CancelBtnClick(); });
        EXPECT_TRUE(kvtest::waitUntil([&b] { return bIsLinkCancelled(b.bench.comm()); }));
    });
    b.run();
    // The cancel appears as this error line followed by the common "Survey not started." line.
    EXPECT_TRUE(b.hasLine("FUnexpected Error Occured: Override Cancel Action")) << b.shown();
    EXPECT_TRUE(b.hasLine("FSurvey not started.")) << b.shown();
    // No start command reached the tool after the cancel.
    EXPECT_EQ(b.starts(), 0);
}

} // namespace
