// Base station: run-type classification, time texts, JSON keys old and new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "DeviceLibrary/SurveyData/BaseStation.h"
#include "DeviceLibrary/SurveyData/DataChangeTracker.h"
#include "Platform/Clock.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

// A default station has unset depth and course length, zero offset, time and number, and reads In
// Run. A station built from a timestamp reads Bottom.
TEST(BaseStation, construction_defaultsAndRunType) {
    TBaseStation def;
    EXPECT_TRUE(TBaseStation::bIsUnsetDepth(def.dGetDepth()));
    EXPECT_TRUE(TBaseStation::bIsUnsetDepth(def.dGetCourseLength()));
    EXPECT_EQ(def.dGetDepthOffset(), 0);
    EXPECT_EQ(def.iGetTimestamp(), 0);
    EXPECT_EQ(def.iGetStationNumber(), 0);
    EXPECT_EQ(def.GetRunType(), rtInRun);

    TBaseStation timed(1700000000);
    EXPECT_EQ(timed.iGetTimestamp(), 1700000000);
    EXPECT_EQ(timed.GetRunType(), rtBottom);
    EXPECT_EQ(timed.sGetRunType(), "Bottom");
}

TEST(BaseStation, unsetDepthTolerance) {
    // The unset check allows a tolerance of about 1e-6 around UNSET_DEPTH: adding 0.0000009 still
    // counts as unset, adding 0.0000011 does not. dDepthOrZero turns the unset value into 0.
    EXPECT_TRUE(TBaseStation::bIsUnsetDepth(3535.5353));
    EXPECT_TRUE(TBaseStation::bIsUnsetDepth(3535.5353 + 0.0000009));
    EXPECT_FALSE(TBaseStation::bIsUnsetDepth(3535.5353 + 0.0000011));
    EXPECT_EQ(TBaseStation::dDepthOrZero(3535.5353), 0);
    EXPECT_EQ(TBaseStation::dDepthOrZero(12.0), 12.0);

    TBaseStation s;
    // Measured depth is the depth minus the offset: 100 - 2.5 = 97.5. With the depth unset, it is
    // 0.
    EXPECT_EQ(s.dGetMeasuredDepth(), 0);
    s.vSetDepth(100);
    s.vSetDepthOffset(2.5);
    EXPECT_EQ(s.dGetMeasuredDepth(), 97.5);
}

TEST(BaseStation, runTypeTexts) {
    // Indices 0 to 5 give the texts in order, with both 4 and 5 reading Bottom. The index -1,
    // outside the table, also reads Bottom.
    const char* texts[] = {"In Run", "Out Run", "*In Run*", "*Out Run*", "Bottom", "Bottom"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TBaseStation::sGetRunTypeText(i), texts[i]) << i;
    EXPECT_EQ(TBaseStation::sGetRunTypeText(-1), "Bottom");
}

struct RunTypeCase {
    double depth;
    int32_t time;
    TRunType expected;
    const char* what;
};

TEST(BaseStation, vSetRunType_table) {
    // First point (t 100, 10 m), bottom (t 500, 900 m), last (t 900, 20 m).
    const TReferencePoint first{100, 10.0}, bottom{500, 900.0}, last{900, 20.0};
    // The cases show the rules. A depth within 0.1 of the bottom depth is Bottom at any time. Near
    // the first depth, the run is *In Run* before the bottom time and Out Run from it on. Near the
    // last depth, it is *Out Run* at or after the bottom time and In Run before it. Anywhere else,
    // the side of the bottom time decides between In Run and Out Run.
    const RunTypeCase cases[] = {
        {900.0, 300, rtBottom, "at the bottom depth"},
        {899.95, 700, rtBottom, "within 0.1 of the bottom depth"},
        {899.8999999, 300, rtInRun, "0.1000001 from the bottom depth"},
        {10.05, 200, rtInRunStar, "near the first depth before the bottom time"},
        {10.05, 500, rtOutRun, "near the first depth at the bottom time"},
        {20.0, 600, rtOutRunStar, "near the last depth after the bottom time"},
        {20.0, 500, rtOutRunStar, "near the last depth at the bottom time"},
        {20.0, 499, rtInRun, "near the last depth before the bottom time"},
        {450.0, 499, rtInRun, "between, before the bottom time"},
        {450.0, 501, rtOutRun, "between, after the bottom time"},
    };
    // A fresh station is built for each case, so no run type carries over from the case before.
    for (const auto& c : cases) {
        TBaseStation s(c.time);
        s.vSetDepth(c.depth);
        s.vSetRunType(first, bottom, last);
        EXPECT_EQ(s.GetRunType(), c.expected) << c.what;
    }
}

