/*
 * Checks formatDateTime's tokens and serial date values, which count days from 1899-12-30 with the
 * time of day as the fraction. It also checks the conversion back to std::tm and the local and UTC
 * conversions. A scoped time zone and a manual clock keep the results independent of the machine.
 */
#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <ctime>
#include <string>

using namespace plat;

namespace {

std::tm makeTm(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // tm_isdst -1 means daylight saving is unknown, left for the library to decide.
    t.tm_isdst = -1;
    return t;
}

struct FmtCase {
    const char* fmt;
    const char* text;
};

TEST(FormatDateTime, TokenTable) {
    const std::tm t = makeTm(2022, 7, 21, 14, 3, 7);
    const FmtCase cases[] = {
        {"yy/mm/dd hh:nn:ss", "22/07/21 14:03:07"},
        {"yy-mm-dd hhmm", "22-07-21 1403"},
        {"yyyy-mm-dd hhmmss", "2022-07-21 140307"},
        {"mmm dd yyyy','hh:nn:ss", "Jul 21 2022,14:03:07"},
        {"YY-mm-dd", "22-07-21"},
        {"yy-mm-dd", "22-07-21"},
        {"hh:mm", "14:03"},
        {"d/m/yyyy h:n:s", "21/7/2022 14:3:7"},
        {"hh:nn:ss.zzz", "14:03:07.046"},
        {"\"at\" hh 'mm' mm", "at 14 mm 03"},
        {"mmmm dddd ddd", "July Thursday Thu"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(c.fmt, t, 46), c.text) << "format '" << c.fmt << "'";
}

TEST(DateTimeValue, EpochAndKnownDays) {
    EXPECT_DOUBLE_EQ(dateTimeFromTm(makeTm(1899, 12, 30, 0, 0, 0)), 0.0);
    EXPECT_DOUBLE_EQ(dateTimeFromTm(makeTm(1970, 1, 1, 0, 0, 0)), 25569.0);
    EXPECT_DOUBLE_EQ(dateTimeFromTm(makeTm(2022, 7, 21, 12, 0, 0)), 44763.5);
    // The fraction is taken away from a negative day: -1.25 is day -1 (1899-12-29) at 06:00,
    // written as -(1 + 0.25) rather than -1 + 0.25.
    EXPECT_DOUBLE_EQ(dateTimeFromTm(makeTm(1899, 12, 29, 6, 0, 0)), -1.25);

    int ms = -1;
    const std::tm t = tmFromDateTime(dateTimeFromTm(makeTm(2022, 7, 21, 14, 3, 7), 46), &ms);
    EXPECT_EQ(t.tm_year, 122);
    EXPECT_EQ(t.tm_mon, 6);
    EXPECT_EQ(t.tm_mday, 21);
    EXPECT_EQ(t.tm_hour, 14);
    EXPECT_EQ(t.tm_min, 3);
    EXPECT_EQ(t.tm_sec, 7);
    // tm_wday 4 is Thursday, counting Sunday as 0; tm_year is offset by 1900 and tm_mon is
    // 0-based.
    EXPECT_EQ(t.tm_wday, 4);
    EXPECT_EQ(ms, 46);

    // Leap day and a last millisecond of a day that must not round into the next.
    EXPECT_EQ(formatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dateTimeFromTm(makeTm(2024, 2, 29, 23, 59, 59), 999)),
              "2024-02-29 23:59:59.999");
    EXPECT_EQ(formatDateTime("yyyy-mm-dd", dateTimeFromTm(makeTm(1899, 12, 29, 6, 0, 0))), "1899-12-29");
}

TEST(DateTimeValue, LocalConversionsFollowTimeZone) {
    kvtest::ScopedTimeZone tz("XXX-2"); // two hours east of UTC, no daylight saving
    const int64_t t = 1658412187;       // 2022-07-21 14:03:07 UTC
    EXPECT_EQ(utcOffsetSeconds(t), -7200);
    const std::tm local = localTime(t);
    EXPECT_EQ(formatDateTime("yyyy-mm-dd hh:nn:ss", local), "2022-07-21 16:03:07");
    EXPECT_EQ(formatDateTime("hh:nn", utcTime(t)), "14:03");
    EXPECT_EQ(unixFromLocal(local), t);
    EXPECT_EQ(unixFromDateTimeLocal(dateTimeFromUnixLocal(t)), t);

    // While scoped lives, now() reads clk; 1658412187046 ms is the timestamp above plus 46 ms,
    // shown as local time.
    ManualClock clk(1000, 1658412187046LL);
    ScopedClock scoped(clk);
    EXPECT_EQ(formatDateTime("yy/mm/dd hh:nn:ss.zzz", now()), "22/07/21 16:03:07.046");
}

TEST(DateTimeValue, OffsetCarriesDaylightSaving) {
    // By the POSIX rule, CEST runs from the last Sunday of March at 02:00 to the last Sunday of
    // October at 03:00.
    kvtest::ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(utcOffsetSeconds(1658412187), -7200); // July: summer time
    EXPECT_EQ(utcOffsetSeconds(1642766400), -3600); // January
}

} // namespace
