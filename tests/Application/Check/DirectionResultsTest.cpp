// Direction statistics: hand-worked means, errors, deviations and spreads,
// samples unwrapped next to the expected angle, the cached mean, the
// threshold colours at their boundaries, the CSV header and rows under both
// zero conventions, and what a direction without shots reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Application/Check/DirectionResults.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"

namespace {

// Samples are added in radians, so each degree value is multiplied by DEG on the way in and
// divided by it before it is compared.
constexpr double DEG = TResult::DEG_TO_RAD;
// Half a turn in radians, the edge of the unwrap window; the boundary test steps one representable
// double either side of it with std::nextafter.
constexpr double PI = 3.141592653589793;

// Chooses which of the three TResult members of TDirectionResults a case fills and then reads
// back.
enum class Angle { Azimuth, Inclination, ToolFace };

// Used only to label failing rows; any value that is neither Azimuth nor Inclination is reported
// as tool face.
const char* angleName(Angle a) {
    return a == Angle::Azimuth ? "azimuth" : a == Angle::Inclination ? "inclination" : "tool face";
}

/// Results with one angle expected at `expected` and the others at 0.
TDirectionResults withSamples(Angle angle, double expected, const std::vector<double>& samplesDeg) {
    // Only the chosen angle gets the case's expected value. The other two expectations stay 0 and
    // receive no samples, so their results stay empty.
    TDirectionResults r(angle == Angle::Azimuth ? expected : 0, angle == Angle::Inclination ? expected : 0,
                        angle == Angle::ToolFace ? expected : 0);
    // Each sample is turned from degrees into radians before it is added, because the add methods
    // take radians. An empty list leaves the result without samples.
    for (const double d : samplesDeg) {
        if (angle == Angle::Azimuth)
            r.vAddAzimuth(d * DEG);
        else if (angle == Angle::Inclination)
            r.vAddInclination(d * DEG);
        else
            r.vAddToolFace(d * DEG);
    }
    return r;
}

// Returns a reference into r, so r must outlive it; in the loop below r is a local that lives
// until the row's assertions are done.
const TResult& resultOf(const TDirectionResults& r, Angle angle) {
    return angle == Angle::Azimuth ? r.Azimuth : angle == Angle::Inclination ? r.Inclination : r.ToolFace;
}

} // namespace

// Each row gives the samples as measured and as the result stores them after unwrapping around the
// expected angle. It then gives the mean, the average error, the population deviation and the
// spread (max minus min) as two-decimal text, or "-" when there are no samples. For the tool face
// row, 355, 365 and 355 have a mean of 358.33, an error of 8.33 from 350, a deviation of
// sqrt((2·3.33² + 6.67²)/3) = 4.71 and a spread of 10.
TEST(DirectionResults, statisticsAgainstHandWorkedValues) {
    struct Case {
        const char* name;
        Angle angle;
        double expected;
        std::vector<double> samples; // degrees, as measured
        std::vector<double> counted; // degrees, as they count
        const char* mean;
        const char* error;
        const char* stdDev;
        const char* spread;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"no samples",                                           Angle::Azimuth,     90,  {},           {},              "-",      "-",      "-",    "-"},
        {"population deviation of 1, 2, 3",                      Angle::Azimuth,     2,   {1, 2, 3},    {1, 2, 3},       "2.00",   "0.00",   "0.82", "2.00"},
        {"expected 5: samples either side of north",             Angle::Azimuth,     5,   {359, 1},     {-1, 1},         "0.00",   "5.00",   "1.00", "2.00"},
        {"expected -5 behaves as 5",                             Angle::Azimuth,     -5,  {359, 1},     {-1, 1},         "0.00",   "5.00",   "1.00", "2.00"},
        // Formerly no wrap at all (an error of 354): the sample counts one turn on.
        {"expected 355, sample at 1",                            Angle::Azimuth,     355, {1},          {361},           "361.00", "6.00",   "0.00", "0.00"},
        // Formerly no wrap from 10 degrees on (an error of 349).
        {"expected 10, sample at 359",                           Angle::Azimuth,     10,  {359},        {-1},            "-1.00",  "11.00",  "0.00", "0.00"},
        {"expected 180, no wrap needed",                         Angle::Azimuth,     180, {179, 181},   {179, 181},      "180.00", "0.00",   "1.00", "2.00"},
        {"negative measured azimuth is brought into the circle", Angle::Azimuth,     90,  {-270},       {90},            "90.00",  "0.00",   "0.00", "0.00"},
        {"tool face unwraps like azimuth",                       Angle::ToolFace,    350, {355, 5, -5}, {355, 365, 355}, "358.33", "8.33",   "4.71", "10.00"},
        {"inclination near zero: above 180 counts negative",     Angle::Inclination, 5,   {359, 1},     {-1, 1},         "0.00",   "5.00",   "1.00", "2.00"},
        {"inclination is no circle: no wrap elsewhere",          Angle::Inclination, 45,  {350},        {350},           "350.00", "305.00", "0.00", "0.00"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each row builds a fresh result, so no samples carry over from one case to the next.
        const TDirectionResults r = withSamples(c.angle, c.expected, c.samples);
        const TResult& result = resultOf(r, c.angle);
        const std::string row = std::string(c.name) + " (" + angleName(c.angle) + ")";
        // An ASSERT ends the whole test at the first row whose sample count differs, so the loop
        // below never indexes past the stored samples.
        ASSERT_EQ(result.GetSamples().size(), c.counted.size()) << row;
        for (size_t i = 0; i < c.counted.size(); ++i)
            EXPECT_NEAR(result.GetSamples()[i] / DEG, c.counted[i], 1e-9) << row << " sample " << i;
        // The texts are compared exactly, so rounding to two places is part of what is checked: 1,
        // 2, 3 give sqrt(2/3) = 0.816..., shown as "0.82", and not the sample deviation of 1.00.
        EXPECT_EQ(result.sGetMean(), c.mean) << row;
        EXPECT_EQ(result.sGetAverageError(), c.error) << row;
        EXPECT_EQ(result.sGetStdDev(), c.stdDev) << row;
        EXPECT_EQ(result.sGetSpread(), c.spread) << row;
    }
}

