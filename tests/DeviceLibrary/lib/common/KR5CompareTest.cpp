// Field-by-field comparison of two calibration records.

#include <gtest/gtest.h>

#include <functional>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Compare.h"
#include "tools/sim/ForwardModel.h"

namespace {

/// A QZ1 calibration with the rate-gyro sections present.
CALIBRATION_DATA base() {
    // Both records in every comparison case start from this one, so the first value in each
    // expected text is a base value, such as time stamp 1700000000, version 2.50, offset 2 at
    // 4.224000040E+02 and flags 32800.
    CALIBRATION_DATA c = kvsim::makeTestCalibration("QZ1-0042", 1700000000);
    // Setting the rate-gyro sections flag lets the comparison reach the rate gyro mode, datum and
    // coefficient checks; the last case clears it to show they are then skipped.
    c.vSetFlags(c.wGetFlags() | CalFlag::RateGyroSections);
    c.vSetVersion(2.5f);
    return c;
}

} // namespace

// Cases pin the tolerance as relative to the values' size: 1 against 1+1e-8 and -5 against
// -5.0000001 match, 1 against 1+1e-6 differs, and 1e10 against 1e10+100 (relative 1e-8) matches.
// There is no absolute slack near zero, since 0 against 1e-300 already differs.
TEST(CompareTest, valuesDifferTolerance) {
    struct Case {
        double a, b;
        bool differ;
    };
    const Case cases[] = {
        {0.0, 0.0, false},   {1.0, 1.0 + 1e-8, false},  {1.0, 1.0 + 1e-6, true},   {1.0, -1.0, true},
        {0.0, 1e-300, true}, {-5.0, -5.0000001, false}, {1e10, 1e10 + 100, false},
    };
    // Streaming both values names the failing row, because the loop has no case index.
    for (const auto& c : cases)
        EXPECT_EQ(bValuesDiffer(c.a, c.b), c.differ) << c.a << " vs " << c.b;
}

