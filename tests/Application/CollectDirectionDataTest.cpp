// The collection worker of one direction against the controller with a
// scripted tool and a simulated rig: the rig moves in order, the shots that
// count, the retry bound for shots without a station, a station that is not
// new or not valid, a check data file that cannot be saved, the
// set-orientation window's answers, failing rig moves, a tool that restarts
// during a shot (the bound of the wait for it, a stop request, the end of the
// tool thread), and abandoning. The test thread is the GUI thread; time runs
// 20 times faster than real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Application/CollectDirectionData.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "Platform/Paths.h"
#include "support/CheckRunBench.h"

namespace collectdirectiontest {

using apptest::pumpUntil;
using kvtest::CheckRunBench;
using kvtest::OrientationAnswerer;
using kvtest::Shot;
using W = TCollectDirectionData;

/// Runs a worker for the direction to its end.
W::TOutcome collect(CheckRunBench& bench, const std::string& name) {
    // Row 0 is selected first so that a name matching no item still leaves a current row. The loop
    // then selects the matching item; if two items share the name, the later one wins.
    bench.list.setCurrentRow(0);
    for (int i = 0; i < bench.list.count(); ++i)
        if (bench.list.item(i)->text().toStdString() == name)
            bench.list.setCurrentRow(i);
    // The worker gets the direction's name and the bench. The bench acts as the controller, the
    // scripted tool and the rig.
    W worker(name, bench);
    worker.Start();
    // pumpUntil keeps processing events on this thread until the worker says it has finished. If
    // that wait fails, the outcome is still returned, so the caller's own comparison fails as well
    // instead of the test hanging.
    EXPECT_TRUE(pumpUntil([&] { return worker.Finished(); })) << "the worker for " << name << " did not end";
    return worker.outcome();
}

/// Index of the first text at or after `from`; -1 when missing.
int indexOf(const std::vector<std::string>& texts, const std::string& text, int from = 0) {
    // This is a plain linear scan. A `from` at or past the end gives -1, which lets callers chain
    // searches that only look after an earlier match.
    for (int i = from; i < static_cast<int>(texts.size()); ++i)
        if (texts[i] == text)
            return i;
    return -1;
}

TEST(CollectDirectionDataTest, rigMovesAzimuthDipToolFace_thenEveryShotIsIncludedAndSaved) {
    CheckRunBench bench(true);
    // The arguments are azimuth 30, dip 60, tool face 120, and 3 stations to collect. The expected
    // moves below show the dip of 60 reaching axis 2 as -30.
    bench.addDirection("North", 30, 60, 120, 3);
    // After each shot the file on disk already names every station taken.
    std::vector<bool> savedAfterShot;
    // This callback runs once per included station, as the three entries expected below show. Each
    // entry is true only if the check file could be read and holds the timestamp of every station
    // included so far.
    bench.onAllStations = [&] {
        std::string text;
        bool all = plat::readFile(bench.checkFilePath(), text);
        for (int32_t t : bench.included("North"))
            all = all && text.find(plat::intToStr(t)) != std::string::npos;
        savedAfterShot.push_back(all);
    };

    EXPECT_EQ(collect(bench, "North"), W::coComplete);

    // The axes move in a fixed order: 1 azimuth, 2 dip, 3 tool face. Each takes exactly one move,
    // and the vector comparison checks that order.
    const std::vector<std::pair<uint16_t, double>> moves{{1, 30}, {2, -30}, {3, 120}};
    EXPECT_EQ(bench.rigMoves(), moves);
    // With no misses, the tool needs one measurement start per station.
    EXPECT_EQ(bench.starts(), 3);
    EXPECT_EQ(bench.included("North").size(), 3u);
    EXPECT_EQ(savedAfterShot, (std::vector<bool>{true, true, true}));
}

TEST(CollectDirectionDataTest, completeDirection_showsSoAndMovesNothing) {
    CheckRunBench bench(true);
    // This direction needs 2 stations, and both are included before the worker starts. The worker
    // should therefore see it as complete.
    bench.addDirection("North", 0, 45, 45, 2);
    bench.check.GetDirections().vIncludeStation("North", bench.addStation(0, 45, 45));
    bench.check.GetDirections().vIncludeStation("North", bench.addStation(0, 45, 45));

    EXPECT_EQ(collect(bench, "North"), W::coAlreadyComplete);
    EXPECT_TRUE(bench.shown(W::ALREADY_COLLECTED));
    EXPECT_TRUE(bench.rigMoves().empty());
    // A complete direction is left before any rig move or measurement start.
    EXPECT_EQ(bench.starts(), 0);
}

TEST(CollectDirectionDataTest, shotScripts_onlyNewValidStationsCount_andMissesInARowAreBounded) {
    // Each row gives: the scripted shots, the shot type used for every later shot, and the
    // expected outcome. It then gives the count of included stations, the measurement starts, and
    // the NO_NEW_STATION and NOT_ADDED messages.
    struct Case {
        const char* name;
        std::vector<Shot> shots;
        Shot then;
        W::TOutcome outcome;
        size_t included;
        int starts;
        int noStation;
        int notAdded;
    };
    // clang-format off
    const Case cases[] = {
        {"every shot delivers",                                          {},                                                              Shot::Station, W::coComplete,     3, 3,                   0,                   0},
        {"a shot without station is measured again",                     {Shot::None},                                                    Shot::Station, W::coComplete,     3, 4,                   1,                   0},
        {"misses in a row up to the bound end the direction",            {},                                                              Shot::None,    W::coNoNewStation, 0, W::MAX_MISSED_SHOTS, W::MAX_MISSED_SHOTS, 0},
        {"misses apart do not add up",                                   {Shot::None, Shot::None, Shot::Station, Shot::None, Shot::None}, Shot::Station, W::coComplete,     3, 7,                   4,                   0},
        {"a station without valid data is not added and measured again", {Shot::Invalid},                                                 Shot::Station, W::coComplete,     3, 4,                   0,                   1},
        {"a long measurement still brings its station",                  {Shot::Long},                                                    Shot::Station, W::coComplete,     3, 3,                   0,                   0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRunBench bench(true);
        bench.addDirection("North", 0, 45, 45, 3);
        // The listed shots are played first, and `then` answers every shot after them. Trace the
        // fourth row: N, N, S, N, N, S, S makes 7 starts, 4 misses and 3 stations. No run of
        // misses is longer than two.
        bench.script(c.shots, c.then);

        EXPECT_EQ(collect(bench, "North"), c.outcome);
        EXPECT_EQ(bench.included("North").size(), c.included);
        EXPECT_EQ(bench.starts(), c.starts);
        EXPECT_EQ(bench.count(W::NO_NEW_STATION), c.noStation);
        EXPECT_EQ(bench.count(W::NOT_ADDED), c.notAdded);
        // Every station the worker counted must be valid in the collected data. This rules out
        // counting the station an Invalid shot produced.
        for (int32_t t : bench.included("North"))
            EXPECT_TRUE(bench.rig.controller->collectedData().bIsNSStationValid(t)) << "station " << t;
    }
}

TEST(CollectDirectionDataTest, invalidStation_showsTheErrorWithItsNumber) {
    CheckRunBench bench(true);
    bench.addDirection("North", 0, 45, 45, 1);
    // The second argument is left to its default. The default row of the table above shows it
    // delivers a station, so the direction still completes.
    bench.script({Shot::Invalid});

    EXPECT_EQ(collect(bench, "North"), W::coComplete);
    const auto texts = bench.texts();
    const int notAdded = indexOf(texts, W::NOT_ADDED);
    ASSERT_GE(notAdded, 0);
    // The error naming the station's number must be the line directly after NOT_ADDED, not merely
    // somewhere later.
    EXPECT_EQ(indexOf(texts, "ERROR: No valid data collected for #1", notAdded), notAdded + 1);
}

TEST(CollectDirectionDataTest, checkDataFileThatCannotBeSaved_isShownWithTheShotAndLogged) {
    CheckRunBench bench(true);
    linktest::LogWatch log(linktest::softwareLog());
    bench.addDirection("North", 0, 45, 45, 1);
    // The survey folder lies below a plain file: nothing can be written there.
    kvtest::writeAll(bench.dir.file("plain"), "x");
    bench.rig.controller->settingsManager().OptionSettings->vSetSurveyDataDirectory(
        bench.dir.file("plain/sub"));
    // Writing below a plain file fails with "Not a directory". The shot's message and the software
    // log are both expected to carry this exact text.
    const std::string error = "Unable to write " + bench.checkFilePath() + ": Not a directory";

    // A failed save does not end the direction. The outcome stays complete.
    EXPECT_EQ(collect(bench, "North"), W::coComplete);
    const auto texts = bench.texts();
    const int notAdded = indexOf(texts, W::NOT_ADDED);
    ASSERT_GE(notAdded, 0);
    EXPECT_EQ(indexOf(texts, "ERROR: " + error, notAdded), notAdded + 1);
    EXPECT_TRUE(log.waitFor("Check Data Not Saved: " + error));
}

TEST(CollectDirectionDataTest, stationOfTheDirectionBefore_isNotCountedAgain) {
    CheckRunBench bench(true);
    bench.addDirection("East", 90, 45, 45, 1);
    // Both directions share one set of collected data.
    bench.addDirection("North", 0, 45, 45, 2);
    // The newest station belongs to East; North's first shot brings nothing.
    const int32_t east = bench.addStation(90, 45, 45);
    bench.check.GetDirections().vIncludeStation("East", east);
    // Only the first shot misses. Later shots use the default and deliver stations.
    bench.script({Shot::None});

    EXPECT_EQ(collect(bench, "North"), W::coComplete);
    // The East station must stay out of North, and East keeps its own single station.
    EXPECT_EQ(bench.included("North").count(east), 0u);
    EXPECT_EQ(bench.included("North").size(), 2u);
    EXPECT_EQ(bench.included("East").size(), 1u);
    EXPECT_EQ(bench.count(W::NO_NEW_STATION), 1);
}

TEST(CollectDirectionDataTest, stationWaitCountsFromTheEndOfTheMeasurement_longerWithToolProcessing) {
    struct Case {
        const char* name;
        double firmware;
        uint32_t deadline;
    };
    const Case cases[] = {
        {"tool without its own processing", 4.1, W::STATION_DEADLINE_MS},
        {"tool that returns processed results", 4.215, W::PROCESSED_STATION_DEADLINE_MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRunBench bench(true);
        // Only the second argument, the firmware version, differs between the cases. It decides
        // which station deadline the worker uses.
        bench.rig.controller->tool().vSetDigest("QZ1-0042", c.firmware, 2.0, 12.5, 0x1234ABCD, 0x00C0FFEE, 0);
        bench.addDirection("North", 0, 45, 45, 1);
        // The first start misses, so a second start follows. The gap between the two starts is the
        // wait being measured.
        bench.script({Shot::None});

        EXPECT_EQ(collect(bench, "North"), W::coComplete);
        // Start times are read on the rig's clock in milliseconds.
        const std::vector<int64_t> starts = bench.startTimes();
        ASSERT_EQ(starts.size(), 2u);
        // Flip delay, the deadline and the settling pause, then the retry.
        // The rig's clock runs 20 times real time: the bounds leave a loaded
        // machine 100 ms (real) for the tool thread to play the first start
        // after the worker's request, and 500 ms over, while staying apart
        // from the other deadline (12 s away).
        constexpr int64_t dispatchLag = 2000;
        constexpr int64_t slack = 10000;
        // The expected gap is the flip delay, plus the deadline chosen by the firmware, plus one
        // wait step.
        const int64_t nominal = W::FLIP_DELAY_MS + c.deadline + W::WAIT_STEP_MS;
        EXPECT_GE(starts[1] - starts[0], nominal - dispatchLag);
        EXPECT_LT(starts[1] - starts[0], nominal + slack);
    }
}

TEST(CollectDirectionDataTest, toolRestartingDuringAShot_endsTheDirectionWithinItsBound_orAtOnceOnAStop) {
    // The tool restarts while it measures: the reconnect holds the tool
    // thread, so nothing ends the measurement, which stays marked running.
    enum class Then { Nothing, Stop, ToolThreadEnds };
    struct Case {
        const char* name;
        Then then;
        W::TOutcome outcome;
        std::string shown; ///< the start of the direction's last line
    };
    const Case cases[] = {
        {"the wait ends at its bound", Then::Nothing, W::coMeasurementUnfinished,
         std::string(W::MEASUREMENT_UNFINISHED) + " direction North left incomplete."},
        {"a stop request ends it at once", Then::Stop, W::coStopped, "Aborted while waiting for the"},
        {"the end of the tool thread ends it", Then::ToolThreadEnds, W::coFailed,
         std::string(W::TOOL_THREAD_ENDED) + " direction North left incomplete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRunBench bench(true);
        bench.addDirection("North", 0, 45, 45, 3);
        // The first shot delivers a station, and the second shot makes the tool restart.
        bench.script({Shot::Station, Shot::Restart});
        // A short measurement: the bound is mostly its margin.
        TSettingsManager& settings = bench.rig.controller->settingsManager();
        settings.SurveySettings->bSetMeasurementTimePreset(1);
        // The bound is computed from the same settings the worker reads, so the expectations
        // follow the preset.
        const int64_t bound = W::iMeasurementBoundMs(settings);
        bench.list.setCurrentRow(0);
        W worker("North", bench);
        worker.Start();
        // One reconnect means the restart has begun and is holding the tool thread.
        ASSERT_TRUE(pumpUntil([&] { return bench.reconnects() == 1; }));
        // Entry 1 is the start of the second shot, the one cut off by the restart.
        const int64_t restarted = bench.startTimes().at(1);
        // Past the flip delay: the worker waits for the measurement.
        ASSERT_TRUE(pumpUntil([&] { return plat::clock().nowMs() > restarted + W::FLIP_DELAY_MS + 2000; }));
        if (c.then == Then::Stop)
            worker.Terminate();
        else if (c.then == Then::ToolThreadEnds)
            bench.rig.controller->vShutdown();
        ASSERT_TRUE(
            pumpUntil([&] { return worker.Finished(); }, std::chrono::milliseconds(bound / 20 + 30000)));
        const int64_t ended = plat::clock().nowMs();

        EXPECT_EQ(worker.outcome(), c.outcome);
        // The measurement stays marked running in every case. This shows the outcome came from the
        // worker's own wait, not from an ended measurement.
        EXPECT_TRUE(bench.rig.controller->tool().bIsMeasuring()) << "the measurement was never ended";
        if (c.then == Then::Nothing) {
            // Only the unstopped case must have waited at least the flip delay plus the bound,
            // less 2000 ms of slack.
            EXPECT_GE(ended - restarted, W::FLIP_DELAY_MS + bound - 2000) << "it waited out the bound";
        }
        const auto texts = bench.texts();
        // The search runs backwards over the lines. rfind with position 0 checks for a prefix, so
        // this finds the last line that begins with `shown`.
        const auto last = std::find_if(texts.rbegin(), texts.rend(),
                                       [&](const std::string& t) { return t.rfind(c.shown, 0) == 0; });
        ASSERT_NE(last, texts.rend()) << c.shown;
        if (c.then == Then::Stop) {
            // On a reverse iterator, std::prev steps toward later lines. STOPPED must therefore be
            // the line right after the abort line. If the abort line were the last line, the check
            // would compare against an empty string and fail.
            EXPECT_EQ(last != texts.rbegin() ? *std::prev(last) : std::string(), W::STOPPED);
        }
        // The shot taken before the restart stays on disk.
        ASSERT_EQ(bench.included("North").size(), 1u);
        std::string file;
        ASSERT_TRUE(plat::readFile(bench.checkFilePath(), file));
        EXPECT_NE(file.find(plat::intToStr(*bench.included("North").begin())), std::string::npos);
        // Only two starts happen: the delivered shot and the restarted one. Nothing is retried
        // after the worker ends.
        EXPECT_EQ(bench.starts(), 2);
        // The reconnect the bench holds is let go before the next case builds a new bench.
        bench.releaseReconnect();
    }
}

TEST(CollectDirectionDataTest, abandoning_breaksOffTheWaitForAStationAtOnce) {
    CheckRunBench bench(true);
    // Firmware 4.215 selects the processed-results deadline, the longer of the two waits.
    bench.rig.controller->tool().vSetDigest("QZ1-0042", 4.215, 2.0, 12.5, 0x1234ABCD, 0x00C0FFEE, 0);
    bench.addDirection("North", 0, 45, 45, 3);
    // Every shot misses, so the worker stays in its wait for a station.
    bench.script({}, Shot::None);
    bench.list.setCurrentRow(0);
    W worker("North", bench);
    worker.Start();
    ASSERT_TRUE(pumpUntil([&] { return bench.starts() == 1; }));
    // Well into the wait for a station (flip delay over).
    const int64_t intoWait = plat::clock().nowMs() + W::FLIP_DELAY_MS + 2000;
    ASSERT_TRUE(pumpUntil([&] { return plat::clock().nowMs() > intoWait; }));
    const int64_t abandoned = plat::clock().nowMs();
    worker.vAbandon();
    ASSERT_TRUE(pumpUntil([&] { return worker.Finished(); }));

    EXPECT_EQ(worker.outcome(), W::coStopped);
    // Well before the wait would have ended on its own.
    EXPECT_LT(plat::clock().nowMs() - abandoned, W::PROCESSED_STATION_DEADLINE_MS / 2);
    EXPECT_TRUE(bench.included("North").empty());
    // An abandoned wait is not reported as a shot without a station.
    EXPECT_FALSE(bench.shown(W::NO_NEW_STATION));
}

TEST(CollectDirectionDataTest, failingRigMove_isLoggedAndShown_andTheAxesAfterItStay) {
    struct Case {
        const char* name;
        int after; ///< moves answered before the failing one
        const char* logged;
        const char* shown;
    };
    const Case cases[] = {
        {"azimuth", 0, "Failed To Set Azimuth", "Failed to set azimuth"},
        {"dip", 1, "Failed To Set Dip", "Failed to set dip"},
        {"tool face", 2, "Failed To Set Tool Face", "Failed to set toolface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRunBench bench(true);
        linktest::LogWatch log(linktest::softwareLog());
        bench.addDirection("North", 10, 50, 20, 3);
        // The fault fails one move, after `after` moves have been answered.
        bench.rigSim->setFault(kvsim::RigFault::FailMove, 1, c.after);

        EXPECT_EQ(collect(bench, "North"), W::coPositionFailed);
        // The failed move is counted, and no later axis is requested.
        EXPECT_EQ(bench.rigMoves().size(), static_cast<size_t>(c.after + 1));
        EXPECT_EQ(bench.starts(), 0);
        const auto texts = bench.texts();
        const int shown = indexOf(texts, c.shown);
        ASSERT_GE(shown, 0);
        // POSITION_FAILED must come after the axis's own failure message.
        EXPECT_GT(indexOf(texts, W::POSITION_FAILED, shown), shown);
        EXPECT_TRUE(log.waitFor(c.logged));
    }
}

TEST(CollectDirectionDataTest, stopDuringTheAzimuthMove_abortsBeforeTheDip) {
    // Each rig move takes 600 ms, so the stop request arrives while the azimuth move is still
    // running.
    CheckRunBench bench(true, /*rigMoveMs=*/600);
    bench.addDirection("North", 10, 50, 20, 3);
    bench.list.setCurrentRow(0);
    W worker("North", bench);
    worker.Start();
    // At least one request means the azimuth move has reached the rig.
    ASSERT_TRUE(pumpUntil([&] { return bench.rigSim->requestCount() >= 1; }));
    worker.Terminate();
    ASSERT_TRUE(pumpUntil([&] { return worker.Finished(); }));

    // A stop during positioning is reported as a positioning failure, not as coStopped.
    EXPECT_EQ(worker.outcome(), W::coPositionFailed);
    EXPECT_EQ(bench.rigMoves().size(), 1u);
    EXPECT_EQ(bench.starts(), 0);
    const auto texts = bench.texts();
    const int aborted = indexOf(texts, "Aborted while setting dip.");
    ASSERT_GE(aborted, 0);
    EXPECT_EQ(indexOf(texts, W::STOPPED, aborted), aborted + 1);
    // The three messages must be consecutive: the abort, STOPPED, then POSITION_FAILED.
    EXPECT_EQ(indexOf(texts, W::POSITION_FAILED, aborted), aborted + 2);
}

TEST(CollectDirectionDataTest, withoutRig_theOperatorSetsTheToolByHand) {
    struct Case {
        const char* name;
        OrientationAnswerer::Answer answer;
        W::TOutcome outcome;
        int starts;
    };
    const Case cases[] = {
        {"done moving the tool", OrientationAnswerer::Done, W::coComplete, 2},
        {"cancel", OrientationAnswerer::Cancel, W::coPositionFailed, 0},
        {"window closed", OrientationAnswerer::Close, W::coPositionFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no rig, the operator is asked to set the orientation through the window, and the
        // answerer fills in that window.
        CheckRunBench bench(false);
        bench.addDirection("North", 30, 60, 120, 2);
        OrientationAnswerer answerer(c.answer);

        EXPECT_EQ(collect(bench, "North"), c.outcome);
        EXPECT_EQ(bench.starts(), c.starts);
        EXPECT_EQ(bench.shown(W::POSITION_FAILED), c.outcome == W::coPositionFailed);
        // The window is shown once per direction. It shows azimuth and tool face to one decimal,
        // taken from the direction's 30 and 120.
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].title, "North");
        EXPECT_EQ(answerer.seen[0].azimuth, "30.0");
        EXPECT_EQ(answerer.seen[0].toolFace, "120.0");
    }
}

} // namespace collectdirectiontest
