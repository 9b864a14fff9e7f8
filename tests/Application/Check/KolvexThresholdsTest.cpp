// Check thresholds: defaults, the "KolvexThresholds" section of the settings
// file (keys, order, degrees), the round trip, and keys that are missing or
// hold no number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application/Check/KolvexThresholds.h"
#include "Platform/IniFile.h"
#include "support/TestSupport.h"

namespace {

// The class holds its thresholds in radians, so each expected value below is written in degrees
// and multiplied by this factor before it is compared.
constexpr double DEG = TKolvexThresholds::DEG_TO_RAD;

/// The seven values in file order, in radians.
std::vector<double> values(const TKolvexThresholds& t) {
    // The order matches the order of keys in the saved section: GyroTF, then MaxError and
    // MaxStdDev for Azimuth, Inclin and ToolFace. Index i in a failure message therefore names the
    // i-th key.
    return {t.GyroTF,           t.Azimuth.MaxError,  t.Azimuth.MaxStdDev, t.Inclin.MaxError,
            t.Inclin.MaxStdDev, t.ToolFace.MaxError, t.ToolFace.MaxStdDev};
}

// Converts each expected value separately, so the expected lists read like the file's degree
// values. For example, {1.5} becomes {1.5 * DEG}.
std::vector<double> inRadians(const std::vector<double>& degrees) {
    std::vector<double> out;
    for (const double d : degrees)
        out.push_back(d * DEG);
    return out;
}

} // namespace

// Exact equality holds because both sides come from the same degree literal times DEG. Setting 9
// and then calling vSetDefaults shows that defaults are restored on an existing object, and not
// only at construction.
TEST(KolvexThresholds, defaultsAreHeldInRadians) {
    TKolvexThresholds t;
    EXPECT_EQ(values(t), inRadians({1.0, 1.5, 1.0, 0.1, 0.05, 0.2, 0.1}));
    t.Azimuth.MaxError = 9;
    t.vSetDefaults();
    EXPECT_EQ(t.Azimuth.MaxError, 1.5 * DEG);
}

// The existing [CalRig] section must come through byte for byte, with the new section appended
// after it. The values are in degrees in their shortest form ("1", not "1.0"), each line ends in
// CRLF, and the keys follow the order of values().
TEST(KolvexThresholds, savedInDegreesInTheirOwnSection) {
    kvtest::TempDir dir;
    const std::string path = dir.file("Kolvexer.ini");
    kvtest::writeAll(path, "[CalRig]\r\nHost=127.0.0.1\r\n");
    plat::IniFile ini(path);
    TKolvexThresholds().vSave(ini);
    EXPECT_EQ(kvtest::readAll(path), "[CalRig]\r\nHost=127.0.0.1\r\n"
                                     "[KolvexThresholds]\r\n"
                                     "GyroTF=1\r\n"
                                     "Azimuth.MaxError=1.5\r\n"
                                     "Azimuth.MaxStdDev=1\r\n"
                                     "Inclin.MaxError=0.1\r\n"
                                     "Inclin.MaxStdDev=0.05\r\n"
                                     "ToolFace.MaxError=0.2\r\n"
                                     "ToolFace.MaxStdDev=0.1\r\n");
}

// Exact equality is required, so the conversion to degrees in the file and back to radians must
// not change any of these seven values.
TEST(KolvexThresholds, loadGivesBackWhatWasSaved) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("Kolvexer.ini"));
    TKolvexThresholds saved;
    saved.GyroTF = 2.5 * DEG;
    saved.Azimuth = {0.75 * DEG, 0.3 * DEG};
    saved.Inclin = {0.125 * DEG, 0.0625 * DEG};
    saved.ToolFace = {1.25 * DEG, 0.6 * DEG};
    saved.vSave(ini);

    TKolvexThresholds loaded;
    loaded.vLoad(ini);
    EXPECT_EQ(values(loaded), values(saved));
}

// Each case loads into a fresh default object. Keys outside the section, keys that are absent,
// empty or not a number, and "nan" all leave the default. A decimal comma is still read (1,25
// gives 1.25), and section and key names match in any case.
TEST(KolvexThresholds, missingOrUnreadableKeysKeepTheirValues) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<double> degrees;
    };
    const std::vector<Case> cases = {
        {"no file section", "[Other]\r\nGyroTF=5\r\n", {1.0, 1.5, 1.0, 0.1, 0.05, 0.2, 0.1}},
        {"some keys",
         "[KolvexThresholds]\r\nAzimuth.MaxStdDev=0.5\r\nToolFace.MaxError=3\r\n",
         {1.0, 1.5, 0.5, 0.1, 0.05, 3, 0.1}},
        {"no numbers",
         "[KolvexThresholds]\r\nGyroTF=abc\r\nAzimuth.MaxError=\r\nInclin.MaxError=nan\r\n",
         {1.0, 1.5, 1.0, 0.1, 0.05, 0.2, 0.1}},
        {"decimal comma of an older file",
         "[KolvexThresholds]\r\nGyroTF=1,25\r\n",
         {1.25, 1.5, 1.0, 0.1, 0.05, 0.2, 0.1}},
        {"names ignore case",
         "[kolvexthresholds]\r\nazimuth.maxerror=2\r\n",
         {1.0, 2, 1.0, 0.1, 0.05, 0.2, 0.1}},
    };
    for (const Case& c : cases) {
        kvtest::TempDir dir;
        const std::string path = dir.file("Kolvexer.ini");
        kvtest::writeAll(path, c.file);
        TKolvexThresholds t;
        t.vLoad(plat::IniFile(path));
        const std::vector<double> expected = inRadians(c.degrees);
        const std::vector<double> got = values(t);
        // Loaded values are parsed from text and then scaled, so they are compared within a few
        // ULPs rather than exactly. The case name and index say which key differed.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_DOUBLE_EQ(got[i], expected[i]) << c.name << ", value " << i;
    }
}
