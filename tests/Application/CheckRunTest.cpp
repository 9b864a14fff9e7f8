// The check run over the controller with a scripted tool and a simulated
// rig: the walk over the directions list, the end of the run (survey stop,
// check data file, CSV report), a stop request that breaks off the shot
// under way, outputs that cannot be written, the bounded wait a closing
// window uses (also while a restarted tool holds a measurement), and a run
// freed while it goes. The test thread is the GUI thread; time runs 20
// times faster than real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Application/CheckRun.h"
#include "Application/CollectDirectionData.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "support/CheckRunBench.h"

namespace checkruntest {

using apptest::pumpUntil;
using kvtest::CheckRunBench;
using kvtest::Shot;

/// Scripted dialogs for the scope: every box answers OK.
struct Boxes : kvtest::ScopedDialogs {
    Boxes() : ScopedDialogs(plat::IDOK) {}
};

bool made(CheckRunBench& bench, const std::string& action) {
    const auto all = bench.rig.factory->made();
    return std::find(all.begin(), all.end(), action) != all.end();
}

/// The texts from the first one equal to `first` on.
std::vector<std::string> textsFrom(CheckRunBench& bench, const std::string& first) {
    const auto all = bench.texts();
    auto it = std::find(all.begin(), all.end(), first);
    return {it, all.end()};
}

/// How often `part` occurs in `text`.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

/// Only the run's own lines, in order (the rig's and the tool's left out).
std::vector<std::string> runLines(CheckRunBench& bench) {
    static const std::vector<std::string> prefixes{
        "Collecting Data", "Finished Running", "Data output", "Results output", "    ", "Testing will stop"};
    std::vector<std::string> lines;
    for (const std::string& t : bench.texts())
        for (const std::string& p : prefixes)
            if (t.rfind(p, 0) == 0) {
                lines.push_back(t);
                break;
            }
    return lines;
}

TEST(CheckRunTest, walksTheListInOrder_thenStopsTheSurveyAndWritesTheDataAndTheReport) {
    Boxes boxes;
    CheckRunBench bench(true);
    bench.addDirection("North", 0, 45, 45, 2);
    bench.addDirection("East", 90, 30, 10, 2);
    bench.rig.controller->tool().vStartSurvey(true);
    TCheckRun run(bench);

    run.vStart();
    EXPECT_TRUE(run.bIsRunning());
    EXPECT_FALSE(bench.list.isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return !run.bIsRunning(); }));

    EXPECT_TRUE(bench.list.isEnabled());
    const std::vector<std::pair<uint16_t, double>> moves{{1, 90}, {2, -60}, {3, 10},
                                                         {1, 0},  {2, -45}, {3, 45}};
    EXPECT_EQ(bench.rigMoves(), moves);
    EXPECT_EQ(bench.included("East").size(), 2u);
    EXPECT_EQ(bench.included("North").size(), 2u);
    EXPECT_TRUE(made(bench, "StopSurvey"));

    const std::string data = bench.checkFilePath();
    const std::string csv = plat::path::changeFileExt(data, ".csv");
    EXPECT_TRUE(plat::fileExists(data));
    EXPECT_NE(kvtest::readAll(csv).find("RESULTS"), std::string::npos);
    const std::vector<std::string> expected{"Collecting Data At Each Direction",
                                            "Collecting Data for East",
                                            "Collecting Data for North",
                                            "Finished Running Measurements",
                                            "Data output to",
                                            "    " + data,
                                            "Results output to",
                                            "    " + csv};
    EXPECT_EQ(runLines(bench), expected);
    EXPECT_TRUE(boxes.dialogs.shown().empty());
}

TEST(CheckRunTest, emptyList_stillEndsTheSurveyAndWritesBothFiles_andARunWithoutSurveyStartsNone) {
    struct Case {
        const char* name;
        bool surveying;
    };
    for (const Case& c : {Case{"survey running", true}, Case{"no survey", false}}) {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        CheckRunBench bench(true);
        if (c.surveying)
            bench.rig.controller->tool().vStartSurvey(true);
        TCheckRun run(bench);

        run.vStart();
        ASSERT_TRUE(pumpUntil([&] { return !run.bIsRunning(); }));

        EXPECT_TRUE(bench.shown("Collecting Data At Each Direction"));
        EXPECT_TRUE(bench.shown("Finished Running Measurements"));
        EXPECT_EQ(made(bench, "StopSurvey"), c.surveying);
        EXPECT_FALSE(made(bench, "StartSurvey"));
        EXPECT_TRUE(plat::fileExists(bench.checkFilePath()));
        EXPECT_TRUE(plat::fileExists(plat::path::changeFileExt(bench.checkFilePath(), ".csv")));
        EXPECT_EQ(bench.starts(), 0);
    }
}

