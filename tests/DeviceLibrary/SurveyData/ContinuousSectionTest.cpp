// Continuous section: move start and end from the depth steps, depth ranges
// and lengths, reference priority, lookups and the export lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLibrary/SurveyData/ContinuousSection.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "SurveyTestData.h"

using namespace surveytest;

namespace {

// U is the unset-depth marker; the move cases expect it to count as depth 0.
constexpr double U = TBaseStation::UNSET_DEPTH;

/// Stations at times 1, 2, 3, ... with the given depths.
TContinuousSection sectionWithDepths(const std::vector<double>& depths) {
    TContinuousSection section;
    // Times start at 1, so timeAt can use 0 to mean no station. Every station gets section index
    // 7.
    int32_t t = 0;
    for (double d : depths)
        section.vAddStation(contStation(++t, 7, d));
    return section;
}

/// Time of the station at the position, 0 for none.
int32_t timeAt(const TContinuousSection& s, TContinuousSection::TStationMap::const_iterator it) {
    // The end iterator maps to 0, which no station made by sectionWithDepths can have.
    return it == s.GetStations().end() ? 0 : it->second.iGetTimestamp();
}

struct MoveCase {
    const char* name;
    std::vector<double> depths;
    // Each of these is a station time, or 0 for no station.
    int32_t moveStart, moveStartSkipping, moveEnd; // station times, 0 = none
    // For the empty section, rangeFirst and rangeLast are -999.
    double rangeFirst, rangeLast, length;
    size_t moving;
    bool inRun;
};

// In "steps in the middle", the 0.05 and 0.02 steps count as rest. The move therefore runs from
// time 2 (100.05) to time 4 (101.0), and the range covers those depths. The length, 1.02, is the
// last depth minus the first (101.02 − 100.0). When no step counts ("never steps"), the range
// falls back to the first and last depths, and the length is 0. A lone station is expected to
// count as one moving station.
const MoveCase MOVE_CASES[] = {
    {"steps in the middle", {100.0, 100.05, 100.5, 101.0, 101.02}, 2, 2, 4, 100.05, 101.0, 1.02, 3, true},
    {"rest, move, rest", {10, 10, 20, 20}, 2, 2, 3, 10, 20, 10, 2, true},
    {"never steps", {50.0, 50.05, 50.1, 50.12}, 0, 0, 0, 50.0, 50.12, 0, 0, true},
    {"single station", {42.0}, 0, 0, 0, 42.0, 42.0, 0, 1, true},
    {"empty", {}, 0, 0, 0, -999, -999, 0, 0, true},
    {"unset depth counts as 0", {U, 5.0}, 1, 1, 2, 0, 5.0, 5.0, 2, true},
    {"unset station steps to the next set depth", {5.0, U, 5.05, 9.0}, 1, 2, 4, 5.0, 9.0, 4.0, 4, true},
};

} // namespace

TEST(ContinuousSection, moveStartEndRangeAndLength) {
    for (const MoveCase& c : MOVE_CASES) {
        SCOPED_TRACE(c.name);
        // None of these cases sets a run type, and every one expects bIsInRun to be true.
        const TContinuousSection s = sectionWithDepths(c.depths);
        EXPECT_EQ(timeAt(s, s.GetMoveStart()), c.moveStart);
        EXPECT_EQ(timeAt(s, s.GetMoveStartSkippingUnset()), c.moveStartSkipping);
        EXPECT_EQ(timeAt(s, s.GetMoveEnd()), c.moveEnd);
        const auto [first, last] = s.GetDepthRange();
        EXPECT_DOUBLE_EQ(first, c.rangeFirst);
        EXPECT_DOUBLE_EQ(last, c.rangeLast);
        EXPECT_NEAR(s.dGetLength(), c.length, 1e-12);
        EXPECT_EQ(s.GetMovingStations().size(), c.moving);
        EXPECT_EQ(s.bIsInRun(), c.inRun);
    }
}