TEST(BaseStation, vSetRunType_nearIsInclusive) {
    TBaseStation s(300);
    s.vSetDepth(0.0);
    // The nearness bound is inclusive: a distance of 0.1 still counts as the bottom.
    s.vSetRunType({100, 50.0}, {500, 0.1}, {900, 20.0}); // exactly 0.1 apart
    EXPECT_EQ(s.GetRunType(), rtBottom);
    s.vSetRunType({100, 50.0}, {500, 0.1000001}, {900, 20.0});
    EXPECT_EQ(s.GetRunType(), rtInRun);
}

TEST(BaseStation, vSetRunType_unsetDepthCountsAsZero) {
    TBaseStation s(300);
    // With no depth set, the depth is taken as 0. That is within 0.1 of the bottom's 0.05, so the
    // run is Bottom. For t, 0 equals the first point's depth and 300 comes before the bottom time,
    // so the run is *In Run*.
    s.vSetRunType({100, 10.0}, {500, 0.05}, {900, 20.0});
    EXPECT_EQ(s.GetRunType(), rtBottom);
    TBaseStation t(300);
    t.vSetRunType({100, 0.0}, {500, 900.0}, {900, 20.0});
    EXPECT_EQ(t.GetRunType(), rtInRunStar);
}

TEST(BaseStation, timeText) {
    // At timestamp 20000 the text is empty, while 20001 is written out.
    TBaseStation s(20000);
    s.vSetStationTimeOffset(0);
    EXPECT_EQ(s.sGetTimeText("%y-%m-%d"), "");
    s.vSetTimestamp(20001);
    // 20001 seconds with a zero offset is 5 h 33 min 21 s. The time of day follows the date
    // written in the given format.
    EXPECT_EQ(s.sGetTimeText("%Y-%m-%d"), "1970-01-01 05:33:21");
    // 2022-07-21 14:03:07 UTC made at UTC+2 (offset -7200) shows 16:03:07.
    s.vSetTimestamp(1658412187);
    s.vSetStationTimeOffset(-7200);
    EXPECT_EQ(s.sGetTimeText("%y-%m-%d"), "22-07-21 16:03:07");
}

TEST(BaseStation, timeOffset_followsTheTimeZoneAndDaylightSaving) {
    // The manual clock is fixed, so the offset depends only on the time zone, which is set inside
    // each block for the checks there.
    plat::ManualClock clock(0, 1658412187000LL); // July: summer time in Europe
    plat::ScopedClock scoped(clock);
    {
        kvtest::ScopedTimeZone tz("UTC");
        EXPECT_EQ(TBaseStation::iGetTimeOffset(), 0);
        EXPECT_EQ(TBaseStation::sGetTimeOffsetText(), "0");
    }
    {
        kvtest::ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
        // The offset is the negated number of seconds east of UTC: -7200 in summer time and -3600
        // in winter. The text form has the opposite sign, and a new station takes the current
        // offset.
        EXPECT_EQ(TBaseStation::iGetTimeOffset(), -7200);
        EXPECT_EQ(TBaseStation::sGetTimeOffsetText(), "7200");
        EXPECT_EQ(TBaseStation(5).iGetStationTimeOffset(), -7200);
        clock.setUnixMs(1672531200000LL); // January
        EXPECT_EQ(TBaseStation::iGetTimeOffset(), -3600);
    }
}

