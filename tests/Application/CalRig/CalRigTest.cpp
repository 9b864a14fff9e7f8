// Position texts of the rig record and the texts of a direction's rig target.
#include <gtest/gtest.h>

#include "Application/CalRig/CalRig.h"
#include "Application/CalRig/CalRigCommand.h"
#include "Platform/Text.h"

namespace {

// Exposes the protected axis setters through using-declarations so the tests can put the record on
// known values; the subclass adds no state of its own.
class SettableRig : public TCalRig {
public:
    using TCalRig::vSetAzimuth;
    using TCalRig::vSetDip;
    using TCalRig::vSetToolFace;
};

TEST(CalRigTest, freshRecord_showsNotSetOnEveryAxis) {
    SettableRig rig;
    EXPECT_EQ(rig.sGetAzimuthText(), "Not Set");
    EXPECT_EQ(rig.sGetDipText(), "Not Set");
    EXPECT_EQ(rig.sGetToolFaceText(), "Not Set");
}

// Values within 0.05 either side of 99999 read "Not Set", while 99998.8 is printed. Any other
// value gets three decimals and three integer digits, with the sign ahead of the zero padding
// (-5.25 gives "-005.250"). Rounding can carry into the integer part, so 359.9996 gives "360.000",
// and 0.0005 rounds up to "000.001".
TEST(CalRigTest, positionText_table) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {99999, "Not Set"},    {99999.05, "Not Set"}, {99998.95, "Not Set"}, {99998.8, "99998.800"},
        {5.5, "005.500"},      {123.4567, "123.457"}, {-5.25, "-005.250"},   {0, "000.000"},
        {359.9996, "360.000"}, {0.0005, "000.001"},
    };
    // Streaming the value names the failing row, since every row runs through this one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(TCalRig::sPositionText(c.value), c.text) << c.value;
}

TEST(CalRigTest, eachAxisShowsItsOwnValue) {
    SettableRig rig;
    rig.vSetAzimuth(45);
    rig.vSetDip(-12.5);
    rig.vSetToolFace(270.25);
    EXPECT_EQ(rig.sGetAzimuthText(), "045.000");
    EXPECT_EQ(rig.sGetDipText(), "-012.500");
    EXPECT_EQ(rig.sGetToolFaceText(), "270.250");
    EXPECT_DOUBLE_EQ(rig.dGetDip(), -12.5);
}

// The decimal mark follows the platform's user separator rather than a fixed point, and the scoped
// setter applies the comma for this test body.
TEST(CalRigTest, positionText_usesTheUserDecimalSeparator) {
    plat::ScopedDecimalSeparator comma(',');
    EXPECT_EQ(TCalRig::sPositionText(7.5), "007,500");
}

// The arguments are shot count, azimuth, inclination and tool face. The target texts have one
// decimal and no zero padding, unlike the rig record's position texts, so 12.345 shows as "12.3".
TEST(CalRigCommandTest, targetTexts_haveOneDecimal_andTheFieldsKeepTheirValues) {
    TCalRigCommand command(5, 180, 45.5, 12.345);
    EXPECT_EQ(command.sGetAzimuthText(), "180.0");
    EXPECT_EQ(command.sGetToolFaceText(), "12.3");
    EXPECT_EQ(command.iGetShotCount(), 5);
    EXPECT_DOUBLE_EQ(command.dGetAzimuth(), 180);
    EXPECT_DOUBLE_EQ(command.dGetInclination(), 45.5);
    EXPECT_DOUBLE_EQ(command.dGetToolFace(), 12.345);

    // Near zero the sign survives rounding: -0.06 gives "-0.1", while 0.04 gives "0.0".
    TCalRigCommand tiny(1, 0.04, 0, -0.06);
    EXPECT_EQ(tiny.sGetAzimuthText(), "0.0");
    EXPECT_EQ(tiny.sGetToolFaceText(), "-0.1");
}

} // namespace
