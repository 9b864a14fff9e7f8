/*
 * Drives TProgressView into real Qt widgets through the plat::qt adapters. The tests check that a
 * message sent from a worker lands in the list before the worker's call returns, and that a list
 * box keeps only the lines that fit. They also check that a bar and label follow busy, message and
 * progress updates, and that a widget destroyed before an update is skipped.
 * runWorkerUnderEventLoop starts the worker and pumps the GUI event loop until the worker
 * finishes, so work queued for the GUI thread can run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <atomic>
#include <memory>
#include <thread>

#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Qt/QtListBox.h"
#include "Platform/Qt/QtProgressBar.h"
#include "Platform/Qt/QtTextControl.h"
#include "support/EventLoopWait.h"

namespace {

/// Runs fn on a worker while the GUI thread runs its event loop (bounded).
bool runWorkerUnderEventLoop(const std::function<void()>& fn) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
    });
    // inTime records whether the worker finished within the bound. It is returned only after join,
    // so a timeout is reported as false instead of leaving a running thread that refers to these
    // locals.
    const bool inTime = kvtest::processEventsUntil([&] { return done.load(); });
    kvtest::serveUntilDoneOrAbort(done); // never leave the worker waiting for us
    worker.join();
    return inTime;
}

// With no frame and no scroll bars, the viewport is the given height. The tests expect 10 lines
// for a height of 130 with 13 passed to QtListBox, which is 130 / 13 = 10.
QListWidget* makeStatusBox(int height) {
    auto* widget = new QListWidget;
    widget->setFrameShape(QFrame::NoFrame);
    widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget->resize(300, height);
    widget->show();
    return widget;
}

TEST(ProgressViewUi, workerUpdateReachesTheListWidgetOnTheGuiThread) {
    std::unique_ptr<QListWidget> widget(makeStatusBox(130));
    TProgressView view;
    view.vAddListBox("Main", std::make_shared<plat::qt::QtListBox>(widget.get(), 13));
    int countSeenByWorker = -1;
    ASSERT_TRUE(runWorkerUnderEventLoop([&] {
        view.vShowMessage("Connecting to rig");
        countSeenByWorker = widget->count(); // shown before the call returned
    }));
    EXPECT_EQ(countSeenByWorker, 1);
    ASSERT_EQ(widget->count(), 1);
    EXPECT_EQ(widget->item(0)->text(), QString("Connecting to rig"));
}

TEST(ProgressViewUi, statusBoxKeepsTheLinesThatFit) {
    std::unique_ptr<QListWidget> widget(makeStatusBox(130));
    TProgressView view;
    view.vAddListBox("Main", std::make_shared<plat::qt::QtListBox>(widget.get(), 13));
    ASSERT_TRUE(runWorkerUnderEventLoop([&] {
        for (int i = 0; i < 25; ++i)
            view.vShowMessage("line " + std::to_string(i));
    }));
    ASSERT_EQ(widget->count(), 10);
    EXPECT_EQ(widget->item(0)->text(), QString("line 15"));
    EXPECT_EQ(widget->item(9)->text(), QString("line 24"));
}

TEST(ProgressViewUi, barAndLabelFollowTheUpdates) {
    QProgressBar barWidget;
    barWidget.setRange(0, 100);
    QLabel label;
    TProgressView view;
    view.vAddView("Window", {std::make_shared<plat::qt::QtProgressBar>(&barWidget),
                             std::make_shared<plat::qt::QtTextControl>(&label), nullptr});
    ASSERT_TRUE(runWorkerUnderEventLoop([&] { view.vShowBusy("Rig moving"); }));
    // vShowBusy leaves the bar in marquee mode with a maximum of 0. The next message restores the
    // 0 to 100 range and fills the bar to 100.
    EXPECT_EQ(barWidget.maximum(), 0) << "marquee";
    EXPECT_EQ(label.text(), QString("Rig moving"));
    ASSERT_TRUE(runWorkerUnderEventLoop([&] { view.vShowMessage("Rig in position"); }));
    EXPECT_EQ(barWidget.minimum(), 0);
    EXPECT_EQ(barWidget.maximum(), 100);
    EXPECT_EQ(barWidget.value(), 100);
    view.vUpdateProgress(42, ""); // on the GUI thread: at once
    EXPECT_EQ(barWidget.value(), 42);
    // The progress update passed empty text, and the label keeps the previous message.
    EXPECT_EQ(label.text(), QString("Rig in position"));
}

TEST(ProgressViewUi, destroyedWidgetIsSkipped) {
    auto widget = std::unique_ptr<QListWidget>(makeStatusBox(130));
    TProgressView view;
    view.vAddListBox("Gone", std::make_shared<plat::qt::QtListBox>(widget.get(), 13));
    // The widget is deleted while its adapter is still registered. The update has to be dropped
    // and not queued, so no pending GUI work is left.
    widget.reset();
    view.vShowMessage("nobody sees this");
    EXPECT_EQ(view.iPendingCount(), 0u);
}

} // namespace
