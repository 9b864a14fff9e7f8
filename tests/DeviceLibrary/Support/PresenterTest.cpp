/*
 * Checks that vRefreshThreadSafe runs vRefresh at once on the GUI thread. From a worker it hands
 * the refresh to the GUI thread and waits for it to finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DeviceLibrary/Support/Presenter.h"
#include "support/TestSupport.h"

namespace {

class CountingPresenter : public IPresenter {
public:
    void vRefresh() override {
        ++refreshes;
        // The thread that built the presenter is taken as the GUI thread.
        onGuiThread = std::this_thread::get_id() == guiThread;
    }
    std::atomic<int> refreshes{0};
    std::atomic<bool> onGuiThread{false};
    std::thread::id guiThread = std::this_thread::get_id();
};

TEST(Presenter, refreshThreadSafe_runsOnTheGuiThreadAndWaits) {
    CountingPresenter presenter;
    presenter.vRefreshThreadSafe(); // on the GUI thread: at once
    EXPECT_EQ(presenter.refreshes, 1);
    int seenByWorker = 0;
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] {
        presenter.vRefreshThreadSafe();
        seenByWorker = presenter.refreshes;
    }));
    // Seeing 2 inside the worker proves the call waited for the refresh.
    EXPECT_EQ(seenByWorker, 2);
    EXPECT_TRUE(presenter.onGuiThread);
    IPresenter base;
    base.vRefreshThreadSafe(); // empty in the base
}

} // namespace
