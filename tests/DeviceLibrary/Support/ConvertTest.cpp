/*
 * Checks the unit conversion and number formatting helpers against fixed cases. Lengths are held
 * in meters and shown as meters or feet depending on a metric flag, and weights convert the same
 * way. Fixed formatting follows the platform decimal separator, and rounding goes to a given
 * number of places.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DeviceLibrary/Support/Convert.h"
#include "Platform/Text.h"

namespace {

TEST(Convert, lengthUnitAndConversions) {
    EXPECT_EQ(sGetLengthUnit(true), "m");
    EXPECT_EQ(sGetLengthUnit(false), "ft");
    EXPECT_NEAR(dToMeters(3.2808398950132, false), 1.0, 1e-15);
    EXPECT_EQ(dToMeters(12.5, true), 12.5);
    // 100 feet giving 30.48 meters fixes the foot at 0.3048 m. With metric set to true, the value
    // passes through unchanged.
    EXPECT_NEAR(dToMeters(100.0, false), 30.48, 1e-12);
    EXPECT_NEAR(dToKilograms(2.2046226218488, false), 1.0, 1e-15);
    EXPECT_EQ(dToKilograms(7.0, true), 7.0);
}

TEST(Convert, formatLengthTable) {
    struct Case {
        double meters;
        int digits;
        bool metric;
        bool withUnit;
        int precision;
        const char* expect;
    };
    // 10 m shows as 32.81 ft at two digits, whatever the precision. The last row expects the value
    // to be cut to 4 significant digits first (1234.5678 becomes 1235) and then printed with 2
    // decimals.
    const Case cases[] = {
        {10.0, 2, false, true, 7, "32.81 ft"},     {10.0, 2, false, true, 15, "32.81 ft"},
        {10.0, 2, true, true, 15, "10.00 m"},      {10.0, 3, true, false, 15, "10.000"},
        {0.0, 2, false, false, 8, "0.00"},         {-1.5, 1, true, true, 8, "-1.5 m"},
        {1234.5678, 2, true, false, 4, "1235.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sFormatLength(c.meters, c.digits, c.metric, c.withUnit, c.precision), c.expect)
            << c.meters << " digits " << c.digits << " metric " << c.metric << " precision " << c.precision;
}

TEST(Convert, formatFixed_usesTheUserSeparator) {
    EXPECT_EQ(sFormatFixed(180.0, 1, 8), "180.0");
    EXPECT_EQ(sFormatFixed(2.34567, 3, 8), "2.346");
    // The separator stays ',' until the guard leaves scope, and length formatting uses it too.
    plat::ScopedDecimalSeparator comma(',');
    EXPECT_EQ(sFormatFixed(180.0, 1, 8), "180,0");
    EXPECT_EQ(sFormatLength(10.0, 2, false, true, 7), "32,81 ft");
}

TEST(Convert, roundToTable) {
    struct Case {
        double value;
        int n;
        double expect;
    };
    // In this table, exact ties go to the lower neighbour: 2.5 becomes 2, -2.5 becomes -3, and
    // 2.0625 becomes 2.062. A negative n rounds left of the point, so 1234 becomes 1200.
    const Case cases[] = {
        {2.5, 0, 2.0},      {2.6, 0, 3.0}, {-2.5, 0, -3.0},      {2.0625, 3, 2.062}, {-2.6, 0, -3.0},
        {1.23456, 2, 1.23}, {0.0, 3, 0.0}, {1234.0, -2, 1200.0}, {0.1235, 3, 0.123},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(dRoundTo(c.value, c.n), c.expect) << c.value << " to " << c.n;
}

} // namespace
