#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "Platform/GuiDispatcher.h"
#include "Platform/Thread.h"
#include "support/TestSupport.h"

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
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done.load());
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
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    kvtest::serveUntilDoneOrAbort(done); // never leave the worker waiting for us
    worker.join();
    EXPECT_TRUE(caught);
}

} // namespace
