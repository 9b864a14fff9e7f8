// The values kept between runs: the latitude typed last is the next run's,
// a kept text that is no latitude leaves the one held, and the truth values
// of the main window read back with their default when absent.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Application/Settings/StickyKolvexSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/IniFile.h"
#include "support/TestSupport.h"

namespace {

using S = TStickyKolvexSettings;

// Each case uses a fresh directory and sets the latitude to "10" before the sticky object exists,
// so "10" is the value held whenever nothing usable is kept. "51.5" replaces it, while a missing
// key or the text "north" leaves it.
TEST(StickyKolvexSettingsTest, keptLatitudeIsReadAtStart) {
    const struct {
        const char* name;
        std::optional<std::string> kept; // nullopt: no key
        const char* expected;
    } cases[] = {
        {"kept value", "51.5", "51.5"},
        {"no key", std::nullopt, "10"},
        {"not a number", "north", "10"},
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        TSettingsManager settings(dir.path());
        TQZTool tool(dir.path());
        // Asserting that "10" was taken makes sure the fallback that two of the cases expect
        // really is the held value, and is not left over from an earlier case.
        ASSERT_TRUE(settings.SurveySettings->bSetLatitudeText("10"));
        if (c.kept)
            plat::IniFile(settings.sGetSettingsIniPath()).writeString(S::SECTION, S::LATITUDE_KEY, *c.kept);
        // Constructing the sticky object is the only step that reads the kept value; no other call
        // is made before the check.
        S sticky(settings, tool);
        EXPECT_EQ(settings.SurveySettings->sGetInputLat(), c.expected) << c.name;
    }
}

TEST(StickyKolvexSettingsTest, latitudeTypedDuringTheRunIsTheNextRunsDefault) {
    kvtest::TempDir dir;
    {
        TSettingsManager settings(dir.path());
        TQZTool tool(dir.path());
        S sticky(settings, tool);
        ASSERT_TRUE(settings.SurveySettings->bSetLatitudeText("-33.9"));
    }
    TSettingsManager settings(dir.path());
    TQZTool tool(dir.path());
    // No sticky object is alive here, so setting "0" leaves the kept "-33.9" in the file.
    // Constructing the sticky object on the next line then replaces the "0" with it.
    settings.SurveySettings->bSetLatitudeText("0");
    EXPECT_EQ(plat::IniFile(settings.sGetSettingsIniPath()).readString(S::SECTION, S::LATITUDE_KEY, ""),
              "-33.9");
    S sticky(settings, tool);
    EXPECT_EQ(settings.SurveySettings->sGetInputLat(), "-33.9");
}

// With the key never written, the given default comes back, both true and false. After a write,
// the stored value wins over either default.
TEST(StickyKolvexSettingsTest, truthValuesReadBackWithTheirDefaultWhenAbsent) {
    kvtest::TempDir dir;
    TSettingsManager settings(dir.path());
    TQZTool tool(dir.path());
    S sticky(settings, tool);
    EXPECT_TRUE(sticky.bReadBool(S::SHOW_RIG_KEY, true));
    EXPECT_FALSE(sticky.bReadBool(S::SHOW_RIG_KEY, false));
    sticky.vWriteBool(S::SHOW_RIG_KEY, true);
    EXPECT_TRUE(sticky.bReadBool(S::SHOW_RIG_KEY, false));
    sticky.vWriteBool(S::SHOW_RIG_KEY, false);
    EXPECT_FALSE(sticky.bReadBool(S::SHOW_RIG_KEY, true));
}

} // namespace