TEST(BaseStation, json_writesEveryNumberAsAStringInOrder) {
    TBaseStation s(1700000001);
    s.vSetDepthAndCourseLength(1234.5, 30.25);
    s.vSetDepthOffset(-0.5);
    s.vSetStationTimeOffset(-7200);
    s.vSetStationNumber(17);
    // The output must not depend on the decimal separator. Under both '.' and ',', every number is
    // written as a dot-decimal string, and the keys come in this order.
    for (char sep : {'.', ','}) {
        plat::ScopedDecimalSeparator scoped(sep);
        plat::JsonObject obj;
        s.vWriteJSON(obj);
        EXPECT_EQ(obj.toString(), R"({"Depth":"1234.5","DepthOffset":"-0.5","CourseLength":"30.25",)"
                                  R"("Timestamp":"1700000001","TimeOffset":"-7200","StationNumber":"17"})")
            << sep;
    }
}

TEST(BaseStation, json_roundTrip) {
    TBaseStation s(1700000001);
    // A depth with 15 significant digits and an unset course length both have to survive the text
    // round trip exactly for operator== to hold.
    s.vSetDepthAndCourseLength(1234.56789012345, TBaseStation::UNSET_DEPTH);
    s.vSetDepthOffset(0.1);
    s.vSetStationTimeOffset(3600);
    s.vSetStationNumber(-3);
    s.vSetRunType(rtInRun); // the run type is not stored and reads as In Run
    plat::JsonObject obj;
    s.vWriteJSON(obj);
    auto back = plat::parseJsonObject(obj.toString());
    TBaseStation r(back.get());
    EXPECT_EQ(r, s);
}

// The new keys win when their values parse. A value that does not parse falls back to the older
// key with a space, plain JSON numbers are accepted too, and a missing key gives 0.
TEST(BaseStation, json_olderKeysAndFallbacks) {
    const struct {
        const char* json;
        double courseLength;
        int32_t number;
    } cases[] = {
        {R"({"Course Length":"12.5","Station Number":"4"})", 12.5, 4},
        {R"({"CourseLength":"7.5","Course Length":"12.5","StationNumber":"5","Station Number":"4"})", 7.5, 5},
        {R"({"CourseLength":7.5,"StationNumber":5})", 7.5, 5},
        {R"({"CourseLength":"x","Course Length":"12.5","StationNumber":"x","Station Number":"4"})", 12.5, 4},
        // A file written under a decimal comma: the older key when present,
        // otherwise the value itself.
        {R"({"CourseLength":"12,5","Course Length":"3,5"})", 3.5, 0},
        {R"({"CourseLength":"12,5"})", 12.5, 0},
        {R"({})", 0, 0},
    };
    for (const auto& c : cases) {
        auto obj = plat::parseJsonObject(c.json);
        TBaseStation s(obj.get());
        EXPECT_DOUBLE_EQ(s.dGetCourseLength(), c.courseLength) << c.json;
        EXPECT_EQ(s.iGetStationNumber(), c.number) << c.json;
        EXPECT_EQ(s.GetRunType(), rtInRun) << c.json;
    }
}

// Until the first change, both the time and the tick read 1, not the clock. vSetChanged then takes
// seconds from the clock's millisecond Unix time (1700000000000 ms gives 1700000000 s) and the
// tick from its 5000.
TEST(DataChangeTracker, stampsOneUntilChanged) {
    plat::ManualClock clock(5000, 1700000000000LL);
    plat::ScopedClock scoped(clock);
    TDataChangeTracker t;
    EXPECT_EQ(t.iGetChangeTime(), 1);
    EXPECT_EQ(t.iGetChangeTick(), 1u);
    EXPECT_FALSE(t.bIsChanged());
    t.vSetChanged();
    EXPECT_EQ(t.iGetChangeTime(), 1700000000);
    EXPECT_EQ(t.iGetChangeTick(), 5000u);
    EXPECT_TRUE(t.bIsChanged());
}

} // namespace
