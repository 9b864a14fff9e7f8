// Saved column states: the text round trip and the texts a grid refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Exceptions.h"
#include "Platform/StringGrid.h"

namespace {

TEST(ColumnStatesText, roundTripKeepsOrderWidthsAndHiddenColumns) {
    const plat::ColumnStates states{{2, 0, 3, 1}, {60, 80, 0, 45}, {false, true, false, true}};
    const std::string text = plat::columnStatesToText(states);
    EXPECT_EQ(text, "v1;order=2,0,3,1;width=60,80,0,45;hidden=1,3");
    const plat::ColumnStates back = plat::columnStatesFromText(text, 4);
    EXPECT_EQ(back.order, states.order);
    EXPECT_EQ(back.widths, states.widths);
    EXPECT_EQ(back.hidden, states.hidden);

    const plat::ColumnStates none = plat::columnStatesFromText("v1;order=;width=;hidden=", 0);
    EXPECT_TRUE(none.order.empty());
}

TEST(ColumnStatesText, textsThatDoNotFitTheGridAreRefused) {
    const char* refused[] = {
        "",
        "garbage",
        "v2;order=1,0;width=5,5;hidden=",           // another version
        "v1;order=1,0;width=5,5",                   // a part missing
        "v1;order=1,0;width=5,5;hidden=;x=1",       // a part too many
        "v1;width=5,5;order=1,0;hidden=",           // parts out of order
        "v1;order=1,0,2;width=5,5,5;hidden=",       // another column count
        "v1;order=1;width=5;hidden=",               // another column count
        "v1;order=1,1;width=5,5;hidden=",           // not a permutation
        "v1;order=0,2;width=5,5;hidden=",           // a column outside the grid
        "v1;order=1,0;width=5,-5;hidden=",          // negative width
        "v1;order=1,0;width=5, 5;hidden=",          // blank in a list
        "v1;order=1,0;width=5,0x5;hidden=",         // hex
        "v1;order=1,0;width=5,5;hidden=2",          // hidden column outside the grid
        "v1;order=1,,0;width=5,5;hidden=",          // empty item
        "v1;order=1,0;width=5,99999999999;hidden=", // overflow
    };
    for (const char* text : refused)
        EXPECT_THROW(plat::columnStatesFromText(text, 2), plat::EConvertError) << "'" << text << "'";
}

} // namespace
