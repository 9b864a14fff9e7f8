#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVariantAnimation>
#include <atomic>
#include <thread>

#include "Platform/GuiDispatcher.h"
#include "Platform/Qt/QtAnimationDriver.h"
#include "Platform/Thread.h"
#include "support/EventLoopWait.h"

namespace {

// A worker's hand-over reaches the GUI thread through the event loop alone:
// the test only processes events, it never calls serve() itself.
TEST(QtPlatform, handOverIsServedByTheEventLoop) {
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        TThread::Synchronize([&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    EXPECT_TRUE(kvtest::processEventsUntil([&] { return done.load(); }));
    kvtest::serveUntilDoneOrAbort(done); // never leave the worker waiting for us
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QtPlatform, exceptionInHandOverReachesTheWorker) {
    std::atomic<bool> done{false};
    bool caught = false;
    std::thread worker([&] {
        try {
            TThread::Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        done = true;
    });
    EXPECT_TRUE(kvtest::processEventsUntil([&] { return done.load(); }));
    kvtest::serveUntilDoneOrAbort(done); // never leave the worker waiting for us
    worker.join();
    EXPECT_TRUE(caught);
}

// Qt's animations (a busy bar's chunk) advance at the platform's coarse
// frame rate, and still end on time.
TEST(QtPlatform, animationsAdvanceAtTheCoarseFrameRateAndEnd) {
    constexpr int kDurationMs = 3 * plat::qt::QtAnimationDriver::FRAME_MS;
    QVariantAnimation animation;
    animation.setStartValue(0);
    animation.setEndValue(100);
    animation.setDuration(kDurationMs);
    int frames = 0;
    QObject::connect(&animation, &QVariantAnimation::valueChanged, [&] { ++frames; });
    animation.start();
    EXPECT_TRUE(kvtest::processEventsUntil([&] { return animation.state() != QAbstractAnimation::Running; }));
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(animation.currentValue().toInt(), 100);
    // The display rate would give about 18 frames; the timer of the coarse
    // rate cannot fire more often than a frame's length (5 % early at most).
    EXPECT_LE(frames, kDurationMs / (plat::qt::QtAnimationDriver::FRAME_MS * 95 / 100) + 2);
}

} // namespace
