/*
 * Checks that TProgressView applies queued updates on the GUI thread to every registered view. A
 * view is a bar, a text control and a list box, and any of them may be null. Each update carries a
 * value, a text and a kind that decides what happens to the bar. The producer methods queue fixed
 * kinds. List boxes keep only the newest lines that fit. A worker's update is shown before its
 * call returns, and concurrent producers lose nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Clock.h"
#include "Platform/Testing/ControlFakes.h"
#include "support/TestSupport.h"

namespace {

using plat::FakeListBox;
using plat::FakeProgressBar;
using plat::FakeTextControl;

/// Exposes the raw queueing so every update kind can be produced.
class TestableProgressView : public TProgressView {
public:
    using TProgressView::vQueue;
};

struct BarCase {
    const char* name;
    int16_t kind;
    int32_t value;
    bool startMarquee;
    int expectMax;
    int expectPos;
    bool expectMarquee;
};

// Bar starts at min 10, max 100, position 40.
const BarCase kBarCases[] = {
    {"kind 1 sets the maximum", 1, 50, false, 50, 40, false},
    {"kind 1 below the position pulls it down", 1, 30, false, 30, 30, false},
    {"kind 2 sets the position", 2, 70, false, 100, 70, false},
    {"kind 2 beyond the maximum stops at it", 2, 500, false, 100, 100, false},
    {"kind 2 leaves the marquee style alone", 2, 70, true, 100, 70, true},
    {"kind 3 goes to the minimum", 3, 99, false, 100, 10, false},
    {"kind 4 goes to the maximum", 4, 0, false, 100, 100, false},
    {"kind 4 ends the marquee style", 4, 0, true, 100, 100, false},
    {"kind 6 starts the marquee style", 6, 0, false, 100, 40, true},
    {"kind 5 steps", 5, 7, false, 100, 47, false},
    {"kind 0 steps backwards", 0, -5, false, 100, 35, false},
    {"kind 99 steps but stays in range", 99, 1000, false, 100, 100, false},
};

// Kind 1 sets the maximum and pulls the position down to fit it. Kind 2 sets a capped position,
// kinds 3 and 4 jump to the minimum and maximum, 6 starts marquee and 4 ends it. Any other kind
// steps by the value within range: 40+7=47, 40-5=35, and 40+1000 stops at 100.
TEST(ProgressView, kindsTable_appliesEachKindToTheBar) {
    for (const BarCase& c : kBarCases) {
        // A fresh view and bar for each row keep one row's effect out of the next.
        TestableProgressView view;
        auto bar = std::make_shared<FakeProgressBar>();
        bar->minValue = 10;
        bar->maxValue = 100;
        bar->pos = 40;
        bar->marquee = c.startMarquee;
        view.vAddView("Bar", {bar, nullptr, nullptr});
        view.vQueue(c.value, "text", c.kind);
        EXPECT_EQ(bar->maxValue, c.expectMax) << c.name;
        EXPECT_EQ(bar->pos, c.expectPos) << c.name;
        EXPECT_EQ(bar->marquee, c.expectMarquee) << c.name;
        // The test thread acts as the GUI thread, so the update is applied at once and nothing
        // stays queued.
        EXPECT_EQ(view.iPendingCount(), 0u) << c.name;
    }
}

// Each producer queues a fixed kind, and all four set the text, so the text control counts 4 sets.
TEST(ProgressView, producers_queueTheirKinds) {
    TProgressView view;
    auto bar = std::make_shared<FakeProgressBar>();
    auto text = std::make_shared<FakeTextControl>();
    view.vAddView("All", {bar, text, nullptr});

    view.vShowBusy("Moving rig");
    EXPECT_TRUE(bar->marquee);
    view.vUpdateProgress(30, "Thirty");
    EXPECT_EQ(bar->pos, 30);
    EXPECT_TRUE(bar->marquee) << "a position update keeps the busy style";
    view.vShowMessage("Done");
    EXPECT_EQ(bar->pos, 100);
    EXPECT_FALSE(bar->marquee);
    view.vStartProgress("Again");
    EXPECT_EQ(bar->pos, 0);
    EXPECT_EQ(text->value, "Again");
    EXPECT_EQ(text->sets, 4);
}

struct TrimCase {
    const char* name;
    int height;
    int itemHeight;
    int linesBefore;
    int expectCount;
};

// 130/13 leaves room for 10 lines, so a full box drops its oldest line and a box with 15 is cut to
// 10. A box too short for one item still keeps the new line. When the item height is zero or
// negative, the table expects the height itself as the limit: 20 and 130.
const TrimCase kTrimCases[] = {
    {"130/13 full box drops the first line", 130, 13, 10, 10},
    {"130/13 with room appends only", 130, 13, 9, 10},
    {"130/13 overfull box (shrunk) trims to fit", 130, 13, 15, 10},
    {"box shorter than one item keeps the newest line", 5, 13, 3, 1},
    {"item height 0 does not divide by zero", 20, 0, 25, 20},
    {"box of height 0 keeps the newest line", 0, 13, 2, 1},
    {"negative item height", 130, -4, 200, 130},
};

TEST(ProgressView, listBoxTrimming_keepsNewestLinesThatFit) {
    for (const TrimCase& c : kTrimCases) {
        TProgressView view;
        auto box = std::make_shared<FakeListBox>(c.height, c.itemHeight);
        for (int i = 0; i < c.linesBefore; ++i)
            box->items.push_back("old " + std::to_string(i));
        view.vAddListBox("Status", box);
        view.vShowMessage("new");
        ASSERT_EQ(box->count(), c.expectCount) << c.name;
        EXPECT_EQ(box->items.back(), "new") << c.name;
        // The oldest survivor is line linesBefore - expectCount + 1: with 10 before it is old 1,
        // and with 15 before it is old 6.
        if (c.expectCount > 1) {
            EXPECT_EQ(box->items.front(), "old " + std::to_string(c.linesBefore - c.expectCount + 1))
                << c.name;
        }
    }
}

/// A box that never lets go of an item must not hang the dispatch.
class StubbornListBox : public FakeListBox {
public:
    // Equal heights leave room for one line, so adding a second forces a deletion.
    StubbornListBox() : FakeListBox(13, 13) {}
    // Counts the request but never removes the item. Trimming must give up after one attempt
    // instead of waiting for the count to drop.
    void deleteItem(int) override { ++deletions; }
};

TEST(ProgressView, listBoxRefusingDeletion_doesNotHang) {
    TProgressView view;
    auto box = std::make_shared<StubbornListBox>();
    box->items = {"a", "b"};
    view.vAddListBox("Status", box);
    view.vShowMessage("c");
    EXPECT_EQ(box->items.back(), "c");
    EXPECT_EQ(box->deletions, 1);
}

// An empty text still adds a line to the box, but it does not overwrite the text control.
TEST(ProgressView, emptyText_appendsEmptyLineButKeepsControlText) {
    TProgressView view;
    auto box = std::make_shared<FakeListBox>();
    auto text = std::make_shared<FakeTextControl>();
    view.vAddView("Both", {nullptr, text, box});
    view.vShowMessage("first");
    view.vShowMessage("");
    EXPECT_EQ(box->items, (std::vector<std::string>{"first", ""}));
    EXPECT_EQ(text->value, "first");
    EXPECT_EQ(text->sets, 1);
}

// A second box under a name already in use is ignored.
TEST(ProgressView, addListBoxTwice_keepsTheFirst) {
    TProgressView view;
    auto first = std::make_shared<FakeListBox>();
    auto second = std::make_shared<FakeListBox>();
    view.vAddListBox("Main", first);
    view.vAddListBox("Main", second);
    view.vShowMessage("hello");
    EXPECT_EQ(first->items, std::vector<std::string>{"hello"});
    EXPECT_TRUE(second->items.empty());
}

TEST(ProgressView, everyRegisteredViewGetsTheUpdate) {
    TProgressView view;
    auto a = std::make_shared<FakeListBox>();
    auto b = std::make_shared<FakeListBox>();
    view.vAddListBox("B", b);
    view.vAddListBox("A", a);
    view.vShowMessage("x");
    EXPECT_EQ(a->items, std::vector<std::string>{"x"});
    EXPECT_EQ(b->items, std::vector<std::string>{"x"});
}

TEST(ProgressView, noViewRegistered_updatesAreDrained) {
    TProgressView view;
    view.vShowMessage("one");
    view.vUpdateProgress(5, "two");
    EXPECT_EQ(view.iPendingCount(), 0u);
}

/// Records the virtual time at which each line arrives.
class TimedListBox : public FakeListBox {
public:
    // 1000/10 leaves room for 100 lines, so no countdown line is trimmed.
    TimedListBox() : FakeListBox(1000, 10) {}
    void addItem(const std::string& text) override {
        FakeListBox::addItem(text);
        // Stamps each line with the current platform clock, which the test replaces with a manual
        // one.
        times.push_back(plat::clock().nowMs());
    }
    std::vector<int64_t> times;
};

// The count of 5 gives its text line and then one line per remaining second, each one second after
// the last, and a final second before returning. Counts below 2 behave like 2.
TEST(ProgressView, countDown_showsLinesOneSecondApart) {
    struct Case {
        int seconds;
        std::vector<std::string> lines;
        int64_t totalMs;
    };
    // clang-format off
    const Case cases[] = {
        {5, {"Waiting for tool.", "Waiting: 4 seconds.", "Waiting: 3 seconds.", "Waiting: 2 seconds.", "Waiting: 1 second."}, 5000},
        {2, {"Waiting for tool.", "Waiting: 1 second."},                                                                      2000},
        {1, {"Waiting for tool.", "Waiting: 1 second."},                                                                      2000},
        {0, {"Waiting for tool.", "Waiting: 1 second."},                                                                      2000},
    };
    // clang-format on
    for (const Case& c : cases) {
        plat::ManualClock clock;
        // The view's waits go to the manual clock, so virtual time advances instead of real
        // sleeping.
        plat::ScopedClock scoped(clock);
        TProgressView view;
        auto box = std::make_shared<TimedListBox>();
        view.vAddListBox("Status", box);
        const int64_t start = clock.nowMs();
        view.vCountDown(c.seconds, "Waiting for tool.");
        EXPECT_EQ(box->items, c.lines) << "n=" << c.seconds;
        for (size_t i = 0; i < box->times.size(); ++i)
            EXPECT_EQ(box->times[i] - start, static_cast<int64_t>(i) * 1000)
                << "n=" << c.seconds << " line " << i;
        EXPECT_EQ(clock.nowMs() - start, c.totalMs) << "n=" << c.seconds;
    }
}

TEST(ProgressView, workerUpdate_isShownBeforeTheCallReturns) {
    TProgressView view;
    auto box = std::make_shared<FakeListBox>();
    view.vAddListBox("Status", box);
    size_t seenByWorker = 0;
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] {
        view.vShowMessage("from worker");
        seenByWorker = box->items.size(); // the GUI thread has applied it by now
    }));
    EXPECT_EQ(seenByWorker, 1u);
    EXPECT_EQ(box->items, std::vector<std::string>{"from worker"});
}

TEST(ProgressView, concurrentProducers_noUpdateLostOrShownTwice) {
    TProgressView view;
    // There is room for all 200 lines, so any missing line is a lost update, not trimming.
    auto box = std::make_shared<FakeListBox>(100000, 1);
    view.vAddListBox("Status", box);
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    // The producers run off the GUI thread, so each message goes through the hand-over while this
    // thread serves.
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] {
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&view, t] {
                for (int i = 0; i < kEach; ++i)
                    view.vShowMessage(std::to_string(t) + ":" + std::to_string(i));
            });
        for (auto& p : producers)
            p.join();
    }));
    ASSERT_EQ(box->items.size(), static_cast<size_t>(kThreads * kEach));
    std::set<std::string> unique(box->items.begin(), box->items.end());
    EXPECT_EQ(unique.size(), box->items.size());
    // Each producer's own lines keep their order.
    for (int t = 0; t < kThreads; ++t) {
        int last = -1;
        for (const auto& line : box->items) {
            const std::string prefix = std::to_string(t) + ":";
            // rfind at position 0 tests whether the line starts with the prefix.
            if (line.rfind(prefix, 0) == 0) {
                const int i = std::stoi(line.substr(prefix.size()));
                EXPECT_GT(i, last) << line;
                last = i;
            }
        }
    }
    EXPECT_EQ(view.iPendingCount(), 0u);
}

} // namespace
