// The GUI thread's repeating timer on a QTimer: ticks reach the handler on
// the event loop at its interval, disabling stops them, and a handler that
// throws stops its timer instead of leaving the event handler.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>

#include "Platform/Qt/QtTimer.h"

namespace {

void pumpFor(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(QtTimerTest, ticksWhileEnabled) {
    plat::qt::QtTimer timer;
    int ticks = 0;
    timer.setHandler([&] { ++ticks; });
    timer.setInterval(10);
    EXPECT_EQ(timer.interval(), 10);
    EXPECT_FALSE(timer.enabled());
    pumpFor(50);
    EXPECT_EQ(ticks, 0) << "not before it is enabled";
    timer.setEnabled(true);
    EXPECT_TRUE(timer.enabled());
    QElapsedTimer waited;
    waited.start();
    while (ticks < 3 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GE(ticks, 3);
    timer.setEnabled(false);
    const int stopped = ticks;
    pumpFor(50);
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
    QElapsedTimer waited;
    waited.start();
    while (calls == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pumpFor(50);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer.enabled());
}

} // namespace
