// Continuous depth merger: the walk along the section and the time/depth log.
#include <gtest/gtest.h>

#include <vector>

#include "DeviceLibrary/SurveyData/ContDepthMerger.h"
#include "DeviceLibrary/SurveyData/ContinuousSection.h"
#include "SurveyTestData.h"

using namespace surveytest;

// Each case builds stations at times 10, 20 and 30, presets every one to depth 1 and course length
// 2, merges them against the case's log and checks each station against its expected row. The
// preset values show which stations the merger leaves alone: per the rows, stations after the
// log's last entry and all stations when the log is empty.
TEST(ContDepthMerger, walksTheSectionAlongTheLog) {
    // U is what the rows expect where a station's time falls inside or before the log but has no
    // entry of its own, as at time 20 in "gap in the log".
    constexpr double U = TBaseStation::UNSET_DEPTH;
    struct Expect {
        double depth, courseLength;
    };
    const struct {
        const char* name;
        TContDepthMerger::TTimeDepthLog log;
        // A logged station's course length is its depth minus the previous logged station's depth
        // (112 − 105 = 7, 130 − 100 = 30 across the gap). The first logged one counts from 0 (100
        // gives 100, 50 gives 50). Unlogged stations keep course 2.
        std::vector<Expect> expected; // stations at times 10, 20, 30; before: depth 1, course 2
    } cases[] = {
        {"every time logged",
         {{5, 1.0}, {10, 100.0}, {20, 105.0}, {30, 112.0}},
         {{100.0, 100.0}, {105.0, 5.0}, {112.0, 7.0}}},
        {"gap in the log", {{10, 100.0}, {30, 130.0}}, {{100.0, 100.0}, {U, 2.0}, {130.0, 30.0}}},
        {"log ends early", {{10, 100.0}, {20, 120.0}}, {{100.0, 100.0}, {120.0, 20.0}, {1.0, 2.0}}},
        {"log starts late", {{25, 1.0}, {30, 50.0}}, {{U, 2.0}, {U, 2.0}, {50.0, 50.0}}},
        {"log before the section", {{1, 1.0}, {2, 2.0}}, {{1.0, 2.0}, {1.0, 2.0}, {1.0, 2.0}}},
        {"empty log", {}, {{1.0, 2.0}, {1.0, 2.0}, {1.0, 2.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TContinuousSection section;
        for (int32_t t : {10, 20, 30}) {
            TContinuousStation s = contStation(t, 1);
            s.vSetDepthAndCourseLength(1.0, 2.0);
            section.vAddStation(s);
        }
        TContDepthMerger merger(c.log);
        merger.vMergeSection(section);
        // i walks the expected rows in the order GetStations yields the stations, so the rows must
        // be listed by time.
        size_t i = 0;
        for (const auto& [time, station] : section.GetStations()) {
            SCOPED_TRACE(time);
            EXPECT_DOUBLE_EQ(station.dGetDepth(), c.expected[i].depth);
            EXPECT_DOUBLE_EQ(station.dGetCourseLength(), c.expected[i].courseLength);
            ++i;
        }
    }
}

// Reference points are (time, depth) pairs for start 10/5.0, bottom 30/100 and end 50/5.0. The
// station at 50 is logged at 5.05, not 5.0, and is still expected to be rtOutRunStar.
TEST(ContDepthMerger, runTypesFromTheReferencePoints) {
    const TContDepthMerger::TTimeDepthLog log{{10, 5.0}, {20, 50.0}, {30, 100.0}, {40, 60.0}, {50, 5.05}};
    TContinuousSection section;
    for (int32_t t : {10, 20, 30, 40, 50})
        section.vAddStation(contStation(t, 1));
    TContDepthMerger merger(log);
    merger.vSetReferencePoints({10, 5.0}, {30, 100.0}, {50, 5.0});
    merger.vMergeSection(section);
    // One entry per station time: the star types sit on the start and end references, and plain
    // in-run and out-run lie on either side of the bottom.
    const TRunType expected[] = {rtInRunStar, rtInRun, rtBottom, rtOutRun, rtOutRunStar};
    size_t i = 0;
    for (const auto& [time, station] : section.GetStations()) {
        SCOPED_TRACE(time);
        EXPECT_EQ(station.GetRunType(), expected[i++]);
    }
}
