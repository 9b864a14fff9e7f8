// Measurement parameters: filter tables, measurement-time arithmetic (also
// while another thread changes the parameters), presets and the ini keys.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "support/TestSupport.h"

namespace {

// Seconds of every preset's own parameters under every filter (0..10, then an
// index outside the table, which uses 1 Hz), worked out from
// trunc((Bin0 + Bin1 + Bin2) / rate * 2 * flips + (flips * 3.1 + 4)).
const int PRESET_SECONDS[10][12] = {
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {8, 10, 12, 14, 21, 36, 51, 17, 12, 9, 8, 69},
    {13, 19, 25, 31, 55, 104, 152, 39, 23, 15, 11, 209},
    {17, 24, 31, 39, 67, 125, 182, 48, 29, 19, 15, 250},
    {40, 58, 76, 94, 166, 310, 454, 118, 70, 46, 34, 622},
    {52, 76, 100, 124, 220, 412, 604, 156, 92, 60, 44, 828},
    {71, 104, 137, 170, 302, 566, 829, 214, 126, 82, 60, 1138},
    {113, 167, 221, 275, 491, 923, 1354, 347, 203, 131, 95, 1859},
    {150, 222, 294, 366, 654, 1230, 1805, 462, 270, 174, 126, 2478},
    {296, 440, 584, 728, 1304, 2457, 3606, 920, 536, 344, 248, 4952},
};
// trunc(12 / rate * 6 + 4) for the presets' optimal bin of 12.
const int OPTIMAL_SECONDS[12] = {6, 8, 10, 12, 21, 38, 55, 15, 9, 6, 5, 76};

// CODES and CODE_NUMBERS pair up by index with filters 0..10: the text sFilterCode gives and the
// tool code iFilterFromToolCode maps back to the filter, so filter 0 is "04"/4 and filter 10 is
// "53"/53.
const char* const CODES[11] = {"04", "00", "01", "02", "03", "05", "06", "50", "51", "52", "53"};
const int CODE_NUMBERS[11] = {4, 0, 1, 2, 3, 5, 6, 50, 51, 52, 53};

} // namespace

// A fresh object is expected to have all four bins at zero, flip planes 0 and 1800, one flip,
// filter 8 and measurement type 1.
TEST(MeasurementSettings, defaultsAreThoseOfAFreshObject) {
    TMeasurementSettings m;
    const auto v = m.GetValues();
    EXPECT_EQ(v.Bin0 + v.Bin1 + v.Bin2 + v.Bin6, 0);
    EXPECT_EQ(v.FlipPlane0, 0);
    EXPECT_EQ(v.FlipPlane180, 1800);
    EXPECT_EQ(v.FlipCount, 1);
    EXPECT_EQ(v.Filter, 8);
    EXPECT_EQ(v.MeasurementType, 1);
}

TEST(MeasurementSettings, everyPresetUnderEveryFilterGivesTheWorkedOutTimes) {
    TSurveySettings survey;
    for (int preset = 0; preset <= 9; ++preset) {
        ASSERT_TRUE(survey.bSetMeasurementTimePreset(preset));
        for (int f = 0; f <= 11; ++f) {
            const int filter = f == 11 ? 11 : f;
            if (filter <= 10) {
                // Changing the filter is expected to keep the preset's bins and flip count, which
                // is why one table row holds for every filter.
                ASSERT_TRUE(survey.Measurement->bSetFilter(filter));
            }
            const auto v = survey.Measurement->GetValues();
            // Preset 0 has zero bins, so its row is trunc(0 + 4) = 4 under any rate; the other
            // rows follow the formula above the table with the rate of each filter.
            EXPECT_EQ(
                TMeasurementSettings::iMeasurementTimeSeconds(v.Bin0, v.Bin1, v.Bin2, v.FlipCount, filter),
                PRESET_SECONDS[preset][f])
                << "preset " << preset << " filter " << filter;
            if (filter <= 10) {
                EXPECT_EQ(survey.Measurement->iGetMeasurementTime(), PRESET_SECONDS[preset][f])
                    << "preset " << preset << " filter " << filter;
            }
            if (preset > 0) {
                EXPECT_EQ(TMeasurementSettings::iOptimalMeasurementTimeSeconds(v.Bin6, filter, f % 2 == 0),
                          OPTIMAL_SECONDS[f])
                    << "preset " << preset << " filter " << filter;
            }
        }
        // With the default filter every preset's parameters fall back into it.
        ASSERT_TRUE(survey.Measurement->bSetFilter(8));
        // Worked: preset 2 measures 23 s under filter 8, which lies in the 14..28 band that
        // iTimeToPreset maps to 2. The survey's seconds are then expected to be the preset's
        // nominal 15 s, not the measured 23.
        EXPECT_EQ(survey.iGetMeasurementTimePreset(), preset);
        EXPECT_EQ(survey.iGetMeasurementTimeSeconds(), TSurveySettings::iPresetSeconds(preset));
    }
}

