// The command line as the start-up reads it: a switch begins with "-" or
// "/", its name is compared ignoring case for the name's length, its value
// is the rest of the parameter less one leading ":", a value in the next
// parameter is not taken, and the first matching parameter wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application/CommandLine.h"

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

} // namespace
