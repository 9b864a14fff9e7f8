// How long the last good reading may stand in for failed reads.
#include <gtest/gtest.h>

#include "DeviceLibrary/DepthCollection/ReadingFallback.h"
#include "Platform/Clock.h"

namespace {

TEST(ReadingFallbackTest, standsInForAFewFailedReads_thenNoMore_untilTheNextGoodOne) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    TReadingFallback fallback;
    EXPECT_FALSE(fallback.fallback()) << "nothing to stand in before a good reading";

    fallback.vGood("line 1");
    for (int i = 1; i <= TReadingFallback::MAX_FAILED_READS; ++i)
        EXPECT_EQ(fallback.fallback().value_or("none"), "line 1") << "failed read " << i;
    EXPECT_FALSE(fallback.fallback()) << "one failed read too many";
    EXPECT_FALSE(fallback.fallback());
    EXPECT_EQ(fallback.iFailedReads(), TReadingFallback::MAX_FAILED_READS + 2);

    // A good reading resets the count to 0 and replaces the line that stands in.
    fallback.vGood("line 2");
    EXPECT_EQ(fallback.iFailedReads(), 0);
    EXPECT_EQ(fallback.fallback().value_or("none"), "line 2");
}

// The age limit is inclusive: at exactly MAX_AGE_MS the line still stands in, and one millisecond
// later it does not. Both calls count as failed reads, which is why the message reports 2.
TEST(ReadingFallbackTest, aReadingOlderThanTheAgeLimit_standsInForNothing) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    TReadingFallback fallback;
    fallback.vGood("line");
    clock.advance(TReadingFallback::MAX_AGE_MS);
    EXPECT_TRUE(fallback.fallback()) << "at the limit it still stands in";
    clock.advance(1);
    EXPECT_FALSE(fallback.fallback());
    EXPECT_EQ(fallback.sSpentMessage("Timeout"),
              "No valid reading from the depth encoder for 5.0 s (2 failed reads in a row): Timeout");
}

} // namespace