// iCompareCalibration returns 0 with "OK" when the records match, 1 when the second has the later
// time stamp, 2 when the first does, and 3 for any other difference. The text holds only the first
// difference found.
TEST(CompareTest, firstDifferenceTextAndVerdict) {
    struct Case {
        const char* name;
        std::function<void(CALIBRATION_DATA& first, CALIBRATION_DATA& second)> change;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {"identical", [](auto&, auto&) {}, 0, "OK"},
        {"matrix within tolerance", [](auto&, auto& b) { b.vSetAccelMatrix(1, 1, 1.0 + 1e-8); }, 0, "OK"},
        {"second newer", [](auto&, auto& b) { b.vSetTimeStamp(1700000100); }, 1,
         "Time stamps differ: 1700000000:1700000100"},
        {"first newer", [](auto& a, auto&) { a.vSetTimeStamp(1700000100); }, 2,
         "Time stamps differ: 1700000100:1700000000"},
        {"matrix element", [](auto&, auto& b) { b.vSetAccelMatrix(1, 2, 0.25); }, 3,
         "Accelerometer main matrix differs: [1:2] 0.000000000E+00:2.500000000E-01"},
        {"matrix element, second newer",
         [](auto&, auto& b) {
             // Both the matrix and the time stamp change here, and only the time stamp is reported
             // with result 1, so time stamps are checked before the matrix.
             b.vSetAccelMatrix(1, 1, 1.0 + 1e-6);
             b.vSetTimeStamp(1700000000 + 1);
         },
         1, "Time stamps differ: 1700000000:1700000001"},
        {"offset", [](auto&, auto& b) { b.vSetAccelOffset(2, 1.5); }, 3,
         "Accelerometer offset differs: [2] 4.224000040E+02:1.500000000E+00"},
        {"version", [](auto&, auto& b) { b.vSetVersion(2.0f); }, 3, "Calibration versions differ: 2.50:2.00"},
        {"version close enough", [](auto&, auto& b) { b.vSetVersion(2.6f); }, 0, "OK"},
        {"version unset", [](auto&, auto& b) { b.vSetUInt32(10, 0xFFFFFFFF); }, 0, "OK"},
        {"flags", [](auto&, auto& b) { b.vSetFlags(b.wGetFlags() | CalFlag::Inverted); }, 3,
         "Calibration type differs: 32800:32802"},
        {"flag bit 12 ignored", [](auto&, auto& b) { b.vSetFlags(b.wGetFlags() | 0x1000); }, 0, "OK"},
        {"bit 4 limits the flags to bit 0",
         [](auto& a, auto& b) {
             // The two records get different flag bits, yet the reported difference is the
             // linearity setting (0 against 1), not "Calibration type differs".
             a.vSetFlags(a.wGetFlags() | CalFlag::InversionDisabled);
             b.vSetFlags(b.wGetFlags() | CalFlag::NoAccelNonLinearity);
         },
         3, "Accel linearity setting differs: 0:1"},
        {"gravity only with bit 14",
         [](auto& a, auto& b) {
             // Gravity is compared only when both records carry the gravity flag; b's value of
             // 9.81 is then set against a's 0.
             a.vSetFlags(a.wGetFlags() | CalFlag::GravityPresent);
             b.vSetFlags(b.wGetFlags() | CalFlag::GravityPresent);
             b.vSetGravity(9.81);
         },
         3, "Acceleration-due-to-gravity differs: 0.000000000E+00:9.810000000E+00"},
        {"magnetometer transform index", [](auto&, auto& b) { b.vSetInt16(1606, 2); }, 3,
         "Magnetometer transform index differs: [1] 1:2"},
        {"gyro present", [](auto&, auto& b) { b.vSetByte(14, 1); }, 3, "Gyro present differs: true:false"},
        {"gyro absent in both",
         [](auto& a, auto& b) {
             // In the base record a gyro is present. A byte 14 of 1 reads as absent ("true:false"
             // in the case above), and 255 counts as absent too. With the gyro absent in both, the
             // changed gyro scale is not compared.
             a.vSetByte(14, 1);
             b.vSetByte(14, 255);
             b.vSetGyroScale(1, 5.0);
         },
         0, "OK"},
        {"gyro scale", [](auto&, auto& b) { b.vSetGyroScale(1, 2e8); }, 3,
         "Gyro (QZ1) scale factor differs: [1] 1.000000000E+08:2.000000000E+08"},
        {"gyro cosine", [](auto&, auto& b) { b.vSetGyroCosine(2, 0, 0.5); }, 3,
         "Gyro (QZ1) cosine matrix differs: [2:0] 0.000000000E+00:5.000000000E-01"},
        {"gyro temperature mode", [](auto&, auto& b) { b.vSetUInt32(2696, 1); }, 3,
         "Gyro (QZ1) temperature compensation mode differs: 0:1"},
        {"gyro temperature coefficient",
         [](auto& a, auto& b) {
             // The mode is set equal in both records, so the mode check passes and the comparison
             // reaches the coefficients. The double at 2700+48+24 is reported as coefficient 3 of
             // sensor [1].
             a.vSetUInt32(2696, 1);
             b.vSetUInt32(2696, 1);
             b.vSetDouble(2700 + 48 + 24, 0.75);
         },
         3, "Gyro (QZ1) temp coeff 3 differs: [1] 0.000000000E+00:7.500000000E-01"},
        {"invalid gyro temperature mode",
         [](auto& a, auto& b) {
             // The same mode in both records is no difference, but 7 is rejected as invalid, still
             // with result 3.
             a.vSetUInt32(2696, 7);
             b.vSetUInt32(2696, 7);
         },
         3, "Invalid QZ1 temperature compensation mode: 7"},
        {"rate gyro mode", [](auto&, auto& b) { b.vSetUInt16(1186, 2); }, 3,
         "Different rate gyro temperature compensation mode: 0 vs 2"},
        {"rate gyro datum", [](auto&, auto& b) { b.vSetUInt16(1184, 2500); }, 3,
         "Different rate gyro temperature compensation datum: 0 vs 2500"},
        {"rate gyro coefficient", [](auto&, auto& b) { b.vSetFloat(1204 + 12 + 8, 1.5f); }, 3,
         "Rate gyro temp coeff 2 differs: [1] 0.000000000E+00:1.500000000E+00"},
        {"G-sensitivity ABC before a later XY",
         [](auto&, auto& b) {
             // The float at 32+24 is changed as well, yet only the ABC coefficient is reported, so
             // the section at 188 is compared first.
             b.vSetFloat(188 + 4 * 5, 0.5f);
             b.vSetFloat(32 + 4 * 6, 0.5f);
         },
         3, "G-sensitivity ABC coeff 5 differs: 0.000000000E+00:5.000000000E-01"},
        {"rate-gyro sections only with bit 15 in the first",
         [](auto& a, auto& b) {
             // Copying a's cleared flags into b keeps the flag words equal, so the differing datum
             // at 1184 can only go unreported because the rate-gyro sections are skipped.
             a.vSetFlags(a.wGetFlags() & ~CalFlag::RateGyroSections);
             b.vSetFlags(a.wGetFlags());
             b.vSetUInt16(1184, 1);
         },
         0, "OK"},
    };
    for (const auto& c : cases) {
        // Fresh copies for each case keep one case's changes out of the next.
        CALIBRATION_DATA a = base(), b = base();
        c.change(a, b);
        std::string text;
        EXPECT_EQ(iCompareCalibration(a, b, text), c.result) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// Each gyro layout has its own compare routine, listed at the same index as its layout. Identical
// records must give 0, and changing the last sensor's offset must give a nonzero result and the
// offset message.
TEST(CompareTest, gyroRoutinesPerLayout) {
    const TGyroLayout layouts[] = {TGyroLayout::K2,  TGyroLayout::K5,  TGyroLayout::K6, TGyroLayout::QZ1,
                                   TGyroLayout::HM1, TGyroLayout::QZ3, TGyroLayout::HM3};
    using Routine = int (*)(std::string&, const CALIBRATION_DATA&, const CALIBRATION_DATA&);
    const Routine routines[] = {iCompareGyroK2,  iCompareGyroK5,  iCompareGyroK6, iCompareGyroQZ1,
                                iCompareGyroHM1, iCompareGyroQZ3, iCompareGyroHM3};
    for (int i = 0; i < 7; ++i) {
        const TGyroLayoutInfo& info = GyroLayoutInfo(layouts[i]);
        CALIBRATION_DATA a = kvsim::makeTestCalibration("X", 1, layouts[i]);
        CALIBRATION_DATA b = a;
        std::string text;
        EXPECT_EQ(routines[i](text, a, b), 0) << info.name;
        // The last sensor's offset, at the layout's own place.
        b.vSetDouble(info.offsets + 8 * static_cast<size_t>(info.sensors - 1), 0.5);
        // Only a nonzero result is required here; the text carries the exact check.
        EXPECT_NE(routines[i](text, a, b), 0) << info.name;
        EXPECT_EQ(text, std::string("Gyro (") + info.name + ") offset differs: [" +
                            std::to_string(info.sensors - 1) + "] 0.000000000E+00:5.000000000E-01");
    }

    // A rate-gyro section for a flag word without a gyro type.
    CALIBRATION_DATA k2 = kvsim::makeTestCalibration("X", 1, TGyroLayout::K2);
    std::string text;
    // Comparing a K2 record with itself still fails with code 12, because its flag word names no
    // gyro tool type that a rate-gyro section could belong to.
    EXPECT_EQ(iCompareRateGyroSection(text, k2, k2), 12);
    EXPECT_EQ(text, "Something is wrong - invalid gyro tool type 0d0");
}
