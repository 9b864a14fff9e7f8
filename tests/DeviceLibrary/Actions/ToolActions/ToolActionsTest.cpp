// The tool menu's actions against the simulated tool on the USB link in
// virtual time: when each refuses, what it asks, what it sends, stores and
// shows; the reset that resets the program's record whatever the tool
// answers; the tool log saved where the operator chose and bundled with the
// day logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Actions/ToolActions/ToolActions.h"
#include "DeviceLibrary/ToolState/QZSystemFlags.h"
#include "Platform/DateTime.h"
#include "Platform/Paths.h"
#include "support/SimToolBench.h"

namespace {

using kvtest::SimToolBench;

// Concatenates the lines with a newline after each, so a failed expectation can print every
// progress line the bench recorded; an empty vector gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

using Make = std::function<std::unique_ptr<ICommAction>(SimToolBench&)>;

// Returns a maker rather than an action so each case can build its action on whichever bench it
// owns, wired to that bench's link, progress view and tool record.
template <class A> Make make() {
    return [](SimToolBench& b) { return std::make_unique<A>(b.comm(), &b.progress.view, &b.qzTool); };
}

class ToolActionsTest : public ::testing::Test {
protected:
    // Every test in this fixture starts on the USB direct link with the bench open; the open is
    // checked with a non-fatal expectation, so a failed open still lets the test body run and fail
    // on its own checks.
    ToolActionsTest() {
        bench.viaUsbDirect();
        EXPECT_TRUE(bench.open());
    }
    /// Runs the action as the tool thread would (the questions come here).
    ICommAction::TRunState run(const Make& makeAction) {
        // The action is built and run synchronously on the test thread, so message boxes and save
        // dialogs it raises are answered by the bench's scripted dialogs; the returned run state
        // is what the tool thread would read after vRun.
        std::unique_ptr<ICommAction> action = makeAction(bench);
        action->vRun();
        return action->iGetRunState();
    }
    bool shown(const std::string& text) { return bench.progress.has(text); }