// A direction with expected values but no samples. The numeric mean and deviation read 0, the
// extremes read "-" and the shot count reads "0".
TEST(DirectionResults, resultWithoutSamples) {
    const TDirectionResults r(90, 45, 30);
    EXPECT_EQ(r.Azimuth.dGetMean(), 0);
    EXPECT_EQ(r.Azimuth.dGetStdDev(), 0);
    EXPECT_EQ(r.Azimuth.dGetAverageError(), 90); // the mean counts as 0
    EXPECT_EQ(r.Azimuth.sGetMax(), "-");
    EXPECT_EQ(r.Azimuth.sGetMin(), "-");
    // The expected value is still formatted although there are no samples.
    EXPECT_EQ(r.Azimuth.sGetExpected(), "90.00");
    EXPECT_EQ(r.sGetShotCount(), "0");
    // An error of 90 against a limit of 1.5 would be a failure if it were judged; without samples
    // both colour getters give COLOR_NONE.
    EXPECT_EQ(r.Azimuth.iGetAverageErrorColor(1.5), TResult::COLOR_NONE);
    EXPECT_EQ(r.Azimuth.iGetStdDevColor(1.0), TResult::COLOR_NONE);
}

// With expected 5, the sample 359 unwraps to -1. Adding 3 afterwards must move the mean to (-1 +
// 3) / 2 = 1, so a mean computed earlier cannot be served once a sample is added. Max and min are
// taken over the unwrapped values, hence "-1.00" and not "359.00".
TEST(DirectionResults, extremesAndMeanFollowEverySample) {
    TResult r(5);
    r.vAddValue(359 * DEG);
    EXPECT_NEAR(r.dGetMean() / DEG, -1, 1e-12);
    r.vAddValue(3 * DEG); // after a mean was asked for
    EXPECT_NEAR(r.dGetMean() / DEG, 1, 1e-12);
    EXPECT_EQ(r.sGetMax(), "3.00");
    EXPECT_EQ(r.sGetMin(), "-1.00");
    // A copy reports the same mean as its source.
    const TResult copy = r;
    EXPECT_EQ(copy.dGetMean(), r.dGetMean());
    // After vClear there are no samples and the mean reads 0 again. The next sample alone sets
    // both extremes, so the old 3 and -1 must not outlive the clear.
    r.vClear();
    EXPECT_FALSE(r.bHasSamples());
    EXPECT_EQ(r.dGetMean(), 0);
    r.vAddValue(7 * DEG);
    EXPECT_EQ(r.sGetMax(), "7.00");
    EXPECT_EQ(r.sGetMin(), "7.00");
}