TEST(ContinuousSection, inRunFollowsTheFirstStationsRunType) {
    const struct {
        TRunType runType;
        bool inRun;
    } cases[] = {
        {rtInRun, true}, {rtInRunStar, true}, {rtOutRun, false}, {rtOutRunStar, false}, {rtBottom, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runType);
        TContinuousSection s = sectionWithDepths({10, 20, 30});
        // Only the first station's run type is changed, which shows that it alone decides: rtInRun
        // and rtInRunStar count as in-run, and rtOutRun, rtOutRunStar and rtBottom do not.
        s.GetStations().begin()->second.vSetRunType(c.runType);
        EXPECT_EQ(s.bIsInRun(), c.inRun);
    }
    // Without moving stations the run type does not matter.
    TContinuousSection resting = sectionWithDepths({10, 10});
    resting.GetStations().begin()->second.vSetRunType(rtOutRun);
    EXPECT_TRUE(resting.bIsInRun());
}

TEST(ContinuousSection, addingKeepsTheFirstStationOfATime) {
    TContinuousSection s;
    s.vAddStation(contStation(100, 3, 1.0));
    // A second station at an existing time is dropped, so the count stays 1 and the depth stays
    // 1.0.
    s.vAddStation(contStation(100, 3, 2.0));
    ASSERT_EQ(s.iGetCount(), 1u);
    EXPECT_EQ(s.GetStation(100).dGetDepth(), 1.0);
    EXPECT_EQ(s.iGetFirstTimestamp(), 100);
    EXPECT_EQ(s.iGetSectionIndex(), 3);

    // A section with no stations reports -1 as its first timestamp and 0xFFFF as its index.
    const TContinuousSection empty;
    EXPECT_EQ(empty.iGetFirstTimestamp(), -1);
    EXPECT_EQ(empty.iGetSectionIndex(), 0xFFFF);

    // try/catch rather than EXPECT_THROW, so that the message text can be checked as well as the
    // type.
    try {
        s.GetStation(1234567);
        FAIL() << "no error for a missing station";
    } catch (const plat::EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Cont Station at timestamp 1234567 not found. Internal Error.");
    }
}

// The cases show these rules. A manual start blocks any later north-seeking start or end. An end
// on the start's key replaces the start with the end's type and leaves no end. A start on the
// end's key clears the end. A manual start replaces a continuous one. Unset references are crtNone
// with key -1.
TEST(ContinuousSection, referencePriority) {
    // clang-format off
    struct Step {
        bool start;
        int32_t key;
        TContRefType type;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        TContRefType startType;
        int32_t startKey;
        TContRefType endType;
        int32_t endKey;
    } cases[] = {
        {"both set",                                      {{true, 10, crtNorthSeeking}, {false, 20, crtNorthSeeking}},                          crtNorthSeeking, 10, crtNorthSeeking, 20},
        {"manual start refuses north-seeking start",      {{true, 1, crtManual}, {true, 10, crtNorthSeeking}},                                  crtManual,       1,  crtNone,         -1},
        {"manual start refuses north-seeking end",        {{true, 1, crtManual}, {false, 10, crtNorthSeeking}},                                 crtManual,       1,  crtNone,         -1},
        {"end on the start's key becomes the only start", {{true, 10, crtNorthSeeking}, {false, 10, crtManual}},                                crtManual,       10, crtNone,         -1},
        {"start on the end's key clears the end",         {{true, 10, crtContinuous}, {false, 20, crtContinuous}, {true, 20, crtNorthSeeking}}, crtNorthSeeking, 20, crtNone,         -1},
        {"continuous start replaced by manual",           {{true, 5, crtContinuous}, {true, 6, crtManual}},                                     crtManual,       6,  crtNone,         -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TContinuousSection s;
        for (const Step& step : c.steps) {
            if (step.start)
                s.vSetStartReference(step.key, step.type);
            else
                s.vSetEndReference(step.key, step.type);
        }
        EXPECT_EQ(s.GetStartRefType(), c.startType);
        EXPECT_EQ(s.iGetStartRefKey(), c.startKey);
        EXPECT_EQ(s.GetEndRefType(), c.endType);
        EXPECT_EQ(s.iGetEndRefKey(), c.endKey);
    }
}

TEST(ContinuousSection, surveyLogStationsOfValidUpdatesWithTheCorrectedAttitude) {
    TContinuousSection s;
    s.vAddStation(contStation(10, 1, 100.0, rad(30), rad(20), rad(10)));
    // false makes this update invalid, so it is expected to be left out of the survey log.
    s.vAddStation(contStation(20, 1, 110.0, rad(30), rad(20), rad(10), false));
    TContinuousStation corrected = contStation(30, 1, 120.0, rad(30), rad(20), rad(10));
    // The absolute azimuth is added to the raw one: 30° + 45° gives the expected 75°.
    corrected.vSetAbsoluteAz(rad(45));
    s.vAddStation(corrected);

    const std::vector<TSurveyLogStation> log = s.GetSurveyLogStations();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].GetSourceType(), slsContinuous);
    EXPECT_EQ(log[0].iGetSourceIndex(), 10);
    EXPECT_EQ(log[0].dGetDepth(), 100.0);
    EXPECT_NEAR(log[0].dGetAzimuth(), rad(30), 1e-6);
    EXPECT_NEAR(log[0].dGetInclination(), rad(20), 1e-6);
    EXPECT_NEAR(log[0].dGetGravTF(), rad(10), 1e-6);
    EXPECT_FALSE(log[0].bHasAzimManual());
    EXPECT_EQ(log[1].iGetSourceIndex(), 30);
    EXPECT_NEAR(log[1].dGetAzimuth(), rad(75), 1e-6);
}