// A read that mixed members of two sets would give a time equal to neither set. The loop below
// proves this for these two sets before any thread starts.
TEST(MeasurementSettings, measurementTimeComesFromOneSet_whileAnotherThreadSwitchesBetweenTwo) {
    // The five members the time is made of.
    struct Set {
        uint16_t bin0, bin1, bin2, flips, filter;
    };
    const Set sets[2] = {{10, 20, 30, 1, 0}, {400, 500, 600, 6, 6}};
    auto timeOf = [](const Set& s) {
        return TMeasurementSettings::iMeasurementTimeSeconds(s.bin0, s.bin1, s.bin2, s.flips, s.filter);
    };
    const int times[2] = {timeOf(sets[0]), timeOf(sets[1])};
    // Every mix of the two sets gives a time of its own, so a read that
    // mixed them cannot pass for either.
    for (unsigned mix = 1; mix < 31; ++mix) {
        auto pick = [&](int member, uint16_t Set::*field) { return sets[(mix >> member) & 1U].*field; };
        const Set mixed{pick(0, &Set::bin0), pick(1, &Set::bin1), pick(2, &Set::bin2), pick(3, &Set::flips),
                        pick(4, &Set::filter)};
        ASSERT_NE(timeOf(mixed), times[0]) << "mix " << mix;
        ASSERT_NE(timeOf(mixed), times[1]) << "mix " << mix;
    }

    // The test only sees a torn read if the reader can catch a half-applied set. The writer
    // therefore holds the settings' own mutex across all five assignments.
    TMeasurementSettings settings;
    // A whole set changes under one lock, as the settings windows apply it.
    auto apply = [&](const Set& s) {
        TMXLock lock(settings.GetMutex());
        settings.Bin0 = s.bin0;
        settings.Bin1 = s.bin1;
        settings.Bin2 = s.bin2;
        settings.FlipCount = s.flips;
        settings.Filter = s.filter;
    };
    // Starting from set 0 makes the first read equal times[0], which is the initial value of last,
    // so it is not counted as a switch.
    apply(sets[0]);
    std::atomic<bool> stop{false};
    // The writer starts at i = 1, so its first write is set 1 and every later write flips the set.
    // It runs until stop is set.
    std::thread writer([&] {
        for (unsigned i = 1; !stop.load(); ++i)
            apply(sets[i % 2]);
    });

    // Reads until they have seen the sets switch many times (bounded).
    constexpr int SWITCHES = 500;
    int switches = 0;
    int last = times[0];
    int reads = 0;
    int foreign = 0;
    int firstForeign = 0;
    const auto deadline = std::chrono::steady_clock::now() + kvtest::WAIT_LIMIT;
    while (switches < SWITCHES && std::chrono::steady_clock::now() < deadline) {
        const int time = settings.iGetMeasurementTime();
        ++reads;
        // A foreign time is counted and the first one kept for the failure message. It then skips
        // the switch logic, so it can neither count as a switch nor become last.
        if (time != times[0] && time != times[1]) {
            if (foreign++ == 0)
                firstForeign = time;
            continue;
        }
        if (time != last)
            ++switches;
        last = time;
    }
    // stop must be set before join, or the writer's loop would never end.
    stop.store(true);
    writer.join();

    EXPECT_EQ(foreign, 0) << "of " << reads << " reads, the first " << firstForeign << " s";
    EXPECT_GE(switches, SWITCHES) << "the writer hardly ran within the limit";
}

