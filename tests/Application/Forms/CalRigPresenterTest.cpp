// The rig presenter (the window side of the rig client, built with Qt) on
// offscreen widgets against the simulated rig.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <memory>
#include <thread>

#include "Application/CalRig/CalRigPresenter.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Clock.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/Text.h"
#include "support/EventLoopWait.h"
#include "support/RigTestSupport.h"
#include "support/TestSupport.h"

namespace {

using kvtest::containsInOrder;
using kvtest::joined;

// Each test gets a running simulated rig at known positions, and a progress view named "Main" with
// a fake list box and progress bar. It also gets a presenter with no link given, bound to plain
// widgets. The address edits are filled with the simulator's address after the first refresh.
class CalRigPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator must be listening before any connect. If it fails, its error message is
        // reported.
        ASSERT_TRUE(sim.start()) << sim.error();
        sim.setPosition(1, 10);
        sim.setPosition(2, 20.5);
        sim.setPosition(3, 300);
        messages = std::make_shared<plat::FakeListBox>(100000, 1);
        bar = std::make_shared<plat::FakeProgressBar>();
        TProgressView::TUpdateView view;
        view.pListBox = messages;
        view.pProgressBar = bar;
        progress.vAddView("Main", view);
        presenter = std::make_unique<TCalRigPresenter>(progress, nullptr, dir.path());
        // Fast timings keep the presenter's waits short against the simulator.
        presenter->vSetTimings(kvtest::fastRigTimings());
        presenter->vSetPositionEdits(&azimuth, &dip, &toolFace);
        presenter->vSetConnectionControls(&status, &connectAction, &updateAction);
        presenter->vSetAddressEdits(&host, &port);
        // The refresh runs before the host and port are set, so the values below replace the
        // defaults it wrote.
        presenter->vRefresh();
        host.setText("127.0.0.1");
        port.setText(QString::number(sim.port()));
    }

    QColor statusColour() const { return status.palette().color(QPalette::Window); }
    std::string text(const QLineEdit& edit) const { return edit.text().toStdString(); }

    kvtest::TempDir dir;
    kvsim::RigSim sim{kvtest::fastRigConfig()};
    TProgressView progress;
    std::shared_ptr<plat::FakeListBox> messages;
    std::shared_ptr<plat::FakeProgressBar> bar;
    QLineEdit azimuth, dip, toolFace, host, port;
    QLabel status;
    QAction connectAction, updateAction;
    std::unique_ptr<TCalRigPresenter> presenter;
};

TEST_F(CalRigPresenterTest, boundControls_startDisconnectedWithTheDefaultAddress) {
    kvtest::TempDir other;
    // The presenter gets its own folder, so nothing from the fixture's presenter is read.
    TCalRigPresenter fresh(progress, nullptr, other.path());
    QLineEdit a, d, t, h, p;
    QLabel label;
    QAction connectA, updateA;
    fresh.vSetPositionEdits(&a, &d, &t);
    fresh.vSetConnectionControls(&label, &connectA, &updateA);
    // Before the first refresh, the action carries its longer label. The refresh below shortens it
    // to "Connect".
    EXPECT_EQ(connectA.text(), "Connect Cal Rig");
    EXPECT_EQ(updateA.text(), "Update");
    EXPECT_TRUE(label.autoFillBackground());
    fresh.vSetAddressEdits(&h, &p);
    fresh.vRefresh();
    EXPECT_EQ(a.text(), "Not Set");
    EXPECT_EQ(t.text(), "Not Set");
    EXPECT_EQ(label.text(), "Not Connected");
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(connectA.text(), "Connect");
    EXPECT_FALSE(updateA.isEnabled());
    EXPECT_EQ(h.text(), "127.0.0.1");
    EXPECT_EQ(p.text(), "43843");
}

TEST_F(CalRigPresenterTest, connectAction_connectsReadsThePositions_andShowsTheLinkUp) {
    connectAction.trigger();
    EXPECT_EQ(messages->items,
              (std::vector<std::string>{"Connecting to Cal Rig.", "Connected to Cal Rig at 127.0.0.1",
                                        "Getting position of Cal Rig.", "Updating azimuth.", "Updating dip.",
                                        "Updating toolface.", "Position of Cal Rig updated."}))
        << joined(messages->items);
    EXPECT_EQ(status.text(), "Connected");
    EXPECT_EQ(statusColour(), QColor(0, 128, 0));
    EXPECT_EQ(connectAction.text(), "Disconnect");
    EXPECT_TRUE(updateAction.isEnabled());
    // Positions are shown with three integer digits and three decimals. For example, 20.5 is shown
    // as "020.500".
    EXPECT_EQ(text(azimuth), "010.000");
    EXPECT_EQ(text(dip), "020.500");
    EXPECT_EQ(text(toolFace), "300.000");
    EXPECT_EQ(text(port), plat::intToStr(sim.port()));
}

