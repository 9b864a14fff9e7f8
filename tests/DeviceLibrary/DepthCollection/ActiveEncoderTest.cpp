// The active encoder: choosing the class by its exact type key, the settings
// file, the simulated encoder's hold, and an encoder replaced while a holder
// still uses it.
#include <gtest/gtest.h>

#include <memory>

#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/TestEncoder.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "support/TestSupport.h"

namespace {

// Keys must match exactly in case and spacing. A wrong case, a trailing space or an empty key
// falls back to TestEncoder with a 500 ms period. Whatever is selected starts not connected.
TEST(ActiveEncoderTest, typeKeysSelectTheirClassExactly_anythingElseGivesTheSimulatedEncoder) {
    TActiveEncoder active("");
    EXPECT_EQ(active.sGetTypeKey(), "TestEncoder") << "starts simulated";
    const struct {
        const char* key;
        const char* selected;
        int period;
    } rows[] = {
        {"Benchmark AMD2A040", "Benchmark AMD2A040", 500},
        {"Benchmark 603 Series", "Benchmark 603 Series", 100},
        {"Wireline Engineering WDT", "Wireline Engineering WDT", 500},
        {"4G Wireline System", "4G Wireline System", 100},
        {"TestEncoder", "TestEncoder", 500},
        {"benchmark amd2a040", "TestEncoder", 500},
        {"Benchmark 603 Series ", "TestEncoder", 500},
        {"", "TestEncoder", 500},
    };
    for (const auto& row : rows) {
        // Selecting AMD2A040 first means that landing on TestEncoder is a real switch and not the
        // state left by the row before.
        active.vSelectEncoder("Benchmark AMD2A040");
        active.vSelectEncoder(row.key);
        EXPECT_EQ(active.sGetTypeKey(), row.selected) << "key '" << row.key << "'";
        EXPECT_EQ(active.pGetEncoder()->iGetPeriod(), row.period) << "key '" << row.key << "'";
        EXPECT_FALSE(active.pGetEncoder()->bIsConnected()) << "key '" << row.key << "'";
    }
    // The five keys are exactly the ones the table selects by their own names.
    EXPECT_EQ(TActiveEncoder::typeKeys().size(), 5u);
}

TEST(ActiveEncoderTest, selectingTheCurrentKey_keepsTheEncoderObject) {
    TActiveEncoder active("");
    active.vSelectEncoder("Wireline Engineering WDT");
    const auto before = active.pGetEncoder();
    active.vSelectEncoder("Wireline Engineering WDT");
    // Selecting the current key again leaves the very same shared encoder in place.
    EXPECT_EQ(active.pGetEncoder(), before);
}

// The stored type is read from [DepthEncoder] and its calibration from the type's own section. The
// reading text comes back as "4", as stored, while the calibrated value is shown with three
// decimals.
TEST(ActiveEncoderTest, load_selectsTheStoredTypeWithItsCalibration_disconnected) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("DepthTracker.ini"));
    kvtest::writeAll(ini.fileName(), "[DepthEncoder]\nActiveEncoder=Benchmark 603 Series\n"
                                     "[Benchmark 603 Series]\nEncoderReading=4\nMeasuredDistance=10\n"
                                     "CalibratedValue=2.5\n");
    TActiveEncoder active("");
    active.vLoad(ini);
    const auto enc = active.pGetEncoder();
    EXPECT_EQ(enc->sGetTypeKey(), "Benchmark 603 Series");
    EXPECT_FALSE(enc->bIsConnected());
    EXPECT_EQ(enc->calibration().sGetEncoderReadingText(), "4");
    EXPECT_EQ(enc->calibration().sGetCalibratedValueText(), "2.500");
}