TEST(DirectionResults, halfTurnBoundaryAroundTheExpectedValue) {
    // Samples count within (expected - 180, expected + 180] degrees.
    struct Case {
        const char* name;
        double expected; // degrees
        double sample;   // radians
        double counted;  // radians
    };
    // above is the smallest double greater than PI, and below is the smallest double greater than
    // -PI. With them the cases pin which side of the half-open window each edge falls on.
    const double above = std::nextafter(PI, 4.0);
    const double below = std::nextafter(-PI, 0.0);
    // For expected 90, 270.001 degrees lies 180.001 past, so one turn is taken off (-89.999).
    // -90.001 lies 180.001 before, so one turn is added (269.999). The last case, 6π + 0.5, comes
    // back to 0.5, so several whole turns are removed and not just one.
    const Case cases[] = {
        {"exactly half a turn past the expected value stays", 0, PI, PI},
        {"just beyond half a turn past goes back a turn", 0, above, above - 2 * PI},
        {"exactly half a turn before goes on a turn", 0, -PI, PI},
        {"just within half a turn before stays", 0, below, below},
        {"beyond half a turn past, expected 90", 90, 270.001 * DEG, 270.001 * DEG - 2 * PI},
        {"within half a turn past, expected 90", 90, 269.999 * DEG, 269.999 * DEG},
        {"within half a turn before, expected 90", 90, -89.999 * DEG, -89.999 * DEG},
        {"beyond half a turn before, expected 90", 90, -90.001 * DEG, -90.001 * DEG + 2 * PI},
        {"several turns away", 0, 3 * 2 * PI + 0.5, 0.5},
    };
    for (const Case& c : cases) {
        TResult r(c.expected);
        r.vAddValue(c.sample);
        // The tolerance of 1e-12 radians leaves room for the rounding of subtracting multiples of
        // 2π.
        EXPECT_NEAR(r.GetSamples()[0], c.counted, 1e-12) << c.name;
    }
}