TEST(MeasurementSettings, filterTablesAndTheirInverse) {
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(TMeasurementSettings::sFilterCode(i), CODES[i]) << i;
        EXPECT_EQ(TMeasurementSettings::iFilterFromToolCode(CODE_NUMBERS[i]), i) << i;
    }
    // The rates are compared exactly, so filter 0 must return the literal 33.333. Indices outside
    // 0..10 fall back to 1.0 Hz and an empty code.
    EXPECT_EQ(TMeasurementSettings::dFilterRateHz(0), 33.333);
    EXPECT_EQ(TMeasurementSettings::dFilterRateHz(8), 12.5);
    EXPECT_EQ(TMeasurementSettings::dFilterRateHz(11), 1.0);
    EXPECT_EQ(TMeasurementSettings::dFilterRateHz(-1), 1.0);
    EXPECT_EQ(TMeasurementSettings::sFilterCode(11), "");
    EXPECT_EQ(TMeasurementSettings::sFilterCode(-1), "");
    // 7 and 8 are filter indices, not tool codes, and 49 and 54 lie just outside the 50..53 block;
    // all of them are expected to map to 9999.
    for (int unknown : {7, 8, 49, 54, -1, 9999})
        EXPECT_EQ(TMeasurementSettings::iFilterFromToolCode(unknown), 9999) << unknown;
}

TEST(MeasurementSettings, settersRefuseOutOfRangeAndKeepTheOldValue) {
    TMeasurementSettings m;
    // Filter 11 is refused and the default 8 stays. The accepted filter 10 is expected to give the
    // text code "53".
    EXPECT_FALSE(m.bSetFilter(11));
    EXPECT_EQ(m.iGetFilter(), 8);
    EXPECT_TRUE(m.bSetFilter(10));
    EXPECT_EQ(m.iGetFilter(), 10);
    EXPECT_EQ(m.sGetFilterCode(), "53");
    EXPECT_FALSE(m.bSetMeasurementType(4));
    EXPECT_TRUE(m.bSetMeasurementType(3));
    EXPECT_EQ(m.GetValues().MeasurementType, 3);

    ASSERT_TRUE(m.bSetBins(1, 2, 3, 4));
    // One unparsable text refuses the whole call, so no bin takes a new value and Bin0 stays 1
    // instead of 10.
    EXPECT_FALSE(m.bSetBinsFromText("10", "20", "x", "40"));
    auto v = m.GetValues();
    EXPECT_EQ(v.Bin0, 1);
    EXPECT_EQ(v.Bin2, 3);
    EXPECT_TRUE(m.bSetBinsFromText("10", " 20", "30", "65537"));
    v = m.GetValues();
    EXPECT_EQ(v.Bin1, 20);
    EXPECT_EQ(v.Bin6, 1); // cut to 16 bits
    // A fractional text is refused and the flip count keeps its value of 1.
    EXPECT_FALSE(m.bSetFlipCountFromText("2.5"));
    EXPECT_EQ(m.GetValues().FlipCount, 1);
    EXPECT_TRUE(m.bSetFlipCountFromText("7"));
    EXPECT_EQ(m.GetValues().FlipCount, 7);
}

TEST(MeasurementSettings, unknownReportedFilterIsKeptAsUnknown) {
    TMeasurementSettings m;
    // Tool code 52 maps to filter 9. Code 7 is no tool code, so the filter becomes UNKNOWN_FILTER
    // and its text code is empty.
    m.vSetReportedFilterCode(52);
    EXPECT_EQ(m.iGetFilter(), 9);
    m.vSetReportedFilterCode(7);
    EXPECT_EQ(m.iGetFilter(), TMeasurementSettings::UNKNOWN_FILTER);
    EXPECT_EQ(m.sGetFilterCode(), "");
}