TEST(ContinuousSection, exportLinesKeepTheirPointInEveryNumberFormat) {
    // With a comma as the decimal separator, the export is still expected to use points. Fields
    // are zero-padded to "000.00": 123.456 becomes 123.46 and 45.5 becomes 045.50.
    plat::ScopedDecimalSeparator comma(',');
    TContinuousSection s;
    s.vAddStation(contStation(15000, 1, 5.0, rad(123.456), rad(45.5), rad(7.25)));

    TTimeTextList lines;
    s.vAddProcessedLines(lines);
    ASSERT_EQ(lines.size(), 1u);
    // Time 15000 is too early for a date; the quality of the test update is 0.25.
    const std::string gyroTF =
        plat::formatFloat("000.00", s.GetStation(15000).GetRawAttitude().dGetGyroToolface(), '.');
    EXPECT_EQ(lines.begin()->second, ",123.46,045.50,007.25," + gyroTF + ",000.25,Continuous");

    // An empty update has the quality -1.
    const std::string noQuality = TContinuousSection::sGetProcessedLine(TContinuousStation());
    // The tail ",-001.00,Continuous" is 19 characters: 9 for the quality field and 10 for the
    // source name.
    EXPECT_EQ(noQuality.substr(noQuality.size() - 19), ",-001.00,Continuous") << noQuality;

    TTimeTextList packets;
    s.vAddPacketTexts(packets);
    ASSERT_EQ(packets.size(), 1u);
    // Packet texts are keyed by station time, with one text per station.
    EXPECT_EQ(packets.begin()->first, 15000);
    EXPECT_EQ(packets.begin()->second, s.GetStation(15000).sGetPacketHex());
}

TEST(ContinuousSection, writesOneObjectPerStationInTimeOrder) {
    TContinuousSection s;
    // The stations are added out of time order, yet the JSON array is expected in time order. Each
    // element must also read back into a TContinuousStation.
    s.vAddStation(contStation(30, 1, 3.0));
    s.vAddStation(contStation(10, 1, 1.0));
    plat::JsonArray array;
    s.vWriteJSON(array);
    ASSERT_EQ(array.count(), 2u);
    EXPECT_EQ(TContinuousStation(array.get(0)).iGetTimestamp(), 10);
    EXPECT_EQ(TContinuousStation(array.get(1)).iGetTimestamp(), 30);
}
