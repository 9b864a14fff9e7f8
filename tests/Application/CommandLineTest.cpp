// The command line as the start-up reads it: a switch begins with "-" or
// "/", its name is compared ignoring case for the name's length, its value
// is the rest of the parameter less one leading ":", a value in the next
// parameter is not taken, and the first matching parameter wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application/CommandLine.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

struct SwitchCase {
    std::vector<std::string> parameters;
    std::string name;
    bool found;
    std::string value;
};

TEST(CommandLineTest, switchesAreFoundByTheirLetterWithTheValueBehindIt) {
    const SwitchCase cases[] = {
        {{"-p3"}, "P", true, "3"},
        {{"/P:3"}, "P", true, "3"},
        {{"/P::3"}, "P", true, ":3"}, // one colon only
        {{"-P"}, "P", true, ""},
        {{"-P", "3"}, "P", true, ""}, // the next parameter is not the value
        {{"-Px"}, "P", true, "x"},
        {{"-Name"}, "N", true, "ame"},
        {{"-N"}, "N", true, ""},
        {{"-D:/data/out"}, "D", true, "/data/out"},
        {{"P3"}, "P", false, ""}, // no switch character
        {{"check.qzcal", "-P4", "-P5"}, "P", true, "4"},
        {{"-N1", "-P2"}, "P", true, "2"},
        {{}, "P", false, ""},
        {{"-", "/"}, "P", false, ""},
        {{"--smoke"}, "P", false, ""},
    };
    for (const SwitchCase& c : cases) {
        std::string label;
        for (const std::string& p : c.parameters)
            label += p + " ";
        const TCommandLine line(c.parameters);
        std::string value = "untouched";
        EXPECT_EQ(line.bFindSwitch(c.name, value), c.found) << label << "switch " << c.name;
        if (c.found) {
            EXPECT_EQ(value, c.value) << label << "switch " << c.name;
        }
    }
}

TEST(CommandLineTest, argvLeavesOutTheProgramAndMissingParametersReadEmpty) {
    const char* argv[] = {"/usr/bin/kolvexer", "first.qzcal", "-P3"};
    const TCommandLine line = TCommandLine::FromArgv(3, argv);
    ASSERT_EQ(line.iCount(), 2u);
    EXPECT_EQ(line.sGetParameter(0), "first.qzcal");
    EXPECT_EQ(line.sGetParameter(1), "-P3");
    EXPECT_EQ(line.sGetParameter(2), "");
    EXPECT_TRUE(TCommandLine::bIsSwitch("/x"));
    EXPECT_FALSE(TCommandLine::bIsSwitch("x-"));
    EXPECT_FALSE(TCommandLine::bIsSwitch(""));
}

TEST(CommandLineTest, anExistingAbsolutePathIsNoSwitch_soItsLettersSetNothing) {
    // The desktop entry passes the chosen file as an absolute path: one
    // under a folder whose name begins with D, N or P must not be read as
    // the survey folder, the survey name or the port.
    kvtest::TempDir dir;
    const std::string folder = dir.file("Data");
    plat::forceDirectories(folder);
    const std::string file = folder + "/North.qzcal";
    kvtest::writeAll(file, "{}");
    for (const std::string& path : {file, folder}) {
        ASSERT_EQ(path[0], '/');
        EXPECT_FALSE(TCommandLine::bIsSwitch(path)) << path;
    }
    // The path's own first letter ("/tmp/..." would be switch t).
    const TCommandLine line({file, "-P3"});
    std::string value;
    EXPECT_FALSE(line.bFindSwitch(file.substr(1, 1), value)) << file;
    EXPECT_TRUE(line.bFindSwitch("P", value));
    EXPECT_EQ(value, "3");
    // A "/" switch naming nothing on disk stays a switch.
    EXPECT_TRUE(TCommandLine::bIsSwitch("/D:" + folder + "/none"));
}

} // namespace