TEST(MeasurementSettings, presetsAndTheirBoundaries) {
    const struct {
        int seconds, preset;
    } cases[] = {{-5, 0},  {4, 0},   {5, 1},   {13, 1},  {14, 2},  {28, 2},    {29, 3},
                 {45, 3},  {46, 4},  {74, 4},  {75, 5},  {109, 5}, {110, 6},   {149, 6},
                 {150, 7}, {209, 7}, {210, 8}, {359, 8}, {360, 9}, {100000, 9}};
    // The cases pair the lowest and highest seconds of each preset's band. Anything at or below 4
    // s maps to 0, and anything from 360 s up maps to 9.
    for (const auto& c : cases)
        EXPECT_EQ(TSurveySettings::iTimeToPreset(c.seconds), c.preset) << c.seconds << " s";
    // Preset 0 and the out-of-range preset 12 both give 0 nominal seconds.
    EXPECT_EQ(TSurveySettings::iPresetSeconds(0), 0);
    EXPECT_EQ(TSurveySettings::iPresetSeconds(2), 15);
    EXPECT_EQ(TSurveySettings::iPresetSeconds(9), 480);
    EXPECT_EQ(TSurveySettings::iPresetSeconds(12), 0);
    // Worked: bins 4, 4 and 42 with six flips under filter 8 (12.5 Hz) give 50 / 12.5 * 2 * 6 + 6
    // * 3.1 + 4 = 70.6. That truncates to 70, which is in preset 4's band 46..74.
    EXPECT_EQ(TSurveySettings::iPresetOf(4, 4, 42, 6, 8), 4); // 70.6 s truncates to 70

    TSurveySettings survey;
    ASSERT_TRUE(survey.Measurement->bSetFilter(3));
    survey.Measurement->vSetFlipPlanes(100, 1700);
    // Presets outside 0..9 are refused. Preset 0 zeroes every bin and the flip count.
    EXPECT_FALSE(survey.bSetMeasurementTimePreset(10));
    EXPECT_FALSE(survey.bSetMeasurementTimePreset(-1));
    EXPECT_TRUE(survey.bSetMeasurementTimePreset(0));
    const auto v = survey.Measurement->GetValues();
    EXPECT_EQ(v.Bin0 + v.Bin1 + v.Bin2 + v.Bin6 + v.FlipCount, 0);
    EXPECT_EQ(v.Filter, 3); // filter and flip planes stay
    EXPECT_EQ(v.FlipPlane0, 100);
    EXPECT_EQ(v.FlipPlane180, 1700);
}

TEST(MeasurementSettings, iniRoundTripAndLoadClamps) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("m.ini"));
    TMeasurementSettings a;
    a.bSetBins(4, 5, 6, 7);
    a.vSetFlipCount(48);
    // Saving writes exactly these five keys in this order. It does not write the filter or the
    // flip planes.
    a.vSaveIni(ini);
    EXPECT_EQ(ini.readSection("Measurement"),
              (std::vector<std::string>{"Bin0", "Bin1", "Bin2", "Bin6", "FlipCount"}));

    TMeasurementSettings b;
    b.vLoadIni(ini);
    const auto v = b.GetValues();
    EXPECT_EQ(v.Bin0, 4);
    EXPECT_EQ(v.Bin1, 5);
    EXPECT_EQ(v.Bin2, 6);
    EXPECT_EQ(v.Bin6, 7);
    EXPECT_EQ(v.FlipCount, 48);

    // Missing keys keep the current values.
    plat::IniFile empty(dir.file("empty.ini"));
    // A file lacking the keys leaves every value as it was.
    b.vLoadIni(empty);
    EXPECT_EQ(b.GetValues().FlipCount, 48);

    // Values typed into the file are held to what the tool's fields take.
    ini.writeInteger("Measurement", "FlipCount", 5000);
    ini.writeInteger("Measurement", "Bin0", -3);
    ini.writeInteger("Measurement", "Bin1", 70000);
    // Out-of-range file values are clamped rather than wrapped: 5000 flips becomes 999, -3 becomes
    // 0 and 70000 becomes 65535.
    b.vLoadIni(ini);
    EXPECT_EQ(b.GetValues().FlipCount, 999);
    EXPECT_EQ(b.GetValues().Bin0, 0);
    EXPECT_EQ(b.GetValues().Bin1, 65535);
}