TEST_F(CalRigPresenterTest, connectingWithNothingListening_tellsTheOperatorAndStaysDisconnected) {
    sim.setFault(kvsim::RigFault::RefuseConnection);
    connectAction.trigger();
    EXPECT_EQ(messages->items,
              (std::vector<std::string>{"Connecting to Cal Rig.", "Unable to connect to Cal Rig.",
                                        "Make sure Rondivar is running."}))
        << joined(messages->items);
    EXPECT_EQ(status.text(), "Not Connected");
    EXPECT_EQ(statusColour(), QColor(255, 0, 0));
    EXPECT_FALSE(updateAction.isEnabled());
}

TEST_F(CalRigPresenterTest, portEditThatIsNoNumber_isToldAsAFailedConnect_andNothingEscapes) {
    port.setText("rig");
    // The bad port must not escape as an exception. It is reported as the conversion message
    // followed by the usual connect failure.
    EXPECT_NO_THROW(connectAction.trigger());
    EXPECT_EQ(messages->items,
              (std::vector<std::string>{"Connecting to Cal Rig.", "'rig' is not a valid integer value",
                                        "Unable to connect to Cal Rig.", "Make sure Rondivar is running."}))
        << joined(messages->items);
    EXPECT_EQ(status.text(), "Not Connected");
    // No connection reaches the simulator, so no connect was attempted with a bad port.
    EXPECT_EQ(sim.connectionsAccepted(), 0);
}

TEST_F(CalRigPresenterTest, disconnecting_closesTheLink_andDisablesTheUpdateAction) {
    connectAction.trigger();
    ASSERT_EQ(status.text(), "Connected");
    messages->items.clear();
    connectAction.trigger();
    EXPECT_EQ(messages->items, std::vector<std::string>{"Disconnected from Cal Rig."});
    EXPECT_EQ(status.text(), "Not Connected");
    EXPECT_EQ(connectAction.text(), "Connect");
    EXPECT_FALSE(updateAction.isEnabled());
    // The rig side must also see the link close, not just the panel.
    EXPECT_TRUE(sim.waitForNoConnection(kvtest::WAIT_LIMIT_MS));

    // A disabled action does nothing.
    const size_t before = sim.requestCount();
    // The request count is unchanged, so the disabled action sent nothing.
    updateAction.trigger();
    EXPECT_EQ(sim.requestCount(), before);
}

TEST(CalRigPresenterScriptedTest, disconnectThatDoesNotTakeEffect_waitsAFewSecondsOnly) {
    plat::ManualClock clock;
    // All clock reads and sleeps in the presenter go to the manual clock, so the waits do not take
    // real time.
    plat::ScopedClock scoped(clock);
    kvtest::TempDir dir;
    TProgressView progress;
    auto messages = std::make_shared<plat::FakeListBox>(100000, 1);
    progress.vAddListBox("Main", messages);
    auto link = std::make_unique<kvtest::ScriptedLink>();
    // The reference is taken before the link is moved into the presenter, which then owns it. The
    // reference stays usable while the presenter lives.
    kvtest::ScriptedLink& l = *link;
    TCalRigPresenter presenter(progress, std::move(link), dir.path());
    ASSERT_TRUE(presenter.bConnect());
    // The link now reports itself still open, so every disconnect attempt appears to fail.
    l.stuckOpen = true;
    const int64_t start = clock.nowMs();
    presenter.vDisconnectRig();
    std::vector<std::string> expected{"Unable to disconnect from Cal Rig."};
    for (int i = 0; i < TCalRigPresenter::MAX_DISCONNECT_WAITS; ++i) {
        expected.push_back("Waiting to finish disconnecting");
        expected.push_back("Waiting: 1 second.");
    }
    EXPECT_EQ(messages->items, expected) << joined(messages->items);
    // Each one-second count-down of the progress view sleeps at most 2 s.
    EXPECT_LE(clock.nowMs() - start, 2000 * TCalRigPresenter::MAX_DISCONNECT_WAITS);
    // The link is unstuck before the presenter that owns it is destroyed.
    l.stuckOpen = false;
}