// With limit 1, the rows show no colour up to 0.85, a warning from 0.86 to 0.99, and a failure
// from 0.995 up. A value at or above the limit fails, and a negative value gets no colour. With
// limit 1.5, 1.29 warns and 1.2 does not.
TEST(DirectionResults, thresholdColours) {
    struct Case {
        double value;
        double limit;
        uint32_t colour;
    };
    const Case cases[] = {
        {0.85, 1.0, TResult::COLOR_NONE},    {0.86, 1.0, TResult::COLOR_WARNING},
        {0.99, 1.0, TResult::COLOR_WARNING}, {0.995, 1.0, TResult::COLOR_FAILURE},
        {1.0, 1.0, TResult::COLOR_FAILURE},  {1.7, 1.0, TResult::COLOR_FAILURE},
        {-0.5, 1.0, TResult::COLOR_NONE},    {0.9, 0.0, TResult::COLOR_WARNING}, // limit 0 counts as 1
        {1.5, 1.5, TResult::COLOR_FAILURE},  {1.29, 1.5, TResult::COLOR_WARNING},
        {1.2, 1.5, TResult::COLOR_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TResult::iGetThresholdColor(c.value, c.limit), c.colour)
            << c.value << " against " << c.limit;

    // The deviation is judged in degrees: sqrt(2/3) = 0.816 degrees.
    const TDirectionResults r = withSamples(Angle::Azimuth, 2.9, {1, 2, 3});
    // The mean of 1, 2 and 3 is 2, so the error is |2 - 2.9| = 0.9: it warns against a limit of
    // 1.0 and fails against 0.9, where it reaches the limit. The deviation of 0.816 warns against
    // 0.9 but not against 1.0.
    EXPECT_EQ(r.Azimuth.iGetStdDevColor(0.9), TResult::COLOR_WARNING);
    EXPECT_EQ(r.Azimuth.iGetStdDevColor(1.0), TResult::COLOR_NONE);
    EXPECT_EQ(r.Azimuth.iGetAverageErrorColor(1.0), TResult::COLOR_WARNING); // 0.9
    EXPECT_EQ(r.Azimuth.iGetAverageErrorColor(0.9), TResult::COLOR_FAILURE);
}

TEST(DirectionResults, csvHeaderAndRowsInBothConventions) {
    // The fourth argument is the wanted shot count. Azimuth 359.5 and 0.5 unwrap to -0.5 and 0.5
    // around 0, giving mean 0, error 0, deviation 0.5 and spread 1. The 44 and 46 readings give
    // error 0, deviation 1 and spread 2.
    TDirectionResults r(0, 45, 45, 2);
    r.vAddAzimuth(359.5 * DEG);
    r.vAddAzimuth(0.5 * DEG);
    r.vAddInclination(44 * DEG);
    r.vAddInclination(46 * DEG);
    r.vAddToolFace(44 * DEG);
    r.vAddToolFace(46 * DEG);
    const TDirectionResults empty(90, 45, 45, 10);

    TDisplaySettingsEx display;
    // With the second option true the middle block is titled Inclination and its expected value is
    // printed as stored.
    display.vSetDisplayOptions(2, true, false, true);
    // The header is two lines joined by \r\n in one string. The caller puts "Direction," in front,
    // and the second line begins with two empty cells for the name and shot count.
    EXPECT_EQ("Direction," + TDirectionResults::sGetCsvHeader(display),
              "Direction,Shot Count,Azimuth,,,,Inclination,,,,Tool Face,,,,\r\n"
              ",,Expected,Ave Error,Std Dev,Spread,Expected,Ave Error,Std Dev,Spread,Expected,Ave Error,Std "
              "Dev,Spread");
    // A row begins with the shot count and then, for each angle, shows the expected value rather
    // than the mean, followed by the error, deviation and spread.
    EXPECT_EQ(r.sGetCsvRow(display), "2,0.00,0.00,0.50,1.00,45.00,0.00,1.00,2.00,45.00,0.00,1.00,2.00");
    // A direction without shots still prints its expected values, with "-" for each statistic.
    EXPECT_EQ(empty.sGetCsvRow(display), "0,90.00,-,-,-,45.00,-,-,-,45.00,-,-,-");

    display.vSetDisplayOptions(2, false, false, true); // mining dip
    // Only the first 40 characters are compared, enough to show Dip in place of Inclination.
    EXPECT_EQ(TDirectionResults::sGetCsvHeader(display).substr(0, 40),
              "Shot Count,Azimuth,,,,Dip,,,,Tool Face,,");
    // In this convention the expected inclination of 45 is printed as -45, while the other cells
    // keep two decimals.
    EXPECT_EQ(r.sGetCsvRow(display),
              "2,0.00,0.00,0.50,1.00,-45.000000000000000000,0.00,1.00,2.00,45.00,0.00,1.00,2.00");
    display.vSetDisplayOptions(2, false, true, true); // dip positive down
    // With the third option true as well, the same dip prints as positive 45.
    EXPECT_EQ(empty.sGetCsvRow(display), "0,90.00,-,-,-,45.000000000000000000,-,-,-,45.00,-,-,-");
}

// Shots are added only to the azimuth, and the shot count follows them. There is data once at
// least one shot exists, and all shots are present once the count reaches the wanted number.
// Wanting 0 with no shots gives all shots but no data.
TEST(DirectionResults, directionWithoutShotsHasNoData) {
    struct Case {
        int wanted;
        int shots;
        bool hasData;
        bool hasAllShots;
    };
    const Case cases[] = {
        {10, 0, false, false}, {3, 2, true, false}, {3, 3, true, true},
        {3, 4, true, true},    {0, 0, false, true},
    };
    for (const Case& c : cases) {
        TDirectionResults r(10, 45, 45, c.wanted);
        for (int i = 0; i < c.shots; ++i)
            r.vAddAzimuth(10 * DEG);
        EXPECT_EQ(r.iGetShotCount(), c.shots);
        EXPECT_EQ(r.iGetWantedShots(), c.wanted);
        EXPECT_EQ(r.bHasData(), c.hasData) << c.shots << " of " << c.wanted;
        EXPECT_EQ(r.bHasAllShots(), c.hasAllShots) << c.shots << " of " << c.wanted;
    }
    // The marker text that the summary appends to a direction without shots.
    EXPECT_STREQ(TDirectionResults::NO_DATA, "NO DATA");
}
