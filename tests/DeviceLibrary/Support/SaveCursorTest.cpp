/*
 * Checks that TSaveCursor sets a cursor for its lifetime (the hourglass by default), saves the one
 * it replaced, and restores it on destruction. Nested guards unwind in reverse order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DeviceLibrary/Support/SaveCursor.h"

namespace {

TEST(SaveCursor, setsTheCursorAndRestoresTheSavedOneInOrder) {
    std::vector<int> pushed;
    int pops = 0;
    plat::setCursorHooks([&](int c) { pushed.push_back(c); }, [&] { ++pops; });
    {
        TSaveCursor outer;
        EXPECT_EQ(outer.iSavedCursor(), plat::crDefault);
        EXPECT_EQ(plat::currentCursor(), plat::crHourGlass);
        {
            TSaveCursor inner(-21);
            EXPECT_EQ(inner.iSavedCursor(), plat::crHourGlass);
            EXPECT_EQ(plat::currentCursor(), -21);
        }
        EXPECT_EQ(plat::currentCursor(), plat::crHourGlass);
        EXPECT_EQ(pops, 1);
    }
    EXPECT_EQ(plat::currentCursor(), plat::crDefault);
    EXPECT_EQ(pushed, (std::vector<int>{plat::crHourGlass, -21}));
    EXPECT_EQ(pops, 2);
    // The hooks capture locals by reference, so they are cleared before those locals go away.
    plat::setCursorHooks({}, {});
}

} // namespace