TEST_F(CalRigPresenterTest, dipReadFailingAfterTheAzimuth_stopsThere_andLeavesUpdatingInTheDipEdit) {
    connectAction.trigger();
    sim.setPosition(1, 11);
    const size_t before = sim.requestCount();
    // The fault answers one request normally and then breaks the next one. The azimuth read
    // succeeds and the dip read fails.
    sim.setFault(kvsim::RigFault::WrongCount, 1, 1);
    EXPECT_FALSE(presenter->bReadPositions());
    EXPECT_EQ(text(azimuth), "011.000");
    EXPECT_EQ(text(dip), "Updating");
    EXPECT_EQ(text(toolFace), "300.000") << "the tool face is not read";
    // Exactly two requests are sent, azimuth and dip. The failure stops the read before the tool
    // face.
    EXPECT_EQ(sim.requestCount(), before + 2);

    // Through the update handler the message says so and the panel is redrawn.
    connectAction.trigger(); // the failed read closed the link: connect again
    sim.setFault(kvsim::RigFault::WrongCount, 1, 1);
    messages->items.clear();
    updateAction.trigger();
    EXPECT_EQ(messages->items.back(), "Unable to communicate with Cal Rig.");
    // After the failed update, the panel is redrawn, and the dip edit shows the position last read
    // instead of "Updating".
    EXPECT_EQ(text(dip), "020.500");
    EXPECT_EQ(status.text(), "Not Connected");
}

TEST_F(CalRigPresenterTest, settingTheAzimuth_logsTheTarget_showsItBusy_andMoves) {
    connectAction.trigger();
    messages->items.clear();
    EXPECT_TRUE(presenter->bSetAzimuth(7.5));
    EXPECT_DOUBLE_EQ(sim.position(1), 7.5);
    EXPECT_EQ(messages->items, std::vector<std::string>{"Setting azimuth to 007.500"});
    // The progress bar shows a busy marquee while the move is under way.
    EXPECT_TRUE(bar->isMarquee());
    EXPECT_EQ(text(azimuth), "010.000") << "the refresh shows the position last read";

    const std::vector<std::string> lines = kvtest::rigLogLines(*presenter);
    EXPECT_TRUE(
        containsInOrder(lines, {":Info:Changing Cal Rig Azimuth: 007.500", ":Info:Azimuth Changed: 7.5"}))
        << joined(lines);
    // The raw log file is searched for ")CalRigPresenter" before the log line, which shows the
    // presenter's tag is written with it.
    const std::string raw = kvtest::readAll(presenter->pGetRigLog()->sGetCurrentFileName());
    const size_t at = raw.find("Changing Cal Rig Azimuth");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(raw.rfind(")CalRigPresenter", at), std::string::npos);
}

TEST_F(CalRigPresenterTest, axisMoves_table) {
    struct Case {
        const char* name;
        // This is a pointer to the presenter's setter for the axis. It is called through ->*
        // below.
        bool (TCalRigPresenter::*set)(double);
        uint16_t axis;
        double speed;
        const char* busy;
        const char* logLine;
    };
    const Case cases[] = {
        {"dip", &TCalRigPresenter::bSetDip, 2, 60, "Setting dip to -045.250",
         ":Info:Changing Cal Rig Dip: -045.250"},
        {"tool face", &TCalRigPresenter::bSetToolFace, 3, 500, "Setting toolface to -045.250",
         ":Info:Changing Cal Rig ToolFace: -045.250"},
    };
    connectAction.trigger();
    for (const Case& c : cases) {
        messages->items.clear();
        EXPECT_TRUE(((*presenter).*c.set)(-45.25)) << c.name;
        EXPECT_DOUBLE_EQ(sim.position(c.axis), -45.25) << c.name;
        // The move must be sent at the speed shown for the axis: 60 for dip, 500 for tool face.
        EXPECT_EQ(sim.requests().back().speed, c.speed) << c.name;
        // Negative values keep three integer digits after the sign, as in "-045.250".
        EXPECT_EQ(messages->items, std::vector<std::string>{c.busy}) << c.name;
        EXPECT_TRUE(containsInOrder(kvtest::rigLogLines(*presenter), {c.logLine})) << c.name;
    }
}