TEST(CheckRunTest, stopRequest_breaksOffTheMeasurementUnderWay_andStillWritesTheOutputs) {
    Boxes boxes;
    CheckRunBench bench(true);
    bench.addDirection("East", 90, 45, 45, 3);
    bench.addDirection("North", 0, 45, 45, 3);
    bench.rig.controller->tool().vStartSurvey(true);
    // A measurement that goes on until the end of the test.
    bench.script({Shot::Restart});
    TCheckRun run(bench);

    run.vStart();
    ASSERT_TRUE(pumpUntil([&] { return bench.starts() == 1; }));
    run.vRequestStop();
    EXPECT_TRUE(run.bIsStopRequested());
    EXPECT_TRUE(run.bIsRunning());
    run.vStart();
    EXPECT_TRUE(run.bIsStopRequested()) << "a start while going changes nothing";
    ASSERT_TRUE(pumpUntil([&] { return !run.bIsRunning(); }));

    EXPECT_EQ(bench.starts(), 1);
    EXPECT_TRUE(bench.included("East").empty());
    EXPECT_TRUE(bench.included("North").empty());
    EXPECT_TRUE(bench.shown(TCollectDirectionData::STOPPED));
    EXPECT_EQ(bench.rigMoves().size(), 3u);
    EXPECT_TRUE(made(bench, "StopSurvey"));
    const auto tail = textsFrom(bench, "Finished Running Measurements");
    ASSERT_GE(tail.size(), 5u);
    EXPECT_EQ(tail[1], "Data output to");
    EXPECT_EQ(tail[3], "Results output to");
}

TEST(CheckRunTest, outputsThatCannotBeWritten_areReportedAndLoggedEach_andTheRunStillEnds) {
    Boxes boxes;
    CheckRunBench bench(true);
    linktest::LogWatch log(linktest::softwareLog());
    // The survey folder lies below a plain file: nothing can be written there.
    kvtest::writeAll(bench.dir.file("plain"), "x");
    bench.rig.controller->settingsManager().OptionSettings->vSetSurveyDataDirectory(
        bench.dir.file("plain/sub"));
    TCheckRun run(bench);

    run.vStart();
    ASSERT_TRUE(pumpUntil([&] { return !run.bIsRunning(); }));

    const std::string csvPath = plat::path::changeFileExt(bench.checkFilePath(), ".csv");
    EXPECT_TRUE(bench.shown("Unable to write the check data file:"));
    EXPECT_TRUE(bench.shown("ERROR: Unable to write " + bench.checkFilePath() + ": Not a directory"));
    EXPECT_TRUE(bench.shown("Unable to write the results file:"));
    EXPECT_TRUE(bench.shown("    " + csvPath));
    EXPECT_TRUE(bench.shown("ERROR: Not a directory"));
    EXPECT_FALSE(bench.shown("Data output to"));
    EXPECT_FALSE(bench.shown("Results output to"));
    const auto shown = boxes.dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].text.find(bench.checkFilePath()), std::string::npos);
    EXPECT_TRUE(shown[0].flags & plat::MB_ICONERROR);
    // The results file's failure says what could not be written once: in
    // its box and in its log line.
    const std::string results = "Unable to write the results file";
    EXPECT_EQ(shown[1].text, results + ":\r\n" + csvPath + "\r\n\r\nNot a directory");
    const std::string logged = log.flush();
    EXPECT_NE(logged.find(results + " " + csvPath + ": Not a directory"), std::string::npos) << logged;
    EXPECT_EQ(occurrences(logged, results), 1) << logged;

    // A later run starts again.
    run.vStart();
    EXPECT_TRUE(run.bIsRunning());
    ASSERT_TRUE(pumpUntil([&] { return !run.bIsRunning(); }));
}

TEST(CheckRunTest, closingWindowsWait_endsTheRunWithinItsLimit_alsoWhenARestartedToolHoldsTheMeasurement) {
    Boxes boxes;
    CheckRunBench bench(true);
    bench.addDirection("North", 0, 45, 45, 5);
    // The second measurement is never ended: the reconnect after the
    // tool's restart holds the tool thread.
    bench.script({Shot::Station, Shot::Restart});
    TCheckRun run(bench);
    int ended = 0;
    run.vSetOnEnded([&] { ++ended; });

    run.vStart();
    ASSERT_TRUE(pumpUntil([&] { return bench.reconnects() == 1; }));
    EXPECT_EQ(run.sGetCurrentDirection(), "North");
    // Too short a limit gives up without ending anything.
    EXPECT_FALSE(run.bWaitForEnd(100));
    EXPECT_TRUE(run.bIsRunning());

    run.vRequestStop();
    EXPECT_TRUE(run.bWaitForEnd(run.iStopWaitLimitMs()));
    EXPECT_FALSE(run.bIsRunning());
    EXPECT_EQ(ended, 1);
    // The shot before stays in the direction and in the file.
    EXPECT_EQ(bench.included("North").size(), 1u);
    kvtest::CheckBench reader;
    reader.presenter.vLoadCheckFile(bench.checkFilePath());
    EXPECT_EQ(reader.presenter.GetDirections().GetDirection("North").GetIncludedStations(),
              bench.included("North"));
}

TEST(CheckRunTest, runFreedWhileGoing_abandonsItsWorkerAtOnce) {
    Boxes boxes;
    CheckRunBench bench(true);
    bench.rig.controller->tool().vSetDigest("QZ1-0042", 4.215, 2.0, 12.5, 0x1234ABCD, 0x00C0FFEE, 0);
    bench.addDirection("North", 0, 45, 45, 5);
    bench.script({}, Shot::None);
    auto run = std::make_unique<TCheckRun>(bench);
    run->vStart();
    ASSERT_TRUE(pumpUntil([&] { return bench.starts() == 1; }));

    const int64_t before = plat::clock().nowMs();
    run.reset();
    // Well inside the wait for a station that never comes.
    EXPECT_LT(plat::clock().nowMs() - before, TCollectDirectionData::PROCESSED_STATION_DEADLINE_MS);
    EXPECT_EQ(bench.starts(), 1);
}

} // namespace checkruntest