// With no file, the defaults stand. Saving writes the ActiveEncoder key plus exactly three
// calibration keys, and CalibratedValue is written as "1" while the other two are written as
// "1.000".
TEST(ActiveEncoderTest, loadWithoutAFile_keepsTheSimulatedEncoderAtDefaults_andSaveWritesItsKeys) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("DepthTracker.ini"));
    TActiveEncoder active("");
    active.vLoad(ini);
    EXPECT_EQ(active.sGetTypeKey(), "TestEncoder");
    EXPECT_EQ(active.pGetEncoder()->calibration().sGetMeasuredDistanceText(), "1.000");

    active.vSelectEncoder("Wireline Engineering WDT");
    active.vSave(ini);
    EXPECT_EQ(ini.readString("DepthEncoder", "ActiveEncoder", ""), "Wireline Engineering WDT");
    EXPECT_EQ(ini.readString("Wireline Engineering WDT", "EncoderReading", ""), "1.000");
    EXPECT_EQ(ini.readString("Wireline Engineering WDT", "MeasuredDistance", ""), "1.000");
    EXPECT_EQ(ini.readString("Wireline Engineering WDT", "CalibratedValue", ""), "1");
    EXPECT_EQ(ini.readSection("Wireline Engineering WDT").size(), 3u) << "no keys of the encoder's own";
}

TEST(ActiveEncoderTest, replacedEncoder_staysAliveForItsHolder_disconnected) {
    TActiveEncoder active("");
    // pGetEncoder hands out a shared pointer, so this copy keeps the first encoder alive after it
    // is replaced.
    auto held = active.pGetEncoder();
    ASSERT_TRUE(held->bConnect(""));
    active.vSelectEncoder("Benchmark AMD2A040");
    EXPECT_NE(active.pGetEncoder(), held);
    // The collector may still hold the old encoder: using it is safe and
    // fails cleanly because it was disconnected.
    EXPECT_FALSE(held->bIsConnected());
    TDepthPoint p;
    // The old encoder was disconnected when it was replaced, so reading it raises EActionError.
    EXPECT_THROW(held->bReadCheckedPoint(p), plat::EActionError);
}

TEST(ActiveEncoderTest, pauseAndRestart_moveOnlyTheSimulatedEncodersHold) {
    TActiveEncoder active("");
    // The cast checks that the starting encoder really is the simulated one before its hold is
    // checked.
    auto* test = dynamic_cast<TTestEncoder*>(active.pGetEncoder().get());
    ASSERT_NE(test, nullptr);
    active.vRestartTestEncoder();
    EXPECT_FALSE(test->bIsHeld());
    active.vPauseTestEncoder();
    EXPECT_TRUE(test->bIsHeld());

    active.vSelectEncoder("4G Wireline System");
    // With a non-simulated encoder active, pause and restart neither throw nor change the
    // selection.
    EXPECT_NO_THROW(active.vPauseTestEncoder());
    EXPECT_NO_THROW(active.vRestartTestEncoder());
    EXPECT_EQ(active.sGetTypeKey(), "4G Wireline System");
}

TEST(ActiveEncoderTest, anEncoderSelectedAfterLoading_takesItsLinkSettingsFromTheFile) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("DepthTracker.ini"));
    // The file has only the 4G section and no [DepthEncoder] key, so loading leaves TestEncoder
    // selected.
    kvtest::writeAll(ini.fileName(), "[4G Wireline System]\nListenAddress=not-an-address\n");
    TActiveEncoder active("");
    active.vLoad(ini); // the simulated encoder stays; the file is now known
    active.vSelectEncoder("4G Wireline System");
    try {
        active.pGetEncoder()->bConnect("7536");
        FAIL() << "the listen address from the file was not used";
    } catch (const plat::ENetError& e) {
        EXPECT_NE(std::string(e.what()).find("not-an-address"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(active.pGetEncoder()->bIsConnected());
    EXPECT_EQ(active.pGetEncoder()->calibration().sGetEncoderReadingText(), "1.000")
        << "a newly selected encoder starts with the default calibration";
}

} // namespace
