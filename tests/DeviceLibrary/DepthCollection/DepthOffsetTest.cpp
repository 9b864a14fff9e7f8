// Depth offsets in metres and display units, typed offsets refused when they
// are not numbers, and the offsets' keys in the settings file.
#include <gtest/gtest.h>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/DepthOffset.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

using depthtest::FakeDisplay;

// Offsets are set as stickup, tool and BHA in metres, as the getters below show; their total is
// 1.5 + 2.25 + 10 = 13.75.
TEST(DepthOffsetTest, totalAndTexts_inDisplayUnits) {
    FakeDisplay display(true);
    TDepthOffset offsets(display);
    offsets.vSetOffsets(1.5, 2.25, 10);
    EXPECT_DOUBLE_EQ(offsets.dGetTotal(), 13.75);
    EXPECT_EQ(offsets.sGetTotalText(), "13.75");
    EXPECT_EQ(offsets.sGetStickupText(), "1.5");
    EXPECT_EQ(offsets.sGetToolText(), "2.25");
    EXPECT_EQ(offsets.sGetBHAText(), "10.0");
    // The texts follow the display's unit at each call, while the stored metres stay unchanged:
    // 13.75 m × 3.2808398950132 gives 45.112 ft and 10 m gives 32.808 ft, shown to three decimals.
    display.metric = false;
    EXPECT_EQ(offsets.sGetTotalText(), "45.112");
    EXPECT_EQ(offsets.sGetBHAText(), "32.808");
    // Clearing sets all three offsets to zero, so their total becomes 0.
    offsets.vClear();
    EXPECT_EQ(offsets.dGetTotal(), 0.0);
}

// Text is read in the display's unit and returned in metres, with -1 for text that is not a
// number, empty text included; 10 ft gives 10 / 3.2808398950132 = 3.048 m.
TEST(DepthOffsetTest, textToMeters_readsDisplayUnits_andGivesMinusOneForText) {
    const struct {
        const char* text;
        bool metric;
        char separator;
        double meters;
    } rows[] = {
        {"10", false, '.', 3.048}, {"10", true, '.', 10.0}, {"abc", true, '.', -1.0},
        {"", true, '.', -1.0},     {"2,5", true, ',', 2.5}, {"2.5", true, ',', -1.0},
    };
    for (const auto& row : rows) {
        // The decimal separator holds for this row only: under ',' the text "2,5" reads as 2.5 and
        // "2.5" is refused.
        plat::ScopedDecimalSeparator sep(row.separator);
        EXPECT_NEAR(dTextToMeters(row.text, row.metric), row.meters, 1e-12) << row.text;
    }
    EXPECT_NEAR(dToDisplayLength(1.0, false), 3.2808398950132, 1e-12);
}

TEST(DepthOffsetTest, typedOffsets_areTakenAllOrNone_andANonNumberIsRefusedWithAMessage) {
    FakeDisplay display(false);
    TDepthOffset offsets(display);
    offsets.vSetOffsets(1, 2, 3);
    std::string message;
    // The display is in feet. One text that is not a number makes the call fail, names that text
    // in the message and leaves all three offsets as they were.
    EXPECT_FALSE(offsets.bSetOffsetTexts("10", "abc", "0", message));
    EXPECT_EQ(message, "The Measurement Offset value \"abc\" is not a number.");
    EXPECT_EQ(offsets.dGetStickup(), 1.0) << "nothing taken";
    EXPECT_EQ(offsets.dGetBHA(), 3.0);

    // On success the message is emptied and feet become metres: 10 ft gives 3.048 m and
    // -3.2808398950132 ft gives -1 m.
    EXPECT_TRUE(offsets.bSetOffsetTexts("10", "0", "-3.2808398950132", message));
    EXPECT_TRUE(message.empty());
    EXPECT_NEAR(offsets.dGetStickup(), 3.048, 1e-12) << "feet typed, metres kept";
    EXPECT_NEAR(offsets.dGetBHA(), -1.0, 1e-12) << "a negative offset is a number";
}

TEST(DepthOffsetTest, saveAndLoad_keepMetresWithAPoint_missingKeysKeepMemory) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("DepthTracker.ini"));
    FakeDisplay display;
    TDepthOffset offsets(display);
    offsets.vSetOffsets(1.5, 2.25, 10);
    {
        // Saving under a comma separator still writes a point, so the file does not follow the
        // separator in force; 10 is written with no decimals.
        plat::ScopedDecimalSeparator comma(',');
        offsets.vSave(ini);
    }
    EXPECT_EQ(ini.readString("DepthOffsets", "Stickup", ""), "1.5");
    EXPECT_EQ(ini.readString("DepthOffsets", "Tool", ""), "2.25");
    EXPECT_EQ(ini.readString("DepthOffsets", "BHA", ""), "10");

    TDepthOffset loaded(display);
    // These values are set before loading to show that a key missing from the file, here BHA,
    // leaves the value already in memory.
    loaded.vSetOffsets(7, 7, 7);
    ini.deleteKey("DepthOffsets", "BHA");
    loaded.vLoad(ini);
    EXPECT_EQ(loaded.dGetStickup(), 1.5);
    EXPECT_EQ(loaded.dGetTool(), 2.25);
    EXPECT_EQ(loaded.dGetBHA(), 7.0);
}

} // namespace
