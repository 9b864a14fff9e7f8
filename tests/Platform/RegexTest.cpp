/*
 * Checks the platform Regex wrapper against tables of texts and the outcome each should have, for
 * the anchored patterns used on number and time cells. It then contrasts searching anywhere with
 * matching the whole text, and covers a text with an embedded NUL byte, a moved pattern and a
 * malformed one.
 */
#include <gtest/gtest.h>

#include "Platform/Exceptions.h"
#include "Platform/Regex.h"

#include <string>

using namespace plat;

namespace {

// One row of a match table: the text to test and whether the pattern should accept it.
struct MatchCase {
    const char* text;
    bool match;
};

TEST(Regex, GridCellPatterns) {
    // Every group is optional, so the empty text matches. A unit must follow one space and be only
    // m, ft or the listed suffix, so "12.5 km" and a trailing space fail. In "1.2.3" the fraction
    // group takes ".2" and ".3" is left over.
    const Regex number("^(-)?([0-9]*)(.[0-9]*)?(/100|/30)?( (m|ft|(\xC2\xB0(C|F)?)))?$");
    const MatchCase numbers[] = {
        {"12.5", true},
        {"-3", true},
        {"12.5/100", true},
        {"7/30 ft", true},
        {"1.5 m", true},
        {"45.0 \xC2\xB0", true},
        {"20 \xC2\xB0"
         "C",
         true},
        {"", true},
        {"12.5\n", false}, // '$' is the true end
        {"abc", false},
        {"12.5 km", false},
        {"1.2.3", false},
        {"12 m ", false},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(number.isMatch(c.text), c.match) << "'" << c.text << "'";

    // The date part is optional but needs its trailing space. Minutes and seconds are limited to
    // 00–59 by [0-5][0-9], which rejects "14:63:07".
    const Regex time("^([0-9][0-9]-[0-9][0-9]-[0-9][0-9] )?([0-9][0-9]):([0-5][0-9]):([0-5][0-9])$");
    const MatchCase times[] = {
        {"14:03:07", true},    {"22-07-21 14:03:07", true}, {"14:63:07", false},
        {"14:03:07\n", false}, {"x14:03:07", false},        {"22/07/21 14:03:07", false},
    };
    for (const auto& c : times)
        EXPECT_EQ(time.isMatch(c.text), c.match) << "'" << c.text << "'";
}

// isMatch finds the pattern anywhere in the text, while isFullMatch needs the whole text to match.
TEST(Regex, SearchAndWholeAndErrors) {
    const Regex r("[0-9]+");
    EXPECT_TRUE(r.isMatch("ab12cd"));
    EXPECT_FALSE(r.isFullMatch("ab12cd"));
    EXPECT_TRUE(r.isFullMatch("12"));
    EXPECT_FALSE(r.isMatch("abc"));
    // The string is built with an explicit length of 3, so the digit after the NUL byte is part of
    // the text. It is found only if matching does not stop at the NUL.
    EXPECT_TRUE(r.isMatch(std::string("a\0"
                                      "1",
                                      3)));
    Regex source("^x+$");
    Regex moved(std::move(source));
    EXPECT_TRUE(moved.isFullMatch("xx"));
    EXPECT_FALSE(source.isMatch("xx")); // a moved-from pattern matches nothing
    EXPECT_THROW(Regex("(unclosed"), EArgumentException);
}

} // namespace
