#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "DeviceLibrary/Support/Presenter.h"
#include "DeviceLibrary/Support/SaveCursor.h"
#include "support/TestSupport.h"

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
    plat::setCursorHooks({}, {});
}

class CountingPresenter : public IPresenter {
public:
    void vRefresh() override {
        ++refreshes;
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
    EXPECT_EQ(seenByWorker, 2);
    EXPECT_TRUE(presenter.onGuiThread);
    IPresenter base;
    base.vRefreshThreadSafe(); // empty in the base
}

} // namespace