TEST_F(CalRigPresenterTest, failedMove_leavesMovingInTheEdit) {
    connectAction.trigger();
    sim.setFault(kvsim::RigFault::FailMove, 1);
    // A refused move leaves "Moving..." in the edit because no new position was read.
    EXPECT_FALSE(presenter->bSetToolFace(90));
    EXPECT_EQ(text(toolFace), "Moving...");
}

// A failed exchange that closed the link (no reply within the read time-out,
// a reply cut off, a reply for another axis) turns the panel to not
// connected at once, on the GUI thread or from the collection thread; a move
// the rig refused leaves the link, and the panel, connected.
TEST_F(CalRigPresenterTest, failedExchange_thePanelFollowsTheLink) {
    struct Row {
        const char* what;
        kvsim::RigFault fault;
        bool move; ///< else a read of the positions
        bool onWorker;
        bool linkStays;
    };
    const Row rows[] = {
        {"move, no reply", kvsim::RigFault::NoReply, true, false, false},
        {"move, no reply, collection thread", kvsim::RigFault::NoReply, true, true, false},
        {"move, reply cut off, collection thread", kvsim::RigFault::CloseMidReply, true, true, false},
        {"move, reply of another axis", kvsim::RigFault::WrongAxis, true, false, false},
        {"read, no reply", kvsim::RigFault::NoReply, false, false, false},
        {"read, no reply, worker thread", kvsim::RigFault::NoReply, false, true, false},
        {"move refused by the rig", kvsim::RigFault::FailMove, true, true, true},
    };
    for (const Row& row : rows) {
        // The simulated rig answers in real time, which a loaded machine
        // can stretch: whatever it answers is waited for with the long
        // time-out. Only a rig that does not answer meets the short one.
        presenter->vSetTimings(kvtest::fastRigTimings());
        // A row that dropped the link is followed by a reconnect, so every row starts connected.
        if (status.text() != "Connected")
            connectAction.trigger();
        ASSERT_EQ(status.text(), "Connected") << row.what << joined(messages->items);
        if (row.fault == kvsim::RigFault::NoReply)
            presenter->vSetTimings(kvtest::shortReadRigTimings());
        sim.setFault(row.fault, 1);
        bool answered = true;
        auto exchange = [&] {
            answered = row.move ? presenter->bSetAzimuth(45) : presenter->bReadPositions();
        };
        if (row.onWorker)
            ASSERT_TRUE(kvtest::runOnWorkerServing(exchange)) << row.what;
        else
            exchange();
        EXPECT_FALSE(answered) << row.what;
        EXPECT_EQ(presenter->bConnected(), row.linkStays) << row.what;
        EXPECT_EQ(status.text().toStdString(), row.linkStays ? "Connected" : "Not Connected") << row.what;
        EXPECT_EQ(statusColour(), row.linkStays ? QColor(0, 128, 0) : QColor(255, 0, 0)) << row.what;
        EXPECT_EQ(connectAction.text().toStdString(), row.linkStays ? "Disconnect" : "Connect") << row.what;
        EXPECT_EQ(updateAction.isEnabled(), row.linkStays) << row.what;
        // Whether the link is kept or lost, the edit keeps its busy text until the next refresh.
        EXPECT_EQ(text(azimuth), row.move ? "Moving..." : "Updating")
            << row.what << ": the edit waits for a refresh";
    }
}

TEST_F(CalRigPresenterTest, moveFromAWorkerThread_drawsTheEditsThroughTheGuiThread) {
    connectAction.trigger();
    std::atomic<bool> done{false};
    bool moved = false;
    std::string seenByWorker;
    // The thread moves the dip, reads it back and refreshes the panel. Then it reads the edit
    // itself.
    std::thread worker([&] {
        moved = presenter->bSetDip(33);
        presenter->bUpdateDip();
        presenter->vRefresh();
        seenByWorker = dip.text().toStdString(); // drawn before vRefresh returned
        done = true;
    });
    // The GUI thread must keep serving events, or the worker's drawing requests would never be
    // carried out.
    EXPECT_TRUE(kvtest::processEventsUntil([&] { return done.load(); }));
    kvtest::serveUntilDoneOrAbort(done);
    // The thread is joined before `moved` is read, so the worker's writes are visible.
    worker.join();
    EXPECT_TRUE(moved);
    // The worker sees the new dip, so vRefresh returned only after the GUI thread had drawn it.
    EXPECT_EQ(seenByWorker, "033.000");
    EXPECT_EQ(text(dip), "033.000");
}

} // namespace
