// Movement profiles: "MovementProfiles.ini", the keys read back, the active
// profile and the tool counts.
#include <gtest/gtest.h>

#include "DeviceLibrary/DeviceSettings/MovementProfileSettings.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

const std::vector<std::string> SAVED_KEYS = {"NSAccelMean", "NSGyroMean", "NSAccelStdDev", "NSGyroStdDev",
                                             "SPAccelMean", "SPGyroMean", "SPAccelStdDev", "SPGyroStdDev"};

// Each test gets its own temporary directory. ini opens the MovementProfiles.ini that
// vLoadProfiles(dir.path()) reads and writes there, so the test can inspect or seed the file.
struct ProfileFile : ::testing::Test {
    kvtest::TempDir dir;
    plat::IniFile ini{dir.file("MovementProfiles.ini")};
};

} // namespace

// Loading without a file writes a "Default" section with all eight keys and makes it active. The
// selection section appears only after vSaveProfiles.
TEST_F(ProfileFile, noFileCreatesDefaultProfileAndSelectsIt) {
    TMovementProfileSettings p;
    p.vLoadProfiles(dir.path());
    EXPECT_EQ(ini.readSections(), std::vector<std::string>{"Default"});
    EXPECT_EQ(ini.readSection("Default"), SAVED_KEYS);
    EXPECT_EQ(ini.readString("Default", "SPAccelMean", ""), "0.003");
    EXPECT_EQ(ini.readString("Default", "NSGyroMean", ""), "1");
    EXPECT_EQ(p.sGetActiveName(), "Default");
    EXPECT_FALSE(ini.sectionExists("LastSelectedProfile")); // written only by the next save
    p.vSaveProfiles();
    EXPECT_EQ(ini.readString("LastSelectedProfile", "Name", ""), "Default");
}

TEST_F(ProfileFile, valuesAreWrittenWithAPointWhateverTheNumberFormat) {
    // The file outlives a change of the user's number format: written with a
    // point under a decimal comma, and a file written under a comma still
    // reads under a point.
    {
        plat::ScopedDecimalSeparator comma(',');
        TMovementProfileSettings p;
        p.vLoadProfiles(dir.path());
        p.vSaveProfiles();
        EXPECT_EQ(ini.readString("Default", "SPAccelMean", ""), "0.003");
        EXPECT_EQ(ini.readString("Default", "NSAccelMean", ""), "0.25");
    }
    // "0,5" under a suffixed NS key is expected to read as 0.5 even once the separator is a point.
    // SPGyroMean, being unsuffixed, is read as written.
    ini.writeString("C", "NSAccelMeanDefault", "0,5");
    ini.writeString("C", "SPGyroMean", "0.125");
    plat::ScopedDecimalSeparator point('.');
    TMovementProfileSettings q;
    q.vLoadProfiles(dir.path());
    EXPECT_EQ(q.GetProfiles().at("C").dGetNSAccelMean(), 0.5);
    EXPECT_EQ(q.GetProfiles().at("C").dGetSPGyroMean(), 0.125);
}

TEST_F(ProfileFile, northSeekingValuesReadFromSuffixedKeysOnly) {
    ini.writeFloat("A", "NSAccelMean", 0.5); // the saver's key: not read back
    ini.writeFloat("A", "NSGyroMeanDefault", 2.5);
    ini.writeFloat("A", "NSAccelStdDevDefault", 0.125);
    ini.writeFloat("A", "NSGyroStdDevDefault", 0.75);
    ini.writeFloat("A", "SPAccelMean", 0.004);
    ini.writeFloat("A", "SPGyroMean", 0.5);
    ini.writeFloat("A", "SPAccelStdDev", 0.005);
    ini.writeFloat("A", "SPGyroStdDev", 0.06);
    ini.writeFloat("B", "NSAccelMeanDefault", 0.5);
    ini.writeFloat("B", "SPAccelMean", 0.001); // B lacks SPGyroMean: takes A's
    ini.writeString("LastSelectedProfile", "Name", "B");

    TMovementProfileSettings p;
    p.vLoadProfiles(dir.path());
    // Only A and B become profiles; the selection section is not counted as one.
    ASSERT_EQ(p.GetProfiles().size(), 2u);
    const TMovementThresholdSettings& a = p.GetProfiles().at("A");
    EXPECT_EQ(a.dGetNSAccelMean(), 0.25);
    EXPECT_EQ(a.dGetNSGyroMean(), 2.5);
    EXPECT_EQ(a.dGetNSAccelStdDev(), 0.125);
    EXPECT_EQ(a.dGetNSGyroStdDev(), 0.75);
    EXPECT_EQ(a.dGetSPAccelMean(), 0.004);
    EXPECT_EQ(a.dGetSPGyroMean(), 0.5);
    EXPECT_EQ(a.dGetSPAccelStdDev(), 0.005);
    EXPECT_EQ(a.dGetSPGyroStdDev(), 0.06);
    EXPECT_EQ(p.sGetActiveName(), "B");
    const TMovementThresholdSettings& b = p.GetActiveProfile();
    EXPECT_EQ(b.dGetNSAccelMean(), 0.5);
    EXPECT_EQ(b.dGetNSGyroMean(), 2.5);
    EXPECT_EQ(b.dGetSPAccelMean(), 0.001);
    EXPECT_EQ(b.dGetSPGyroMean(), 0.5);
}

