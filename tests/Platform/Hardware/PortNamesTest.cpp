// COM names and device paths.
#include <gtest/gtest.h>

#include "Platform/Hardware/PortNames.h"
#include "support/TestSupport.h"

namespace {

class PortNamesTest : public ::testing::Test {
protected:
    // PortNames is a process-wide instance, so each test starts with no mappings, and the
    // destructor puts the saved ones back for later tests.
    PortNamesTest() : saved(plat::PortNames::instance().mappings()) { names.clear(); }
    ~PortNamesTest() override {
        names.clear();
        for (const auto& [n, p] : saved)
            names.setMapping(n, p);
    }
    plat::PortNames& names = plat::PortNames::instance();
    std::map<int, std::string> saved;
};

TEST_F(PortNamesTest, mappingBothWays) {
    names.setMapping(7, "/dev/ttyUSB0");
    struct Case {
        const char* name;
        const char* path;
    } toPath[] = {{"COM7", "/dev/ttyUSB0"}, {"com7", "/dev/ttyUSB0"},     {"COM1", "/dev/ttyS0"},
                  {"COM12", "/dev/ttyS11"}, {"/dev/pts/4", "/dev/pts/4"}, {"COM0", "COM0"}};
    // Mapped names win and match regardless of case; other COMn names become /dev/ttyS(n-1), so
    // COM12 is ttyS11, while COM0 and non-COM names pass through unchanged.
    for (const auto& c : toPath)
        EXPECT_EQ(names.toPath(c.name), c.path) << c.name;
    struct Back {
        const char* path;
        const char* name;
    } toName[] = {{"/dev/ttyUSB0", "COM7"}, {"/dev/ttyS2", "COM3"}, {"/dev/ttyACM0", "/dev/ttyACM0"}};
    // The reverse: /dev/ttySk gives COM(k+1) unless that COM number is mapped elsewhere, as the
    // last check shows; unknown paths pass through.
    for (const auto& c : toName)
        EXPECT_EQ(names.toName(c.path), c.name) << c.path;
    names.setMapping(3, "/dev/ttyUSB1");
    EXPECT_EQ(names.toName("/dev/ttyS2"), "/dev/ttyS2") << "COM3 now names another device";
}

TEST_F(PortNamesTest, loadsEntriesFromTextAndFile) {
    // Of the five ';'-separated entries only the first two count: spaces around name and path are
    // trimmed, and bad, COMx and the relative path are skipped.
    EXPECT_EQ(
        names.loadText("COM5=/dev/ttyUSB0; com6 = /dev/serial/by-id/usb-x ;bad;COMx=/dev/a;COM9=relative"),
        2);
    EXPECT_EQ(names.toPath("COM6"), "/dev/serial/by-id/usb-x");
    kvtest::TempDir dir;
    // Lines starting with '#' or ';' and blank lines are skipped.
    kvtest::writeAll(dir.file("ports.conf"), "# adapters\nCOM8=/dev/ttyACM0\n\n; old\nCOM2=/dev/ttyUSB3\n");
    EXPECT_TRUE(names.loadFile(dir.file("ports.conf")));
    EXPECT_EQ(names.toPath("COM8"), "/dev/ttyACM0");
    EXPECT_EQ(names.toPath("COM2"), "/dev/ttyUSB3");
    EXPECT_FALSE(names.loadFile(dir.file("missing.conf")));
}

TEST(PortNumber, comNumberParsing) {
    EXPECT_EQ(plat::PortNames::comNumber("COM3"), 3);
    EXPECT_EQ(plat::PortNames::comNumber(" cOm10 "), 10);
    EXPECT_FALSE(plat::PortNames::comNumber("COM"));
    EXPECT_FALSE(plat::PortNames::comNumber("COM0"));
    EXPECT_FALSE(plat::PortNames::comNumber("COM3a"));
    EXPECT_FALSE(plat::PortNames::comNumber("/dev/ttyS0"));
}

} // namespace
