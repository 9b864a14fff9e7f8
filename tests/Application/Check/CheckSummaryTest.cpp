// The check's verdict over its directions: the largest azimuth average error
// and standard deviation against their limits, hand-worked per row (two
// shots a direction: a mean error e and a deviation d come from the shots
// e - d and e + d off the expected azimuth).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Application/Check/CheckSummary.h"

namespace {

// vAddAzimuth takes radians, so every shot written in degrees below is scaled by this factor.
constexpr double DEG = TResult::DEG_TO_RAD;
// A NaN azimuth stands for a shot without a solution.
constexpr double NAN_SHOT = std::numeric_limits<double>::quiet_NaN();

// One direction of a check: the expected azimuth in degrees, the number of shots it needs to be
// complete, and the shots actually taken.
struct Direction {
    std::string name;
    double expected;
    int wanted;
    std::vector<double> shots; ///< azimuths, degrees
};

// Keys each direction by name. The two 45s are passed the same for every direction, so only the
// expected azimuth, the wanted count and the shots vary between cases.
TCheckSummary::TResultsMap resultsOf(const std::vector<Direction>& directions) {
    TCheckSummary::TResultsMap results;
    for (const Direction& d : directions) {
        TDirectionResults r(d.expected, 45, 45, d.wanted);
        for (const double shot : d.shots)
            r.vAddAzimuth(shot * DEG);
        results.emplace(d.name, r);
    }
    return results;
}

TEST(CheckSummary, verdictLinesAgainstHandWorkedFigures) {
    // The error is the shots' mean minus the expected azimuth, and the deviation is half their
    // spread: 0.32 and 0.52 average 0.42 with deviation 0.10, and 181.28 and 181.98 average
    // 181.63, giving error 1.63 and deviation 0.35.
    const Direction north{"North", 0, 2, {0.32, 0.52}};       // error 0.42, deviation 0.10
    const Direction south{"South", 180, 2, {181.28, 181.98}}; // error 1.63, deviation 0.35
    const Direction westEmpty{"West", 270, 10, {}};
    // Each CSV line is status, direction, figure to two decimals, then the limit. The worst
    // direction is the one reported. A figure equal to its limit fails, and on a tie the later
    // direction is named. The shots 359 and 1 average across north to 0.00, so only the deviation
    // of 1.00 fails. A direction short of shots makes the figure INCOMPLETE unless it is already
    // over its limit. A NaN shot ranks above every number, and empty inputs give NO DATA or NO
    // DIRECTIONS with dashes.
    struct Case {
        const char* name;
        std::vector<Direction> directions;
        const char* errorLine;
        const char* stdDevLine;
        bool passed;
    };
    // clang-format off
    const Case cases[] = {
        {"two directions, one over the error limit",                            {north, south},                                           "FAIL,South,1.63,1.50",       "PASS,South,0.35,1.00",       false},
        {"one complete direction below both limits",                            {north},                                                  "PASS,North,0.42,1.50",       "PASS,North,0.10,1.00",       true},
        {"an average error exactly at the limit fails",                         {{"North", 0, 2, {1.5, 1.5}}},                            "FAIL,North,1.50,1.50",       "PASS,North,0.00,1.00",       false},
        {"a deviation exactly at the limit fails (shots either side of north)", {{"North", 0, 2, {359, 1}}},                              "PASS,North,0.00,1.50",       "FAIL,North,1.00,1.00",       false},
        {"equal figures name the later direction",                              {{"A", 10, 2, {10.5, 10.5}}, {"B", 20, 2, {20.5, 20.5}}}, "PASS,B,0.50,1.50",           "PASS,B,0.00,1.00",           true},
        {"a direction without shots is left out and the check cannot pass",     {north, westEmpty},                                       "INCOMPLETE,North,0.42,1.50", "INCOMPLETE,North,0.10,1.00", false},
        {"short of shots, a figure over its limit still fails",                 {{"North", 0, 5, {2, 2}}},                                "FAIL,North,2.00,1.50",       "INCOMPLETE,North,0.00,1.00", false},
        {"no direction holds data",                                             {westEmpty},                                              "NO DATA,-,-,1.50",           "NO DATA,-,-,1.00",           false},
        {"no directions at all",                                                {},                                                       "NO DIRECTIONS,-,-,1.50",     "NO DIRECTIONS,-,-,1.00",     false},
        {"a shot without a solution ranks highest and fails",                   {{"North", 0, 1, {NAN_SHOT}}, south},                     "FAIL,North,NAN,1.50",        "FAIL,North,NAN,1.00",        false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The error limit is 1.5 and the deviation limit 1.0, matching the last field of each
        // expected line.
        const TCheckSummary summary(resultsOf(c.directions), 1.5, 1.0);
        EXPECT_EQ(summary.GetAverageError().sGetCsvLine(), c.errorLine) << c.name;
        EXPECT_EQ(summary.GetStdDev().sGetCsvLine(), c.stdDevLine) << c.name;
        EXPECT_EQ(summary.bPassed(), c.passed) << c.name;
    }
}

// The label reads "status - direction figure (limit)". Without data it shrinks to the status and
// limit, bHasValue is false and the direction name is left empty.
TEST(CheckSummary, labelTextsAndDetailSuffix) {
    const TCheckSummary passing(resultsOf({{"North", 0, 2, {0.32, 0.52}}}), 1.5, 1.0);
    EXPECT_EQ(passing.GetAverageError().sGetLabelText(), "PASS - North 0.42 (1.50)");
    EXPECT_EQ(passing.GetStdDev().sGetLabelText(), "PASS - North 0.10 (1.00)");
    EXPECT_TRUE(passing.GetAverageError().bHasValue());

    const TCheckSummary empty(resultsOf({{"West", 270, 10, {}}}), 1.5, 1.0);
    EXPECT_EQ(empty.GetAverageError().sGetLabelText(), "NO DATA (1.50)");
    EXPECT_FALSE(empty.GetAverageError().bHasValue());
    EXPECT_TRUE(empty.GetAverageError().Direction.empty());

    // A direction holding any shot gets no suffix, even North here with one shot of the two it
    // wants; only a direction without shots gets ",NO DATA".
    const TCheckSummary::TResultsMap results = resultsOf({{"North", 0, 2, {1}}, {"West", 270, 10, {}}});
    EXPECT_EQ(TCheckSummary::sGetDetailSuffix(results.at("North")), "");
    EXPECT_EQ(TCheckSummary::sGetDetailSuffix(results.at("West")), ",NO DATA");
}

} // namespace