    SimToolBench bench;
};

// Only bCanExecute is called here, so nothing is sent to the tool; the case decides from the tool
// record's survey and measurement state alone.
TEST_F(ToolActionsTest, refusalsFollowTheToolsState) {
    enum State { none, idle, measuring };
    struct Case {
        const char* action;
        Make makeAction;
        State state;
        bool runs;
        std::string text; ///< shown when refused (empty: silently)
    } cases[] = {
        {"clear flags", make<TToolClearFlagsAction>(), idle, false, "Can't clear flags during a survey."},
        {"clear flags", make<TToolClearFlagsAction>(), none, true, ""},
        {"clear memory", make<TToolClearMemoryAction>(), idle, false,
         "Can't clear tool memory during a survey."},
        {"clear memory", make<TToolClearMemoryAction>(), measuring, false,
         "Can't clear tool memory during a survey."},
        {"tool log", make<TToolLogAction>(), idle, false, "Log not available during a survey."},
        {"digest", make<TToolDigestAction>(), measuring, false,
         "Tool digest not available during a measurement."},
        {"digest", make<TToolDigestAction>(), idle, true, ""},
        {"set time", make<TToolSetTimeAction>(), measuring, false,
         "Tool digest not available during a measurement."},
        {"set time", make<TToolSetTimeAction>(), idle, true, ""},
        {"system info", make<TToolSystemInfoAction>(), measuring, false, ""},
        {"system info", make<TToolSystemInfoAction>(), idle, true, ""},
        {"reset", make<TToolResetAction>(), measuring, true, ""},
    };
    for (const Case& c : cases) {
        // The state prints as its enum value (none 0, idle 1, measuring 2), so a trace reads e.g.
        // "digest in state 2".
        const std::string name = std::string(c.action) + " in state " + std::to_string(c.state);
        SCOPED_TRACE(name);
        // A fresh bench per case keeps one case's survey or measurement state from leaking into
        // the next.
        SimToolBench b;
        b.qzTool.vReset();
        if (c.state != none)
            b.qzTool.vStartSurvey(true);
        if (c.state == measuring)
            b.qzTool.vStartWirelineMeasurement(100);
        std::unique_ptr<ICommAction> action = c.makeAction(b);
        EXPECT_EQ(action->bCanExecute(&b.qzTool, &b.progress.view), c.runs);
        const auto texts = b.progress.lines();
        // A case that runs, or one refused silently, must show no text at all; a refusal with text
        // must show exactly that one line.
        if (c.runs || c.text.empty()) {
            EXPECT_TRUE(texts.empty()) << joined(texts);
        } else {
            EXPECT_EQ(texts, std::vector<std::string>{c.text});
        }
    }
}

// Each case asks exactly once and erases only on yes, counted by the simulator's memoryClears.
TEST_F(ToolActionsTest, clearMemory_asksWithTheMemoryUsedAndOnlyYesErases) {
    struct Case {
        const char* name;
        bool digestFirst; ///< memory used known
        int answer;
        std::string result;
        int clears;
    } cases[] = {
        {"unknown memory, no", false, plat::IDNO, "Memory not cleared.", 0},
        {"known memory, yes", true, plat::IDYES, "Tool memory cleared.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench b;
        b.viaUsbDirect();
        ASSERT_TRUE(b.open());
        // Running the digest first gives the tool record its memory use, which the question quotes
        // as "25.0"; without it the figure is left blank, giving "Currently using % of  memory".
        if (c.digestFirst)
            std::make_unique<TToolDigestAction>(b.comm(), &b.progress.view, &b.qzTool)->vRun();
        b.dialogs.answer("Clear Tool Memory?", {c.answer});
        std::make_unique<TToolClearMemoryAction>(b.comm(), &b.progress.view, &b.qzTool)->vRun();
        const auto boxes = b.dialogs.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Clear Tool Memory?");
        EXPECT_EQ(boxes[0].text,
                  "Currently using " + std::string(c.digestFirst ? "25.0" : "") +
                      "% of  memory. Are you sure you want to clear the tool's memory? This cannot "
                      "be undone.\r\n\r\nClick 'Yes' to erase the tool's memory.\r\nClick 'No' to "
                      "continue without erasing.");
        // The box must offer yes and no with the question icon; the scripted answer for this
        // caption decides the outcome.
        EXPECT_EQ(boxes[0].flags, plat::MB_YESNO | plat::MB_ICONQUESTION);
        EXPECT_TRUE(b.progress.has(c.result)) << joined(b.progress.lines());
        EXPECT_EQ(b.tool.terminalRecord().memoryClears, c.clears);
    }
}

// With every flag bit set nothing needs clearing and nothing is sent; with bit 6 cleared the
// operator is asked, and only yes makes the simulator record a clear of "MDFR".
TEST_F(ToolActionsTest, clearFlags_onlyTransientFlagsTheOperatorAgreesTo) {
    struct Case {
        const char* name;
        uint32_t flags;
        int answer;
        std::string result;
        std::string cleared;
    } cases[] = {
        {"none set: nothing sent", 0xFFFFFFFFu, plat::IDYES, "No flags need to be cleared.", ""},
        {"set, no", ~(1u << 6), plat::IDNO, "Failed to clear transient flags.", ""},
        {"set, yes", ~(1u << 6), plat::IDYES, "Transient tool flags cleared.", "MDFR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench b;
        b.viaUsbDirect();
        ASSERT_TRUE(b.open());
        b.configureTool([&](kvsim::ToolSimConfig& t) { t.systemFlags = c.flags; });
        // The digest reads the simulated tool's flags into the tool record; the clear-flags action
        // decides from that record, so without it the configured flags would not be seen.
        std::make_unique<TToolDigestAction>(b.comm(), &b.progress.view, &b.qzTool)->vRun();
        b.dialogs.answer("Continue With Flags Set?", {c.answer});
        std::make_unique<TToolClearFlagsAction>(b.comm(), &b.progress.view, &b.qzTool)->vRun();
        EXPECT_TRUE(b.progress.has(c.result)) << joined(b.progress.lines());
        EXPECT_EQ(b.tool.terminalRecord().clearedFlags, c.cleared);
    }
}

// Both use the fixture's open bench, so the system info runs after the digest and adds battery
// voltage and tool details to the record the digest filled.
TEST_F(ToolActionsTest, digestAndSystemInfo_fillTheToolRecord) {
    run(make<TToolDigestAction>());
    EXPECT_TRUE(shown("Getting tool digest update."));
    EXPECT_TRUE(shown("Tool digest updated."));
    EXPECT_EQ(bench.qzTool.sGetSerialNumber(), "QZ1-0001");
    EXPECT_EQ(bench.qzTool.sGetFirmwareVersion(), "2.150");

    run(make<TToolSystemInfoAction>());
    EXPECT_TRUE(shown("Tool system information updated."));
    EXPECT_EQ(bench.qzTool.sGetBatteryVoltage(2), "8.86 V");
    EXPECT_TRUE(bench.qzTool.bHasToolDetails());
}

TEST_F(ToolActionsTest, setTime_setsTheToolClockToUtcAndReportsARefusal) {
    run(make<TToolSetTimeAction>());
    EXPECT_TRUE(shown("Tool time updated."));
    const auto record = bench.tool.terminalRecord();
    ASSERT_EQ(record.clockTexts.size(), 1u);
    // The expected text is built from the bench's own clock converted to UTC, so it matches
    // whatever virtual time the run reached; exactly one clock text shows one set command was
    // taken.
    EXPECT_EQ(record.clockTexts[0],
              plat::formatDateTime("yy-mm-dd hh:nn:ss", plat::utcTime(bench.clock.nowUnix())));

    // The second run uses the same bench with the tool now refusing the clock, and must report it
    // rather than claim success.
    bench.configureTool([](kvsim::ToolSimConfig& t) { t.clockAnswer = kvsim::ClockAnswer::Refused; });
    run(make<TToolSetTimeAction>());
    EXPECT_TRUE(shown("Could not set tool time."));
}

// Both cases start surveying and measuring; whether the tool replies or not, the program's record
// must end with no survey and no measurement number.
TEST_F(ToolActionsTest, reset_resetsTheProgramsRecordWhateverTheToolAnswers) {
    struct Case {
        const char* name;
        bool silent;
        std::string result;
    } cases[] = {
        {"tool answers", false, "Tool and software have been reset."},
        {"silent tool", true, "No reply from tool for reset request. Software has reset."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimToolBench b;
        b.viaUsbDirect();
        ASSERT_TRUE(b.open());
        b.qzTool.vStartSurvey(true);
        b.qzTool.vStartWirelineMeasurement(100);
        // A present modem pair with the tool unpowered means the reset request gets no reply,
        // which selects the software-only reset text.
        if (c.silent) // unpowered behind a modem pair: nothing comes back
            b.configurePair([](kvsim::ModemPairConfig& p) {
                p.present = true;
                p.toolPowered = false;
            });
        std::make_unique<TToolResetAction>(b.comm(), &b.progress.view, &b.qzTool)->vRun();
        EXPECT_TRUE(b.progress.has("Requesting reset and waiting for tool response."));
        EXPECT_TRUE(b.progress.has(c.result)) << joined(b.progress.lines());
        EXPECT_TRUE(b.qzTool.bIsNotSurveying());
        EXPECT_FALSE(b.qzTool.bHasMeasurementNumber());
    }
}

class ToolLogActionTest : public ToolActionsTest {
protected:
    // 1709640000000 ms is 2024-03-05 12:00 UTC; with the zone below held for the fixture's life,
    // that day gives the archive's "#24-03-05" suffix.
    ToolLogActionTest() {
        // 5 March 2024, noon UTC.
        bench.clock.setUnixMs(1709640000000LL);
    }
    std::string chosen() const { return bench.folder.file("Logs/mylog.txt"); }
    std::string archive() const { return bench.folder.file("Logs/AllLogs#24-03-05.zip"); }

    kvtest::ScopedTimeZone zone{"UTC"};
};

TEST_F(ToolLogActionTest, cancelledDialog_sendsNothingAndArchivesNothing) {
    // An empty path stands for a cancelled save dialog.
    bench.dialogs.saveAs("");
    run(make<TToolLogAction>());
    EXPECT_EQ(bench.dialogs.saveDialogs(), 1);
    EXPECT_TRUE(shown("Failed to get tool log."));
    // Cancelling must happen before any command reaches the tool, and no archive is written for
    // that day.
    EXPECT_TRUE(bench.tool.commands().empty());
    EXPECT_FALSE(plat::fileExists(archive()));
}

TEST_F(ToolLogActionTest, savedLog_isBundledWithTheDayLogsBesideIt) {
    plat::forceDirectories(plat::path::extractFilePath(chosen()));
    bench.dialogs.saveAs(chosen());
    run(make<TToolLogAction>());
    EXPECT_TRUE(shown("Got tool log.")) << joined(bench.progress.lines());
    ASSERT_TRUE(plat::fileExists(archive()));
    // The chosen file must no longer exist beside the archive, since it is moved into it.
    EXPECT_FALSE(plat::fileExists(chosen())) << "moved into the archive";
    const auto entries = kvtest::zipEntries(archive());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "mylog.txt"), entries.end());
    // Day logs are recognised by the "#Software.txt" part of their entry names.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
        return e.find("#Software.txt") != std::string::npos;
    })) << "with the day logs";
}

TEST_F(ToolLogActionTest, failedRead_isReportedAndTheDayLogsAreStillArchived) {
    plat::forceDirectories(plat::path::extractFilePath(chosen()));
    bench.dialogs.saveAs(chosen());
    // The tool shows another prompt than the log's: the dialogue leaves it.
    bench.configureTool([](kvsim::ToolSimConfig& t) { t.faultPrompt = 906; });
    // The wrong-prompt fault makes the log read fail; the day logs are still archived, but the
    // chosen file is not among the entries.
    bench.tool.setFault(kvsim::Fault::WrongPrompt, 1);
    run(make<TToolLogAction>());
    EXPECT_TRUE(shown("Failed to get tool log.")) << joined(bench.progress.lines());
    ASSERT_TRUE(plat::fileExists(archive()));
    const auto entries = kvtest::zipEntries(archive());
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "mylog.txt"), entries.end());
}

} // namespace