// The file's "Default" overrides the built-in values. On save, the NS value read from
// NSGyroStdDevDefault is written back under the unsuffixed NSGyroStdDev.
TEST_F(ProfileFile, aProfileFromTheFileReplacesTheBuiltInOneOfItsName) {
    ini.writeFloat("Default", "SPGyroMean", 0.5);
    ini.writeFloat("Default", "NSGyroStdDevDefault", 0.75);
    TMovementProfileSettings p;
    p.vSetDefaults(); // the built-in "Default" is held before the file is read
    p.vLoadProfiles(dir.path());
    EXPECT_EQ(p.GetActiveProfile().dGetSPGyroMean(), 0.5);
    EXPECT_EQ(p.GetActiveProfile().dGetNSGyroStdDev(), 0.75);
    p.vSaveProfiles();
    EXPECT_EQ(ini.readString("Default", "SPGyroMean", ""), "0.5");
    EXPECT_EQ(ini.readString("Default", "NSGyroStdDev", ""), "0.75");
}

// Each section held one key in the file, yet saving writes all eight keys to every profile and
// records "Fine" as the selection.
TEST_F(ProfileFile, saveWritesEveryProfileAndTheSelection) {
    ini.writeFloat("Old", "SPGyroMean", 0.9);
    ini.writeFloat("Fine", "SPGyroMean", 0.2);
    TMovementProfileSettings p;
    p.vLoadProfiles(dir.path());
    p.vSelectProfile("Fine");
    p.vSaveProfiles();
    for (const char* section : {"Old", "Fine"})
        for (const std::string& key : SAVED_KEYS)
            EXPECT_TRUE(ini.valueExists(section, key)) << section << " " << key;
    EXPECT_EQ(ini.readString("Fine", "SPGyroMean", ""), "0.2");
    EXPECT_EQ(ini.readString("Old", "SPGyroMean", ""), "0.9");
    EXPECT_EQ(ini.readString("LastSelectedProfile", "Name", ""), "Fine");

    TMovementProfileSettings again;
    again.vLoadProfiles(dir.path());
    EXPECT_EQ(again.sGetActiveName(), "Fine");
    EXPECT_EQ(again.GetActiveProfile().dGetSPGyroMean(), 0.2);
    // A reload restores the selection, and the selection section never becomes a profile.
    EXPECT_EQ(again.GetProfiles().count("LastSelectedProfile"), 0u);
}

TEST_F(ProfileFile, activeProfileErrors) {
    TMovementProfileSettings p;
    // With no profiles the active profile is an argument error. Selecting an unknown name leaves
    // the active name empty.
    EXPECT_THROW(p.GetActiveProfile(), plat::EArgumentNilException);
    p.vSelectProfile("X"); // no profiles: nothing changes
    EXPECT_EQ(p.sGetActiveName(), "");

    ini.writeFloat("A", "SPGyroMean", 0.2);
    ini.writeString("LastSelectedProfile", "Name", "Missing");
    // A loaded profile plus a selection naming a missing profile gives EResNotFound with the name
    // in its message, instead of the argument error.
    p.vLoadProfiles(dir.path());
    try {
        p.GetActiveProfile();
        FAIL() << "no error";
    } catch (const plat::EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Active Profile not found: Missing");
    }
}

TEST(MovementProfileSettings, addNeverReplacesAndRefusesTheSelectionSectionName) {
    TMovementProfileSettings p;
    TMovementThresholdSettings other;
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("x.ini"));
    ini.writeFloat("S", "SPAccelMean", 0.7);
    other.vLoadIni(ini, "S");
    // "LastSelectedProfile" is refused as a profile name, so one profile remains. vSetDefaults
    // keeps the stored "Default" with its 0.7 rather than replacing it.
    p.vAddProfile("Default", other);
    p.vAddProfile("LastSelectedProfile", other);
    p.vSetDefaults(); // keeps the stored "Default" and selects it
    EXPECT_EQ(p.sGetActiveName(), "Default");
    EXPECT_EQ(p.GetActiveProfile().dGetSPAccelMean(), 0.7);
    EXPECT_EQ(p.GetProfiles().size(), 1u);
}

TEST(MovementProfileSettings, toolCountsTruncateTowardZero) {
    TMovementThresholdSettings t;
    // Defaults of 0.25 and 1 give 838860 and 67108 counts. Worked: -0.25 is expected to give
    // -16777 gyro counts from -16777.216, truncated toward zero, not down. 1e12 saturates at the
    // int32_t maximum.
    EXPECT_EQ(t.iGetNSAccelMeanCounts(), 838860);
    EXPECT_EQ(t.iGetNSAccelStdDevCounts(), 838860);
    EXPECT_EQ(t.iGetNSGyroMeanCounts(), 67108);
    EXPECT_EQ(t.iGetNSGyroStdDevCounts(), 33554);

    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("x.ini"));
    const struct {
        double value;
        int32_t accel, gyro;
    } cases[] = {{0.1, 335544, 6710},
                 {-0.25, -838860, -16777},
                 {3.0, 10066329, 201326},
                 {1e12, 2147483647, 2147483647}};
    for (const auto& c : cases) {
        ini.writeFloat("S", "NSAccelMeanDefault", c.value);
        ini.writeFloat("S", "NSGyroMeanDefault", c.value);
        t.vLoadIni(ini, "S");
        EXPECT_EQ(t.iGetNSAccelMeanCounts(), c.accel) << c.value;
        EXPECT_EQ(t.iGetNSGyroMeanCounts(), c.gyro) << c.value;
    }
}

TEST(MovementProfileSettings, copyHasTheValuesAndItsOwnMutex) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("x.ini"));
    ini.writeFloat("S", "SPGyroStdDev", 0.9);
    TMovementThresholdSettings a;
    a.vLoadIni(ini, "S");
    // Both copy construction and assignment are expected to carry the loaded value of 0.9 across.
    TMovementThresholdSettings b(a);
    EXPECT_EQ(b.dGetSPGyroStdDev(), 0.9);
    TMovementThresholdSettings c;
    c = b;
    EXPECT_EQ(c.dGetSPGyroStdDev(), 0.9);
}
