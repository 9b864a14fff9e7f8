// The GUI thread's repeating timer on a QTimer: ticks reach the handler on
// the event loop at its interval, disabling stops them, and a handler that
// throws stops its timer instead of leaving the event handler.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "Platform/Qt/QtTimer.h"
#include "support/EventLoopWait.h"

namespace {

using kvtest::pumpFor;
using kvtest::pumpUntil;
using namespace std::chrono_literals;

TEST(QtTimerTest, ticksWhileEnabled) {
    plat::qt::QtTimer timer;
    int ticks = 0;
    timer.setHandler([&] { ++ticks; });
    timer.setInterval(10);
    EXPECT_EQ(timer.interval(), 10);
    EXPECT_FALSE(timer.enabled());
    pumpFor(50ms);
    EXPECT_EQ(ticks, 0) << "not before it is enabled";
    timer.setEnabled(true);
    EXPECT_TRUE(timer.enabled());
    EXPECT_TRUE(pumpUntil([&] { return ticks >= 3; })) << ticks << " ticks";
    timer.setEnabled(false);
    const int stopped = ticks;
    pumpFor(50ms);
    EXPECT_EQ(ticks, stopped);
}

TEST(QtTimerTest, aThrowingHandlerStopsItsTimer) {
    plat::qt::QtTimer timer;
    int calls = 0;
    timer.setHandler([&] {
        ++calls;
        throw std::runtime_error("handler failed");
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    EXPECT_TRUE(pumpUntil([&] { return calls > 0; }));
    pumpFor(50ms); // time for more ticks, would it go on
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer.enabled());
}

} // namespace
